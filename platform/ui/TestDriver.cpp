/*
 * Drives the user interface from inside the process by feeding Qt events straight to the widgets
 * behind CWnd objects. UiScript installs hooks that take prepared answers from its queues when a
 * modal dialog, menu or common dialog opens, so answers must be queued before the call that opens
 * it. The input helpers send events synchronously, so the handlers have run on return; work they
 * post needs RunUntilIdle or RunFor. Pictures are read back either by rendering a widget anew or
 * by grabbing the screen.
 */
#include "platform/ui/TestDriver.h"

#include "platform/ui/DCImpl.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/QtText.h"
#include "platform/ui/WndImpl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace korvane::ui::test {

void RunUntilIdle(int maxMs)
{
  EnsureApplication();
  QElapsedTimer t;
  t.start();
  int quiet = 0;
  // Three passes in a row must find no pending post, since handling one event can post another.
  // Reaching maxMs ends the wait without any sign to the caller.
  while (t.elapsed() < maxMs && quiet < 3) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    quiet = g_pendingPosts.load() == 0 ? quiet + 1 : 0;
  }
}

void RunFor(int ms)
{
  EnsureApplication();
  QElapsedTimer t;
  t.start();
  // The loop sleeps until an event comes or the time is up: the overload with a time limit never
  // waits, and a test spinning on it takes the core from the threads it waits for.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  // Any event can end the wait early, so the timer is restarted with the time left: after an event
  // at 30 of 100 ms it is set to 70. With ms at zero or below, no events are processed.
  for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
    wake.start((int)left);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void CallLater(int ms, std::function<void()> fn)
{
  EnsureApplication();
  QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
}

void ShowMessageBoxesOffscreen(bool on) { g_boxesShownOffscreen = on; }

UiScript::UiScript()
{
  EnsureApplication();
  SetModalHook([this](CDialog& dlg) {
    ++m_dialogsSeen;
    m_captions.push_back(dlg.GetWindowText());
    // The dialog is counted and its caption kept even when no answer is queued.
    if (m_dialogs.empty()) return false;
    auto answer = std::move(m_dialogs.front());
    // The answer leaves the queue before it runs, so a dialog opened from within it takes the next
    // answer and not the same one again.
    m_dialogs.pop_front();
    answer(dlg);
    return true;
  });
  SetMenuHook([this](const CMenu& m) -> UINT {
    // Only the pointer is kept, so an entry can be used only as long as its menu exists.
    m_menusSeen.push_back(&m);
    if (!m_menuLooks.empty()) {
      auto look = std::move(m_menuLooks.front());
      m_menuLooks.pop_front();
      look(m);
    }
    // A queued look has already run by now, even when no command is queued; 0 means that nothing
    // was chosen.
    if (m_menus.empty()) return 0;
    UINT c = m_menus.front();
    m_menus.pop_front();
    return c;
  });
  CommonDialogHooks& h = GetCommonDialogHooks();
  h.file = [this](CFileDialog&, std::vector<CString>& paths) {
    if (m_files.empty()) return (int)IDCANCEL;
    paths = m_files.front();
    m_files.pop_front();
    return paths.empty() ? (int)IDCANCEL : (int)IDOK;
  };
  h.color = [this](CColorDialog&, COLORREF& c) {
    if (m_colors.empty()) return (int)IDCANCEL;
    auto a = m_colors.front();
    m_colors.pop_front();
    // The colour is written even when the queued answer is a cancel.
    c = a.first;
    return a.second ? (int)IDOK : (int)IDCANCEL;
  };
  h.folder = [this](const CString&, CString& path) {
    if (m_folders.empty()) return (int)IDCANCEL;
    CString p = m_folders.front();
    m_folders.pop_front();
    // On cancel the caller's path stays untouched.
    if (p.IsEmpty()) return (int)IDCANCEL;
    path = p;
    return (int)IDOK;
  };
}

UiScript::~UiScript()
{
  // The hooks capture this, so they must not outlive the script. They are cleared, not set back to
  // earlier ones, so only one script should be alive at a time.
  SetModalHook(nullptr);
  SetMenuHook(nullptr);
  GetCommonDialogHooks() = CommonDialogHooks{};
}

CWnd* FindControl(CWnd* root, int id)
{
  if (!root) return nullptr;
  // Depth first: a child is tested before its descendants, and its whole subtree before its next
  // sibling. The first match wins when ids repeat, and root itself is never tested.
  for (CWnd* c : root->GetChildren()) {
    if (c->GetDlgCtrlID() == id) return c;
    if (CWnd* deeper = FindControl(c, id)) return deeper;
  }
  return nullptr;
}

std::vector<CWnd*> TopLevelWindows()
{
  std::vector<CWnd*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (CWnd* c = WndFromWidget(w))
      if (WidgetOf(c) == w) out.push_back(c);
  return out;
}

CWnd* FindWindowByText(const CString& text)
{
  for (CWnd* w : TopLevelWindows())
    if (w->GetWindowText() == text) return w;
  return nullptr;
}

CWnd* FocusedControl(CWnd* window)
{
  QWidget* w = window ? WidgetOf(window) : nullptr;
  // The focus widget is asked of the top-level window, so for a child window the result may lie
  // outside that child.
  QWidget* focus = w ? w->window()->focusWidget() : nullptr;
  return focus ? WndFromWidget(focus) : nullptr;
}

void SetText(CWnd* dialog, int id, const CString& text)
{
  if (CWnd* c = FindControl(dialog, id)) c->SetWindowText(text);
}

CString GetText(CWnd* dialog, int id)
{
  CWnd* c = FindControl(dialog, id);
  return c ? c->GetWindowText() : CString();
}

void SetCheck(CWnd* dialog, int id, bool checked)
{
  CWnd* c = FindControl(dialog, id);
  // A click, unlike setChecked, runs the button's own click handling; it is made only when the
  // state differs, and a disabled button ignores it.
  if (auto* b = c ? qobject_cast<QAbstractButton*>(WidgetOf(c)) : nullptr)
    if (b->isChecked() != checked) b->click();
}

void SelectItem(CWnd* dialog, int id, int index)
{
  CWnd* c = FindControl(dialog, id);
  if (!c) return;
  if (auto* combo = qobject_cast<QComboBox*>(WidgetOf(c))) {
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted by hand, even if the index did not change.
    emit combo->activated(index);
  } else if (auto* list = qobject_cast<QListWidget*>(WidgetOf(c))) {
    list->setCurrentRow(index);
  }
}

void PressButton(CWnd* dialog, int id)
{
  CWnd* c = FindControl(dialog, id);
  if (auto* b = c ? qobject_cast<QAbstractButton*>(WidgetOf(c)) : nullptr) {
    if (b->isEnabled()) b->click();
  }
}

namespace {
// button is the one whose state changes and buttons are those held after the event. A release
// therefore passes NoButton for the second, and a move passes it for the first.
void SendMouse(CWnd* wnd, QEvent::Type type, CPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w) return;
  QPointF local(p.x, p.y);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
  QCoreApplication::sendEvent(w, &e);
}
}  // namespace

