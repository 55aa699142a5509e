/*
 * Builds Qt widgets for the dialog control kinds and wraps them in classes with Win32-style calls.
 * MakeControlWidget creates the widget from its style bits and connects its signals, which
 * NotifyCommand and NotifyScroll turn into messages to the parent window. The wrapper methods
 * mostly hop to the user-interface thread, look up their widget and cast it; when it is missing or
 * of another type they do nothing or return a neutral or error value. Changes by the program are
 * mostly kept silent, by blocking signals or by connecting only signals that user action raises,
 * so that handlers do not react to their own updates.
 */
#include "platform/ui/Controls.h"

#include "platform/base/Assert.h"
#include "platform/ui/QtText.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace korvane::ui;

namespace {

// The control's id goes in the low word and the notification code in the high word. SendMessage
// delivers it before returning, so the handler runs inside the Qt signal. A widget without a
// window object or parent sends nothing.
void NotifyCommand(QWidget* w, UINT code)
{
  CWnd* c = WndFromWidget(w);
  CWnd* parent = c ? c->GetParent() : nullptr;
  if (parent) parent->SendMessage(WM_COMMAND, MAKEWPARAM(c->GetDlgCtrlID(), code), (LPARAM)c->m_hWnd);
}

// The scroll code goes in the low word and the position in the high word; the control's handle in
// lParam tells the parent which control moved.
void NotifyScroll(QWidget* w, bool vertical, UINT code, int pos)
{
  CWnd* c = WndFromWidget(w);
  CWnd* parent = c ? c->GetParent() : nullptr;
  if (parent) parent->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)c->m_hWnd);
}

