/*
 * Implements windows with the Windows API's message model on top of Qt widgets. A CWnd owns a
 * WndImpl that points to its widget; its handle is its own address, and a locked set of live
 * addresses decides whether a handle still means a window. Qt events reach a plain window's
 * WndWidget, become messages, and end in WindowProc, which tries the message map, then the OnXxx
 * handlers, then DefWindowProc. Key presses pass the PreTranslateMessage chain in KeyFilter
 * beforehand. Calls that touch widgets run through OnUiThread, and the window must be created
 * before they have an effect.
 */
#include "platform/ui/Wnd.h"

#include "platform/base/Assert.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DC.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/QtText.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WndClass.h"
#include "platform/ui/WndImpl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <malloc.h>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_set>

// The markers are small fixed addresses that no CWnd has. wndTop is the null pointer, so passing
// null to SetWindowPos as the window to go after means "to the top".
CWnd* const wndTop = reinterpret_cast<CWnd*>(0);
CWnd* const wndBottom = reinterpret_cast<CWnd*>(1);
CWnd* const wndTopMost = reinterpret_cast<CWnd*>(-1);
CWnd* const wndNoTopMost = reinterpret_cast<CWnd*>(-2);

namespace korvane::ui {

QString ToQ(const CString& text) { return QString::fromStdWString(text.str()); }
// A null text counts as an empty one, so SetWindowText(nullptr) clears the text.
QString ToQ(const wchar_t* text) { return QString::fromWCharArray(text ? text : L""); }
CString FromQ(const QString& text) { return CString(text.toStdWString()); }


namespace {

// The set of live windows is looked up by FromHandle without a change to the UI thread, so every
// access takes this lock. Both are function-local statics, built at first use, which also serves a
// window made during static initialisation.
std::mutex& LiveMutex()
{
  static std::mutex m;
  return m;
}
std::unordered_set<const void*>& LiveWindows()
{
  static std::unordered_set<const void*> s;
  return s;
}
void RegisterWindow(CWnd* w)
{
  std::lock_guard<std::mutex> lock(LiveMutex());
  LiveWindows().insert(w);
}
void UnregisterWindow(CWnd* w)
{
  std::lock_guard<std::mutex> lock(LiveMutex());
  LiveWindows().erase(w);
}

// The dynamic property that leads from a widget back to its CWnd. CreateEx sets it, TakeOverWindow
// points it at the new owner and DestroyWindow removes it.
const char* kWndProperty = "korvaneWnd";

// Down state by virtual key code, written by KeyFilter as events pass and read by GetKeyState.
// Indexes must stay within 0 to 255.
std::array<std::atomic<bool>, 256>& KeyDown()
{
  static std::array<std::atomic<bool>, 256> keys{};
  return keys;
}


// Keys pass the PreTranslateMessage chain of the window that has them before any widget.
class KeyFilter : public QObject {
public:
  bool eventFilter(QObject* obj, QEvent* e) override;
};

}  // namespace

UINT VirtualKeyFromQt(int key);
// The keypad's digits and decimal point have keys of their own.
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
  if (modifiers & Qt::KeypadModifier) {
    // Both ranges are consecutive, so the offset carries over: keypad 7 gives 0x60 + 7 = 0x67.
    // With Num Lock off the keypad sends navigation keys instead, which fall through to the
    // general table.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
    if (key == Qt::Key_Period) return VK_DECIMAL;
  }
  return VirtualKeyFromQt(key);
}

// Finds the window a widget belongs to by walking up to the nearest ancestor that carries the
// property. This covers inner widgets, such as the line edit within a combo box.
CWnd* WndFromWidget(const QObject* widget)
{
  for (const QObject* o = widget; o; o = o->parent()) {
    QVariant v = o->property(kWndProperty);
    if (v.isValid()) return CWnd::FromHandle((HWND)v.value<void*>());
    // The walk ends at a top-level widget. An owned dialog has its owner as Qt parent, and without
    // the stop its stray widgets would count as the owner's.
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return nullptr;
}

UINT VirtualKeyFromQt(int key)
{
  // Qt's codes and the virtual key codes are both consecutive for letters, digits and F1 to F12,
  // so an offset is enough: Key_C gives 'A' + 2 = 'C'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
  case Qt::Key_Backspace: return VK_BACK;
  // Qt reports Shift+Tab as a key of its own, Backtab. Here it is VK_TAB again, and a handler
  // tells the direction from the shift state.
  case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
  case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
  case Qt::Key_Shift: return VK_SHIFT;
  case Qt::Key_Control: return VK_CONTROL;
  case Qt::Key_Alt: return VK_MENU;
  case Qt::Key_Escape: return VK_ESCAPE;
  case Qt::Key_Space: return VK_SPACE;
  case Qt::Key_PageUp: return VK_PRIOR;
  case Qt::Key_PageDown: return VK_NEXT;
  case Qt::Key_End: return VK_END;
  case Qt::Key_Home: return VK_HOME;
  case Qt::Key_Left: return VK_LEFT;
  case Qt::Key_Up: return VK_UP;
  case Qt::Key_Right: return VK_RIGHT;
  case Qt::Key_Down: return VK_DOWN;
  case Qt::Key_Insert: return VK_INSERT;
  case Qt::Key_Delete: return VK_DELETE;
  case Qt::Key_Plus: return VK_ADD;
  case Qt::Key_Minus: return VK_SUBTRACT;
  case Qt::Key_Period: return VK_OEM_PERIOD;
  // Zero means a key without a code here. Callers test for it and send no key message.
  default: return 0;
  }
}

// A press that its widget ignores comes by again for each parent: only the delivery to the
// deepest widget under the pointer counts.
static bool PreTranslatePress(QObject* obj, QMouseEvent* e)
{
  if (e->button() != Qt::LeftButton || !obj->isWidgetType()) return false;
  if (static_cast<QWidget*>(obj)->childAt(e->position().toPoint())) return false;
  CWnd* wnd = WndFromWidget(obj);
  if (!wnd) return false;
  const QPoint global = e->globalPosition().toPoint();
  const QPoint local = e->position().toPoint();
  // As with the system's own messages, lParam holds the point relative to the window, while pt
  // holds it in screen coordinates.
  MSG m{wnd->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x(), local.y()), 0, {global.x(), global.y()}};
  // Only windows that asked through TranslateMousePresses see the press, from the innermost
  // outwards. The first that returns TRUE swallows it, and its widget never gets it.
  for (CWnd* w = wnd; w; w = w->GetParent())
    if (w->Impl()->translateMousePresses && w->PreTranslateMessage(&m)) return true;
  return false;
}

