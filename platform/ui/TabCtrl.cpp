/*
 * Builds a tab control from three child widgets of one window: a filler, a raised panel and a
 * QTabBar. The bar holds the whole state; the other methods find it again through BarOf and return
 * a neutral value when it is absent. A change of the current tab runs from the bar's signal to the
 * parent as WM_NOTIFY, unless the method blocked the signal.
 */
#include "platform/ui/TabCtrl.h"

#include "platform/ui/QtText.h"
#include "platform/ui/WndImpl.h"

#include <QFrame>
#include <QTabBar>
#include <QWidget>

using korvane::ui::WidgetOf;

namespace {

QTabBar* BarOf(const CTabCtrl* tab)
{
  QWidget* w = WidgetOf(tab);
  return w ? w->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  if (!CWnd::Create(nullptr, L"", style | WS_CHILD, rect, parent, id)) return FALSE;
  QWidget* w = WidgetOf(this);
  // The window itself paints nothing: a filler under the strip and the panel keeps the area
  // right of the tabs clean.
  auto* filler = new QWidget(w);
  filler->setAutoFillBackground(true);
  filler->setGeometry(0, 0, w->width(), w->height());
  filler->show();
  // The page area: a raised panel under the strip, as the pages' background.
  auto* panel = new QFrame(w);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* bar = new QTabBar(w);
  bar->setExpanding(false);
  bar->setDrawBase(false);
  bar->move(2, 0);
  const int strip = bar->sizeHint().height();
  // The panel starts one pixel under the strip's lower edge: in a window 200 high with a strip of
  // 24 it gets y = 23 and height 177.
  panel->setGeometry(0, strip - 1, w->width(), std::max(0, w->height() - strip + 1));
  panel->lower();
  // Lowered after the panel, so the filler ends up beneath it; the other order would hide the
  // panel.
  filler->lower();
  panel->show();
  bar->show();
  HWND self = m_hWnd;
  QObject::connect(bar, &QTabBar::currentChanged, w, [this, self](int) {
    // The captured handle is tested before any member is touched, as the signal may come when the
    // window is already gone.
    if (!IsWindow(self)) return;
    CWnd* owner = GetParent();
    if (!owner) return;
    NMHDR nm{};
    nm.hwndFrom = m_hWnd;
    nm.idFrom = (UINT_PTR)GetDlgCtrlID();
    nm.code = TCN_SELCHANGE;
    owner->SendMessage(WM_NOTIFY, (WPARAM)GetDlgCtrlID(), (LPARAM)&nm);
  });
  return TRUE;
}

int CTabCtrl::InsertItem(int index, LPCTSTR text)
{
  QTabBar* bar = BarOf(this);
  if (!bar) return -1;
  // The first tab added to an empty bar becomes current, which would notify the parent without
  // this block.
  bar->blockSignals(true);
  const int at = bar->insertTab(index < 0 || index > bar->count() ? bar->count() : index, korvane::ui::ToQ(CString(text)));
  bar->resize(bar->sizeHint());
  bar->blockSignals(false);
  return at;
}

int CTabCtrl::GetItemCount() const
{
  QTabBar* bar = BarOf(this);
  return bar ? bar->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
  QTabBar* bar = BarOf(this);
  return bar ? bar->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index)
{
  QTabBar* bar = BarOf(this);
  // An index out of range returns -1 and keeps the selection.
  if (!bar || index < 0 || index >= bar->count()) return -1;
  const int previous = bar->currentIndex();
  bar->blockSignals(true);
  bar->setCurrentIndex(index);
  bar->blockSignals(false);
  return previous;
}

void CTabCtrl::ClickTab(int index)
{
  QTabBar* bar = BarOf(this);
  if (bar && index >= 0 && index < bar->count()) bar->setCurrentIndex(index);
}

int CTabCtrl::GetStripHeight() const
{
  QTabBar* bar = BarOf(this);
  return bar ? bar->sizeHint().height() : 0;
}
