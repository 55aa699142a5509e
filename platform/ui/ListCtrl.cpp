/*
 * Implements a report-style list control and its column header over Qt widgets. Rows, columns and
 * scroll state live in a model that is a QObject child of the list's widget and is looked up by
 * widget pointer; the header keeps no column data and reads its parent list's model. Public
 * methods run their bodies inside OnUiThread, change the model, then lay out and invalidate where
 * the view may be affected. The layout step clamps the top row and syncs the scroll bar, so
 * methods that scroll rows set the top row first and run it afterwards. Mouse and key handlers
 * hit-test, update the selection and then send WM_NOTIFY to the parent, whose handler may alter or
 * destroy the list in between.
 */
#include "platform/ui/ListCtrl.h"

#include "platform/ui/DC.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace korvane::ui {

struct ListColumn {
  CString text;
  int width = 0;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
};

// A row's texts in one string, each ended by its NUL (a text handed in holds none): one
// allocation per row rather than one per cell counts when a list holds 100,000 rows.
class RowTexts {
public:
  // Counts cells, not characters: "ab", "", "c" gives 3 although the packed string holds 6
  // characters.
  size_t size() const { return m_count; }
  // The text of cell i < size(), NUL-terminated.
  const wchar_t* operator[](size_t i) const { return m_packed.c_str() + Start(i); }
  // The count must include one NUL per cell, or the last appends allocate again.
  void reserve(size_t characters) { m_packed.reserve(characters); }
  void push_back(std::wstring_view text)
  {
    m_packed.append(text);
    m_packed.push_back(L'\0');
    ++m_count;
  }
  // Cells past the end are added empty, or dropped.
  void resize(size_t n)
  {
    // Cutting the string at Start(n) keeps the NUL that ends cell n - 1.
    if (n < m_count) {
      m_packed.resize(Start(n));
      m_count = n;
    }
    while (m_count < n) push_back({});
  }
  void set(size_t i, std::wstring_view text)
  {
    // Writing past the end pads first: set(3) on a row of one cell adds cells 1 and 2 empty, then
    // appends the text as cell 3.
    if (i >= m_count) resize(i);
    if (i == m_count) {
      push_back(text);
      return;
    }
    const size_t from = Start(i);
    // Only the characters before the NUL are replaced. The terminator stays, so the cells after
    // this one keep their boundaries even when the length changes.
    m_packed.replace(from, m_packed.find(L'\0', from) - from, text);
  }
  // Puts a new cell before cell i; i may equal size(), where Start gives the end of the string.
  // Text and terminator go in together, so the tail is shifted once.
  void insert(size_t i, std::wstring_view text)
  {
    m_packed.insert(Start(i), std::wstring(text) + L'\0');
    ++m_count;
  }
  void erase(size_t i)
  {
    const size_t from = Start(i);
    // The + 1 takes the terminator out as well. Left behind, it would count as an extra empty cell
    // and push the later cells out of step with m_count.
    m_packed.erase(from, m_packed.find(L'\0', from) + 1 - from);
    --m_count;
  }

private:
  // Where cell i begins; size() gives the end of the last one.
  size_t Start(size_t i) const
  {
    // Walks the terminators from the front, so the cost grows with i. For "ab", "", "c", packed as
    // ab|c| with a NUL for each bar and one more for the empty cell, the starts are 0, 3 and 4,
    // and Start(3) is 6, the string's length.
    size_t at = 0;
    for (; i > 0; --i) at = m_packed.find(L'\0', at) + 1;
    return at;
  }
  std::wstring m_packed;
  size_t m_count = 0;
};

struct ListRow {
  RowTexts texts;
  // The caller's value for the row: passed to the sort comparison and the cell text function, and
  // sent to the parent in notifications and draw requests.
  DWORD_PTR data = 0;
  // LVIS_SELECTED and LVIS_FOCUSED bits. SortItems borrows the top bit while it runs, so no
  // lasting state may use that bit.
  UINT state = 0;
};

struct ListModel;

// Each list widget's model, found without a property lookup: every call on a list asks for it.
std::unordered_map<const QWidget*, ListModel*>& Models()
{
  // Built on first use. The map has no lock of its own; the public methods look it up inside
  // OnUiThread.
  static std::unordered_map<const QWidget*, ListModel*> models;
  return models;
}

// The rows and columns of one list, kept with its widget so that whichever object holds the
// list's window (after a subclassing) sees the same rows.
struct ListModel : QObject {
  // Registers itself under the widget and becomes its child, so Qt deletes the model with the
  // widget and no other owner is needed.
  explicit ListModel(QWidget* owner) : QObject(owner), owner(owner) { Models()[owner] = this; }
  ~ListModel() override
  {
    // The widget is already being destroyed here, so its pointer serves only as a key. Without the
    // erase, a later lookup could return a dangling model.
    Models().erase(owner);
    delete ownHeader;
  }
  const QWidget* owner;
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  CListCtrl::CellTexts cellTexts;  // set: an owner-data list
  // A cell as drawn and read, empty past the row's cells or the columns.
  CString Cell(int row, int column) const
  {
    // With no columns defined, column 0 can still be read: the owner-data branch raises the limit
    // to 1, and the stored branch asks only how many cells the row has.
    if (!Valid(row) || column < 0) return CString();
    if (cellTexts) return column < std::max<int>(1, (int)columns.size()) ? cellTexts(rows[row].data, column) : CString();
    return column < (int)rows[row].texts.size() ? CString(rows[row].texts[(size_t)column]) : CString();
  }
  // Index of the first row shown. It may be out of range for a moment after a scroll or a delete,
  // until Layout clamps it.
  int top = 0;
  // Pixels the content is shifted left. The header reads the same value, so both must be repainted
  // when it changes.
  int scrollX = 0;
  int rowHeight = 0;  // 0: from the font
  // The anchor row for Shift selections, -1 for none. Inserting, deleting and sorting rows adjust
  // it so that it stays with its row.
  int mark = -1;
  DWORD exStyle = 0;
  DWORD hoverTime = 400;
  COLORREF bk = RGB(255, 255, 255);
  // The header's widget. GetHeaderCtrl finds the header object through it rather than returning
  // ownHeader.
  QWidget* header = nullptr;
  CHeaderCtrl* ownHeader = nullptr;  // the header object made with the list
  QScrollBar* vbar = nullptr;
  // The header column under the pressed left button, -1 when none is pressed.
  int pressedColumn = -1;
  // What the last layout set, so that a layout that changes nothing touches no widget.
  QRect headerPlace, barPlace;
  // -1 cannot match a real maximum (at least 0) or page (at least 1), so the first layout sets the
  // bar's range.
  int barMaximum = -1, barPage = -1;
  bool barShown = false;
  int TotalWidth() const
  {
    int w = 0;
    for (const ListColumn& c : columns) w += c.width;
    return w;
  }
  bool Valid(int row) const { return row >= 0 && row < (int)rows.size(); }
  // Layout counts the header's height in as well, so this errs on the high side, which costs a
  // needless repaint and not a missed one.
  int rowsInView = -1;  // at least the rows the client area shows, from the last layout
  // A change at or above the row returns only repaints when the row may be in view; rows
  // below the view are painted when they scroll in.
  bool ChangesView(int row, bool shiftsBelow) const
  {
    // With top 10 and rowsInView 20, rows 10 to 30 count as in view; row 4 counts only when the
    // change shifts the rows below it. Before the first layout every change counts.
    return rowsInView < 0 || ((shiftsBelow || row >= top) && row <= top + rowsInView);
  }
};