void Click(CWnd* wnd, CPoint p, Button button) { Click(wnd, p, button, false); }

void Click(CWnd* wnd, CPoint p, Button button, bool control)
{
  Qt::MouseButton b = button == Button::Left ? Qt::LeftButton : Qt::RightButton;
  const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
  SendMouse(wnd, QEvent::MouseButtonPress, p, b, b, mods);
  SendMouse(wnd, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
}

void DoubleClick(CWnd* wnd, CPoint p)
{
  Click(wnd, p);
  // Qt delivers a double click as press, release, double click, release: the second press is
  // replaced, so a handler sees one plain click first.
  SendMouse(wnd, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void MoveMouse(CWnd* wnd, CPoint p) { SendMouse(wnd, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }

void Press(CWnd* wnd, CPoint p, Button button)
{
  Qt::MouseButton b = button == Button::Left ? Qt::LeftButton : Qt::RightButton;
  SendMouse(wnd, QEvent::MouseButtonPress, p, b, b);
}

void Release(CWnd* wnd, CPoint p, Button button)
{
  Qt::MouseButton b = button == Button::Left ? Qt::LeftButton : Qt::RightButton;
  SendMouse(wnd, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

void Drag(CWnd* wnd, CPoint p) { SendMouse(wnd, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }

void LeaveWindow(CWnd* wnd)
{
  if (QWidget* w = wnd ? WidgetOf(wnd) : nullptr) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  }
}

namespace {
// Letters and digits map by offset: 'C' is Key_A + 2. Keypad digits share the codes of the upper
// row, and PressKey adds KeypadModifier to tell them apart. Unlisted keys give 0.
int QtKey(UINT vk)
{
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (int)(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (int)(vk - '0');
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (int)(vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (int)(vk - VK_NUMPAD0);
  switch (vk) {
  case VK_DECIMAL: case VK_OEM_PERIOD: return Qt::Key_Period;
  case VK_RETURN: return Qt::Key_Return;
  case VK_ESCAPE: return Qt::Key_Escape;
  case VK_SPACE: return Qt::Key_Space;
  case VK_TAB: return Qt::Key_Tab;
  case VK_BACK: return Qt::Key_Backspace;
  case VK_LEFT: return Qt::Key_Left;
  case VK_RIGHT: return Qt::Key_Right;
  case VK_UP: return Qt::Key_Up;
  case VK_DOWN: return Qt::Key_Down;
  case VK_PRIOR: return Qt::Key_PageUp;
  case VK_NEXT: return Qt::Key_PageDown;
  case VK_HOME: return Qt::Key_Home;
  case VK_END: return Qt::Key_End;
  case VK_DELETE: return Qt::Key_Delete;
  case VK_SHIFT: return Qt::Key_Shift;
  case VK_CONTROL: return Qt::Key_Control;
  default: return 0;
  }
}
}  // namespace

void PressKey(CWnd* wnd, UINT vk, bool shift, bool control)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w) return;
  Qt::KeyboardModifiers mods;
  if (shift) mods |= Qt::ShiftModifier;
  if (control) mods |= Qt::ControlModifier;
  if ((vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL) mods |= Qt::KeypadModifier;
  QString text;
  // Letters turn to lower case without Shift: 'A' is 65, plus 32 is 97, 'a'. Digits ignore Shift,
  // so Shift with '1' still carries "1". Keypad keys carry no text.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE) text = QChar((char16_t)(shift || !(vk >= 'A' && vk <= 'Z') ? vk : vk + 32));
  // With Ctrl held the event carries no text, so that a shortcut does not also type its letter.
  if (control) text.clear();
  QKeyEvent press(QEvent::KeyPress, QtKey(vk), mods, text);
  QKeyEvent release(QEvent::KeyRelease, QtKey(vk), mods, text);
  QCoreApplication::sendEvent(w, &press);
  // The press may have destroyed the window, as Escape can in a dialog, so the widget is looked up
  // again and w is not reused.
  if (CWnd::FromHandle((HWND)wnd) && WidgetOf(wnd)) QCoreApplication::sendEvent(WidgetOf(wnd), &release);
}

void PressKeyAtWindow(CWnd* wnd, UINT vk)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  QWindow* window = w ? w->window()->windowHandle() : nullptr;
  // A top-level widget has no QWindow until its native window is created, so nothing is sent
  // before that.
  if (!window) return;
  QKeyEvent press(QEvent::KeyPress, QtKey(vk), Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, QtKey(vk), Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
}

void TypeText(CWnd* wnd, const CString& text)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w) return;
  // Each UTF-16 unit goes as a press with key code 0 and no release, so only handlers that read
  // the event's text react. A character beyond the basic plane arrives as two events.
  for (QChar c : ToQ(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &press);
  }
}

bool RenderToPng(CWnd* wnd, const CString& path)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w) return false;
  return w->grab().save(ToQ(path), "PNG");
}

namespace {
// A top-down image as a picture of the system's layout.
bool ImageToBitmap(const QImage& image, CBitmap& picture)
{
  // In 32-bit format each pixel can be read as one QRgb, whatever format the image came in.
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  if (!picture.CreateDIBSection(img.width(), img.height())) return false;
  BYTE* bits = picture.GetBits();
  const int stride = CBitmap::Stride(img.width());
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // The rows are turned over: in a picture 3 high, top row 0 goes to stored row 2.
    BYTE* dst = bits + (size_t)(img.height() - 1 - y) * stride;
    for (int x = 0; x < img.width(); ++x) {
      dst[3 * x] = (BYTE)qBlue(src[x]);
      dst[3 * x + 1] = (BYTE)qGreen(src[x]);
      dst[3 * x + 2] = (BYTE)qRed(src[x]);
    }
  }
  return true;
}
}  // namespace

bool RenderToBitmap(CWnd* wnd, CBitmap& picture)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w) return false;
  return ImageToBitmap(w->grab().toImage(), picture);
}

bool ShownOnScreen(CWnd* wnd, CBitmap& picture)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (!w || !w->window()->windowHandle() || !w->screen()) return false;
  // The screen's copy of the top-level window's backing store, where the window lies in it.
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  const QImage img = w->screen()->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
  // A grab that was clipped, or scaled by the screen's pixel ratio, differs in size and is
  // refused, so the picture's pixels match the widget's coordinates one to one.
  if (img.width() != w->width() || img.height() != w->height()) return false;
  return ImageToBitmap(img, picture);
}

bool SavePictureToPng(CDC* dc, const CString& path)
{
  if (!dc || !dc->GetCurrentBitmap()) return false;
  CBitmap* bm = dc->GetCurrentBitmap();
  // Flips top and bottom only, since a PNG starts with the top row.
  QImage img = StoredImage(*bm).mirrored(false, true);
  return img.save(ToQ(path), "PNG");
}

CString DisplayedText(CWnd* wnd)
{
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  // qobject_cast accepts null, so a missing window falls through to the empty string.
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->displayText());
  return wnd ? wnd->GetWindowText() : CString();
}

}  // namespace korvane::ui::test
