/*
 * Draws GDI-style lines, shapes and fills for a device context, either straight into the 24-bit
 * bytes of a selected picture or through a QPainter. The selected pen, brush, clip, colours and
 * current position all live in the shared DCImpl, which the drawing calls read at the moment they
 * run. Solid, axis-aligned or thin work tries the byte route first and falls back to Qt, so both
 * routes have to cover the same pixels. Right and bottom edges are exclusive as in GDI, which is
 * why sizes given to Qt outlines are one smaller.
 */
#include "platform/ui/DC.h"

#include "platform/ui/DCImpl.h"
#include "platform/ui/Raster.h"

#include <QPolygon>

#include <cmath>
#include <cstring>
#include <utility>

namespace korvane::ui {

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A null pointer and PS_NULL both give a pen that draws nothing, so callers may pass the selected
// pen unchecked.
QPen MakePen(const CPen* pen)
{
  if (!pen || pen->m_style == PS_NULL) return QPen(Qt::NoPen);
  QPen p(ToColor(pen->m_color));
  if (pen->m_width <= 1) {
    // Width 0 is Qt's cosmetic pen: one pixel whatever the painter's scale. Widths 0 and 1
    // therefore look the same.
    p.setWidth(0);
    p.setCapStyle(Qt::FlatCap);
  } else {
    p.setWidth(pen->m_width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
  }
  switch (pen->m_style) {
  case PS_DASH: p.setStyle(Qt::DashLine); break;
  case PS_DOT: p.setStyle(Qt::DotLine); break;
  case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
  case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
  default: break;
  }
  return p;
}

// A negative m_hatch means a solid brush elsewhere in this code; here it reaches the default case,
// as does any hatch value not listed.
QBrush MakeBrush(const CBrush* brush)
{
  if (!brush || brush->m_null) return QBrush(Qt::NoBrush);
  QColor c = ToColor(brush->m_color);
  switch (brush->m_hatch) {
  case HS_HORIZONTAL: return QBrush(c, Qt::HorPattern);
  case HS_VERTICAL: return QBrush(c, Qt::VerPattern);
  case HS_FDIAGONAL: return QBrush(c, Qt::FDiagPattern);
  case HS_BDIAGONAL: return QBrush(c, Qt::BDiagPattern);
  case HS_CROSS: return QBrush(c, Qt::CrossPattern);
  case HS_DIAGCROSS: return QBrush(c, Qt::DiagCrossPattern);
  default: return QBrush(c);
  }
}

// Ends the context's own painter before the outside one takes over. The painter is held as a bare
// pointer, so it must outlive its use here, until DetachPainter clears it. The handle is the
// context's own address, which makes it non-null.
void AttachPainter(CDC& dc, QPainter* painter, int width, int height)
{
  DCImpl& d = *dc.Impl();
  d.EndPainter();
  d.external = painter;
  d.width = width;
  d.height = height;
  dc.m_hDC = (HANDLE)&dc;
}

// Only the pointer is dropped; the size and the handle set by AttachPainter stay as they were.
void DetachPainter(CDC& dc) { dc.Impl()->external = nullptr; }

}  // namespace korvane::ui

using namespace korvane::ui;

// Starts with stock objects selected, so the first SelectObject has an old object to return and
// drawing works before anything is chosen.
CDC::CDC() : m_impl(std::make_unique<DCImpl>())
{
  m_impl->pen = static_cast<CPen*>(GetStockObject(BLACK_PEN));
  m_impl->brush = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
  m_impl->font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
}

CDC::~CDC() { DeleteDC(); }

// Picks the typed overload from GetKind, so the kind must match the real class for the casts to
// hold. A region becomes the clip and yields null, since there is no earlier object to hand back.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
  if (!object) return nullptr;
  switch (object->GetKind()) {
  case CGdiObject::Pen: return SelectObject(static_cast<CPen*>(object));
  case CGdiObject::Brush: return SelectObject(static_cast<CBrush*>(object));
  case CGdiObject::Font: return SelectObject(static_cast<CFont*>(object));
  case CGdiObject::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
  case CGdiObject::Region: SelectClipRgn(static_cast<CRgn*>(object)); return nullptr;
  default: return nullptr;
  }
}