bool KeyFilter::eventFilter(QObject* obj, QEvent* e)
{
  AcquirePostedEvent(e);
  if (e->type() == QEvent::MouseButtonPress) return PreTranslatePress(obj, static_cast<QMouseEvent*>(e));
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  auto* ke = static_cast<QKeyEvent*>(e);
  UINT vk = VirtualKeyFromQt(ke->key(), ke->modifiers());
  bool down = e->type() == QEvent::KeyPress;
  // The table is updated before any handler runs, so GetKeyState called from PreTranslateMessage
  // already sees this key as down. It is updated even when the event goes to an object that is no
  // widget.
  if (vk) KeyDown()[vk] = down;
  if (!vk || !obj->isWidgetType()) return false;
  CWnd* wnd = WndFromWidget(obj);
  if (!wnd) return false;
  if (!down) {
    // A release reaches the windows that asked for it, once, as the focus control's WM_KEYUP
    // (a release that its widget ignores comes by again for the parents).
    if (static_cast<QWidget*>(obj)->window()->focusWidget() != obj) return false;
    // The lParam says repeat count 1 in its low word; the two top bits mark a key that was down
    // and is now released.
    MSG up{wnd->m_hWnd, WM_KEYUP, vk, (LPARAM)0xC0000001, 0, {0, 0}};
    for (CWnd* w = wnd; w; w = w->GetParent())
      if (w->Impl()->translateKeyReleases && w->PreTranslateMessage(&up)) return true;
    return false;
  }
  bool alt = ke->modifiers() & Qt::AltModifier;
  // The message keeps the handle of the window that has the key while the chain climbs to the
  // parents, so a dialog can tell which control it came from. Key presses need no opt-in, unlike
  // releases. Time and point are left at 0.
  MSG m{wnd->m_hWnd, alt ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN, vk, 1, 0, {0, 0}};
  for (CWnd* w = wnd; w; w = w->GetParent())
    if (w->PreTranslateMessage(&m)) return true;
  // The application object comes last, after each parent window has declined the key.
  if (g_appPreTranslate && g_appPreTranslate(&m)) return true;
  return false;
}

void InstallMessageBoxDialogs();

// May be called any number of times: CreateEx, AfxWinMain and the screen queries all do so, and
// each part is set up only when it is still absent.
void EnsureApplication()
{
  if (!QApplication::instance()) {
    // QApplication keeps a reference to argc and to the argument array for its whole life, so they
    // must be static and not locals of this call.
    static int argc = 1;
    static char name[] = "Korvane620";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // Qt adopts the user's locale as it starts; files and records need the decimal point back.
    UseCNumericLocale();
    // Pictures of a display's or the screen's size come and go with every step of a screen:
    // memory freed stays with the program for the next instead of going back to the system, so
    // that a new picture does not fault in each of its pages afresh.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The sizes are in bytes: 32 << 20 is 32 MiB, and blocks below that come from the heap instead
    // of a mapping of their own; 256 << 20 is 256 MiB, the free space at the heap's top above
    // which it shrinks.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // The same for the worker threads: each would otherwise grow an arena of its own, and the
    // thread that takes a screen's largest job next time faults its pictures in afresh.
    mallopt(M_ARENA_MAX, 1);
  }
  // The filter goes in only when the queue reports that it has just started. A second filter would
  // offer each declined key to the PreTranslateMessage chain twice.
  if (StartMessageQueue()) {
    qApp->installEventFilter(new KeyFilter);
    InstallMessageBoxDialogs();
  }
}


namespace {

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
  UINT f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Rounds down instead of towards zero: a point at -0.5 becomes -1 and stays outside the window,
// where a plain cast would move it to 0, inside.
LPARAM PointParam(const QPointF& p) { return MAKELPARAM((int)std::floor(p.x()), (int)std::floor(p.y())); }

// The widget of a plain window: hands every event to its CWnd as a message.
class WndWidget : public QWidget {
public:
  // Mouse tracking delivers moves with no button held. WA_OpaquePaintEvent tells Qt not to clear
  // the background first, so the window's paint handler has to cover everything it is asked to
  // paint.
  explicit WndWidget(CWnd* wnd) : m_wnd(wnd)
  {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  CWnd* m_wnd;

protected:
  // The stored pointer is used only as a key to look up. After DestroyWindow it is null, and the
  // events that still arrive before the widget's deferred deletion are dropped.
  CWnd* Live() const { return CWnd::FromHandle((HWND)m_wnd); }
  void Send(UINT msg, WPARAM w, LPARAM l, bool pre)
  {
    if (CWnd* wnd = Live()) RouteMessage(wnd, msg, w, l, pre);
  }
  void paintEvent(QPaintEvent* e) override
  {
    CWnd* wnd = Live();
    if (!wnd) return;
    WndImpl* impl = wnd->Impl();
    QPainter p(this);
    // The painter exists only during this call. It is lent to the WndImpl for the time of
    // WM_PAINT, so that drawing in the handler goes to this painter.
    impl->painter = &p;
    impl->paintRegion = &e->region();
    // The painted part leaves the dirty region before the handler runs, not after it. An
    // InvalidateRect made inside the handler is thus kept for the next paint.
    if (impl->dirty) *impl->dirty -= e->region();
    RouteMessage(wnd, WM_PAINT, 0, 0, false);
    // The handler may have destroyed the window or deleted its CWnd, and impl with it. Hence the
    // window is looked up again before impl is touched.
    if (CWnd::FromHandle((HWND)m_wnd)) {
      impl->painter = nullptr;
      impl->paintRegion = nullptr;
    }
  }
  void Mouse(QMouseEvent* e, UINT l, UINT r, UINT m)
  {
    // A message number of 0 means that the button sends nothing, as mouseDoubleClickEvent passes
    // for the middle button.
    UINT msg = e->button() == Qt::LeftButton ? l : e->button() == Qt::RightButton ? r : m;
    if (msg) Send(msg, MouseFlags(e->buttons(), e->modifiers()), PointParam(e->position()), true);
  }
  // Without SetCapture a window hears the pointer only over itself, as on the original platform.
  bool Outside(QMouseEvent* e) const { return !rect().contains(e->position().toPoint()) && QWidget::mouseGrabber() != this; }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN); }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    if (!Outside(e)) Mouse(e, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override
  {
    // A registered class without CS_DBLCLKS gets the second click as a plain press.
    CWnd* wnd = Live();
    const WndClassInfo* c = wnd ? wnd->Impl()->wndClass : nullptr;
    if (c && !(c->style & CS_DBLCLKS)) Mouse(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
    else Mouse(e, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0);
  }
  void mouseMoveEvent(QMouseEvent* e) override
  {
    if (Outside(e)) {
      // Qt goes on sending moves to the pressed widget while the pointer is outside it. Without a
      // capture that counts as having left the window, so tracking ends here and no WM_MOUSEMOVE
      // is sent.
      leaveEvent(nullptr);
      return;
    }
    if (CWnd* wnd = Live()) {
      WndImpl* impl = wnd->Impl();
      // Each move starts the wait anew, so WM_MOUSEHOVER comes only once the pointer has rested
      // for the whole hover time.
      if ((impl->trackFlags & TME_HOVER) && impl->hoverTimer) impl->hoverTimer->start((int)impl->hoverTime);
    }
    Send(WM_MOUSEMOVE, MouseFlags(e->buttons(), e->modifiers()), PointParam(e->position()), true);
  }
  void wheelEvent(QWheelEvent* e) override
  {
    int delta = e->angleDelta().y();
    QPointF g = e->globalPosition();
    // The wheel step goes into the high word: -120 is stored as 0xFF88, and WindowProc's cast to
    // short makes it -120 again. Unlike the other mouse messages, this one carries screen
    // coordinates.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MouseFlags(e->buttons(), e->modifiers()), delta), PointParam(g), true);
  }
  void leaveEvent(QEvent*) override
  {
    CWnd* wnd = Live();
    if (!wnd) return;
    WndImpl* impl = wnd->Impl();
    if (impl->hoverTimer) impl->hoverTimer->stop();
    if (impl->trackFlags & TME_LEAVE) {
      // Leave tracking works once: the flags are cleared before the message goes out, so the
      // handler can ask for tracking again with TrackMouseEvent.
      impl->trackFlags = 0;
      Send(WM_MOUSELEAVE, 0, 0, true);
    }
  }
  void keyPressEvent(QKeyEvent* e) override
  {
    UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
    bool alt = e->modifiers() & Qt::AltModifier;
    if (vk) Send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, MAKELPARAM(1, 0), false);
    QString text = e->text();
    // The key-down handler may have destroyed the window, so it is checked again. Control
    // characters below 0x20 are kept out here; for Return, Escape and Backspace the next statement
    // sends the character, as their virtual key codes equal their character codes (13, 27, 8).
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && Live()) Send(WM_CHAR, text[0].unicode(), 1, false);
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK) Send(WM_CHAR, vk, 1, false);
  }
  void keyReleaseEvent(QKeyEvent* e) override
  {
    UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
    if (vk) Send((e->modifiers() & Qt::AltModifier) ? WM_SYSKEYUP : WM_KEYUP, vk, MAKELPARAM(1, 0xC000), false);
  }
  void focusInEvent(QFocusEvent*) override { Send(WM_SETFOCUS, 0, 0, false); }
  void focusOutEvent(QFocusEvent*) override { Send(WM_KILLFOCUS, 0, 0, false); }
  void resizeEvent(QResizeEvent*) override { Send(WM_SIZE, 0, MAKELPARAM(width(), height()), false); }
  void moveEvent(QMoveEvent*) override { Send(WM_MOVE, 0, MAKELPARAM(x(), y()), false); }
  void showEvent(QShowEvent*) override { Send(WM_SHOWWINDOW, TRUE, 0, false); }
  void hideEvent(QHideEvent*) override { Send(WM_SHOWWINDOW, FALSE, 0, false); }
  void closeEvent(QCloseEvent* e) override
  {
    // Closing is the window's decision, as with WM_CLOSE.
    e->ignore();
    Send(WM_CLOSE, 0, 0, false);
  }
};

