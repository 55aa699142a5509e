/*
 * Builds dialogs from static template tables, runs them modally or modeless, and moves values
 * between controls and variables by control id. Both ways of opening go through
 * CreateFromTemplate, then OnInitDialog, whose base version loads the controls through UpdateData
 * and DoDataExchange. A modal run then spins a local event loop until EndDialog stores the result
 * and quits it; only after that is the window destroyed. Keys reach the dialog through
 * PreTranslateMessage, which turns Enter and Escape into WM_COMMAND, and OnCommand routes those to
 * OnOK and OnCancel. The DDX functions at the end share one CDataExchange, which carries the
 * direction and the failure flag.
 */
#include "platform/ui/Dialog.h"

#include "platform/base/Assert.h"
#include "platform/base/MessageBox.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/QtText.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/WndImpl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cwchar>

using namespace korvane::ui;

namespace korvane::ui {
namespace {
// The hook lives in a function-local static, so it is constructed on first use and does not depend
// on the order in which static objects of other files are initialised.
ModalHook& Hook()
{
  static ModalHook h;
  return h;
}
}  // namespace
// Replaces the previous hook; an empty function removes it, because DoModal tests the hook before
// calling it.
void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }
const ModalHook& GetModalHook() { return Hook(); }
// Looks at the Qt platform name alone. DoModal asks the hook first and comes here only when the
// hook did not take the dialog.
bool NobodyCanAnswer() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
}  // namespace korvane::ui

// The template is held by reference, so it and its item table must outlive the dialog. No window
// exists until DoModal or CreateModeless.
CDialog::CDialog(const DialogTemplate& t, CWnd* parent) : m_pParentWnd(parent), m_template(t) {}

// The window is destroyed here, while the CDialog members are still alive. Overrides of a derived
// class are no longer reached at this point.
CDialog::~CDialog()
{
  if (m_hWnd) DestroyWindow();
}

void CDialog::OnWidgetCreated()
{
  QWidget* w = WidgetOf(this);
  // With the opaque attribute off and auto-fill on, Qt paints the palette's window colour behind
  // the controls before each repaint.
  w->setAttribute(Qt::WA_OpaquePaintEvent, false);
  w->setAutoFillBackground(true);
}

// Uses the dialog's own font once it is created and Qt's default font before that, so
// CreateFromTemplate must create m_font before it maps anything.
void CDialog::MapDialogRect(LPRECT r) const
{
  OnUiThread([&] {
    // Dialog units: a quarter of the font's average character width, an eighth of its height.
    QFontMetrics fm(m_font.IsCreated() ? QtFont(m_font) : QFont());
    // Average width of the 52 letters, rounded: an advance of 390 gives 390 / 26 = 15, then (15 +
    // 1) / 2 = 8 for a true average of 7.5.
    int baseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    int baseY = fm.height();
    // Adding half the divisor with the sign of v rounds halves away from zero on both sides: with
    // baseX 6, 3 units give 20 / 4 = 5 and -3 units give -5.
    auto mx = [&](int v) { return (v * baseX + (v >= 0 ? 2 : -2)) / 4; };
    auto my = [&](int v) { return (v * baseY + (v >= 0 ? 4 : -4)) / 8; };
    *r = RECT{mx(r->left), my(r->top), mx(r->right), my(r->bottom)};
  });
}