// Up and down arrows that step a position and write it into a buddy edit.
class SpinWidget : public QWidget {
public:
  SpinWidget(DWORD style, QWidget* parent) : QWidget(parent), m_style(style)
  {
    auto* layout = (style & UDS_HORZ) ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType((style & UDS_HORZ) ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType((style & UDS_HORZ) ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The decreasing arrow stands on the left of a horizontal pair but at the bottom of a vertical
    // one, hence the two orders.
    if (style & UDS_HORZ) {
      layout->addWidget(down);
      layout->addWidget(up);
    } else {
      layout->addWidget(up);
      layout->addWidget(down);
    }
    connect(up, &QToolButton::clicked, [this] { Step(1); });
    connect(down, &QToolButton::clicked, [this] { Step(-1); });
  }
  // Asks the parent first with UDN_DELTAPOS, while pos still has its old value; a non-zero answer
  // cancels the step. Without a parent the step goes ahead.
  void Step(int delta)
  {
    CWnd* c = WndFromWidget(this);
    CWnd* parent = c ? c->GetParent() : nullptr;
    if (parent) {
      NMUPDOWN nm{NMHDR{c->m_hWnd, (UINT_PTR)c->GetDlgCtrlID(), UDN_DELTAPOS}, pos, delta};
      if (parent->SendMessage(WM_NOTIFY, (WPARAM)c->GetDlgCtrlID(), (LPARAM)&nm)) return;
    }
    // The range may run backwards, and a positive delta moves towards upper: with lower 100 and
    // upper 0, an up step takes 50 to 49.
    int lo = std::min(lower, upper), hi = std::max(lower, upper);
    int next = pos + (upper >= lower ? delta : -delta);
    // For 0 to 10, a step up from 10 gives 11, which becomes 0 with UDS_WRAP and stays 10 without
    // it. Wrapping lands on the far end itself, whatever the size of the step.
    if (next > hi) next = (m_style & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (m_style & UDS_WRAP) ? hi : lo;
    // The position and the buddy's text are set before the parent hears of them, so its handler
    // reads the new values. The message goes out even if the step was stopped at the end of the
    // range.
    SetPos(next);
    NotifyScroll(this, !(m_style & UDS_HORZ), SB_THUMBPOSITION, pos);
  }
  // Takes the position as given; the callers bring it into range first.
  void SetPos(int p)
  {
    pos = p;
    if (buddy && (m_style & UDS_SETBUDDYINT)) buddy->SetWindowText(CString(std::to_wstring(pos)));
  }
  int lower = 0, upper = 100, pos = 0;
  // Not owned. It has to stay valid while it is set, because SetPos writes to it.
  CWnd* buddy = nullptr;
  DWORD m_style;
};

}  // namespace

// The new widget belongs to parent. Initial text is set before the signals are connected, so
// creating a control does not report a change. A null result means that the kind has no Qt widget
// of its own.
QWidget* korvane::ui::MakeControlWidget(ControlKind kind, DWORD style, const CString& text, QWidget* parent)
{
  QString t = ToQ(text);
  QWidget* w = nullptr;
  switch (kind) {
  case ControlKind::Static:
  case ControlKind::Picture: {
    auto* l = new QLabel(parent);
    // Keeps text that looks like markup literal; a QLabel would otherwise detect and render it.
    l->setTextFormat(Qt::PlainText);
    l->setText(t);
    // The alignment sits in the two lowest style bits, and any other value counts as left. The
    // frame kinds below are compared over the wider 0x1F field.
    int align = (style & 0x3) == SS_CENTER ? Qt::AlignHCenter : (style & 0x3) == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    l->setAlignment(Qt::Alignment(align | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop)));
    // SS_CENTERIMAGE means one vertically centred line; other labels start at the top and wrap.
    l->setWordWrap(!(style & SS_CENTERIMAGE));
    if ((style & 0x1F) == SS_BLACKFRAME || (style & SS_SUNKEN)) l->setFrameStyle(QFrame::Box | QFrame::Plain);
    if ((style & 0x1F) == SS_ETCHEDHORZ) l->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    w = l;
    break;
  }
  case ControlKind::Edit:
    if (style & ES_MULTILINE) {
      auto* e = new QPlainTextEdit(parent);
      e->setPlainText(t);
      e->setReadOnly(style & ES_READONLY);
      QObject::connect(e, &QPlainTextEdit::textChanged, [e] { NotifyCommand(e, EN_CHANGE); });
      w = e;
    } else {
      auto* e = new QLineEdit(parent);
      e->setText(t);
      if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
      if (style & ES_READONLY) e->setReadOnly(true);
      // The validator restrains typing only; text set by the program is not filtered. The edit
      // owns it as its parent.
      if (style & ES_NUMBER) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
      if ((style & 0x3) == ES_CENTER) e->setAlignment(Qt::AlignCenter);
      if ((style & 0x3) == ES_RIGHT) e->setAlignment(Qt::AlignRight);
      QObject::connect(e, &QLineEdit::textChanged, [e] { NotifyCommand(e, EN_CHANGE); });
      w = e;
    }
    break;
  case ControlKind::Button: {
    DWORD type = style & BS_TYPEMASK;
    // A group box leaves the case here, before the click connection, so it does not send
    // BN_CLICKED.
    if (type == BS_GROUPBOX) {
      auto* g = new QGroupBox(t, parent);
      // A frame drawn round other controls: clicks inside reach the controls it frames.
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      w = g;
      break;
    }
    QAbstractButton* b;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
      auto* c = new QCheckBox(t, parent);
      c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      b = c;
    } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      b = new QRadioButton(t, parent);
      b->setAutoExclusive(false);  // groups come from WS_GROUP, set by the dialog
    } else {
      auto* p = new QPushButton(t, parent);
      // In a QDialog, push buttons are auto-default and could take over the Enter key when
      // focused; here only BS_DEFPUSHBUTTON makes a default button.
      p->setAutoDefault(false);
      p->setDefault(type == BS_DEFPUSHBUTTON);
      b = p;
    }
    // clicked comes from a user's press or from click(), not from setChecked, so setting a check
    // mark in code does not send BN_CLICKED.
    QObject::connect(b, &QAbstractButton::clicked, [b] { NotifyCommand(b, BN_CLICKED); });
    w = b;
    break;
  }
  case ControlKind::ComboBox: {
    auto* c = new QComboBox(parent);
    DWORD type = style & 0x3;
    c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // Without this, pressing Enter in the edit would add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    if (c->isEditable()) {
      c->setEditText(t);
      QObject::connect(c, &QComboBox::editTextChanged, [c](const QString& text) {
        // Typed text that is not the selected entry leaves the list without a selection.
        if (c->currentIndex() >= 0 && text != c->itemText(c->currentIndex())) {
          QLineEdit* e = c->lineEdit();
          int cursor = e ? e->cursorPosition() : 0;
          // Clearing the index also clears the edit, so the typed text and cursor are put back.
          // With signals blocked, these steps do not enter this handler again, and the parent gets
          // one CBN_EDITCHANGE for the keystroke.
          c->blockSignals(true);
          c->setCurrentIndex(-1);
          c->setEditText(text);
          if (e) e->setCursorPosition(cursor);
          c->blockSignals(false);
        }
        NotifyCommand(c, CBN_EDITCHANGE);
      });
    }
    // activated is raised by the user's choice and not by setCurrentIndex, so a selection made in
    // code is not reported.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), [c] { NotifyCommand(c, CBN_SELCHANGE); });
    w = c;
    break;
  }
  case ControlKind::ListBox: {
    auto* l = new QListWidget(parent);
    l->setSortingEnabled(style & LBS_SORT);
    l->setSelectionMode((style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? QAbstractItemView::ExtendedSelection
                                                                      : QAbstractItemView::SingleSelection);
    QObject::connect(l, &QListWidget::itemSelectionChanged, [l] { NotifyCommand(l, LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [l] { NotifyCommand(l, LBN_DBLCLK); });
    w = l;
    break;
  }
  case ControlKind::Slider: {
    bool vertical = style & TBS_VERT;
    auto* s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    s->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    // A drag reports SB_THUMBTRACK for each move and SB_THUMBPOSITION on release; keys and page
    // clicks arrive through actionTriggered and end as SB_ENDSCROLL.
    QObject::connect(s, &QSlider::sliderMoved, [s, vertical](int v) { NotifyScroll(s, vertical, SB_THUMBTRACK, v); });
    QObject::connect(s, &QSlider::actionTriggered, [s, vertical](int action) {
      // A drag is already reported by sliderMoved.
      if (action == QAbstractSlider::SliderMove) return;
      // Qt raises actionTriggered before the slider's value changes. The queued call runs
      // afterwards and reads the new value; with s as its context it is dropped if the slider is
      // destroyed first.
      QMetaObject::invokeMethod(s, [s, vertical] { NotifyScroll(s, vertical, SB_ENDSCROLL, s->value()); }, Qt::QueuedConnection);
    });
    QObject::connect(s, &QSlider::sliderReleased, [s, vertical] { NotifyScroll(s, vertical, SB_THUMBPOSITION, s->value()); });
    w = s;
    break;
  }
  case ControlKind::Spin:
    w = new SpinWidget(style, parent);
    break;
  case ControlKind::Progress: {
    auto* p = new QProgressBar(parent);
    p->setTextVisible(false);
    p->setRange(0, 100);
    p->setValue(0);
    if (style & PBS_VERTICAL) p->setOrientation(Qt::Vertical);
    w = p;
    break;
  }
  case ControlKind::DateTime:
    w = MakeDatePicker(style, parent);
    break;
  case ControlKind::ListView:  // a list paints itself
  case ControlKind::Custom:
    return nullptr;
  }
  // Without WS_TABSTOP the widget keeps the focus policy that Qt gave it.
  if (w && (style & WS_TABSTOP)) w->setFocusPolicy(Qt::StrongFocus);
  return w;
}

BOOL CControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return Create(L"", style, rect, parent, id); }