Qt::CursorShape CursorShape(HCURSOR cursor)
{
  switch ((UINT_PTR)cursor) {
  case IDC_WAIT: return Qt::WaitCursor;
  case IDC_HAND: return Qt::PointingHandCursor;
  case IDC_IBEAM: return Qt::IBeamCursor;
  case IDC_CROSS: return Qt::CrossCursor;
  case IDC_SIZEALL: return Qt::SizeAllCursor;
  case IDC_SIZEWE: return Qt::SizeHorCursor;
  case IDC_SIZENS: return Qt::SizeVerCursor;
  // Ids without a counterpart, and a null cursor, show the arrow.
  default: return Qt::ArrowCursor;
  }
}

}  // namespace
}  // namespace korvane::ui

using namespace korvane::ui;

CWnd::CWnd() : m_impl(std::make_unique<WndImpl>()) {}

CWnd::~CWnd()
{
  // While the base destructor runs, the derived part is already gone, so its overrides no longer
  // get WM_DESTROY. A class that needs its own OnDestroy must have DestroyWindow called before
  // this point.
  if (m_hWnd) DestroyWindow();
  korvane::ui::ForgetDrawnTexts(this);
  delete m_impl->dirty;
}

// Turns a handle into a window only if the address is in the live set, so a handle kept past the
// window's end gives null and not a dangling pointer. Posted messages, timers and Qt callbacks
// should keep the handle and resolve it here.
CWnd* CWnd::FromHandle(HWND hwnd)
{
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(LiveMutex());
  return LiveWindows().count(hwnd) ? static_cast<CWnd*>(hwnd) : nullptr;
}

BOOL IsWindow(HWND hwnd) { return CWnd::FromHandle(hwnd) != nullptr; }

