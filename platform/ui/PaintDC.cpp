/*
 * Binds a device context to the painter a window holds while it is being painted, and fills m_ps
 * with the area to repaint. The destructor detaches that painter again.
 */
#include "platform/ui/PaintDC.h"

#include "platform/ui/DCImpl.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WndImpl.h"

#include <QWidget>

using namespace korvane::ui;

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd)
{
  SetTextFitOwner(wnd);
  WndImpl* impl = wnd ? wnd->Impl() : nullptr;
  QWidget* w = wnd ? WidgetOf(wnd) : nullptr;
  if (impl && impl->painter && w) {
    AttachPainter(*this, impl->painter, w->width(), w->height());
    QRect b = impl->paintRegion ? impl->paintRegion->boundingRect() : w->rect();
    // The right and bottom edges are exclusive: left 10 with width 5 gives right 15, where
    // QRect::right() would say 14.
    m_ps.rcPaint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  }
  m_ps.hdc = m_hDC;
  // What this paint draws replaces what the window's last paint drew there.
  ShareTextsWith(wnd);
  if (TextFitChecked()) CoverDrawnTexts(m_ps.rcPaint);
  if (wnd && wnd->GetFont()) SelectObject(wnd->GetFont());
}

CPaintDC::~CPaintDC() { DetachPainter(*this); }

void CPaintDC::GetPaintRgn(CRgn* region) const
{
  if (!region) return;
  WndImpl* impl = m_wnd ? m_wnd->Impl() : nullptr;
  // Without a region the bounding rectangle in m_ps stands in.
  if (impl && impl->paintRegion) SetQtRegion(*region, *impl->paintRegion);
  else region->SetRectRgn(&m_ps.rcPaint);
}