namespace {
constexpr int kScrollBarWidth = 17;

// Gives null for a null widget and for a widget that is not a list, so callers must test the
// result.
ListModel* ModelOf(QWidget* w)
{
  if (!w) return nullptr;
  auto found = Models().find(w);
  return found == Models().end() ? nullptr : found->second;
}

// The text height of the window's font, as a device context's text metrics give it.
int TextHeight(CWnd* wnd)
{
  const CFont* font = wnd->GetFont();
  // A window with no usable font is measured with the default GUI font.
  if (!font || !font->IsCreated()) font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
  return std::max(1, QFontMetrics(QtFont(*font)).height());
}
}  // namespace

}  // namespace korvane::ui

using namespace korvane::ui;

// ---- header ---------------------------------------------------------------------------------

ListModel* CHeaderCtrl::Model() const { return WidgetOf(this) ? ModelOf(WidgetOf(this)->parentWidget()) : nullptr; }

int CHeaderCtrl::GetHeight() const
{
  // Four pixels of room above and below the text. Layout gives the header this height.
  return OnUiThread([&] { return TextHeight(const_cast<CHeaderCtrl*>(this)) + 8; });
}

int CHeaderCtrl::GetItemCount() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m ? (int)m->columns.size() : 0;
  });
}

// Fills only the fields whose bits are set in item->mask and leaves the others as the caller had
// them.
BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !item || index < 0 || index >= (int)m->columns.size()) return FALSE;
    const ListColumn& c = m->columns[index];
    if (item->mask & HDI_WIDTH) item->cxy = c.width;
    if (item->mask & HDI_FORMAT) item->fmt = c.fmt;
    if (item->mask & HDI_LPARAM) item->lParam = c.lParam;
    if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
      // cchTextMax includes the terminator: a buffer of 260 takes at most 259 characters, and
      // longer headings are cut.
      size_t n = std::min<size_t>(c.text.str().size(), (size_t)item->cchTextMax - 1);
      std::wmemcpy(item->pszText, c.text.str().c_str(), n);
      item->pszText[n] = 0;
    }
    return TRUE;
  });
}

BOOL CHeaderCtrl::SetItem(int index, HDITEM* item)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !item || index < 0 || index >= (int)m->columns.size()) return FALSE;
    ListColumn& c = m->columns[index];
    // Negative widths become 0, because column positions are running sums of the widths and must
    // not step backwards.
    if (item->mask & HDI_WIDTH) c.width = std::max(0, item->cxy);
    if (item->mask & HDI_FORMAT) c.fmt = item->fmt;
    if (item->mask & HDI_LPARAM) c.lParam = item->lParam;
    if ((item->mask & HDI_TEXT) && item->pszText) c.text = CString(item->pszText);
    Invalidate(FALSE);
    // The list draws its cells with the column's width and alignment, so it must be repainted
    // along with the header.
    if (CWnd* list = WndFromWidget(WidgetOf(this)->parentWidget())) list->Invalidate(FALSE);
    return TRUE;
  });
}

BOOL CHeaderCtrl::GetItemRect(int index, LPRECT rect) const
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !rect || index < 0 || index >= (int)m->columns.size()) return FALSE;
    // Positions come from summing the widths to the left, less the scroll offset. With widths 100
    // and 80 and scrollX 30, column 1 spans 70 to 150.
    int x = -m->scrollX;
    for (int i = 0; i < index; ++i) x += m->columns[i].width;
    CRect client;
    GetClientRect(&client);
    *rect = RECT{x, 0, x + m->columns[index].width, client.bottom};
    return TRUE;
  });
}