namespace {
// The object's address may belong to a newer window by the time a deferred delete runs.
void ForgetWhenDestroyed(HWND self, QWidget* w)
{
  QObject::connect(w, &QObject::destroyed, [self, w]() {
    CWnd* gone = CWnd::FromHandle(self);
    // Comparing the widget tells whether the CWnd found at this address still owns the widget that
    // is going away. This covers widgets that Qt deletes along with their parent, without a
    // DestroyWindow.
    if (gone && gone->Impl()->widget == w) {
      UnregisterWindow(gone);
      gone->m_hWnd = nullptr;
      gone->Impl()->widget = nullptr;
    }
  });
}

// Controls are made as their kind; every other window is a widget that forwards its events.
QWidget* MakeWidget(CWnd* wnd, QWidget* parent, DWORD style)
{
  auto* control = dynamic_cast<CControl*>(wnd);
  // A list paints itself, as a plain window.
  if (control && control->GetKind() != ControlKind::Custom && control->GetKind() != ControlKind::ListView)
    return MakeControlWidget(control->GetKind(), style, control->GetInitialText(), parent);
  // Custom controls and list views end up here too, so they get raw messages like a plain window.
  auto* w = new WndWidget(wnd);
  if (parent) w->setParent(parent);
  return w;
}
}  // namespace

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  // The lambda takes everything by reference. That holds because OnUiThread hands back the
  // lambda's result and so returns only after it has run; the same pattern is used throughout.
  return OnUiThread([&]() -> BOOL {
    if (!ASSERT_CHECK(!m_hWnd)) return FALSE;
    EnsureApplication();
    CREATESTRUCT cs{nullptr, nullptr, nullptr, parent ? parent->m_hWnd : nullptr, rect.bottom - rect.top,
                    rect.right - rect.left, rect.top, rect.left, style, windowName, className, exStyle};
    // PreCreateWindow may change the styles, name, class and placement, which are read back below,
    // or refuse the window by returning FALSE. The parent and id are taken from the arguments, so
    // changing them in the structure has no effect.
    if (!PreCreateWindow(cs)) return FALSE;
    style = cs.style;
    exStyle = cs.dwExStyle;
    windowName = cs.lpszName;
    const RECT placed{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    m_impl->wndClass = FindWndClass(cs.lpszClass);
    m_impl->style = style;
    m_impl->exStyle = exStyle;
    m_impl->id = (int)id;
    m_impl->parent = parent;
    QWidget* pw = parent ? WidgetOf(parent) : nullptr;
    bool child = (style & WS_CHILD) != 0;
    // A top-level window is made without a parent first and is tied to its owner below, where the
    // window flags can be given along with it.
    QWidget* w = MakeWidget(this, child ? pw : nullptr, style);
    if (!w) return FALSE;
    if (!child) {
      Qt::WindowFlags flags = Qt::Window;
      if ((style & WS_POPUP) && !(style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
      if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
      if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
      // A topmost popup without caption (a tool tip) never takes the focus from the program.
      bool tip = (style & WS_POPUP) && !(style & WS_CAPTION) && (exStyle & WS_EX_TOPMOST);
      if (tip) flags |= Qt::WindowDoesNotAcceptFocus | Qt::Tool;
      // With the Qt::Window flag the widget stays a window of its own although it has a Qt parent:
      // it is owned and not embedded. Qt deletes it together with its owner.
      w->setParent(pw, flags);
      if (tip) w->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_impl->widget = w;
    // The handle, the property and the registration must be in place before WM_CREATE, since
    // OnCreate may look this window up, create children in it or start timers.
    m_hWnd = (HWND)this;
    w->setProperty(kWndProperty, QVariant::fromValue((void*)this));
    RegisterWindow(this);
    ForgetWhenDestroyed(m_hWnd, w);
    CRect r(placed);
    // A rectangle with right before left, or bottom before top, gives a size of 0 instead of a
    // negative one.
    w->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    if (m_impl->wndClass && m_impl->wndClass->cursor) SetWindowCursor(m_impl->wndClass->cursor);
    if (style & WS_DISABLED) w->setEnabled(false);
    if (windowName) SetWindowText(windowName);
    OnWidgetCreated();
    // An OnCreate that returns -1 cancels the creation. DestroyWindow then runs in full, including
    // PostNcDestroy, so a window that deletes itself there no longer exists when CreateEx returns
    // FALSE.
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
      DestroyWindow();
      return FALSE;
    }
    // OnCreate may also have destroyed the window while returning success; the widget is then on
    // its way out and must not be shown.
    if (m_hWnd && (style & WS_VISIBLE)) {
      if (!child && (style & WS_MAXIMIZE)) w->showFullScreen();
      else w->show();
    }
    return m_hWnd != nullptr;
  });
}

// Moves an existing window to this object, for instance to give a control made by a dialog a class
// of its own. The two swap their WndImpl, so the widget with its style, id and font comes over,
// and the other object is left without a window. The handle changes with the owner: the old one no
// longer resolves.
BOOL CWnd::TakeOverWindow(CWnd* original)
{
  return OnUiThread([&]() -> BOOL {
    if (!original || !original->m_hWnd || m_hWnd) return FALSE;
    UnregisterWindow(original);
    std::swap(m_impl, original->m_impl);
    original->m_hWnd = nullptr;
    m_hWnd = (HWND)this;
    QWidget* w = m_impl->widget;
    w->setProperty(kWndProperty, QVariant::fromValue((void*)this));
    if (auto* ww = dynamic_cast<WndWidget*>(w)) ww->m_wnd = this;
    RegisterWindow(this);
    // The handler connected for the previous owner stays on the widget too. It does nothing, as
    // the old handle no longer leads to a window with this widget.
    ForgetWhenDestroyed(m_hWnd, w);
    return TRUE;
  });
}

BOOL CWnd::DestroyWindow()
{
  return OnUiThread([&]() -> BOOL {
    // The flag stops a second entry, such as an OnDestroy handler that calls DestroyWindow again.
    if (!m_hWnd || m_impl->destroying) return FALSE;
    m_impl->destroying = true;
    korvane::ui::ForgetDrawnTexts(this);
    // WM_DESTROY goes out while the handle, the widget and the children still exist, so the
    // handler can read their final state.
    WindowProc(WM_DESTROY, 0, 0);
    // GetChildren returns a copy, so the list does not change under the loop. Owned dialogs are Qt
    // children of the widget as well and are destroyed here along with the controls.
    for (CWnd* child : GetChildren()) child->DestroyWindow();
    // The timers are deleted now, although they are children of the widget: its own deletion is
    // deferred, and they would go on firing until then.
    for (auto& t : m_impl->timers) delete t.second;
    m_impl->timers.clear();
    delete m_impl->hoverTimer;
    m_impl->hoverTimer = nullptr;
    UnregisterWindow(this);
    QWidget* w = m_impl->widget;
    m_hWnd = nullptr;
    m_impl->widget = nullptr;
    m_impl->painter = nullptr;
    m_impl->paintRegion = nullptr;
    if (w) {
      // The widget outlives this call for a while. Removing its links to the CWnd makes late
      // events find no window instead of one that may be deleted.
      w->setProperty(kWndProperty, QVariant());
      if (auto* ww = dynamic_cast<WndWidget*>(w)) ww->m_wnd = nullptr;
      w->hide();
      // The widget may be inside one of its own event handlers.
      w->deleteLater();
    }
    // PostNcDestroy comes last and no member is touched after it, so an override may delete the
    // object there. The flag is reset first, because the object may otherwise be used to create a
    // window again.
    m_impl->destroying = false;
    PostNcDestroy();
    return TRUE;
  });
}

BOOL CWnd::ShowWindow(int cmd)
{
  return OnUiThread([&]() -> BOOL {
    QWidget* w = WidgetOf(this);
    if (!w) return FALSE;
    // The result is whether the window was visible before the call, not whether the command
    // worked.
    BOOL was = w->isVisible();
    switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED:
      // A popup without caption, such as a full-screen view, covers the whole screen; a window
      // with a caption is maximised within the work area.
      if ((m_impl->style & WS_POPUP) && !(m_impl->style & WS_CAPTION)) w->showFullScreen();
      else w->showMaximized();
      break;
    case SW_MINIMIZE: case SW_SHOWMINIMIZED: w->showMinimized(); break;
    case SW_RESTORE: w->showNormal(); break;
    default: w->show(); break;
    }
    return was;
  });
}

BOOL CWnd::IsWindowVisible() const
{
  return OnUiThread([&]() -> BOOL { return WidgetOf(this) && WidgetOf(this)->isVisible(); });
}

BOOL CWnd::EnableWindow(BOOL enable)
{
  return OnUiThread([&]() -> BOOL {
    QWidget* w = WidgetOf(this);
    if (!w) return FALSE;
    // TRUE means the window was disabled before. Qt also counts a widget as disabled when one of
    // its parents is.
    BOOL wasDisabled = !w->isEnabled();
    w->setEnabled(enable != 0);
    return wasDisabled;
  });
}

BOOL CWnd::IsWindowEnabled() const
{
  return OnUiThread([&]() -> BOOL { return WidgetOf(this) && WidgetOf(this)->isEnabled(); });
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
  OnUiThread([&] {
    if (QWidget* w = WidgetOf(this)) {
      // A dialog's fixed size is moved along with the window.
      if (w->minimumSize() == w->maximumSize()) w->setFixedSize(std::max(0, width), std::max(0, height));
      w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
  });
}

void CWnd::MoveWindow(const RECT& r, BOOL repaint) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
  return OnUiThread([&]() -> BOOL {
    QWidget* w = WidgetOf(this);
    if (!w) return FALSE;
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
      // Equal minimum and maximum sizes mean a fixed size, which a plain resize could not change,
      // so the limits are moved to the new size.
      if (w->minimumSize() == w->maximumSize()) w->setFixedSize(std::max(0, cx), std::max(0, cy));
      else w->resize(std::max(0, cx), std::max(0, cy));
    }
    if (!(flags & SWP_NOZORDER)) {
      if (after == wndTopMost || after == wndNoTopMost) {
        // Changing a window flag makes Qt hide the widget, so one that was visible is shown again.
        bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, after == wndTopMost);
        if (visible) w->show();
        w->raise();
      } else if (after == wndBottom) {
        w->lower();
      } else if (after == wndTop) {
        w->raise();
      } else if (after && WidgetOf(after)) {
        w->stackUnder(WidgetOf(after));
      }
    }
    if (flags & SWP_SHOWWINDOW) w->show();
    if (flags & SWP_HIDEWINDOW) w->hide();
    return TRUE;
  });
}