// Creates the window hidden, then its controls in table order. FALSE means the dialog window
// itself could not be made; a control that fails is left out and the rest still follow.
BOOL CDialog::CreateFromTemplate(CWnd* parent)
{
  return OnUiThread([&]() -> BOOL {
    EnsureApplication();
    const DialogTemplate& t = m_template;
    int px = t.fontPoints > 0 ? t.fontPoints : 8;
    // Points to pixels at 96 per inch, rounded, and negative to mean character height: 8 points
    // give (768 + 36) / 72 = 11, so the height is -11.
    m_font.CreateFont(-(px * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      t.fontFace ? t.fontFace : L"MS Shell Dlg");
    CRect size(0, 0, t.cx, t.cy);
    MapDialogRect(&size);
    // A template with WS_CHILD is a page inside another window, without caption or frame.
    DWORD style = (t.style & WS_CHILD) ? (t.style & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU))
                                       : WS_POPUP | WS_CAPTION | WS_SYSMENU | (t.style & ~WS_VISIBLE);
    if (!CreateEx((t.style & 0x8) ? (DWORD)WS_EX_TOPMOST : 0u, nullptr, t.caption, style, size, parent, t.id)) return FALSE;
    QWidget* w = WidgetOf(this);
    w->setFont(QtFont(m_font));
    // The mapped size is fixed, so the user cannot resize the dialog away from the layout its
    // controls were placed for.
    w->setFixedSize(size.Width(), size.Height());
    SetFont(&m_font, FALSE);
    QButtonGroup* radios = nullptr;
    for (int i = 0; i < t.count; ++i) {
      const DialogItem& it = t.items[i];
      std::unique_ptr<CWnd> control;
      switch (it.kind) {
      case ControlKind::Static: case ControlKind::Picture: control = std::make_unique<CStatic>(); break;
      case ControlKind::Edit: control = std::make_unique<CEdit>(); break;
      case ControlKind::Button: control = std::make_unique<CButton>(); break;
      case ControlKind::ComboBox: control = std::make_unique<CComboBox>(); break;
      case ControlKind::ListBox: control = std::make_unique<CListBox>(); break;
      case ControlKind::ListView: control = std::make_unique<CListCtrl>(); break;
      case ControlKind::Slider: control = std::make_unique<CSliderCtrl>(); break;
      case ControlKind::Spin: control = std::make_unique<CSpinButtonCtrl>(); break;
      case ControlKind::Progress: control = std::make_unique<CProgressCtrl>(); break;
      case ControlKind::Custom: control = std::make_unique<CWnd>(); break;
      case ControlKind::DateTime: control = std::make_unique<CDateTimeCtrl>(); break;
      }
      CRect r(it.x, it.y, it.x + it.cx, it.y + it.cy);
      MapDialogRect(&r);
      DWORD cs = it.style | WS_CHILD;
      // Items are visible by default. A disabled item starts hidden unless its style also carries
      // the 0x10000000 bit tested next.
      if (!(it.style & WS_DISABLED)) cs |= WS_VISIBLE;
      if (it.style & 0x10000000u) cs |= WS_VISIBLE;
      // The cast is unchecked: every kind other than Custom must be given a class derived from
      // CControl in the switch above.
      BOOL ok = it.kind == ControlKind::Custom
                    ? control->Create(nullptr, it.text, cs, r, this, (UINT)it.id)
                    : static_cast<CControl*>(control.get())->Create(it.text, cs, r, this, (UINT)it.id);
      if (!ok) continue;
      QWidget* cw = WidgetOf(control.get());
      if (it.kind == ControlKind::ComboBox) {
        // The template's height includes the drop-down list.
        cw->setGeometry(r.left, r.top, r.Width(), std::min(r.Height(), cw->sizeHint().height()));
      }
      bool isRadio = it.kind == ControlKind::Button &&
                     ((it.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON || (it.style & BS_TYPEMASK) == BS_RADIOBUTTON);
      // Qt would make all radio buttons under one parent exclude each other, so each run gets its
      // own group. A run starts at the first radio button or at one with WS_GROUP, and ends at any
      // other control with WS_GROUP; a label without that style in between does not split it.
      if (isRadio) {
        if (!radios || (it.style & WS_GROUP)) {
          radios = new QButtonGroup(w);
          radios->setExclusive(true);
        }
        radios->addButton(qobject_cast<QAbstractButton*>(cw));
      } else if (it.style & WS_GROUP) {
        radios = nullptr;
      }
      // This is the button Enter presses when no push button has the focus. If several items are
      // marked as default, the last one wins.
      if (it.kind == ControlKind::Button && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) m_defId = (UINT)it.id;
      m_items.push_back(std::move(control));
    }
    return TRUE;
  });
}

// A call from another thread is run on the UI thread and its result handed back. The steps keep a
// strict order: create, reset the state, initialise, show, loop, destroy.
INT_PTR CDialog::DoModal()
{
  if (!IsUiThread()) {
    INT_PTR result = -1;
    RunOnUiThread([&] { result = DoModal(); });
    return result;
  }
  // While the program ends nothing new is asked: the dialog is cancelled before it opens.
  if (IsProgramEnding()) return IDCANCEL;
  if (!CreateFromTemplate(m_pParentWnd)) return -1;
  // Reset before OnInitDialog runs, so that an EndDialog call made from there is kept and noticed
  // below.
  m_ended = false;
  m_result = IDCANCEL;
  QWidget* w = WidgetOf(this);
  w->setWindowModality(Qt::ApplicationModal);
  BOOL defaultFocus = OnInitDialog();
  // OnInitDialog may have destroyed the window, hence the handle checks from here on. Colours are
  // asked for after it, so overrides can rely on what it set up.
  if (m_hWnd) ApplyControlColors();
  // An OnInitDialog that returns FALSE has placed the focus itself, and it is left alone.
  if (defaultFocus && m_hWnd) {
    // Focus goes to the first control that takes it.
    for (auto& c : m_items)
      if (c->m_hWnd && WidgetOf(c.get())->focusPolicy() != Qt::NoFocus && c->IsWindowEnabled()) {
        c->SetFocus();
        break;
      }
  }
  // A dialog ended during OnInitDialog is never shown; the result given to EndDialog is returned
  // directly.
  if (m_ended || !m_hWnd) {
    DestroyWindow();
    return m_result;
  }
  if (m_template.style & DS_CENTER) CenterWindow();
  w->show();
  HWND self = m_hWnd;
  // Queued so that it runs once events are processed, with the dialog already shown. The widget is
  // the timer's context, so Qt drops the call if the widget dies first; the handle and m_ended are
  // checked as well.
  QTimer::singleShot(0, w, [this, self] {
    if (!IsWindow(self) || m_ended) return;
    const ModalHook& hook = GetModalHook();
    if (hook && hook(*this)) return;
    // Off screen nobody can press a button: the dialog is cancelled rather than left hanging.
    if (NobodyCanAnswer()) EndDialog(IDCANCEL);
  });
  QEventLoop loop;
  // Published so that EndDialog can stop this loop; IsModalLoopRunning reads the same pointer.
  m_loop = &loop;
  {
    const CString caption = GetWindowText();
    std::string what = caption.IsEmpty() ? "dialog " + std::to_string(m_template.id)
                                         : "dialog \"" + caption.ToUtf8() + "\"";
    // Ended as Cancel ends it, through the dialog's own EndDialog (an acquisition stops its worker first).
    ModalLoopScope scope(std::move(what), [this, self] {
      if (IsWindow(self) && !m_ended) EndDialog(IDCANCEL);
    });
    // A quit sent before exec has no effect on a QEventLoop, so a dialog that has already ended
    // must not enter the loop, or it would wait for an end that has already happened.
    if (!m_ended) loop.exec();
  }
  // The loop is a local of this call, so the pointer must be cleared before it goes out of scope.
  m_loop = nullptr;
  DestroyWindow();
  return m_result;
}

// Stores the result before quitting the loop, since DoModal reads it right after. The window is
// only hidden here: the handler that called this may still be using it, and DoModal destroys it
// later. Without a modal loop, as in a modeless dialog, the window stays hidden but alive.
void CDialog::EndDialog(int result)
{
  OnUiThread([&] {
    m_result = result;
    m_ended = true;
    if (WidgetOf(this)) WidgetOf(this)->hide();
    if (m_loop) static_cast<QEventLoop*>(m_loop)->quit();
  });
}

// Returns at once without a loop. The result of OnInitDialog is not used, so no default focus is
// set, and the window is shown only if the template has WS_VISIBLE, which CreateFromTemplate held
// back.
BOOL CDialog::CreateModeless(CWnd* parent)
{
  return OnUiThread([&]() -> BOOL {
    if (!CreateFromTemplate(parent ? parent : m_pParentWnd)) return FALSE;
    OnInitDialog();
    if (m_hWnd) ApplyControlColors();
    if (m_hWnd && (m_template.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return m_hWnd != nullptr;
  });
}

// TRUE moves control contents into variables, FALSE the other way. Fail only sets a flag and does
// not leave DoDataExchange, so fields exchanged before or after a failed one may already be stored
// when this returns FALSE.
BOOL CDialog::UpdateData(BOOL save)
{
  return OnUiThread([&]() -> BOOL {
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return !dx.m_failed;
  });
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
  OnUiThread([&] {
    if (control) control->SetFocus();
  });
}

// m_defId decides what Enter presses in PreTranslateMessage; the loop only moves Qt's default mark
// to the matching push button.
void CDialog::SetDefID(UINT id)
{
  OnUiThread([&] {
    m_defId = id;
    for (auto& c : m_items)
      if (auto* b = qobject_cast<QPushButton*>(WidgetOf(c.get()))) b->setDefault((UINT)c->GetDlgCtrlID() == id);
  });
}

// An override has to call this before it uses members bound by DDX_Control, because the binding
// happens inside this first exchange.
BOOL CDialog::OnInitDialog()
{
  UpdateData(FALSE);
  return TRUE;
}

// A field that fails validation keeps the dialog open.
void CDialog::OnOK()
{
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

HBRUSH CDialog::OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }

// Each control's palette colours are put into a temporary dc before OnCtlColor is asked, so a text
// colour that differs afterwards must have been set by the override. Accepted colours stay in the
// palette and are the starting point of the next call.
void CDialog::ApplyControlColors()
{
  auto toColorRef = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
  auto toQColor = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  for (CWnd* c : GetChildren()) {
    QWidget* w = WidgetOf(c);
    if (!w) continue;
    UINT kind;
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    auto* combo = qobject_cast<QComboBox*>(w);
    if (line || plain) {
      bool readOnly = line ? line->isReadOnly() : plain->isReadOnly();
      // As in Win32, a read-only or disabled edit is asked about as static text.
      kind = readOnly || !w->isEnabled() ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    } else if (combo) {
      kind = combo->isEditable() ? CTLCOLOR_EDIT : CTLCOLOR_LISTBOX;
    } else if (qobject_cast<QAbstractItemView*>(w)) {
      // The order of these tests matters: QPushButton is itself a QAbstractButton, so it has to be
      // tested first, leaving check boxes and radio buttons to count as static.
      kind = CTLCOLOR_LISTBOX;
    } else if (qobject_cast<QPushButton*>(w)) {
      kind = CTLCOLOR_BTN;
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QLabel*>(w)) {
      kind = CTLCOLOR_STATIC;
    } else {
      continue;
    }
    bool editLike = kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX;
    QPalette palette = w->palette();
    const QPalette::ColorRole textRole = editLike ? QPalette::Text : QPalette::WindowText;
    const QPalette::ColorRole backRole = editLike ? QPalette::Base : QPalette::Window;
    CDC dc;
    const COLORREF text = toColorRef(palette.color(textRole));
    dc.SetTextColor(text);
    dc.SetBkColor(toColorRef(palette.color(backRole)));
    HBRUSH brush = OnCtlColor(&dc, c, kind);
    bool changed = false;
    if (dc.GetTextColor() != text) {
      palette.setColor(textRole, toQColor(dc.GetTextColor()));
      // Push buttons draw their caption with ButtonText, so changing WindowText alone would not
      // recolour them.
      if (!editLike) palette.setColor(QPalette::ButtonText, toQColor(dc.GetTextColor()));
      changed = true;
    }
    auto* b = static_cast<CGdiObject*>(brush);
    // The kind is checked before the cast, since the handle could be another drawing object. Only
    // the colour is copied; the brush stays with whoever returned it. A null brush leaves the
    // background unchanged.
    if (b && b->GetKind() == CGdiObject::Brush && !static_cast<CBrush*>(b)->m_null) {
      palette.setColor(backRole, toQColor(static_cast<CBrush*>(b)->m_color));
      // A label paints no background of its own unless asked to.
      if (qobject_cast<QLabel*>(w)) w->setAutoFillBackground(true);
      changed = true;
    }
    if (changed) w->setPalette(palette);
  }
}
void CDialog::DoDataExchange(CDataExchange*) {}
// Closing the window takes the same path as Cancel, so an override of OnCancel covers both.
void CDialog::OnClose() { OnCancel(); }

// Accepts notification code 0, a click or menu choice, and 1, an accelerator; other codes are
// notifications from controls. FALSE tells the caller that the command was not handled here.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
  if (HIWORD(wParam) > 1) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    OnOK();
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
  if (msg->message != WM_KEYDOWN || !m_hWnd) return FALSE;
  // Only keys meant for this dialog's own windows.
  CWnd* focus = CWnd::FromHandle(msg->hwnd);
  if (!focus || (focus != this && focus->GetTopLevelParent() != this)) return FALSE;
  if (msg->wParam == VK_ESCAPE) {
    // Sent as a command instead of calling OnCancel directly, so that overrides of OnCommand see
    // the key as they would see the button.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    return TRUE;
  }
  if (msg->wParam == VK_RETURN) {
    // Enter stays with a multi-line edit, where it breaks the line, and with an open drop-down
    // list, where it picks the entry.
    if (focus && qobject_cast<QPlainTextEdit*>(WidgetOf(focus))) return FALSE;
    if (focus && qobject_cast<QComboBox*>(WidgetOf(focus)) && static_cast<QComboBox*>(WidgetOf(focus))->view()->isVisible()) return FALSE;
    UINT id = m_defId;
    // A focused push button takes precedence over the default one.
    if (focus && qobject_cast<QPushButton*>(WidgetOf(focus))) id = (UINT)focus->GetDlgCtrlID();
    CWnd* b = GetDlgItem((int)id);
    // Enter on a disabled button is swallowed. If no control has the id, the command is still
    // sent, so Enter reaches OnOK in a dialog without an OK button.
    if (b && !b->IsWindowEnabled()) return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), b ? (LPARAM)b->m_hWnd : 0);
    return TRUE;
  }
  return FALSE;
}