// Null changes nothing and just returns the current pen; the brush and font overloads do the same.
// Only the pointer is stored, so the object must live for as long as it is selected.
CPen* CDC::SelectObject(CPen* pen)
{
  CPen* old = m_impl->pen;
  if (pen) m_impl->pen = pen;
  return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
  CBrush* old = m_impl->brush;
  if (brush) m_impl->brush = brush;
  return old;
}

CFont* CDC::SelectObject(CFont* font)
{
  CFont* old = m_impl->font;
  if (font) m_impl->font = font;
  return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
  CGdiObject* o = GetStockObject(index);
  return o ? SelectObject(o) : nullptr;
}

// Null removes the clip, while an empty region is still stored as one. The clip is kept in DCImpl
// for the code that writes bytes directly and also set on the live painter, so both routes obey
// it. A non-empty region reports COMPLEXREGION even when it is a single rectangle.
int CDC::SelectClipRgn(CRgn* region)
{
  if (region) m_impl->clip = QtRegion(*region);
  else m_impl->clip.reset();
  if (QPainter* p = m_impl->Painter()) {
    if (m_impl->clip) p->setClipRegion(*m_impl->clip);
    else p->setClipping(false);
  }
  return region ? (QtRegion(*region).isEmpty() ? NULLREGION : COMPLEXREGION) : SIMPLEREGION;
}

CPen* CDC::GetCurrentPen() const { return m_impl->pen; }
CBrush* CDC::GetCurrentBrush() const { return m_impl->brush; }
CFont* CDC::GetCurrentFont() const { return m_impl->font; }
CBitmap* CDC::GetCurrentBitmap() const { return m_impl->bitmap; }

// The setters from here on return the previous value, so a caller can put it back afterwards.
COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(m_impl->text, c); }
COLORREF CDC::GetTextColor() const { return m_impl->text; }
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(m_impl->bk, c); }
COLORREF CDC::GetBkColor() const { return m_impl->bk; }
int CDC::SetBkMode(int mode) { return std::exchange(m_impl->bkMode, mode); }
int CDC::GetBkMode() const { return m_impl->bkMode; }
UINT CDC::SetTextAlign(UINT a) { return std::exchange(m_impl->align, a); }
UINT CDC::GetTextAlign() const { return m_impl->align; }
int CDC::SetROP2(int mode) { return std::exchange(m_impl->rop2, mode); }
// The mode is ignored: coordinates remain plain pixels.
int CDC::SetMapMode(int) { return MM_TEXT; }
int CDC::SetStretchBltMode(int mode) { return std::exchange(m_impl->stretchMode, mode); }
int CDC::GetPictureWidth() const { return m_impl->IsPicture() ? m_impl->width : 0; }
int CDC::GetPictureHeight() const { return m_impl->IsPicture() ? m_impl->height : 0; }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(m_impl->pos, CPoint(x, y)); }
CPoint CDC::GetCurrentPosition() const { return m_impl->pos; }

