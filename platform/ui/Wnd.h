// CWnd: a window of the system over a private Qt widget. Qt events arrive as the system's
// window messages, pass the PreTranslateMessage chain and reach WindowProc, which calls the
// typed message map of the class and then the virtual handler of the standard message.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/UiTypes.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class CDC;
class CFont;
class CRgn;
class CWnd;
struct CREATESTRUCT;
struct MessageBoxRequest;

namespace korvane::ui {

struct WndImpl;

// One entry of a class's message map: a command id (or range), a control notification, a
// WM_NOTIFY code or a message (WM_APP+n) bound to a member function of that class.
template <class T>
struct MapEntry {
  enum Kind { Command, CommandRange, Control, Notify, Message } kind;
  UINT first = 0;
  UINT last = 0;
  int code = 0;
  void (T::*command)() = nullptr;
  void (T::*range)(UINT) = nullptr;
  void (T::*notify)(NMHDR*, LRESULT*) = nullptr;
  LRESULT (T::*message)(WPARAM, LPARAM) = nullptr;
};

template <class T>
MapEntry<T> MapCommand(UINT id, void (T::*h)())
{
  MapEntry<T> e{MapEntry<T>::Command};
  e.first = e.last = id;
  e.command = h;
  return e;
}
template <class T>
MapEntry<T> MapCommandRange(UINT first, UINT last, void (T::*h)(UINT))
{
  MapEntry<T> e{MapEntry<T>::CommandRange};
  e.first = first;
  e.last = last;
  e.range = h;
  return e;
}
// A control notification in WM_COMMAND (EN_CHANGE, CBN_SELCHANGE, LBN_DBLCLK, ...).
template <class T>
MapEntry<T> MapControl(UINT id, UINT code, void (T::*h)())
{
  MapEntry<T> e{MapEntry<T>::Control};
  e.first = e.last = id;
  e.code = (int)code;
  e.command = h;
  return e;
}
template <class T>
MapEntry<T> MapNotify(UINT id, int code, void (T::*h)(NMHDR*, LRESULT*))
{
  MapEntry<T> e{MapEntry<T>::Notify};
  e.first = e.last = id;
  e.code = code;
  e.notify = h;
  return e;
}
template <class T>
MapEntry<T> MapMessage(UINT msg, LRESULT (T::*h)(WPARAM, LPARAM))
{
  MapEntry<T> e{MapEntry<T>::Message};
  e.first = e.last = msg;
  e.message = h;
  return e;
}

// A class's map; a class that has one overrides CWnd::DispatchMapped:
//   static const MessageMap<CMyWnd> map{MapCommand(IDOK, &CMyWnd::OnOK), ...};
//   return map.Dispatch(this, msg, wParam, lParam, result) || Base::DispatchMapped(...);
template <class T>
class MessageMap {
public:
  MessageMap(std::initializer_list<MapEntry<T>> entries) : m_entries(entries) {}
  bool Dispatch(T* wnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) const
  {
    for (const MapEntry<T>& e : m_entries) {
      switch (e.kind) {
      case MapEntry<T>::Command:
        // Code 0 is a menu or button click, 1 an accelerator.
        if (msg == WM_COMMAND && LOWORD(wParam) == e.first && HIWORD(wParam) <= 1) {
          (wnd->*e.command)();
          result = 0;
          return true;
        }
        break;
      case MapEntry<T>::CommandRange:
        if (msg == WM_COMMAND && LOWORD(wParam) >= e.first && LOWORD(wParam) <= e.last &&
            HIWORD(wParam) <= 1) {
          (wnd->*e.range)(LOWORD(wParam));
          result = 0;
          return true;
        }
        break;
      case MapEntry<T>::Control:
        if (msg == WM_COMMAND && LOWORD(wParam) == e.first && HIWORD(wParam) == (UINT)e.code) {
          (wnd->*e.command)();
          result = 0;
          return true;
        }
        break;
      case MapEntry<T>::Notify:
        if (msg == WM_NOTIFY && lParam) {
          NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
          if (hdr->idFrom == e.first && hdr->code == e.code) {
            result = 0;
            (wnd->*e.notify)(hdr, &result);
            return true;
          }
        }
        break;
      case MapEntry<T>::Message:
        if (msg == e.first) {
          result = (wnd->*e.message)(wParam, lParam);
          return true;
        }
        break;
      }
    }
    return false;
  }

private:
  std::vector<MapEntry<T>> m_entries;
};

}  // namespace korvane::ui

class CWnd {
public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The live window behind a handle, or null when it was destroyed.
  static CWnd* FromHandle(HWND hwnd);