// Tests the columns from left to right in header client coordinates; -1 means the point is on none
// of them.
int CHeaderCtrl::HitItem(CPoint point) const
{
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (r.PtInRect(point)) return i;
  }
  return -1;
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT d)
{
  CDC* dc = DCFromHandle(d->hDC);
  HDITEM item{HDI_TEXT | HDI_FORMAT, 0, nullptr, 0, 0, 0};
  // Reading the heading through GetItem limits what is drawn to 259 characters; DT_END_ELLIPSIS
  // shortens it further to fit the column.
  wchar_t text[260];
  item.pszText = text;
  item.cchTextMax = 260;
  GetItem((int)d->itemID, &item);
  CRect r(d->rcItem);
  dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  // The separator is the column's last pixel, three pixels short of the top and the bottom.
  dc->FillSolidRect(r.right - 1, r.top + 3, 1, r.Height() - 6, GetSysColor(COLOR_BTNSHADOW));
  CRect t(r.left + 6, r.top, r.right - 6, r.bottom);
  // A pressed heading moves one pixel right and down, as a pushed button does.
  if (d->itemState & ODS_SELECTED) t.OffsetRect(1, 1);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
  dc->DrawText(CString(text), &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CHeaderCtrl::OnPaint()
{
  CPaintDC dc(this);
  ListModel* m = Model();
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  if (!m) return;
  CWnd* list = WndFromWidget(WidgetOf(this)->parentWidget());
  for (int i = 0; i < (int)m->columns.size(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    // Skips columns scrolled off to the left, lying past the right edge, or of zero width.
    if (r.right <= 0 || r.left >= client.right || r.Width() <= 0) continue;
    DRAWITEMSTRUCT d{ODT_HEADER, (UINT)GetDlgCtrlID(), (UINT)i, ODA_DRAWENTIRE,
                     m->pressedColumn == i ? (UINT)ODS_SELECTED : 0u, m_hWnd, dc.GetSafeHdc(), r,
                     (DWORD_PTR)m->columns[i].lParam};
    // An owner-drawn item goes to the header's owner (the list), which hands it back.
    if ((m->columns[i].fmt & HDF_OWNERDRAW) && list) list->SendMessage(WM_DRAWITEM, (WPARAM)d.CtlID, (LPARAM)&d);
    else CHeaderCtrl::DrawItem(&d);
  }
  // Drawn last, because each item fills its whole height and would paint over this line.
  dc.FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
}

void CHeaderCtrl::OnLButtonDown(UINT, CPoint point)
{
  ListModel* m = Model();
  CWnd* list = m ? WndFromWidget(WidgetOf(this)->parentWidget()) : nullptr;
  // LVS_NOSORTHEADER makes the headings inert: no pressed look and, since pressedColumn stays -1,
  // no click on release.
  if (!m || !list || (list->GetStyle() & LVS_NOSORTHEADER)) return;
  m->pressedColumn = HitItem(point);
  // Capture brings the release here even when the mouse has left the header, so the pressed state
  // gets cleared.
  if (m->pressedColumn >= 0) SetCapture();
  Invalidate(FALSE);
}

void CHeaderCtrl::OnLButtonUp(UINT, CPoint point)
{
  ListModel* m = Model();
  if (!m || m->pressedColumn < 0) return;
  // Copied before the reset, since the comparison and the notification below still need it.
  int column = m->pressedColumn;
  m->pressedColumn = -1;
  ReleaseCapture();
  Invalidate(FALSE);
  // Releasing over another column, or outside the header, cancels the click.
  if (HitItem(point) != column) return;
  if (auto* list = dynamic_cast<CListCtrl*>(WndFromWidget(WidgetOf(this)->parentWidget())))
    if (CWnd* owner = list->GetParent()) {
      NMLISTVIEW nm{};
      // The message goes to the list's parent and carries the list's handle and id, so the parent
      // sees the list as the sender, not the header.
      nm.hdr = NMHDR{list->m_hWnd, (UINT_PTR)list->GetDlgCtrlID(), LVN_COLUMNCLICK};
      // A heading click concerns no row.
      nm.iItem = -1;
      nm.iSubItem = column;
      owner->SendMessage(WM_NOTIFY, (WPARAM)list->GetDlgCtrlID(), (LPARAM)&nm);
    }
}

void CHeaderCtrl::OnMouseMove(UINT, CPoint) {}

// ---- list -----------------------------------------------------------------------------------

ListModel* CListCtrl::Model() const { return ModelOf(WidgetOf(this)); }

namespace {

// Places the header and scroll bar and brings top back into range. Call it after anything that
// alters the row count, the client size or top; callers rely on its clamp instead of checking
// limits themselves.
void Layout(CListCtrl* list)
{
  ListModel* m = list->Model();
  if (!m) return;
  CRect client;
  list->GetClientRect(&client);
  CHeaderCtrl* header = list->GetHeaderCtrl();
  int hh = header ? header->GetHeight() : 0;
  const QRect headerPlace(0, 0, client.Width(), hh);
  // The real geometry is compared too, in case something other than this function has moved the
  // header.
  if (header && (headerPlace != m->headerPlace || WidgetOf(header)->geometry() != headerPlace)) {
    header->MoveWindow(0, 0, client.Width(), hh);
    m->headerPlace = headerPlace;
  }
  int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(list) + 4;
  // Whole rows that fit below the header, at least 1. With height 220, header 20 and rows of 20
  // the page is 10, so 25 rows give a largest top of 15, and rowsInView becomes 12.
  int page = std::max(1, (client.Height() - hh) / rh);
  m->rowsInView = client.Height() / rh + 1;
  int count = (int)m->rows.size();
  // The inner max keeps the upper limit from going below 0 when all rows fit; std::clamp needs its
  // limits in order.
  m->top = std::clamp(m->top, 0, std::max(0, count - page));
  bool needed = count > page;
  const QRect barPlace(client.Width() - kScrollBarWidth, hh, kScrollBarWidth, std::max(0, client.Height() - hh));
  if (barPlace != m->barPlace) {
    m->vbar->setGeometry(barPlace);
    m->barPlace = barPlace;
  }
  // setRange and setValue emit valueChanged, whose handler writes top and requests a repaint.
  // Blocking the signals leaves that handler to changes made through the bar itself.
  m->vbar->blockSignals(true);
  if (m->barMaximum != std::max(0, count - page) || m->barPage != page) {
    m->barMaximum = std::max(0, count - page);
    m->barPage = page;
    m->vbar->setRange(0, m->barMaximum);
    m->vbar->setPageStep(page);
  }
  // Set outside the range check, since top can move while the range and page stay the same.
  m->vbar->setValue(m->top);
  m->vbar->blockSignals(false);
  // isVisibleTo tells whether the bar would show once the list does, so the test also holds while
  // the list itself is still hidden.
  if (needed != m->barShown || m->vbar->isVisibleTo(WidgetOf(list)) != needed) {
    m->vbar->setVisible(needed);
    m->barShown = needed;
  }
}

}  // namespace

void CListCtrl::OnWidgetCreated()
{
  QWidget* w = WidgetOf(this);
  w->setFocusPolicy(Qt::StrongFocus);
  // The model has to exist before the header and Layout, which look it up through this widget. The
  // widget owns it from here on.
  auto* m = new ListModel(w);
  m->vbar = new QScrollBar(Qt::Vertical, w);
  m->vbar->hide();
  // The bar's value is a row index, not a pixel offset, so it goes straight into top.
  QObject::connect(m->vbar, &QScrollBar::valueChanged, [m, w](int v) {
    m->top = v;
    w->update();
  });
  m->ownHeader = new CHeaderCtrl;
  // The size is provisional; the Layout call at the end puts the header in place.
  m->ownHeader->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, w->width(), 20), this, 0);
  m->header = WidgetOf(m->ownHeader);
  m->header->setVisible(!(GetStyle() & 0x4000));  // LVS_NOCOLUMNHEADER
  if (GetStyle() & LVS_OWNERDRAWFIXED) {
    // The row height is asked of the owner once, when the list is made.
    MEASUREITEMSTRUCT mi{ODT_LISTVIEW, (UINT)GetDlgCtrlID(), 0, 0, (UINT)(TextHeight(this) + 4), (DWORD_PTR)m_hWnd};
    // itemHeight goes in holding the font-based default, so a parent that does not answer leaves a
    // usable height.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MEASUREITEM, (WPARAM)mi.CtlID, (LPARAM)&mi);
    else MeasureItem(&mi);
    // At least 1, because row heights are divisors elsewhere and a stored 0 would mean "take it
    // from the font".
    m->rowHeight = std::max(1, (int)mi.itemHeight);
  }
  Layout(this);
}

void CListCtrl::OnSize(UINT, int, int) { Layout(this); }

// Looks the object up by the header's widget, so an object that has taken over that window is the
// one returned. Null when the object there is not a CHeaderCtrl.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
  return OnUiThread([&]() -> CHeaderCtrl* {
    ListModel* m = Model();
    return m ? dynamic_cast<CHeaderCtrl*>(WndFromWidget(m->header)) : nullptr;
  });
}