// ---- data exchange ------------------------------------------------------------------------

namespace {
// Null after the assertion when the id has no control; the callers then skip the field and leave
// the variable untouched.
CWnd* Item(CDataExchange* dx, int id)
{
  CWnd* c = dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(id) : nullptr;
  ASSERT(c);
  return c;
}
}  // namespace

// Ignores the direction: the first exchange binds the member to the window made from the template,
// and later ones return at once because the member already has a handle.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
  if (control.m_hWnd) return;
  CWnd* c = Item(dx, id);
  if (c) control.TakeOverWindow(c);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
  CWnd* c = Item(dx, id);
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetWindowText();
  else c->SetWindowText(value);
}

// The whole trimmed text must be a decimal integer in range: " 42 " gives 42, while an empty field
// or "4.5" shows the message, returns the focus to the field and leaves value as it was.
void DDX_Text(CDataExchange* dx, int id, int& value)
{
  CWnd* c = Item(dx, id);
  if (!c) return;
  if (!dx->m_bSaveAndValidate) {
    c->SetWindowText(CString(std::to_wstring(value)));
    return;
  }
  bool ok = false;
  int v = ToQ(c->GetWindowText()).trimmed().toInt(&ok);
  if (!ok) {
    MessageBox(dx->m_pDlgWnd->m_hWnd, L"Please enter an integer.", L"Korvane", MB_OK | MB_ICONEXCLAMATION);
    c->SetFocus();
    dx->Fail();
    return;
  }
  value = v;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
  CWnd* c = Item(dx, id);
  if (!c) return;
  if (!dx->m_bSaveAndValidate) {
    // Fifteen significant digits show 0.1 as "0.1" without binary noise; a value that needs more
    // digits comes back rounded on save. Both directions use a decimal point whatever the locale.
    c->SetWindowText(CString(QString::number(value, 'g', 15).toStdWString()));
    return;
  }
  bool ok = false;
  double v = ToQ(c->GetWindowText()).trimmed().toDouble(&ok);
  if (!ok) {
    MessageBox(dx->m_pDlgWnd->m_hWnd, L"Please enter a number.", L"Korvane", MB_OK | MB_ICONEXCLAMATION);
    c->SetFocus();
    dx->Fail();
    return;
  }
  value = v;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
  CWnd* c = Item(dx, id);
  if (!c) return;
  auto* b = static_cast<CButton*>(c);
  if (dx->m_bSaveAndValidate) value = b->GetCheck();
  else b->SetCheck(value);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
  CWnd* first = Item(dx, id);
  if (!first) return;
  // The group runs in creation order from the first button to the next one that starts a group.
  std::vector<CWnd*> group;
  // The first button may carry WS_GROUP itself, so it is matched before the style is tested. Other
  // controls inside the range are skipped without using up an index: radio, label, radio gives 0
  // and 1.
  bool in = false;
  for (CWnd* c : dx->m_pDlgWnd->GetChildren()) {
    if (c == first) in = true;
    else if (in && (c->GetStyle() & WS_GROUP)) break;
    if (!in) continue;
    DWORD type = c->GetStyle() & BS_TYPEMASK;
    if (qobject_cast<QAbstractButton*>(WidgetOf(c)) && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON)) group.push_back(c);
  }
  if (dx->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (static_cast<CButton*>(group[i])->GetCheck()) value = (int)i;
  } else {
    // With value 1 in a group of three, the buttons receive 0, 1 and 0.
    for (size_t i = 0; i < group.size(); ++i) static_cast<CButton*>(group[i])->SetCheck((int)i == value);
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
  auto* c = static_cast<CComboBox*>(Item(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetCurSel();
  else c->SetCurSel(value);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
  auto* c = static_cast<CComboBox*>(Item(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) {
    value = c->GetWindowText();
  } else {
    auto* q = qobject_cast<QComboBox*>(WidgetOf(c));
    // An editable box takes any text; a fixed list can only select an entry, searched for from the
    // start.
    if (q && q->isEditable()) q->setEditText(ToQ(value));
    else c->SelectString(-1, value);
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& value)
{
  auto* c = static_cast<CListBox*>(Item(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetCurSel();
  else c->SetCurSel(value);
}

// The position is exchanged as it is, without a range check or a way to fail.
void DDX_Slider(CDataExchange* dx, int id, int& value)
{
  auto* c = static_cast<CSliderCtrl*>(Item(dx, id));
  if (!c) return;
  if (dx->m_bSaveAndValidate) value = c->GetPos();
  else c->SetPos(value);
}
