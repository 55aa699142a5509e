/*
 * Regions kept as a QRegion behind the GDI-style class CRgn. The creating methods and SetRectRgn
 * replace the whole value and set m_created, which tells the base class that an object exists.
 * Combining, moving and measuring all report the kind of region through RegionKind. Rectangles
 * come in with exclusive right and bottom edges and go to Qt as position and size.
 */
#include "platform/ui/Rgn.h"

#include "platform/ui/DCImpl.h"

#include <QPolygon>

using namespace korvane::ui;

CRgn::CRgn() : CGdiObject(Region), m_impl(std::make_unique<RgnImpl>()) {}
// The destructor is defined here because unique_ptr can delete RgnImpl only where that type is
// complete.
CRgn::~CRgn() = default;

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
  SetRectRgn(l, t, r, b);
  return TRUE;
}
BOOL CRgn::CreateRectRgnIndirect(const RECT* r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
  m_impl->region = QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
  m_created = true;
  return TRUE;
}
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  m_impl->region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  m_created = true;
  return TRUE;
}
void CRgn::SetRectRgn(int l, int t, int r, int b)
{
  // An empty or inverted rectangle gives an empty region and its edges are not swapped: (5, 5, 5,
  // 9) covers nothing.
  m_impl->region = (r > l && b > t) ? QRegion(l, t, r - l, b - t) : QRegion();
  m_created = true;
}
void CRgn::SetRectRgn(const RECT* r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }

namespace {
int RegionKind(const QRegion& r)
{
  if (r.isEmpty()) return NULLREGION;
  // A shape that Qt must split into several rectangles, such as an L, is complex.
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
  if (!a) return RGN_ERROR;
  QRegion ra = QtRegion(*a);
  // Both operands are copied before the result is stored, so this region may itself be a or b. A
  // null b counts as empty: RGN_AND then gives nothing, RGN_OR gives a.
  QRegion rb = b ? QtRegion(*b) : QRegion();
  switch (mode) {
  case RGN_AND: m_impl->region = ra & rb; break;
  case RGN_OR: m_impl->region = ra | rb; break;
  case RGN_XOR: m_impl->region = ra ^ rb; break;
  case RGN_DIFF: m_impl->region = ra - rb; break;
  case RGN_COPY: m_impl->region = ra; break;
  // An unknown mode leaves the region as it was.
  default: return RGN_ERROR;
  }
  m_created = true;
  return RegionKind(m_impl->region);
}
int CRgn::CopyRgn(const CRgn* s) { return CombineRgn(s, nullptr, RGN_COPY); }
int CRgn::OffsetRgn(int dx, int dy)
{
  m_impl->region.translate(dx, dy);
  return RegionKind(m_impl->region);
}
BOOL CRgn::PtInRegion(int x, int y) const { return m_impl->region.contains(QPoint(x, y)); }
BOOL CRgn::RectInRegion(const RECT* r) const
{
  return m_impl->region.intersects(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}
int CRgn::GetRgnBox(LPRECT r) const
{
  // QRect::right() is one less than left plus width, so the exclusive edge is computed from the
  // width: columns 10 to 19 give right = 20.
  QRect b = m_impl->region.boundingRect();
  *r = m_impl->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return RegionKind(m_impl->region);
}
BOOL CRgn::EqualRgn(const CRgn* o) const { return o && m_impl->region == QtRegion(*o); }
BOOL CRgn::DeleteObject()
{
  m_impl->region = QRegion();
  return CGdiObject::DeleteObject();
}
void korvane::ui::SetQtRegion(CRgn& region, const QRegion& value)
{
  // Called for its side effect of setting m_created; the line after it replaces the empty region.
  region.SetRectRgn(0, 0, 0, 0);
  region.Impl()->region = value;
}