// Default drawing of one row, used when the list is not owner-drawn or has no parent to ask.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT d)
{
  ListModel* m = Model();
  CDC* dc = DCFromHandle(d->hDC);
  if (!m || !m->Valid((int)d->itemID)) return;
  const int row = (int)d->itemID;
  bool selected = d->itemState & ODS_SELECTED;
  CRect r(d->rcItem);
  // Unselected rows are not filled, so the background and grid lines laid down by OnPaint show
  // through.
  if (selected) dc->FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  // The row's rectangle already starts at -scrollX, so adding up widths from its left edge keeps
  // the cells under their headings.
  int x = r.left;
  for (size_t c = 0; c < m->columns.size(); ++c) {
    const ListColumn& col = m->columns[c];
    CRect cell(x + 6, r.top, x + col.width - 6, r.bottom);
    x += col.width;
    UINT align = (col.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (col.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
    dc->DrawText(m->Cell(row, (int)c), &cell, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  // The focused row gets its frame only while the list's widget has the keyboard focus.
  if ((d->itemState & ODS_FOCUS) && WidgetOf(this)->hasFocus()) dc->DrawFocusRect(&r);
}

// Leaves the struct untouched, so the default height set in OnWidgetCreated stands.
void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CListCtrl::OnPaint()
{
  CPaintDC dc(this);
  ListModel* m = Model();
  if (!m) return;
  CRect client;
  GetClientRect(&client);
  CHeaderCtrl* header = GetHeaderCtrl();
  int hh = header && header->IsWindowVisible() ? header->GetHeight() : 0;
  int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(this) + 4;
  // Background first, then grid lines, then rows: a selected row's fill is meant to cover the
  // lines beneath it.
  dc.FillSolidRect(0, hh, client.Width(), client.Height() - hh, m->bk);
  int total = m->TotalWidth();
  if (m->exStyle & LVS_EX_GRIDLINES) {
    COLORREF grid = GetSysColor(COLOR_BTNFACE);
    int x = -m->scrollX;
    for (const ListColumn& c : m->columns) {
      x += c.width;
      dc.FillSolidRect(x - 1, hh, 1, client.bottom - hh, grid);
    }
    // Each line is the last pixel of a row: with a header of 20 and rows of 20 they fall at 39, 59
    // and so on, continuing below the last row to the client's bottom.
    for (int y = hh + rh - 1; y < client.bottom; y += rh) dc.FillSolidRect(-m->scrollX, y, total, 1, grid);
  }
  bool ownerDraw = GetStyle() & LVS_OWNERDRAWFIXED;
  CWnd* parent = GetParent();
  // Runs until y passes the bottom edge, so a row that is partly visible there is drawn too.
  for (int i = m->top, y = hh; i < (int)m->rows.size() && y < client.bottom; ++i, y += rh) {
    const ListRow& row = m->rows[i];
    // Translates the stored LVIS bits into the ODS bits that draw handlers expect.
    UINT state = ((row.state & LVIS_SELECTED) ? ODS_SELECTED : 0u) | ((row.state & LVIS_FOCUSED) ? ODS_FOCUS : 0u);
    DRAWITEMSTRUCT d{ODT_LISTVIEW, (UINT)GetDlgCtrlID(), (UINT)i, ODA_DRAWENTIRE, state, m_hWnd, dc.GetSafeHdc(),
                     RECT{-m->scrollX, y, total - m->scrollX, y + rh}, row.data};
    if (ownerDraw && parent) parent->SendMessage(WM_DRAWITEM, (WPARAM)d.CtlID, (LPARAM)&d);
    else DrawItem(&d);
  }
}

int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int)
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m) return -1;
    int n = (int)m->columns.size();
    // An index out of range appends; the return value is the position really used.
    if (column < 0 || column > n) column = n;
    ListColumn c;
    c.text = CString(heading);
    c.width = width >= 0 ? width : 100;
    c.fmt = HDF_STRING | (format == LVCFMT_RIGHT ? HDF_RIGHT : format == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT);
    m->columns.insert(m->columns.begin() + column, c);
    // Cells move along with their columns. Rows with no cell at or past this position need
    // nothing, since missing cells read as empty.
    for (ListRow& r : m->rows)
      if ((int)r.texts.size() > column) r.texts.insert((size_t)column, {});
    Layout(this);
    Invalidate(FALSE);
    if (m->header) m->header->update();
    return column;
  });
}