BOOL CWnd::BringWindowToTop()
{
  return OnUiThread([&]() -> BOOL {
    if (QWidget* w = WidgetOf(this)) {
      w->raise();
      if (w->isWindow()) w->activateWindow();
      return TRUE;
    }
    return FALSE;
  });
}

void CWnd::GetWindowRect(LPRECT rect) const
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w) {
      *rect = RECT{0, 0, 0, 0};
      return;
    }
    // Width and height are those of the widget without the frame, so a captioned window's
    // rectangle is its client area in screen coordinates. Right and bottom lie one past the last
    // pixel.
    QPoint p = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
  });
}

void CWnd::GetClientRect(LPRECT rect) const
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    *rect = w ? RECT{0, 0, w->width(), w->height()} : RECT{0, 0, 0, 0};
  });
}

void CWnd::ClientToScreen(LPPOINT p) const
{
  OnUiThread([&] {
    if (QWidget* w = WidgetOf(this)) {
      QPoint g = w->mapToGlobal(QPoint(p->x, p->y));
      p->x = g.x();
      p->y = g.y();
    }
  });
}

void CWnd::ClientToScreen(LPRECT r) const
{
  OnUiThread([&] {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *r = RECT{a.x, a.y, b.x, b.y};
  });
}

void CWnd::ScreenToClient(LPPOINT p) const
{
  OnUiThread([&] {
    if (QWidget* w = WidgetOf(this)) {
      QPoint c = w->mapFromGlobal(QPoint(p->x, p->y));
      p->x = c.x();
      p->y = c.y();
    }
  });
}

void CWnd::ScreenToClient(LPRECT r) const
{
  OnUiThread([&] {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *r = RECT{a.x, a.y, b.x, b.y};
  });
}

void CWnd::CenterWindow(CWnd* alternate)
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    QRect area;
    // The window is centred over the alternate if given; a top-level window otherwise takes its
    // parent, and a child goes straight to the screen. An area that is hidden or has no widget
    // falls back to the primary screen's work area.
    CWnd* over = alternate ? alternate : (w->isWindow() ? GetParent() : nullptr);
    if (over && WidgetOf(over) && over->IsWindowVisible()) {
      QWidget* o = WidgetOf(over);
      area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
      area = s->availableGeometry();
    }
    // Qt's centre of an even size lies half a pixel up and left, which would move a window as
    // large as the area off its origin.
    QPoint topLeft(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
    // The position so far is in screen coordinates, but a child is moved in those of its parent.
    if (!w->isWindow() && w->parentWidget()) topLeft = w->parentWidget()->mapFromGlobal(topLeft);
    w->move(topLeft);
  });
}

void CWnd::SetWindowText(LPCTSTR text)
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    QString t = ToQ(text);
    // What the text means depends on the widget behind the window, so the kinds are tried in turn.
    // A combo box without an edit field ignores the text, and a widget of no listed kind keeps it
    // as its window title, from where GetWindowText returns it.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w)) { if (c->isEditable()) c->setEditText(t); }
    else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
      // A date picker takes a text in the form it shows; any other text leaves its date.
      const QDate date = QDate::fromString(t, d->displayFormat());
      if (date.isValid()) d->setDate(date);
    }
    else w->setWindowTitle(t);
  });
}