// The text is stored before the window is created, so that it is there for the creation to use. A
// null text counts as empty, and WS_CHILD is added whatever style was passed.
BOOL CControl::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  m_initialText = text ? text : L"";
  return CWnd::Create(nullptr, nullptr, style | WS_CHILD, rect, parent, id);
}

// ---- wrappers -----------------------------------------------------------------------------

namespace {
// Gives null when the window has no widget or one of another class. Methods use this to tell apart
// the variants of a control, such as the single-line and multi-line edit.
template <class W>
W* As(const CWnd* c)
{
  return qobject_cast<W*>(WidgetOf(c));
}
}  // namespace

void CEdit::SetLimitText(UINT max)
{
  OnUiThread([&] {
    // Zero means no particular limit and restores QLineEdit's default of 32767.
    if (auto* e = As<QLineEdit>(this)) e->setMaxLength(max ? (int)max : 32767);
  });
}
void CEdit::SetSel(int start, int end, BOOL)
{
  OnUiThread([&] {
    if (auto* e = As<QLineEdit>(this)) {
      // The pair (0, -1) selects everything and a negative start removes the selection. Otherwise
      // end is exclusive: (2, 5) selects the three characters from position 2.
      if (start == 0 && end == -1) e->selectAll();
      else if (start < 0) e->deselect();
      else e->setSelection(start, end - start);
    }
  });
}
void CEdit::GetSel(int& start, int& end) const
{
  OnUiThread([&] {
    start = end = 0;
    if (auto* e = As<QLineEdit>(this)) {
      // Without a selection both ends are the cursor position, so start == end tells the caller
      // that nothing is selected.
      start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
      end = e->hasSelectedText() ? e->selectionEnd() : start;
    }
  });
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL)
{
  OnUiThread([&] {
    // Both Qt calls replace the selected text, or insert at the cursor when nothing is selected.
    if (auto* e = As<QLineEdit>(this)) e->insert(ToQ(text));
    else if (auto* p = As<QPlainTextEdit>(this)) p->insertPlainText(ToQ(text));
  });
}
BOOL CEdit::SetReadOnly(BOOL readOnly)
{
  return OnUiThread([&]() -> BOOL {
    if (auto* e = As<QLineEdit>(this)) e->setReadOnly(readOnly);
    else if (auto* p = As<QPlainTextEdit>(this)) p->setReadOnly(readOnly);
    return TRUE;
  });
}
BOOL CEdit::IsPassword() const
{
  return OnUiThread([&]() -> BOOL {
    auto* e = As<QLineEdit>(this);
    return e && e->echoMode() == QLineEdit::Password;
  });
}
int CEdit::GetLineCount() const
{
  return OnUiThread([&]() -> int {
    // Counts paragraphs: a long line that wraps on screen counts once. An edit that is not
    // multi-line reports 1.
    if (auto* p = As<QPlainTextEdit>(this)) return p->blockCount();
    return 1;
  });
}
// Handles WM_CLEAR on the Qt widget and passes other messages on. The read-only tests are needed
// because these Qt calls change the text even in a read-only edit.
LRESULT CEdit::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg != WM_CLEAR) return CControl::DefWindowProc(msg, wParam, lParam);
  if (auto* e = As<QLineEdit>(this)) {
    // Without a selection, del() would remove the character after the cursor, so that case is
    // skipped.
    if (e->hasSelectedText() && !e->isReadOnly()) e->del();
  } else if (auto* p = As<QPlainTextEdit>(this)) {
    if (!p->isReadOnly()) p->textCursor().removeSelectedText();
  }
  return 0;
}