BOOL CListCtrl::DeleteColumn(int column)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || column < 0 || column >= (int)m->columns.size()) return FALSE;
    m->columns.erase(m->columns.begin() + column);
    // Removes the matching cell so that later cells stay under their own headings; shorter rows
    // have nothing to remove.
    for (ListRow& r : m->rows)
      if ((int)r.texts.size() > column) r.texts.erase((size_t)column);
    Invalidate(FALSE);
    if (m->header) m->header->update();
    return TRUE;
  });
}

int CListCtrl::GetColumnCount() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m ? (int)m->columns.size() : 0;
  });
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || column < 0 || column >= (int)m->columns.size()) return FALSE;
    m->columns[column].width = std::max(0, width);
    Invalidate(FALSE);
    if (m->header) m->header->update();
    return TRUE;
  });
}

int CListCtrl::GetColumnWidth(int column) const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m && column >= 0 && column < (int)m->columns.size() ? m->columns[column].width : 0;
  });
}

// A single text for column 0, with row data 0.
int CListCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(index, &text, 1, 0); }

namespace {
ListRow MakeRow(const LPCTSTR* texts, int count, DWORD_PTR data)
{
  auto cell = [&](int c) { return texts[c] ? std::wstring_view(texts[c]) : std::wstring_view(); };
  // Adds up the lengths first so the packed string can be reserved in one go: "ab", null, "c"
  // needs 3 + 1 + 2 = 6 characters. A null text counts as an empty cell.
  size_t characters = 0;
  for (int c = 0; c < count; ++c) characters += cell(c).size() + 1;
  ListRow row;
  row.texts.reserve(characters);
  for (int c = 0; c < count; ++c) row.texts.push_back(cell(c));
  row.data = data;
  return row;
}
}  // namespace

// texts must hold at least count entries, any of which may be null. An index out of range appends.
// In an owner-data list the row is stored with its data and no texts.
int CListCtrl::InsertItem(int index, const LPCTSTR* texts, int count, DWORD_PTR data)
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m || !texts || count < 1) return -1;
    int n = (int)m->rows.size();
    if (index < 0 || index > n) index = n;
    // Texts past the last column are dropped, as SetItemText refuses them.
    count = m->cellTexts ? 0 : std::min(count, std::max<int>(1, (int)m->columns.size()));
    m->rows.insert(m->rows.begin() + index, MakeRow(texts, count, data));
    // The mark follows its row down; with no mark, -1 is below every index and stays.
    if (m->mark >= index) ++m->mark;
    // Must come before ChangesView, which relies on the top and rowsInView that Layout refreshes.
    Layout(this);
    if (m->ChangesView(index, true)) Invalidate(FALSE);
    return index;
  });
}

// Calls row once per new row with its number within the batch, from 0, and an array of count slots
// to fill; the return value is the row's data. The texts are copied right after each call, so they
// need to live only until then. Layout runs once for the whole batch.
int CListCtrl::AppendItems(int rows, int count, const std::function<DWORD_PTR(int, LPCTSTR*)>& row)
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m || rows < 1 || count < 1) return -1;
    const int first = (int)m->rows.size();
    // As InsertItem: texts past the last column are dropped.
    const int kept = m->cellTexts ? 0 : std::min(count, std::max<int>(1, (int)m->columns.size()));
    std::vector<LPCTSTR> texts((size_t)count);
    m->rows.reserve(m->rows.size() + (size_t)rows);
    for (int k = 0; k < rows; ++k) {
      // The array is reused, so clearing it keeps a slot the callback leaves unset from showing
      // the previous row's text.
      std::fill(texts.begin(), texts.end(), nullptr);
      const DWORD_PTR data = row(k, texts.data());
      m->rows.push_back(MakeRow(texts.data(), kept, data));
    }
    Layout(this);
    if (m->ChangesView(first, true)) Invalidate(FALSE);
    return first;
  });
}

// Adds rows that carry data and no cells, which suits an owner-data list, where the texts are made
// from the data when asked for.
int CListCtrl::AppendItems(const std::vector<DWORD_PTR>& data)
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m || data.empty()) return -1;
    const int first = (int)m->rows.size();
    m->rows.resize(m->rows.size() + data.size());
    for (size_t k = 0; k < data.size(); ++k) m->rows[(size_t)first + k].data = data[k];
    Layout(this);
    if (m->ChangesView(first, true)) Invalidate(FALSE);
    return first;
  });
}

void CListCtrl::SetCellTexts(CellTexts text)
{
  OnUiThread([&] {
    ListModel* m = Model();
    if (!m) return;
    // Rows do not carry over between modes: stored texts would go unread in an owner-data list,
    // and rows made there have no texts to show afterwards. Set the function before filling the
    // list.
    DeleteAllItems();
    m->cellTexts = std::move(text);
  });
}

// Refused for an owner-data list, whose texts are not stored. Column 0 is accepted even with no
// columns defined. A null text empties the cell, and a row with fewer cells grows to reach sub.
BOOL CListCtrl::SetItemText(int index, int sub, LPCTSTR text)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || m->cellTexts || !m->Valid(index) || sub < 0 || sub >= std::max<int>(1, (int)m->columns.size())) return FALSE;
    ListRow& row = m->rows[index];
    row.texts.set((size_t)sub, text ? std::wstring_view(text) : std::wstring_view());
    if (m->ChangesView(index, false)) Invalidate(FALSE);
    return TRUE;
  });
}

CString CListCtrl::GetItemText(int index, int sub) const
{
  return OnUiThread([&]() -> CString {
    ListModel* m = Model();
    return m ? m->Cell(index, sub) : CString();
  });
}

BOOL CListCtrl::DeleteItem(int index)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !m->Valid(index)) return FALSE;
    m->rows.erase(m->rows.begin() + index);
    // The mark is dropped with its row, or moves up when a row above it goes: mark 5 becomes 4
    // after deleting row 2.
    if (m->mark == index) m->mark = -1;
    else if (m->mark > index) --m->mark;
    Layout(this);
    Invalidate(FALSE);
    return TRUE;
  });
}