BOOL CDC::LineTo(int x, int y)
{
  CPoint from = m_impl->pos;
  // The position moves before anything is drawn, so it advances even when there is no painter and
  // the call returns FALSE.
  m_impl->pos = CPoint(x, y);
  // Each helper returns false when it does not handle this pen or context, and the next route is
  // tried; QPainter comes last.
  if (ThinLine(*m_impl, m_impl->pen, from.x, from.y, x, y)) return TRUE;
  if (WideLine(*m_impl, m_impl->pen, from.x, from.y, x, y)) return TRUE;
  QPainter* p = m_impl->Painter(true);
  if (!p || PenIsNull(m_impl->pen) || from == CPoint(x, y)) return p != nullptr;
  m_impl->ApplyRop(p);
  p->setPen(MakePen(m_impl->pen));
  p->drawLine(from.x, from.y, x, y);
  return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  // Corners may come in any order; the edge arithmetic below relies on l <= r and t <= b.
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  m_impl->ApplyRop(p);
  DCImpl& d = *m_impl;
  bool nullPen = PenIsNull(d.pen);
  bool direct = d.IsPicture() && d.rop2 == R2_COPYPEN;
  if (!BrushIsNull(d.brush)) {
    // Without an outline the fill stops one pixel short on the right and bottom.
    int shrink = nullPen ? 1 : 0;
    if (direct && d.brush->m_hatch < 0) {
      COLORREF c = d.brush->m_color;
      // Rows are clamped to the picture here, and the span's last column is inclusive. With l = 0
      // and r = 10, a null pen fills columns 0 to 8; with a pen the fill runs to 9 and the outline
      // then covers that column.
      for (int y = std::max(t, 0); y < std::min(b - shrink, d.height); ++y)
        if (l < r - shrink) FillSpan(d, y, l, r - shrink - 1, GetBValue(c), GetGValue(c), GetRValue(c));
    } else {
      p->fillRect(QRect(l, t, r - l - shrink, b - t - shrink), MakeBrush(d.brush));
    }
    // A solid face hides what was written under it, as a fill does.
    if (d.brush->m_hatch < 0 && d.rop2 == R2_COPYPEN && TextFitChecked()) CoverDrawnTexts(RECT{l, t, r - shrink, b - shrink});
  }
  // The first side doubles as the test: if ThinLine refuses it, nothing has been drawn and the
  // whole outline goes to Qt instead.
  if (!nullPen && r - l > 0 && b - t > 0 && ThinLine(d, d.pen, l, t, r, t)) {
    ThinLine(d, d.pen, l, b - 1, r, b - 1);
    ThinLine(d, d.pen, l, t, l, b);
    ThinLine(d, d.pen, r - 1, t, r - 1, b);
  } else if (!nullPen && r - l > 0 && b - t > 0) {
    p = m_impl->Painter(true);
    m_impl->ApplyRop(p);
    p->setPen(MakePen(m_impl->pen));
    p->setBrush(Qt::NoBrush);
    // Qt outlines a rectangle one pixel beyond its size, so l = 0, r = 10 is passed as width 9 and
    // covers columns 0 to 9.
    p->drawRect(QRect(l, t, r - l - 1, b - t - 1));
  }
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  QRect box(l, t, r - l - 1, b - t - 1);
  if (!BrushIsNull(m_impl->brush)) {
    m_impl->ApplyRop(p);
    p->setPen(Qt::NoPen);
    p->setBrush(MakeBrush(m_impl->brush));
    // The fill takes the full box and the outline the box less one, because an unstroked Qt shape
    // does not get the extra pixel a pen adds.
    p->drawEllipse(QRectF(l, t, r - l, b - t));
  }
  if (!PenIsNull(m_impl->pen)) {
    p = m_impl->Painter(true);
    m_impl->ApplyRop(p);
    p->setPen(MakePen(m_impl->pen));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(box);
  }
  return TRUE;
}

namespace {
// Angle of a point as seen from the centre, counter-clockwise on the screen, in degrees.
double ScreenAngle(double cx, double cy, int x, int y)
{
  // Screen y grows downwards, so it is negated to make angles run counter-clockwise. Around centre
  // (50, 50), the point (50, 0) gives 90, and (50, 100) gives -90, returned as 270.
  double a = std::atan2(-(y - cy), x - cx) * 180.0 / M_PI;
  return a < 0 ? a + 360.0 : a;
}
}  // namespace