CString CWnd::GetWindowText() const
{
  return OnUiThread([&]() -> CString {
    QWidget* w = WidgetOf(this);
    if (!w) return CString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
    // A multi-line edit gives its lines with CR LF, as the system's code stores them.
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
      return FromQ(pe->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
    if (auto* l = qobject_cast<QLabel*>(w)) return FromQ(l->text());
    if (auto* c = qobject_cast<QComboBox*>(w)) return FromQ(c->currentText());
    // Covers number fields and also date pickers, since QDateTimeEdit is a QAbstractSpinBox.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return FromQ(s->text());
    return FromQ(w->windowTitle());
  });
}

void CWnd::GetWindowText(CString& text) const { text = GetWindowText(); }
// Counts what GetWindowText returns, so a line break in a multi-line edit adds two characters:
// "a", break, "b" has length 4.
int CWnd::GetWindowTextLength() const { return GetWindowText().GetLength(); }

void CWnd::SetFont(CFont* font, BOOL)
{
  OnUiThread([&] {
    // Only the pointer is kept, and GetFont hands it out again, so the font has to live as long as
    // the window uses it.
    m_impl->font = font;
    if (WidgetOf(this) && font && font->IsCreated()) WidgetOf(this)->setFont(QtFont(*font));
  });
}

CFont* CWnd::GetFont() const
{
  return OnUiThread([&]() -> CFont* {
    // A window without a font of its own answers with its parent's, and so on up the chain; null
    // when none of them has one.
    if (m_impl->font) return m_impl->font;
    return m_impl->parent ? m_impl->parent->GetFont() : nullptr;
  });
}

DWORD CWnd::GetStyle() const
{
  return OnUiThread([&]() -> DWORD {
    // Visibility and the disabled state change through Qt as well, so these two bits are taken
    // from the widget and not from the stored style.
    DWORD s = m_impl->style & ~(WS_VISIBLE | WS_DISABLED);
    if (IsWindowVisible()) s |= WS_VISIBLE;
    if (WidgetOf(this) && !WidgetOf(this)->isEnabled()) s |= WS_DISABLED;
    return s;
  });
}

DWORD CWnd::GetExStyle() const { return m_impl->exStyle; }
void CWnd::ModifyStyle(DWORD remove, DWORD add)
{
  // Removal comes before adding, so a bit named in both ends up set. Only the stored word changes;
  // the widget is neither rebuilt nor shown.
  OnUiThread([&] { m_impl->style = (m_impl->style & ~remove) | add; });
}

CWnd* CWnd::SetFocus()
{
  return OnUiThread([&]() -> CWnd* {
    CWnd* previous = GetFocus();
    if (QWidget* w = WidgetOf(this)) {
      // The top-level window is activated first, since focus within an inactive window brings no
      // keys. A hidden one is left alone.
      if (w->window()->isVisible()) w->window()->activateWindow();
      w->setFocus(Qt::OtherFocusReason);
    }
    return previous;
  });
}

CWnd* CWnd::GetFocus()
{
  return OnUiThread([&]() -> CWnd* {
    QWidget* f = QApplication::focusWidget();
    return f ? WndFromWidget(f) : nullptr;
  });
}

CWnd* CWnd::SetCapture()
{
  return OnUiThread([&]() -> CWnd* {
    CWnd* previous = GetCapture();
    if (QWidget* w = WidgetOf(this)) w->grabMouse();
    return previous;
  });
}

CWnd* CWnd::GetCapture()
{
  return OnUiThread([&]() -> CWnd* {
    QWidget* g = QWidget::mouseGrabber();
    return g ? WndFromWidget(g) : nullptr;
  });
}

BOOL ReleaseCapture()
{
  return OnUiThread([&]() -> BOOL {
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    return TRUE;
  });
}

void CWnd::SetWindowCursor(HCURSOR cursor)
{
  // The shape is set on the widget itself and shows while the pointer is over it; SetCursor, by
  // contrast, sets one for the whole application.
  OnUiThread([&] {
    m_impl->cursor = cursor;
    if (QWidget* w = WidgetOf(this)) w->setCursor(QCursor(CursorShape(cursor)));
  });
}

namespace {
// What still waits to be painted, kept beside Qt's own record so that UpdateWindow and
// GetUpdateRgn can read it. It is made at the first invalidation and freed by the CWnd's
// destructor, so a null pointer means nothing was ever invalidated.
QRegion& Dirty(WndImpl* impl)
{
  if (!impl->dirty) impl->dirty = new QRegion;
  return *impl->dirty;
}
}  // namespace

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    QRect r = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) : w->rect();
    Dirty(m_impl.get()) += r;
    // update() only queues a paint and merges it with others, so many calls in a row cost one
    // WM_PAINT. For an immediate one, call UpdateWindow afterwards.
    w->update(r);
  });
}

void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    if (!region || !region->IsCreated()) {
      InvalidateRect(nullptr, erase);
      return;
    }
    Dirty(m_impl.get()) += QtRegion(*region);
    w->update(QtRegion(*region));
  });
}

void CWnd::ValidateRect(const RECT* rect)
{
  OnUiThread([&] {
    if (!m_impl->dirty) return;
    // A null rectangle validates the whole window, the counterpart of InvalidateRect(nullptr).
    if (!rect) *m_impl->dirty = QRegion();
    else *m_impl->dirty -= QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  });
}

void CWnd::UpdateWindow()
{
  OnUiThread([&] {
    QWidget* w = WidgetOf(this);
    if (!w || !m_impl->dirty || m_impl->dirty->isEmpty() || !w->isVisible()) return;
    // A copy is needed: repaint() runs paintEvent at once, which subtracts from the dirty region
    // while it is still being used as the argument.
    QRegion r = *m_impl->dirty;
    w->repaint(r);
  });
}

BOOL CWnd::RedrawWindow(const RECT* rect, CRgn* region, UINT flags)
{
  return OnUiThread([&]() -> BOOL {
    if (flags & RDW_INVALIDATE) {
      // The region wins when both are given, and with neither the whole window is invalidated.
      // Invalidating comes first, so that RDW_UPDATENOW in the same call paints the new area.
      if (region) InvalidateRgn(region);
      else InvalidateRect(rect);
    }
    if (flags & RDW_UPDATENOW) UpdateWindow();
    return TRUE;
  });
}

BOOL CWnd::GetUpdateRgn(CRgn* region) const
{
  return OnUiThread([&]() -> BOOL {
    if (!region) return FALSE;
    // During WM_PAINT the region being painted is already subtracted, so a handler sees here only
    // what has been invalidated since.
    SetQtRegion(*region, m_impl->dirty ? *m_impl->dirty : QRegion());
    return TRUE;
  });
}

CWnd* CWnd::GetParent() const
{
  // A parent whose window has been destroyed counts as none.
  return OnUiThread([&]() -> CWnd* { return m_impl->parent && IsWindow(m_impl->parent->m_hWnd) ? m_impl->parent : nullptr; });
}

CWnd* CWnd::GetTopLevelParent() const
{
  return OnUiThread([&]() -> CWnd* {
    // The climb goes on only from windows with WS_CHILD. A popup ends it even if it has an owner,
    // so a control in a dialog yields the dialog and not the main window.
    const CWnd* w = this;
    while (w->GetParent() && (w->m_impl->style & WS_CHILD)) w = w->GetParent();
    return const_cast<CWnd*>(w);
  });
}

std::vector<CWnd*> CWnd::GetChildren() const
{
  return OnUiThread([&]() -> std::vector<CWnd*> {
    std::vector<CWnd*> out;
    QWidget* w = WidgetOf(this);
    if (!w) return out;
    for (QObject* o : w->children()) {
      if (!o->isWidgetType()) continue;
      QVariant v = o->property(kWndProperty);
      // Inner widgets that Qt adds for itself have no property and are left out.
      if (v.isValid())
        if (CWnd* c = CWnd::FromHandle((HWND)v.value<void*>())) out.push_back(c);
    }
    return out;
  });
}

CWnd* CWnd::GetDlgItem(int id) const
{
  return OnUiThread([&]() -> CWnd* {
    // Looks at direct children only, not at controls within controls. With a repeated id the first
    // in Qt's child order is returned.
    for (CWnd* c : GetChildren())
      if (c->GetDlgCtrlID() == id) return c;
    return nullptr;
  });
}

int CWnd::GetDlgCtrlID() const { return m_impl->id; }
int CWnd::SetDlgCtrlID(int id)
{
  return OnUiThread([&]() -> int {
    int old = m_impl->id;
    m_impl->id = id;
    return old;
  });
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
  OnUiThread([&] {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
  });
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
  return OnUiThread([&]() -> int {
    CWnd* c = GetDlgItem(id);
    text = c ? c->GetWindowText() : CString();
    return text.GetLength();
  });
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
  OnUiThread([&] {
    // The same bits read differently: 4294967295 is written as "-1" when signed.
    CString t = isSigned ? CString(std::to_wstring((int)value)) : CString(std::to_wstring(value));
    SetDlgItemText(id, t);
  });
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
  return OnUiThread([&]() -> UINT {
    CString t;
    GetDlgItemText(id, t);
    bool ok = false;
    QString q = ToQ(t).trimmed();
    // A signed value comes back in a UINT, so "-5" gives 4294967291 and the caller casts it to
    // int. Empty or non-numeric text gives 0, which only the translated flag tells apart from a
    // real 0.
    UINT v = isSigned ? (UINT)q.toInt(&ok) : q.toUInt(&ok);
    if (translated) *translated = ok;
    return ok ? v : 0;
  });
}