  // WS_CHILD: a child of parent; WS_POPUP: an owned window without caption (WS_MAXIMIZE makes
  // it full-screen); otherwise a top-level window with caption.
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                const RECT& rect, CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();
  // Called by CreateEx before the window exists; may change the class, styles and rectangle.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL BringWindowToTop();
  void GetWindowRect(LPRECT rect) const;  // screen coordinates
  void GetClientRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);

  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  CString GetWindowText() const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  void ModifyStyle(DWORD remove, DWORD add);

  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  // Cursor shown over this window (IDC_ARROW, IDC_WAIT, IDC_HAND ...).
  void SetWindowCursor(HCURSOR cursor);

  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void InvalidateRgn(CRgn* region, BOOL erase = TRUE);
  void ValidateRect(const RECT* rect);
  // Paints what is invalid now, before returning.
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, CRgn* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRgn(CRgn* region) const;

  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  std::vector<CWnd*> GetChildren() const;
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);

  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
  BOOL KillTimer(UINT_PTR id);
  // TME_LEAVE / TME_HOVER tracking for the next leave or hover (hover time in ms).
  BOOL TrackMouseEvent(DWORD flags, DWORD hoverTime = 400);

  // A device context for measuring or drawing outside painting (release with ReleaseDC).
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

  virtual BOOL PreTranslateMessage(MSG* msg);
  // Key releases of the focus control inside this window pass this window's PreTranslateMessage
  // too (WM_KEYUP, after the control has taken the key's character); off by default, as the
  // windows that translate keys act on presses.
  void TranslateKeyReleases(BOOL on = TRUE);
  // Left-button presses on this window and its controls pass its PreTranslateMessage first
  // (message WM_LBUTTONDOWN, pt in screen coordinates), as queued messages do on Windows.
  void TranslateMousePresses(BOOL on = TRUE);
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Called after the window is gone; owners of self-deleting windows delete here.
  virtual void PostNcDestroy() {}

  // The standard window messages.
  virtual int OnCreate() { return 0; }
  virtual void OnDestroy() {}
  virtual void OnClose();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  virtual void OnSize(UINT, int, int) {}
  virtual void OnMove(int, int) {}
  virtual void OnShowWindow(BOOL, UINT) {}
  virtual void OnTimer(UINT_PTR) {}
  virtual void OnSetFocus(CWnd*) {}
  virtual void OnKillFocus(CWnd*) {}
  virtual void OnLButtonDown(UINT, CPoint) {}
  virtual void OnLButtonUp(UINT, CPoint) {}
  virtual void OnLButtonDblClk(UINT, CPoint) {}
  virtual void OnRButtonDown(UINT, CPoint) {}
  virtual void OnRButtonUp(UINT, CPoint) {}
  virtual void OnRButtonDblClk(UINT, CPoint) {}
  virtual void OnMButtonDown(UINT, CPoint) {}
  virtual void OnMButtonUp(UINT, CPoint) {}
  virtual void OnMouseMove(UINT, CPoint) {}
  virtual BOOL OnMouseWheel(UINT, short, CPoint) { return FALSE; }
  virtual void OnMouseLeave() {}
  virtual void OnMouseHover(UINT, CPoint) {}
  virtual void OnKeyDown(UINT, UINT, UINT) {}
  virtual void OnKeyUp(UINT, UINT, UINT) {}
  virtual void OnChar(UINT, UINT, UINT) {}
  virtual void OnHScroll(UINT, UINT, CWnd*) {}
  virtual void OnVScroll(UINT, UINT, CWnd*) {}

  // Makes this object the window of original's control (data exchange binds wrappers so);
  // original is left without a window.
  BOOL TakeOverWindow(CWnd* original);
  // The same for a control's window made elsewhere (a list's header): this object's handlers
  // then see its messages first.
  BOOL SubclassWindow(HWND hwnd) { return TakeOverWindow(FromHandle(hwnd)); }

  // This layer's side of the window.
  korvane::ui::WndImpl* Impl() const { return m_impl.get(); }

protected:
  // After the widget exists and the window is registered.
  virtual void OnWidgetCreated() {}

private:
  std::unique_ptr<korvane::ui::WndImpl> m_impl;
};

// The window messages' free forms.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL ReleaseCapture();
BOOL IsWindow(HWND hwnd);

// Keyboard and pointer state.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HCURSOR LoadCursor(void* instance, UINT_PTR cursorId);
// Sets the cursor of the whole application (IDC_WAIT while busy, IDC_ARROW back to normal).
HCURSOR SetCursor(HCURSOR cursor);

// Screen size and the work area (the screen without task bars).
int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);

enum : DWORD { TME_HOVER = 0x1, TME_LEAVE = 0x2, TME_CANCEL = 0x80000000 };

namespace korvane::ui {
// Creates the Qt application on first use; the calling thread becomes the user-interface thread.
void EnsureApplication();
// Shows a message box as a dialog on the user-interface thread (the installed presenter).
int ShowMessageBoxDialog(const MessageBoxRequest& box);
bool IsUiThread();
// Runs fn on the user-interface thread and waits for it (directly when already there).
void RunOnUiThread(const std::function<void()>& fn);
// Delivers one message through PreTranslateMessage and WindowProc, as the message loop does.
LRESULT RouteMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam, bool preTranslate);
}  // namespace korvane::ui