BOOL CDC::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
  QPainter* p = m_impl->Painter(true);
  if (!p) return FALSE;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  double a1 = ScreenAngle(cx, cy, xs, ys), a2 = ScreenAngle(cx, cy, xe, ye);
  double span = a2 - a1;
  // The arc always runs counter-clockwise from start to end: 270 to 90 gives -180, which becomes
  // 180. Equal angles give 360, the whole ellipse.
  if (span <= 0) span += 360.0;
  m_impl->ApplyRop(p);
  p->setPen(MakePen(m_impl->pen));
  p->setBrush(Qt::NoBrush);
  // Qt counts angles in sixteenths of a degree, so 90 degrees is passed as 1440.
  p->drawArc(QRect(l, t, r - l - 1, b - t - 1), (int)std::lround(a1 * 16), (int)std::lround(span * 16));
  return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  double a1 = ScreenAngle(cx, cy, xs, ys), a2 = ScreenAngle(cx, cy, xe, ye);
  double span = a2 - a1;
  if (span <= 0) span += 360.0;
  int a16 = (int)std::lround(a1 * 16), s16 = (int)std::lround(span * 16);
  m_impl->ApplyRop(p);
  // The slice is filled without a pen first, then outlined in a second pass, so that the outline
  // lies on top.
  p->setPen(Qt::NoPen);
  p->setBrush(MakeBrush(m_impl->brush));
  p->drawPie(QRectF(l, t, r - l, b - t), a16, s16);
  p = m_impl->Painter(true);
  p->setPen(MakePen(m_impl->pen));
  p->setBrush(Qt::NoBrush);
  p->drawPie(QRect(l, t, r - l - 1, b - t - 1), a16, s16);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count)
{
  QPainter* p = m_impl->Painter();
  if (!p || count < 2) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  m_impl->ApplyRop(p);
  if (!BrushIsNull(m_impl->brush)) {
    QPolygonF area;
    // Moves the corners to pixel centres for the fill; the outline below uses the whole-number
    // points. Where edges cross, the odd-even rule leaves doubly enclosed areas empty.
    for (const QPoint& q : poly) area << QPointF(q.x() + 0.5, q.y() + 0.5);
    p->setPen(Qt::NoPen);
    p->setBrush(MakeBrush(m_impl->brush));
    p->drawPolygon(area, Qt::OddEvenFill);
  }
  if (!PenIsNull(m_impl->pen)) {
    p = m_impl->Painter(true);
    m_impl->ApplyRop(p);
    p->setPen(MakePen(m_impl->pen));
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(poly);
  }
  return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count)
{
  QPainter* p = m_impl->Painter(true);
  if (!p || count < 2) return FALSE;
  if (PenIsNull(m_impl->pen)) return TRUE;
  m_impl->ApplyRop(p);
  p->setPen(MakePen(m_impl->pen));
  // Set straight into the bytes, pieces along one row that keep their direction set what one
  // line between the run's ends sets: a curve sampled pixel by pixel is drawn a run at a time.
  const CPen* pen = m_impl->pen;
  const bool direct = m_impl->IsPicture() && pen && pen->m_style == PS_SOLID && m_impl->rop2 == R2_COPYPEN;
  for (int i = 1; i < count; ++i) {
    POINT from = pts[i - 1], to = pts[i];
    if (from.x == to.x && from.y == to.y) continue;
    // For (0,5), (3,5), (7,5), (7,9) the first two pieces merge into one line from 0 to 7, and i
    // moves on so the next piece starts at (7,5). A turn back along the row ends the run.
    if (direct && from.y == to.y)
      while (i + 1 < count && pts[i + 1].y == to.y && (to.x > from.x ? pts[i + 1].x >= to.x : pts[i + 1].x <= to.x))
        to = pts[++i];
    if (!ThinLine(*m_impl, pen, from.x, from.y, to.x, to.y) && !WideLine(*m_impl, pen, from.x, from.y, to.x, to.y))
      p->drawLine(from.x, from.y, to.x, to.y);
  }
  return TRUE;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
  // The background colour changes for good, even if the rectangle turns out empty or off the
  // picture. FillRect saves and restores it around this call.
  m_impl->bk = color;
  if (TextFitChecked()) CoverDrawnTexts(RECT{x, y, x + cx, y + cy});
  DCImpl& d = *m_impl;
  // Direct writing does no clip test, so a context with a clip takes the painter route below.
  if (d.IsPicture() && !d.clip) {
    // The common case of every repaint: straight into the bytes.
    int x0 = std::max(0, x), x1 = std::min(d.width, x + cx);
    int y0 = std::max(0, y), y1 = std::min(d.height, y + cy);
    if (x0 >= x1 || y0 >= y1) return;
    BYTE b = GetBValue(color), g = GetGValue(color), r = GetRValue(color);
    for (int yy = y0; yy < y1; ++yy) {
      BYTE* row = d.PixelAt(x0, yy);
      // A grey has three equal bytes, so the whole row can be set in one go.
      if (b == g && g == r) {
        std::memset(row, b, 3 * (size_t)(x1 - x0));
      } else {
        for (int xx = x0; xx < x1; ++xx, row += 3) {
          row[0] = b;
          row[1] = g;
          row[2] = r;
        }
      }
    }
    return;
  }
  if (QPainter* p = d.Painter()) {
    // Source mode replaces the pixels outright, whatever mode an earlier ApplyRop left on the
    // painter.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, cx, cy), ToColor(color));
  }
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) { FillSolidRect(r->left, r->top, r->right - r->left, r->bottom - r->top, color); }