namespace korvane::ui {
void SetButtonChecked(QAbstractButton* b, bool checked)
{
  QButtonGroup* group = b->group();
  // In an exclusive group Qt refuses to uncheck the button that is checked. Exclusivity is lifted
  // for the moment of the change, so that a group can end up with no choice at all.
  if (!checked && group && group->exclusive() && b->isChecked()) {
    group->setExclusive(false);
    b->setChecked(false);
    group->setExclusive(true);
    return;
  }
  b->setChecked(checked);
}
}  // namespace korvane::ui

void CWnd::CheckDlgButton(int id, UINT check)
{
  OnUiThread([&] {
    CWnd* c = GetDlgItem(id);
    if (auto* b = c ? qobject_cast<QAbstractButton*>(WidgetOf(c)) : nullptr) SetButtonChecked(b, check != 0);
  });
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
  return OnUiThread([&]() -> UINT {
    CWnd* c = GetDlgItem(id);
    auto* b = c ? qobject_cast<QAbstractButton*>(WidgetOf(c)) : nullptr;
    return b && b->isChecked() ? 1 : 0;
  });
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
  OnUiThread([&] {
    // Both ends are included, and ids in the range without a button are passed over. A checkId
    // outside the range clears every button in it.
    for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? 1 : 0);
  });
}


BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return ::PostMessage(m_hWnd, msg, wParam, lParam); }
LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return ::SendMessage(m_hWnd, msg, wParam, lParam); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
  return OnUiThread([&]() -> UINT_PTR {
    QWidget* w = WidgetOf(this);
    if (!w) return 0;
    // A window has at most one timer for each id; setting it again replaces the old one and starts
    // the interval from the beginning.
    KillTimer(id);
    auto* t = new QTimer(w);
    t->setInterval((int)elapse);
    HWND self = m_hWnd;
    // The callback keeps the handle and not the object, and it looks the window up at each tick.
    QObject::connect(t, &QTimer::timeout, [self, id]() {
      if (CWnd* live = CWnd::FromHandle(self)) RouteMessage(live, WM_TIMER, id, 0, true);
    });
    m_impl->timers[id] = t;
    t->start();
    return id;
  });
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
  return OnUiThread([&]() -> BOOL {
    auto it = m_impl->timers.find(id);
    if (it == m_impl->timers.end()) return FALSE;
    delete it->second;
    m_impl->timers.erase(it);
    return TRUE;
  });
}

BOOL CWnd::TrackMouseEvent(DWORD flags, DWORD hoverTime)
{
  return OnUiThread([&]() -> BOOL {
    QWidget* w = WidgetOf(this);
    if (!w) return FALSE;
    if (flags & TME_CANCEL) {
      // Cancelling clears the kinds named together with TME_CANCEL, so TME_CANCEL | TME_LEAVE
      // leaves the hover flag as it is.
      m_impl->trackFlags &= ~flags;
      if (m_impl->hoverTimer) m_impl->hoverTimer->stop();
      return TRUE;
    }
    m_impl->trackFlags |= flags;
    if (flags & TME_HOVER) {
      m_impl->hoverTime = hoverTime;
      if (!m_impl->hoverTimer) {
        // One single-shot timer is made per window and used for every later request; mouse moves
        // restart it as well.
        m_impl->hoverTimer = new QTimer(w);
        m_impl->hoverTimer->setSingleShot(true);
        HWND self = m_hWnd;
        QObject::connect(m_impl->hoverTimer, &QTimer::timeout, [self]() {
          CWnd* live = CWnd::FromHandle(self);
          if (!live || !(live->Impl()->trackFlags & TME_HOVER)) return;
          // A hover is reported once per request. Clearing the flag before the message lets the
          // handler ask for the next one.
          live->Impl()->trackFlags &= ~TME_HOVER;
          QPoint p = WidgetOf(live)->mapFromGlobal(QCursor::pos());
          RouteMessage(live, WM_MOUSEHOVER, 0, MAKELPARAM(p.x(), p.y()), true);
        });
      }
      m_impl->hoverTimer->start((int)hoverTime);
    }
    return TRUE;
  });
}

// The caller owns the returned object and gives it back through ReleaseDC, which deletes it;
// without that call it leaks.
CDC* CWnd::GetDC() { return new CClientDC(this); }
int CWnd::ReleaseDC(CDC* dc)
{
  delete dc;
  return 1;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Releases are offered to PreTranslateMessage only for windows that ask. Each window's own flag
// counts, so a parent can ask for the releases of its controls.
void CWnd::TranslateKeyReleases(BOOL on) { m_impl->translateKeyReleases = on != FALSE; }
void CWnd::TranslateMousePresses(BOOL on) { m_impl->translateMousePresses = on != FALSE; }
bool CWnd::DispatchMapped(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) { return 0; }
void CWnd::OnClose() { DestroyWindow(); }

void CWnd::OnPaint()
{
  CPaintDC dc(this);
}

// The single entry for a window's messages. The message map goes first and ends the handling when
// it takes the message; then come the OnXxx handlers below. Only unlisted messages, and commands,
// notifications and owner-draw requests that nobody took, reach DefWindowProc.
LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
  LRESULT r = 0;
  if (DispatchMapped(msg, w, l, r)) return r;
  // Worked out for every message, but it means something only for those that carry a point in
  // lParam.
  CPoint pt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
  switch (msg) {
  case WM_COMMAND: if (OnCommand(w, l)) return 0; break;
  case WM_NOTIFY: if (OnNotify(w, l, &r)) return r; break;
  case WM_CREATE: return OnCreate();
  case WM_DESTROY: OnDestroy(); return 0;
  case WM_CLOSE: OnClose(); return 0;
  case WM_PAINT: OnPaint(); return 0;
  // Sizes are read as unsigned words and positions, in the next case, as signed ones, because a
  // window can lie left of or above its origin.
  case WM_SIZE: OnSize((UINT)w, LOWORD(l), HIWORD(l)); return 0;
  case WM_MOVE: OnMove(GET_X_LPARAM(l), GET_Y_LPARAM(l)); return 0;
  case WM_SHOWWINDOW: OnShowWindow((BOOL)w, (UINT)l); return 0;
  case WM_TIMER: OnTimer((UINT_PTR)w); return 0;
  case WM_SETFOCUS: OnSetFocus(CWnd::FromHandle((HWND)w)); return 0;
  case WM_KILLFOCUS: OnKillFocus(CWnd::FromHandle((HWND)w)); return 0;
  case WM_LBUTTONDOWN: OnLButtonDown((UINT)w, pt); return 0;
  case WM_LBUTTONUP: OnLButtonUp((UINT)w, pt); return 0;
  case WM_LBUTTONDBLCLK: OnLButtonDblClk((UINT)w, pt); return 0;
  case WM_RBUTTONDOWN: OnRButtonDown((UINT)w, pt); return 0;
  case WM_RBUTTONUP: OnRButtonUp((UINT)w, pt); return 0;
  case WM_RBUTTONDBLCLK: OnRButtonDblClk((UINT)w, pt); return 0;
  case WM_MBUTTONDOWN: OnMButtonDown((UINT)w, pt); return 0;
  case WM_MBUTTONUP: OnMButtonUp((UINT)w, pt); return 0;
  case WM_MOUSEMOVE: OnMouseMove((UINT)w, pt); return 0;
  // The cast to short brings back the sign of the wheel step. The point is in screen coordinates;
  // a handler that needs its own calls ScreenToClient.
  case WM_MOUSEWHEEL: return OnMouseWheel(LOWORD(w), (short)HIWORD(w), pt);
  case WM_MOUSELEAVE: OnMouseLeave(); return 0;
  case WM_MOUSEHOVER: OnMouseHover((UINT)w, pt); return 0;
  case WM_KEYDOWN: case WM_SYSKEYDOWN: OnKeyDown((UINT)w, LOWORD(l), HIWORD(l)); return 0;
  case WM_KEYUP: case WM_SYSKEYUP: OnKeyUp((UINT)w, LOWORD(l), HIWORD(l)); return 0;
  case WM_CHAR: OnChar((UINT)w, LOWORD(l), HIWORD(l)); return 0;
  // For scroll messages lParam is the handle of the control that sent them; FromHandle gives null
  // when there is none.
  case WM_HSCROLL: OnHScroll(LOWORD(w), HIWORD(w), CWnd::FromHandle((HWND)l)); return 0;
  case WM_VSCROLL: OnVScroll(LOWORD(w), HIWORD(w), CWnd::FromHandle((HWND)l)); return 0;
  case WM_SETTEXT: SetWindowText((LPCTSTR)l); return TRUE;
  case WM_DRAWITEM: case WM_MEASUREITEM: if (ReflectOwnerDraw(this, msg, l)) return TRUE; break;
  default: break;
  }
  return DefWindowProc(msg, w, l);
}