int CButton::GetCheck() const
{
  return OnUiThread([&]() -> int {
    // A check box is tried first because it alone has the third state; other buttons report only
    // checked or unchecked.
    if (auto* c = As<QCheckBox>(this)) return c->checkState() == Qt::Checked ? BST_CHECKED : c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
    auto* b = As<QAbstractButton>(this);
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  });
}
void CButton::SetCheck(int check)
{
  OnUiThread([&] {
    // Only a check box can show BST_INDETERMINATE; for other buttons, values besides BST_CHECKED
    // mean unchecked.
    if (auto* c = As<QCheckBox>(this)) c->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
    else if (auto* b = As<QAbstractButton>(this)) SetButtonChecked(b, check == BST_CHECKED);
  });
}
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::Click()
{
  OnUiThread([&] {
    // Goes through the clicked signal, so the parent receives BN_CLICKED as it does for a real
    // press.
    if (auto* b = As<QAbstractButton>(this)) {
      if (b->isEnabled()) b->click();
    }
  });
}

namespace {
// Searches in a circle without regard to case, beginning after startAfter and trying that entry
// last. With 4 entries and startAfter 1 the order is 2, 3, 0, 1; with -1 it is 0, 1, 2, 3.
int ComboFind(const QComboBox* c, int startAfter, const QString& t, bool prefix = false)
{
  int n = c->count();
  for (int k = 1; k <= n; ++k) {
    int i = (startAfter + k) % n;
    // The remainder of a negative number is negative in C++, so it is moved back into 0 to n - 1.
    if (i < 0) i += n;
    if (prefix ? c->itemText(i).startsWith(t, Qt::CaseInsensitive) : c->itemText(i).compare(t, Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}
// Gives the place after the last entry that sorts before or equal to t, so equal texts keep their
// order of arrival: "B" goes to 3 in a, b, b, c. It expects the items to be in order already.
int SortedIndex(const QStringList& items, const QString& t)
{
  int i = 0;
  while (i < items.size() && items[i].compare(t, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}
}  // namespace

int CComboBox::AddString(LPCTSTR text)
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    int index = c->count();
    // QComboBox does not sort by itself, so the place is worked out here. InsertString, called
    // directly, ignores CBS_SORT and uses the index it is given.
    if (GetStyle() & CBS_SORT) {
      QStringList items;
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
      index = SortedIndex(items, ToQ(text));
    }
    return InsertString(index, text);
  });
}
int CComboBox::InsertString(int index, LPCTSTR text)
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    // An index out of range, such as -1, appends.
    if (index < 0 || index > c->count()) index = c->count();
    QString edit = c->isEditable() ? c->currentText() : QString();
    int current = c->currentIndex();
    // Qt selects the first item put into an empty combo box and rewrites the edit text when the
    // selection changes. The old selection and text are therefore restored with signals blocked:
    // with entry 2 selected, an insert at 1 makes it entry 3.
    c->blockSignals(true);
    c->insertItem(index, ToQ(text));
    // A combo box has no selection until one is set.
    c->setCurrentIndex(current >= index && current >= 0 ? current + 1 : current);
    if (current < 0) c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(edit);
    c->blockSignals(false);
    return index;
  });
}
int CComboBox::DeleteString(UINT index)
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c || (int)index >= c->count()) return CB_ERR;
    c->removeItem((int)index);
    // Success returns the number of entries left, not the index.
    return c->count();
  });
}
void CComboBox::ResetContent()
{
  OnUiThread([&] {
    if (auto* c = As<QComboBox>(this)) c->clear();
  });
}
int CComboBox::GetCount() const
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    return c ? c->count() : 0;
  });
}
int CComboBox::GetCurSel() const
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    return c ? c->currentIndex() : CB_ERR;
  });
}
// An index out of range clears the selection and returns CB_ERR. Signals are blocked because
// clearing also changes the edit text, which would otherwise reach the parent as CBN_EDITCHANGE.
int CComboBox::SetCurSel(int index)
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    c->blockSignals(true);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    c->blockSignals(false);
    return c->currentIndex() == index ? index : CB_ERR;
  });
}
int CComboBox::GetLBText(int index, CString& text) const
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    // On a bad index text is left untouched; on success the result is the length of the text.
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    text = FromQ(c->itemText(index));
    return text.GetLength();
  });
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    return c && c->count() ? ComboFind(c, startAfter, ToQ(text)) : CB_ERR;
  });
}
int CComboBox::FindString(int startAfter, LPCTSTR text) const
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    return c && c->count() ? ComboFind(c, startAfter, ToQ(text), true) : CB_ERR;
  });
}
// Matches the beginning of an entry, not the whole: "co" can select "COM1". The current selection
// stays when nothing matches.
int CComboBox::SelectString(int startAfter, LPCTSTR text)
{
  int i = FindString(startAfter, text);
  return i == CB_ERR ? CB_ERR : SetCurSel(i);
}
int CComboBox::SetItemData(int index, DWORD_PTR data)
{
  return OnUiThread([&]() -> int {
    auto* c = As<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // Stored as a 64-bit number, which is wide enough for a pointer; GetItemData reads it back the
    // same way.
    c->setItemData(index, QVariant::fromValue((qulonglong)data));
    return 0;
  });
}
DWORD_PTR CComboBox::GetItemData(int index) const
{
  return OnUiThread([&]() -> DWORD_PTR {
    auto* c = As<QComboBox>(this);
    // Zero comes back for an entry without data as well as for a bad index, so the caller cannot
    // tell the two apart.
    return c && index >= 0 && index < c->count() ? (DWORD_PTR)c->itemData(index).toULongLong() : 0;
  });
}
void CComboBox::ShowDropDown(BOOL show)
{
  OnUiThread([&] {
    if (auto* c = As<QComboBox>(this)) {
      if (show) c->showPopup();
      else c->hidePopup();
    }
  });
}

