// Driving the user interface from a test: answer modal dialogs, menus and common dialogs,
// find windows and controls, send clicks and keys, run the loop until idle, render to PNG.
#pragma once

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <deque>
#include <functional>

namespace korvane::ui::test {

// The screen's size and work area (the screen without its task bars) as the program reads them,
// until UseRealScreen; windows are laid out for that screen whatever the platform has.
void PretendScreen(int width, int height, const RECT& workArea);
void UseRealScreen();

// Runs the event loop until no posted message or event is left (at most maxMs).
void RunUntilIdle(int maxMs = 2000);
// Runs the event loop for a time (timers fire).
void RunFor(int ms);
// Runs fn once on the user-interface thread after ms, from whatever loop then runs.
void CallLater(int ms, std::function<void()> fn);
// Message boxes shown as real boxes, waiting for an answer, even off screen (while on).
void ShowMessageBoxesOffscreen(bool on);

// While alive, answers modal dialogs, menus and common dialogs in the order they come; a
// dialog without a queued answer is cancelled.
class UiScript {
public:
  UiScript();
  ~UiScript();
  void AnswerDialog(std::function<void(CDialog&)> answer) { m_dialogs.push_back(std::move(answer)); }
  void AnswerMenu(UINT command) { m_menus.push_back(command); }
  // Runs before the next menu is answered, while an owner-drawn menu's popup is open
  // (OpenPopupMenus() lists its windows).
  void InspectMenu(std::function<void(const CMenu&)> look) { m_menuLooks.push_back(std::move(look)); }
  void AnswerFile(std::vector<CString> paths) { m_files.push_back(std::move(paths)); }  // empty = cancel
  void AnswerColor(COLORREF color, bool ok = true) { m_colors.push_back({color, ok}); }
  void AnswerFolder(CString path) { m_folders.push_back(std::move(path)); }  // empty = cancel
  int DialogsSeen() const { return m_dialogsSeen; }
  const std::vector<CString>& DialogCaptions() const { return m_captions; }
  const std::vector<const CMenu*>& Menus() const { return m_menusSeen; }

private:
  std::deque<std::function<void(CDialog&)>> m_dialogs;
  std::deque<UINT> m_menus;
  std::deque<std::function<void(const CMenu&)>> m_menuLooks;
  std::deque<std::vector<CString>> m_files;
  std::deque<std::pair<COLORREF, bool>> m_colors;
  std::deque<CString> m_folders;
  std::vector<CString> m_captions;
  std::vector<const CMenu*> m_menusSeen;
  int m_dialogsSeen = 0;
};

// Controls of a window found by id (searched through the whole tree).
CWnd* FindControl(CWnd* root, int id);
std::vector<CWnd*> TopLevelWindows();
CWnd* FindWindowByText(const CString& text);

void SetText(CWnd* dialog, int id, const CString& text);
CString GetText(CWnd* dialog, int id);
void SetCheck(CWnd* dialog, int id, bool checked);
void SelectItem(CWnd* dialog, int id, int index);
// Presses a button as the user does (the click goes through the button's own handling).
void PressButton(CWnd* dialog, int id);

enum class Button { Left, Right };
// Client coordinates of wnd.
void Click(CWnd* wnd, CPoint point, Button button = Button::Left);
// The same with the Ctrl key held.
void Click(CWnd* wnd, CPoint point, Button button, bool control);
void DoubleClick(CWnd* wnd, CPoint point);
void MoveMouse(CWnd* wnd, CPoint point);
// One half of a click, a move with the left button held, and the pointer leaving the window.
void Press(CWnd* wnd, CPoint point, Button button = Button::Left);
void Release(CWnd* wnd, CPoint point, Button button = Button::Left);
void Drag(CWnd* wnd, CPoint point);
void LeaveWindow(CWnd* wnd);
void PressKey(CWnd* wnd, UINT virtualKey, bool shift = false, bool control = false);
void TypeText(CWnd* wnd, const CString& text);
// A key as the window system brings it to the top-level window of wnd: an open popup (a menu)
// takes it before the window's focus control, as it does on the desktop.
void PressKeyAtWindow(CWnd* wnd, UINT virtualKey);

// Texts drawn wider than their rectangle (DrawText without an ellipsis or DT_NOCLIP), wrapped
// past its bottom, or out of their picture or window, while the check is on; with collisions
// on, also a shown value that rounded to zero and kept its minus, and (TextCollisions) texts
// that lie over another text, a box, a button or a picture of their window, or under a window
// shown over it.
struct TextFitFinding {
  enum Kind { Cut, NegativeZero, Collision, Lost };  // Lost: the record was full, texts went unchecked
  CString windowClass;  // the window whose picture or paint it was; "(picture)" for none
  CString text;
  RECT rect;  // TextOut: the reference point as an empty rectangle; a collision: the text's ink
  RECT extent;  // where the text went; a collision: where the other text or the box is
  Kind kind = Cut;
  CString over;  // a collision: the other text, or the box's kind in brackets ("[button]")
};
// Starts (or stops) recording, from an empty record.
void CheckTextFit(bool on);
// Also the texts that stay on a window's pictures (from an empty record), and negative zeros.
void CheckTextCollisions(bool on);
std::vector<TextFitFinding> TextFitFindings();
void ClearTextFitFindings();
// Every pair of texts, and of text and box, of one window that overlap now, each once.
std::vector<TextFitFinding> TextCollisions();

// Where the program put the pointer (SetCursorPos, screen coordinates), oldest first, since the
// last clear; the off-screen platform has no pointer of its own to ask.
std::vector<CPoint> CursorWarps();
void ClearCursorWarps();

// Renders a window with its children as on screen.
bool RenderToPng(CWnd* wnd, const CString& path);
// Renders a window into a picture of the system's layout (sized to the window).
bool RenderToBitmap(CWnd* wnd, CBitmap& picture);
// What the screen shows of a window as its last paints left it (its top-level window's backing
// store), sized to the window; false where the platform keeps no such picture.
bool ShownOnScreen(CWnd* wnd, CBitmap& picture);
// Writes the picture of a memory device context.
bool SavePictureToPng(CDC* dc, const CString& path);
// The control of a window that has or, once the window is active, will have the keyboard focus.
CWnd* FocusedControl(CWnd* window);
// The text a window shows to the user (a password edit shows only its mask).
CString DisplayedText(CWnd* wnd);

}  // namespace korvane::ui::test