// Selection and focus are kept in the rows and vanish with them, so only the mark and the top row
// need resetting.
BOOL CListCtrl::DeleteAllItems()
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m) return FALSE;
    m->rows.clear();
    m->mark = -1;
    m->top = 0;
    Layout(this);
    Invalidate(FALSE);
    return TRUE;
  });
}

int CListCtrl::GetItemCount() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m ? (int)m->rows.size() : 0;
  });
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !m->Valid(index)) return FALSE;
    m->rows[index].data = data;
    return TRUE;
  });
}

// Gives 0 for an invalid row, which cannot be told from a row whose data is 0.
DWORD_PTR CListCtrl::GetItemData(int index) const
{
  return OnUiThread([&]() -> DWORD_PTR {
    ListModel* m = Model();
    return m && m->Valid(index) ? m->rows[index].data : 0;
  });
}

// Searches after start, so -1 begins at row 0 and passing back the last result walks through the
// matches.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m) return -1;
    // A row must have all the requested states. With neither flag given, want is 0 and the very
    // next row matches.
    UINT want = ((flags & LVNI_SELECTED) ? (UINT)LVIS_SELECTED : 0u) | ((flags & LVNI_FOCUSED) ? (UINT)LVIS_FOCUSED : 0u);
    for (int i = std::max(-1, start) + 1; i < (int)m->rows.size(); ++i)
      if ((m->rows[i].state & want) == want) return i;
    return -1;
  });
}

int CListCtrl::GetSelectionMark() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m ? m->mark : -1;
  });
}

int CListCtrl::SetSelectionMark(int index)
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m) return -1;
    int old = m->mark;
    // An invalid index, such as -1, clears the mark.
    m->mark = m->Valid(index) ? index : -1;
    return old;
  });
}

// Index -1 applies the change to every row. Unlike a selection made by mouse or keyboard, this
// sends the parent no notification.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    // Drops every other bit, which also keeps the top bit free for SortItems.
    mask &= (UINT)LVIS_SELECTED | (UINT)LVIS_FOCUSED;
    if (!m || !mask) return FALSE;
    // Only bits in mask change: with mask LVIS_SELECTED and state 0, a row that is selected and
    // focused stays focused.
    auto apply = [&](ListRow& r) { r.state = (r.state & ~mask) | (state & mask); };
    if (index == -1) {
      for (ListRow& r : m->rows) apply(r);
    } else {
      if (!m->Valid(index)) return FALSE;
      // One row has the focus.
      if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (ListRow& r : m->rows) r.state &= ~LVIS_FOCUSED;
      apply(m->rows[index]);
    }
    Invalidate(FALSE);
    return TRUE;
  });
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
  return OnUiThread([&]() -> UINT {
    ListModel* m = Model();
    return m && m->Valid(index) ? (m->rows[index].state & mask) : 0;
  });
}

int CListCtrl::GetSelectedCount() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m) return 0;
    return (int)std::count_if(m->rows.begin(), m->rows.end(), [](const ListRow& r) { return r.state & LVIS_SELECTED; });
  });
}

// Scrolls by the least that brings the row in; the second argument is ignored. With a page of 10
// and top 0, index 12 gives top 3, so rows 3 to 12 show.
BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !m->Valid(index)) return FALSE;
    int page = GetCountPerPage();
    if (index < m->top) m->top = index;
    else if (index >= m->top + std::max(1, page)) m->top = index - std::max(1, page) + 1;
    Layout(this);
    Invalidate(FALSE);
    return TRUE;
  });
}

// Replaces the whole style rather than merging bits, and returns the old one. OnPaint reads
// LVS_EX_GRIDLINES from it, OnMouseMove LVS_EX_TRACKSELECT.
DWORD CListCtrl::SetExtendedStyle(DWORD style)
{
  return OnUiThread([&]() -> DWORD {
    ListModel* m = Model();
    if (!m) return 0;
    DWORD old = m->exStyle;
    m->exStyle = style;
    Invalidate(FALSE);
    return old;
  });
}

DWORD CListCtrl::GetExtendedStyle() const
{
  return OnUiThread([&]() -> DWORD {
    ListModel* m = Model();
    return m ? m->exStyle : 0;
  });
}

int CListCtrl::GetTopIndex() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    return m ? m->top : 0;
  });
}

// Whole rows only, and 0 when not even one fits, so code that steps by this value must raise it to
// 1 first.
int CListCtrl::GetCountPerPage() const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!m) return 0;
    CRect client;
    GetClientRect(&client);
    CHeaderCtrl* header = GetHeaderCtrl();
    int hh = header && header->IsWindowVisible() ? header->GetHeight() : 0;
    int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(const_cast<CListCtrl*>(this)) + 4;
    return std::max(0, (client.Height() - hh) / rh);
  });
}

// The comparison receives the two rows' data values, not their indexes, plus the caller's data. It
// must order rows consistently, as std::stable_sort requires; rows that compare equal keep their
// order.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !compare) return FALSE;
    // The selection mark goes with its row.
    constexpr UINT kMark = 0x80000000u;
    // Tagging the row's own state lets the mark be found after the rows have moved; the loop below
    // removes the tag.
    if (m->Valid(m->mark)) m->rows[m->mark].state |= kMark;
    std::stable_sort(m->rows.begin(), m->rows.end(), [&](const ListRow& a, const ListRow& b) {
      return compare((LPARAM)a.data, (LPARAM)b.data, (LPARAM)data) < 0;
    });
    m->mark = -1;
    for (int i = 0; i < (int)m->rows.size(); ++i)
      if (m->rows[i].state & kMark) {
        m->rows[i].state &= ~kMark;
        m->mark = i;
      }
    Invalidate(FALSE);
    return TRUE;
  });
}