int CListBox::AddString(LPCTSTR text)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    int index = l->count();
    // Finds the row with the same ordering rule as the combo box and then inserts at that fixed
    // row.
    if (l->isSortingEnabled()) {
      QStringList items;
      for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
      index = SortedIndex(items, ToQ(text));
    }
    return InsertString(index, text);
  });
}
int CListBox::InsertString(int index, LPCTSTR text)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    if (index < 0 || index > l->count()) index = l->count();
    bool sorting = l->isSortingEnabled();
    // While sorting is on, QListWidget picks the row itself. It is off during the insertion so
    // that the item lands at index and the returned value is right.
    l->setSortingEnabled(false);
    l->insertItem(index, ToQ(text));
    l->setSortingEnabled(sorting);
    return index;
  });
}
int CListBox::DeleteString(UINT index)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l || (int)index >= l->count()) return LB_ERR;
    // takeItem passes the ownership of the item to the caller, so it has to be deleted here.
    delete l->takeItem((int)index);
    return l->count();
  });
}
void CListBox::ResetContent()
{
  OnUiThread([&] {
    if (auto* l = As<QListWidget>(this)) l->clear();
  });
}
int CListBox::GetCount() const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    return l ? l->count() : 0;
  });
}
int CListBox::GetCurSel() const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    // Read from the selection and not from Qt's current row, because a row can be current without
    // being selected.
    auto sel = l->selectedItems();
    return sel.isEmpty() ? LB_ERR : l->row(sel.first());
  });
}
int CListBox::SetCurSel(int index)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    // Blocked so that neither the clearing nor the new selection sends LBN_SELCHANGE. An index out
    // of range leaves nothing selected and returns LB_ERR.
    l->blockSignals(true);
    l->clearSelection();
    if (index >= 0 && index < l->count()) l->setCurrentRow(index);
    l->blockSignals(false);
    return index >= 0 && index < l->count() ? index : LB_ERR;
  });
}
int CListBox::GetSel(int index) const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    return l && index >= 0 && index < l->count() && l->item(index)->isSelected() ? 1 : 0;
  });
}
int CListBox::SetSel(int index, BOOL select)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    l->blockSignals(true);
    // An index of -1 applies the state to all rows.
    if (index == -1)
      for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
    else if (index < l->count()) l->item(index)->setSelected(select);
    l->blockSignals(false);
    return 0;
  });
}
int CListBox::GetSelCount() const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    return l ? (int)l->selectedItems().size() : 0;
  });
}
int CListBox::GetText(int index, CString& text) const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = FromQ(l->item(index)->text());
    return text.GetLength();
  });
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    // An empty list returns here, ahead of the remainder by count. The search then goes round as
    // in ComboFind, trying startAfter itself last.
    if (!l || !l->count()) return LB_ERR;
    QString t = ToQ(text);
    for (int k = 1; k <= l->count(); ++k) {
      int i = (startAfter + k) % l->count();
      if (i < 0) i += l->count();
      if (l->item(i)->text().compare(t, Qt::CaseInsensitive) == 0) return i;
    }
    return LB_ERR;
  });
}
int CListBox::SetItemData(int index, DWORD_PTR data)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // Kept under Qt::UserRole, apart from the text shown; GetItemData has to read the same role.
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue((qulonglong)data));
    return 0;
  });
}
DWORD_PTR CListBox::GetItemData(int index) const
{
  return OnUiThread([&]() -> DWORD_PTR {
    auto* l = As<QListWidget>(this);
    return l && index >= 0 && index < l->count() ? (DWORD_PTR)l->item(index)->data(Qt::UserRole).toULongLong() : 0;
  });
}
int CListBox::GetTopIndex() const
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l) return 0;
    // Looks for the row at a point two pixels inside the list's visible area; an empty list has
    // none there and gives 0.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
  });
}
int CListBox::SetTopIndex(int index)
{
  return OnUiThread([&]() -> int {
    auto* l = As<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // Qt scrolls no further than the list's end, so a row near the end may not reach the top.
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return 0;
  });
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL)
{
  OnUiThread([&] {
    // Qt moves the value into the new range if necessary. That does not send a scroll message,
    // because valueChanged is not connected.
    if (auto* s = As<QSlider>(this)) s->setRange(minimum, maximum);
  });
}
void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
  OnUiThread([&] {
    auto* s = As<QSlider>(this);
    minimum = s ? s->minimum() : 0;
    maximum = s ? s->maximum() : 0;
  });
}
int CSliderCtrl::GetPos() const
{
  return OnUiThread([&]() -> int {
    auto* s = As<QSlider>(this);
    return s ? s->value() : 0;
  });
}
void CSliderCtrl::SetPos(int pos)
{
  OnUiThread([&] {
    if (auto* s = As<QSlider>(this)) {
      // QSlider limits the value to its range by itself.
      s->blockSignals(true);
      s->setValue(pos);
      s->blockSignals(false);
    }
  });
}
void CSliderCtrl::SetTicFreq(int f)
{
  OnUiThread([&] {
    if (auto* s = As<QSlider>(this)) s->setTickInterval(f);
  });
}
int CSliderCtrl::SetPageSize(int size)
{
  return OnUiThread([&]() -> int {
    auto* s = As<QSlider>(this);
    // The old size is read before the change because callers get it back, as with SetLineSize.
    int old = s ? s->pageStep() : 0;
    if (s) s->setPageStep(size);
    return old;
  });
}
int CSliderCtrl::SetLineSize(int size)
{
  return OnUiThread([&]() -> int {
    auto* s = As<QSlider>(this);
    int old = s ? s->singleStep() : 0;
    if (s) s->setSingleStep(size);
    return old;
  });
}