void CDC::FillRect(const RECT* r, CBrush* brush)
{
  if (BrushIsNull(brush)) return;
  if (brush->m_hatch < 0) {
    COLORREF keep = m_impl->bk;
    FillSolidRect(r, brush->m_color);
    m_impl->bk = keep;
    return;
  }
  if (QPainter* p = m_impl->Painter())
    p->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), MakeBrush(brush));
}

// Draws a one-pixel frame inside the rectangle as four thin fills. For 0, 0, 10, 5 the bottom
// strip is row 4 and the right strip column 9. An empty rectangle draws nothing.
void CDC::FrameRect(const RECT* r, CBrush* brush)
{
  if (BrushIsNull(brush) || r->right <= r->left || r->bottom <= r->top) return;
  CRect a(*r);
  CRect sides[4] = {{a.left, a.top, a.right, a.top + 1}, {a.left, a.bottom - 1, a.right, a.bottom},
                    {a.left, a.top, a.left + 1, a.bottom}, {a.right - 1, a.top, a.right, a.bottom}};
  for (const CRect& s : sides) FillRect(&s, brush);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
  if (!region || BrushIsNull(brush)) return FALSE;
  for (const QRect& q : QtRegion(*region)) {
    // QRect's own right() and bottom() are the last pixel inside, so the exclusive edges are built
    // from left plus width and top plus height.
    CRect r(q.left(), q.top(), q.left() + q.width(), q.top() + q.height());
    FillRect(&r, brush);
  }
  return TRUE;
}

// Outside the picture or the clip nothing is written and -1 comes back. The raster operation is
// not applied; the colour is stored as given.
COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
  DCImpl& d = *m_impl;
  if (d.IsPicture()) {
    if (x < 0 || y < 0 || x >= d.width || y >= d.height || d.Clipped(x, y)) return (COLORREF)-1;
    BYTE* px = d.PixelAt(x, y);
    px[0] = GetBValue(color);
    px[1] = GetGValue(color);
    px[2] = GetRValue(color);
    return color;
  }
  if (QPainter* p = d.Painter()) {
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), ToColor(color));
    return color;
  }
  return (COLORREF)-1;
}

// Can read only from a picture; with an outside painter, or outside the bounds, the answer is -1.
// The clip does not affect reading. Bytes are stored blue first, hence the reversed order.
COLORREF CDC::GetPixel(int x, int y) const
{
  const DCImpl& d = *m_impl;
  if (!d.IsPicture() || x < 0 || y < 0 || x >= d.width || y >= d.height) return (COLORREF)-1;
  const BYTE* px = d.PixelAt(x, y);
  return RGB(px[2], px[1], px[0]);
}