// Takes info->pt in client coordinates and fills in the item, subitem and flags. Returns the row,
// or -1 when the point is not on a cell; below the last row the flags stay LVHT_NOWHERE.
int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
  return OnUiThread([&]() -> int {
    ListModel* m = Model();
    if (!info) return -1;
    info->iItem = info->iSubItem = -1;
    info->flags = LVHT_NOWHERE;
    if (!m) return -1;
    CHeaderCtrl* header = GetHeaderCtrl();
    int hh = header && header->IsWindowVisible() ? header->GetHeight() : 0;
    int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(const_cast<CListCtrl*>(this)) + 4;
    CPoint p(info->pt);
    if (p.y < hh) {
      info->flags = LVHT_ABOVE;
      return -1;
    }
    // With top 5, a header of 20 and rows of 20, y 65 gives 5 + 45 / 20 = row 7.
    int row = m->top + (p.y - hh) / rh;
    if (row >= (int)m->rows.size()) return -1;
    int x = p.x + m->scrollX;
    if (x < 0) {
      info->flags = LVHT_TOLEFT;
      return -1;
    }
    int left = 0;
    for (int c = 0; c < (int)m->columns.size(); ++c) {
      // x is never left of the current column here, so a column of zero width cannot be hit.
      if (x < left + m->columns[c].width) {
        info->iItem = row;
        info->iSubItem = c;
        info->flags = LVHT_ONITEMLABEL;
        return row;
      }
      left += m->columns[c].width;
    }
    info->flags = LVHT_TORIGHT;
    return -1;
  });
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
  return OnUiThread([&]() -> int {
    LVHITTESTINFO info{point, 0, -1, -1};
    int row = HitTest(&info);
    if (flags) *flags = info.flags;
    return row;
  });
}

// The rectangle is not clipped: a row above the view gets a negative top. With header 20, rows of
// 20 and top 5, row 3 starts at -20. Any code but LVIR_BOUNDS gives the first column's width.
BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || !rect || !m->Valid(index)) return FALSE;
    CHeaderCtrl* header = GetHeaderCtrl();
    int hh = header && header->IsWindowVisible() ? header->GetHeight() : 0;
    int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(const_cast<CListCtrl*>(this)) + 4;
    int y = hh + (index - m->top) * rh;
    int right = code == LVIR_BOUNDS ? m->TotalWidth() : (m->columns.empty() ? 0 : m->columns[0].width);
    *rect = RECT{-m->scrollX, y, right - m->scrollX, y + rh};
    return TRUE;
  });
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m || subItem < 0 || subItem >= (int)m->columns.size()) return FALSE;
    RECT row;
    // Also checks the row index, which is not tested before this.
    if (!GetItemRect(index, &row, LVIR_BOUNDS)) return FALSE;
    // Column 0's bounds are the whole row, as for the item itself.
    if (subItem == 0 && code == (int)LVIR_BOUNDS) {
      rect = CRect(row);
      return TRUE;
    }
    int left = -m->scrollX;
    for (int c = 0; c < subItem; ++c) left += m->columns[c].width;
    rect = CRect(left, row.top, left + m->columns[subItem].width, row.bottom);
    return TRUE;
  });
}

DWORD CListCtrl::SetHoverTime(DWORD ms)
{
  return OnUiThread([&]() -> DWORD {
    ListModel* m = Model();
    if (!m) return 0;
    DWORD old = m->hoverTime;
    // Passing (DWORD)-1 leaves the stored time as it is.
    if (ms != (DWORD)-1) m->hoverTime = ms;
    return old;
  });
}

DWORD CListCtrl::GetHoverTime() const
{
  return OnUiThread([&]() -> DWORD {
    ListModel* m = Model();
    return m ? m->hoverTime : 0;
  });
}

BOOL CListCtrl::SetBkColor(COLORREF color)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m) return FALSE;
    m->bk = color;
    Invalidate(FALSE);
    return TRUE;
  });
}

COLORREF CListCtrl::GetBkColor() const
{
  return OnUiThread([&]() -> COLORREF {
    ListModel* m = Model();
    return m ? m->bk : RGB(255, 255, 255);
  });
}

// Takes pixels, but moves vertically by whole rows: with rows of 20, a cy of 50 moves two rows and
// a cy of 15 none.
BOOL CListCtrl::Scroll(CSize size)
{
  return OnUiThread([&]() -> BOOL {
    ListModel* m = Model();
    if (!m) return FALSE;
    int rh = m->rowHeight > 0 ? m->rowHeight : TextHeight(this) + 4;
    m->top += size.cy / rh;
    CRect client;
    GetClientRect(&client);
    // Stops where the last column meets the right edge; when all columns fit, the offset is 0.
    m->scrollX = std::clamp(m->scrollX + (int)size.cx, 0, std::max(0, m->TotalWidth() - client.Width()));
    Layout(this);
    Invalidate(FALSE);
    // The header draws with the same scrollX and would otherwise stay behind the cells.
    if (m->header) m->header->update();
    return TRUE;
  });
}

// Returns the parent's answer, or 0 without a parent. item may be -1 for a point off the rows;
// lParam then stays 0.
LRESULT CListCtrl::Notify(int code, int item, int subItem, CPoint point)
{
  CWnd* parent = GetParent();
  if (!parent) return 0;
  NMITEMACTIVATE nm{};
  nm.hdr = NMHDR{m_hWnd, (UINT_PTR)GetDlgCtrlID(), code};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.ptAction = point;
  ListModel* m = Model();
  if (m && m->Valid(item)) nm.lParam = (LPARAM)m->rows[item].data;
  return parent->SendMessage(WM_NOTIFY, (WPARAM)GetDlgCtrlID(), (LPARAM)&nm);
}