namespace {
// SpinWidget has no Q_OBJECT macro, so qobject_cast, and with it As, cannot be used for it.
SpinWidget* Spin(const CWnd* c) { return dynamic_cast<SpinWidget*>(WidgetOf(c)); }
}  // namespace

// Keeps the ends as given, even when they are reversed, and leaves the position alone; the next
// step or SetPos brings it into the range.
void CSpinButtonCtrl::SetRange(int lower, int upper)
{
  OnUiThread([&] {
    if (SpinWidget* s = Spin(this)) {
      s->lower = lower;
      s->upper = upper;
    }
  });
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
  OnUiThread([&] {
    SpinWidget* s = Spin(this);
    lower = s ? s->lower : 0;
    upper = s ? s->upper : 0;
  });
}
int CSpinButtonCtrl::GetPos() const
{
  return OnUiThread([&]() -> int {
    SpinWidget* s = Spin(this);
    return s ? s->pos : 0;
  });
}
int CSpinButtonCtrl::SetPos(int pos)
{
  return OnUiThread([&]() -> int {
    SpinWidget* s = Spin(this);
    if (!s) return 0;
    int old = s->pos;
    // min and max put a reversed range in order, since std::clamp needs its low bound first. The
    // buddy's text follows, but unlike Step this does not notify the parent.
    s->SetPos(std::clamp(pos, std::min(s->lower, s->upper), std::max(s->lower, s->upper)));
    return old;
  });
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
  return OnUiThread([&]() -> CWnd* {
    SpinWidget* s = Spin(this);
    if (!s) return nullptr;
    // Returns the previous buddy. The new one gets its text at the next change of position, not
    // here.
    return std::exchange(s->buddy, buddy);
  });
}
CWnd* CSpinButtonCtrl::GetBuddy() const
{
  return OnUiThread([&]() -> CWnd* {
    SpinWidget* s = Spin(this);
    return s ? s->buddy : nullptr;
  });
}
void CSpinButtonCtrl::Step(int delta)
{
  OnUiThread([&] {
    // Takes the same path as an arrow click: the parent can refuse the step and is sent the scroll
    // message.
    if (SpinWidget* s = Spin(this)) s->Step(delta);
  });
}

void CProgressCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }
void CProgressCtrl::SetRange32(int lower, int upper)
{
  OnUiThread([&] {
    if (auto* p = As<QProgressBar>(this)) p->setRange(lower, upper);
  });
}
int CProgressCtrl::SetPos(int pos)
{
  return OnUiThread([&]() -> int {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int old = p->value();
    // QProgressBar ignores a value outside its range, so it is clamped first: 120 in a range of 0
    // to 100 shows 100.
    p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    return old;
  });
}
int CProgressCtrl::GetPos() const
{
  return OnUiThread([&]() -> int {
    auto* p = As<QProgressBar>(this);
    return p ? p->value() : 0;
  });
}
// Returns the position before the step. With a range of 0 to 100 and a step of 10, a bar at 95
// reaches 105 and goes on from 0 + 5 = 5; landing exactly on 100 stays there until the next step.
int CProgressCtrl::StepIt()
{
  return OnUiThread([&]() -> int {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int old = p->value();
    int next = old + m_step;
    // Stepping past the end starts again, as the original control does.
    if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
    p->setValue(next);
    return old;
  });
}
// Returns the previous step; the bar itself does not move until StepIt is called.
int CProgressCtrl::SetStep(int step) { return std::exchange(m_step, step); }