// A held key gives 0x8000, which is negative as a SHORT, so callers test for < 0. The toggle state
// of keys such as Caps Lock is not reported.
SHORT GetKeyState(int vk)
{
  return OnUiThread([&]() -> SHORT {
    if (vk < 0 || vk > 255) return 0;
    bool down = KeyDown()[vk];
    if (QApplication::instance()) {
      // The table only knows events that passed this program's filter. Asking Qt as well catches a
      // modifier that was pressed while another program had the focus, and the mouse buttons,
      // which KeyFilter does not record.
      Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
      Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
      if (vk == VK_SHIFT) down = down || (mods & Qt::ShiftModifier);
      if (vk == VK_CONTROL) down = down || (mods & Qt::ControlModifier);
      if (vk == VK_MENU) down = down || (mods & Qt::AltModifier);
      if (vk == VK_LBUTTON) down = down || (buttons & Qt::LeftButton);
      if (vk == VK_RBUTTON) down = down || (buttons & Qt::RightButton);
    }
    return down ? (SHORT)0x8000 : 0;
  });
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL GetCursorPos(LPPOINT point)
{
  return OnUiThread([&]() -> BOOL {
    QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
  });
}

namespace {
// The positions passed to SetCursorPos, in order, for tests to read. Every access runs on the UI
// thread, so there is no lock.
std::vector<CPoint>& Warps()
{
  static std::vector<CPoint> warps;
  return warps;
}
}  // namespace

std::vector<CPoint> korvane::ui::test::CursorWarps()
{
  return OnUiThread([&] { return Warps(); });
}

void korvane::ui::test::ClearCursorWarps()
{
  OnUiThread([&] { Warps().clear(); });
}

BOOL SetCursorPos(int x, int y)
{
  return OnUiThread([&]() -> BOOL {
    // Recorded before the move and whether or not the pointer really goes there, so a test can
    // check the request itself.
    Warps().push_back(CPoint(x, y));
    QCursor::setPos(x, y);
    return TRUE;
  });
}

HCURSOR LoadCursor(void*, UINT_PTR id) { return (HCURSOR)id; }

HCURSOR SetCursor(HCURSOR cursor)
{
  return OnUiThread([&]() -> HCURSOR {
    static HCURSOR current = (HCURSOR)IDC_ARROW;
    HCURSOR previous = current;
    current = cursor;
    // Without an application there is nothing to show, but the new cursor is already remembered
    // for the next call's result.
    if (!QApplication::instance()) return previous;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Qt stacks override cursors, and the loop above has emptied the stack, so at most one is ever
    // set from here. The arrow and null set none, which lets each window show its own cursor
    // again.
    if ((UINT_PTR)cursor != IDC_ARROW && cursor) QApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
    return previous;
  });
}

namespace {
// A screen that a test pretends (size and work area); width 0 when the real one counts.
struct PretendedScreen {
  int width = 0, height = 0;
  RECT workArea{};
};
PretendedScreen s_pretended;
}  // namespace

void korvane::ui::test::PretendScreen(int width, int height, const RECT& workArea)
{
  RunOnUiThread([&] { s_pretended = PretendedScreen{width, height, workArea}; });
}

void korvane::ui::test::UseRealScreen()
{
  RunOnUiThread([&] { s_pretended = PretendedScreen{}; });
}

int GetSystemMetrics(int index)
{
  return OnUiThread([&]() -> int {
    EnsureApplication();
    // A pretended screen answers before the real one is asked. In both cases an index other than
    // the two screen sizes gives 0.
    if (s_pretended.width > 0) return index == SM_CXSCREEN ? s_pretended.width : index == SM_CYSCREEN ? s_pretended.height : 0;
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 0;
    if (index == SM_CXSCREEN) return s->geometry().width();
    if (index == SM_CYSCREEN) return s->geometry().height();
    return 0;
  });
}

BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT)
{
  return OnUiThread([&]() -> BOOL {
    EnsureApplication();
    // The pretended work area is tested first, so that it also holds where there is no real
    // screen.
    if (action == SPI_GETWORKAREA && value && s_pretended.width > 0) {
      *static_cast<RECT*>(value) = s_pretended.workArea;
      return TRUE;
    }
    QScreen* s = QGuiApplication::primaryScreen();
    if (action != SPI_GETWORKAREA || !s || !value) return FALSE;
    // The right edge is left + width, one past the last pixel, as a RECT expects. QRect::right()
    // would be one less: for left 0 and width 1920 it gives 1919, not 1920.
    QRect a = s->availableGeometry();
    *static_cast<RECT*>(value) = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    return TRUE;
  });
}