namespace {

// Sets the selection to the rows in [first, last] (or adds one row) and tells the parent of
// each row whose state changed.
void Select(CListCtrl* list, int first, int last, bool add, bool toggle, int focus)
{
  ListModel* m = list->Model();
  // Changes are gathered first and sent once all rows are updated, so a handler sees the finished
  // selection and may alter the rows without upsetting the loop above.
  std::vector<std::pair<int, UINT>> changed;
  for (int i = 0; i < (int)m->rows.size(); ++i) {
    UINT& s = m->rows[i].state;
    UINT old = s;
    // A range with first above last holds no row, which is how ClickSelect clears the selection.
    bool in = i >= first && i <= last;
    if (toggle) {
      // When toggling, rows outside the range keep their selection.
      if (in) s ^= LVIS_SELECTED;
    } else if (in) {
      s |= LVIS_SELECTED;
    } else if (!add) {
      s &= ~LVIS_SELECTED;
    }
    // Moves the focus to the given row and takes it from the others; a negative focus leaves it
    // where it is.
    s = (i == focus) ? (s | LVIS_FOCUSED) : (focus >= 0 ? (s & ~LVIS_FOCUSED) : s);
    if (s != old) changed.emplace_back(i, old);
  }
  list->Invalidate(FALSE);
  CWnd* parent = list->GetParent();
  if (!parent) return;
  for (auto [row, old] : changed) {
    NMLISTVIEW nm{};
    nm.hdr = NMHDR{list->m_hWnd, (UINT_PTR)list->GetDlgCtrlID(), LVN_ITEMCHANGED};
    nm.iItem = row;
    nm.uOldState = old;
    // An earlier handler may have deleted rows, so the index is checked again before the state is
    // read.
    nm.uNewState = m->Valid(row) ? m->rows[row].state : 0;
    nm.uChanged = 0x8;  // LVIF_STATE
    parent->SendMessage(WM_NOTIFY, (WPARAM)list->GetDlgCtrlID(), (LPARAM)&nm);
    // A handler may also have destroyed the list, and m with it; the fresh lookup detects that
    // before m is used again.
    if (!list->Model()) return;
  }
}

void ClickSelect(CListCtrl* list, UINT flags, int hit)
{
  ListModel* m = list->Model();
  bool single = list->GetStyle() & LVS_SINGLESEL;
  if (hit < 0) {
    // A click off the rows clears the selection unless Ctrl is held; focus and mark stay put.
    if (!(flags & MK_CONTROL)) Select(list, 0, -1, false, false, -1);
    return;
  }
  if ((flags & MK_SHIFT) && !single && m->Valid(m->mark)) {
    // The mark is not moved, so successive Shift clicks pivot on one row: with mark 3, clicking 7
    // selects 3 to 7, and then clicking 1 selects 1 to 3. Holding Ctrl as well adds the range to
    // the selection.
    Select(list, std::min(m->mark, hit), std::max(m->mark, hit), (flags & MK_CONTROL) != 0, false, hit);
  } else if ((flags & MK_CONTROL) && !single) {
    Select(list, hit, hit, true, true, hit);
    m->mark = hit;
  } else {
    // In a single-selection list, Shift and Ctrl clicks on a row end up here too.
    Select(list, hit, hit, false, false, hit);
    m->mark = hit;
  }
}

}  // namespace

void CListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  if (!Model()) return;
  SetFocus();
  LVHITTESTINFO info{point, 0, -1, -1};
  int hit = HitTest(&info);
  // Selection comes before the notification, so an NM_CLICK handler already finds the new state.
  ClickSelect(this, flags, hit);
  Notify(NM_CLICK, hit, info.iSubItem, point);
}

// The second press arrives here instead of in OnLButtonDown, so it applies the selection rules
// again: a Ctrl double-click toggles the row twice.
void CListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
  if (!Model()) return;
  LVHITTESTINFO info{point, 0, -1, -1};
  int hit = HitTest(&info);
  ClickSelect(this, flags, hit);
  Notify(NM_DBLCLK, hit, info.iSubItem, point);
}

void CListCtrl::OnRButtonDown(UINT, CPoint point)
{
  ListModel* m = Model();
  if (!m) return;
  SetFocus();
  LVHITTESTINFO info{point, 0, -1, -1};
  int hit = HitTest(&info);
  // A right press on a selected row keeps the whole selection, so the NM_RCLICK handler can act on
  // all of it. Off the rows nothing is deselected.
  if (hit >= 0 && !(m->rows[hit].state & LVIS_SELECTED)) {
    Select(this, hit, hit, false, false, hit);
    // Looked up again because the notifications sent by Select may have destroyed the list.
    if (Model()) Model()->mark = hit;
  }
  Notify(NM_RCLICK, hit, info.iSubItem, point);
}

// Reports the row without touching the selection. No model check is needed, as HitTest and Notify
// both cope without one.
void CListCtrl::OnRButtonDblClk(UINT, CPoint point)
{
  LVHITTESTINFO info{point, 0, -1, -1};
  int hit = HitTest(&info);
  Notify(NM_RDBLCLK, hit, info.iSubItem, point);
}

void CListCtrl::OnMouseMove(UINT, CPoint point)
{
  ListModel* m = Model();
  if (!m || !(m->exStyle & LVS_EX_TRACKSELECT)) return;
  LVHITTESTINFO info{point, 0, -1, -1};
  int hit = HitTest(&info);
  // Sent for every move while tracking is on, with -1 when the mouse is off the rows.
  Notify(LVN_HOTTRACK, hit, info.iSubItem, point);
}

BOOL CListCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
  ListModel* m = Model();
  if (!m) return FALSE;
  // Three rows per notch of 120, upwards for a positive delta. Multiplying before dividing lets a
  // delta of 40 still move one row. Layout clamps the result.
  m->top -= 3 * delta / 120;
  Layout(this);
  Invalidate(FALSE);
  return TRUE;
}

void CListCtrl::OnKeyDown(UINT key, UINT, UINT)
{
  ListModel* m = Model();
  if (!m || m->rows.empty()) return;
  // -1 when no row has the focus: Down then leads to row 0, and Page Down with a page of 10 to row
  // 9.
  int focus = GetNextItem(-1, LVNI_FOCUSED);
  int page = std::max(1, GetCountPerPage());
  int n = (int)m->rows.size();
  int to = focus;
  switch (key) {
  case VK_UP: to = focus < 0 ? 0 : focus - 1; break;
  case VK_DOWN: to = focus + 1; break;
  case VK_PRIOR: to = focus - page; break;
  case VK_NEXT: to = focus + page; break;
  case VK_HOME: to = 0; break;
  case VK_END: to = n - 1; break;
  // Other keys leave before the selection is touched.
  default: return;
  }
  // Lets the cases above overshoot freely: Up on the first row and Down on the last stay where
  // they are.
  to = std::clamp(to, 0, n - 1);
  Select(this, to, to, false, false, to);
  // Select notifies the parent, which may have destroyed the list by now.
  if (!Model()) return;
  Model()->mark = to;
  EnsureVisible(to, FALSE);
}
