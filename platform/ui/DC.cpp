#include "platform/ui/DC.h"

#include "platform/base/Assert.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WndImpl.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTextLayout>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <optional>

namespace korvane::ui {

struct DCImpl {
  QImage* image = nullptr;  // the stored picture, bottom row first
  BYTE* bits = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  QPainter* external = nullptr;
  std::unique_ptr<QPainter> own;
  CPen* pen = nullptr;
  CBrush* brush = nullptr;
  CFont* font = nullptr;
  CBitmap* bitmap = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  CPoint pos;
  std::optional<QRegion> clip;

  bool IsPicture() const { return bits != nullptr; }

  // Pictures are stored bottom-up: the painter draws through a vertical flip so that
  // coordinates stay top-down for the system's code.
  // Areas map pixel [y, y+1) to stored row height-1-y through y -> height - y; lines and
  // outlines go through pixel centres and need y -> height - 1 - y for the same rows.
  QPainter* Painter(bool stroke = false)
  {
    if (external) return external;
    if (!image) return nullptr;
    if (!own) {
      own = std::make_unique<QPainter>(image);
      own->setRenderHint(QPainter::Antialiasing, false);
      if (clip) own->setClipRegion(*clip);
      strokeMode = !stroke;
    }
    if (strokeMode != stroke) {
      QTransform flip(1, 0, 0, -1, 0, stroke ? height - 1 : height);
      // The clip is given in picture coordinates and must follow the transform.
      own->setTransform(flip);
      if (clip) own->setClipRegion(stroke ? clip->translated(0, -1) : *clip);
      strokeMode = stroke;
    }
    return own.get();
  }
  bool strokeMode = false;
  void EndPainter() { own.reset(); }
  void ApplyRop(QPainter* p) const
  {
    switch (rop2) {
    case R2_XORPEN: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case R2_NOT: p->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
  }
  BYTE* PixelAt(int x, int y) const { return bits + (size_t)(height - 1 - y) * stride + 3 * (size_t)x; }
  bool Clipped(int x, int y) const { return clip && !clip->contains(QPoint(x, y)); }
};

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace korvane::ui

using namespace korvane::ui;

namespace {

QPen MakePen(const CPen* pen)
{
  if (!pen || pen->m_style == PS_NULL) return QPen(Qt::NoPen);
  QPen p(ToColor(pen->m_color));
  if (pen->m_width <= 1) {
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

bool PenIsNull(const CPen* pen) { return !pen || pen->m_style == PS_NULL; }
bool BrushIsNull(const CBrush* brush) { return !brush || brush->m_null; }

// Ampersands mark mnemonics in control and menu texts; "&&" is one ampersand.
QString StripPrefix(const QString& s)
{
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&';
      ++i;
      if (i < s.size() && s[i] != '&') out += s[i];
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// ---- objects ---------------------------------------------------------------------------------

BOOL CGdiObject::DeleteObject()
{
  BOOL was = m_created;
  m_created = false;
  return was;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
  m_style = style;
  m_width = width;
  m_color = color;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
  m_color = color;
  m_hatch = -1;
  m_null = false;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
  CreateSolidBrush(color);
  m_hatch = hatch;
  return TRUE;
}

CFont::CFont() : CGdiObject(Font) {}
CFont::~CFont() = default;

CString CFont::MapFaceName(const CString& face)
{
  std::wstring f = face.str();
  for (auto& c : f) c = (wchar_t)std::towlower(c);
  if (f.empty() || f == L"arial" || f == L"microsoft sans serif" || f == L"ms shell dlg" ||
      f == L"ms shell dlg 2" || f == L"tahoma" || f == L"ms sans serif" || f == L"verdana" ||
      f == L"segoe ui" || f == L"system")
    return L"Liberation Sans";
  if (f == L"courier new" || f == L"courier" || f == L"consolas" || f == L"lucida console")
    return L"Liberation Mono";
  if (f == L"times new roman" || f == L"times") return L"Liberation Serif";
  if (f == L"\x5b8b\x4f53" || f == L"simsun" || f == L"\x65b0\x5b8b\x4f53" || f == L"nsimsun" ||
      f == L"\x9ed1\x4f53" || f == L"simhei")
    return L"WenQuanYi Zen Hei";
  return face;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face)
{
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) std::wcsncpy(lf.lfFaceName, face, 31);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
  if (!ASSERT_CHECK(lf)) return FALSE;
  m_logFont = *lf;
  m_logFont.lfFaceName[31] = 0;
  m_qfont.reset();
  m_created = true;
  return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC*)
{
  LOGFONT lf{};
  lf.lfHeight = -(int)std::lround(pointSize / 10.0 * 96.0 / 72.0);
  lf.lfWeight = FW_NORMAL;
  if (face) std::wcsncpy(lf.lfFaceName, face, 31);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
  if (!lf) return 0;
  *lf = m_logFont;
  return (int)sizeof(LOGFONT);
}

BOOL CFont::DeleteObject()
{
  m_qfont.reset();
  return CGdiObject::DeleteObject();
}

const QFont& CFont::GetQFont() const
{
  if (m_qfont) return *m_qfont;
  auto* self = const_cast<CFont*>(this);
  self->m_qfont = std::make_unique<QFont>();
  QFont& f = *self->m_qfont;
  CString mapped = MapFaceName(CString(m_logFont.lfFaceName));
  f.setFamilies({ToQ(mapped), QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Zen Hei")});
  f.setHintingPreference(QFont::PreferFullHinting);
  int h = m_logFont.lfHeight;
  if (h < 0) {
    f.setPixelSize(-h);
  } else if (h > 0) {
    // A positive height is the cell height (ascent + descent).
    f.setPixelSize(h);
    int cell = QFontMetrics(f).height();
    if (cell > 0) f.setPixelSize(std::max(1, (int)std::lround((double)h * h / cell)));
  } else {
    f.setPixelSize(13);
  }
  int w = m_logFont.lfWeight <= 0 ? FW_NORMAL : std::min(900, std::max(100, (int)m_logFont.lfWeight));
  f.setWeight(QFont::Weight(w));
  f.setItalic(m_logFont.lfItalic != 0);
  f.setUnderline(m_logFont.lfUnderline != 0);
  f.setStrikeOut(m_logFont.lfStrikeOut != 0);
  f.setStyleStrategy(m_logFont.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
  return f;
}

CRgn::CRgn() : CGdiObject(Region), m_region(std::make_unique<QRegion>()) {}
CRgn::~CRgn() = default;

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b)
{
  SetRectRgn(l, t, r, b);
  return TRUE;
}
BOOL CRgn::CreateRectRgnIndirect(const RECT* r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b)
{
  *m_region = QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse);
  m_created = true;
  return TRUE;
}
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  *m_region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  m_created = true;
  return TRUE;
}
void CRgn::SetRectRgn(int l, int t, int r, int b)
{
  *m_region = (r > l && b > t) ? QRegion(l, t, r - l, b - t) : QRegion();
  m_created = true;
}
void CRgn::SetRectRgn(const RECT* r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }

namespace {
int RegionKind(const QRegion& r)
{
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
  if (!a) return RGN_ERROR;
  QRegion ra = a->GetQRegion();
  QRegion rb = b ? b->GetQRegion() : QRegion();
  switch (mode) {
  case RGN_AND: *m_region = ra & rb; break;
  case RGN_OR: *m_region = ra | rb; break;
  case RGN_XOR: *m_region = ra ^ rb; break;
  case RGN_DIFF: *m_region = ra - rb; break;
  case RGN_COPY: *m_region = ra; break;
  default: return RGN_ERROR;
  }
  m_created = true;
  return RegionKind(*m_region);
}
int CRgn::CopyRgn(const CRgn* s) { return CombineRgn(s, nullptr, RGN_COPY); }
int CRgn::OffsetRgn(int dx, int dy)
{
  m_region->translate(dx, dy);
  return RegionKind(*m_region);
}
BOOL CRgn::PtInRegion(int x, int y) const { return m_region->contains(QPoint(x, y)); }
BOOL CRgn::RectInRegion(const RECT* r) const
{
  return m_region->intersects(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}
int CRgn::GetRgnBox(LPRECT r) const
{
  QRect b = m_region->boundingRect();
  *r = m_region->isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return RegionKind(*m_region);
}
BOOL CRgn::EqualRgn(const CRgn* o) const { return o && *m_region == o->GetQRegion(); }
BOOL CRgn::DeleteObject()
{
  *m_region = QRegion();
  return CGdiObject::DeleteObject();
}
const QRegion& CRgn::GetQRegion() const { return *m_region; }
void CRgn::SetQRegion(const QRegion& r)
{
  *m_region = r;
  m_created = true;
}

CBitmap::CBitmap() : CGdiObject(Bitmap) {}
CBitmap::~CBitmap()
{
  // A bitmap deleted while selected takes the device context's picture with it.
  if (m_selectedIn) m_selectedIn->DeleteDC();
}

BYTE* CBitmap::CreateDIBSection(int width, int height)
{
  DeleteObject();
  if (width <= 0 || height <= 0) return nullptr;
  size_t size = (size_t)Stride(width) * (size_t)height;
  try {
    m_bits.assign(size, 0);
  } catch (const std::bad_alloc&) {
    m_bits.clear();
    return nullptr;
  }
  m_width = width;
  m_height = height;
  m_image = std::make_unique<QImage>(m_bits.data(), width, height, Stride(width), QImage::Format_BGR888);
  m_created = true;
  return m_bits.data();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateDIBSection(width, height) != nullptr; }

BOOL CBitmap::DeleteObject()
{
  if (m_selectedIn) m_selectedIn->DeleteDC();
  m_image.reset();
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_width = m_height = 0;
  return CGdiObject::DeleteObject();
}

int CBitmap::GetDibBits(BYTE* out, size_t size) const
{
  if (!out || size < m_bits.size()) return 0;
  std::memcpy(out, m_bits.data(), m_bits.size());
  return m_height;
}

int CBitmap::SetDibBits(const BYTE* in, size_t size)
{
  if (!in || size < m_bits.size()) return 0;
  std::memcpy(m_bits.data(), in, m_bits.size());
  return m_height;
}

QImage& CBitmap::GetStoredImage()
{
  static QImage empty;
  return m_image ? *m_image : empty;
}

CGdiObject* GetStockObject(int index)
{
  static CBrush white(RGB(255, 255, 255)), ltgray(RGB(192, 192, 192)), gray(RGB(128, 128, 128)),
      dkgray(RGB(64, 64, 64)), black(RGB(0, 0, 0));
  static CBrush nullBrush(0);
  nullBrush.m_null = true;
  static CPen whitePen(PS_SOLID, 1, RGB(255, 255, 255)), blackPen(PS_SOLID, 1, 0), nullPen(PS_NULL, 0, 0);
  static CFont* guiFont = [] {
    auto* f = new CFont;
    f->CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
    return f;
  }();
  static CFont* systemFont = [] {
    auto* f = new CFont;
    f->CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"System");
    return f;
  }();
  switch (index) {
  case WHITE_BRUSH: return &white;
  case LTGRAY_BRUSH: return &ltgray;
  case GRAY_BRUSH: return &gray;
  case DKGRAY_BRUSH: return &dkgray;
  case BLACK_BRUSH: return &black;
  case NULL_BRUSH: return &nullBrush;
  case WHITE_PEN: return &whitePen;
  case BLACK_PEN: return &blackPen;
  case NULL_PEN: return &nullPen;
  case SYSTEM_FONT: return systemFont;
  case DEFAULT_GUI_FONT: return guiFont;
  default: return nullptr;
  }
}

// ---- device context -------------------------------------------------------------------------

CDC::CDC() : m_impl(std::make_unique<DCImpl>())
{
  m_impl->pen = static_cast<CPen*>(GetStockObject(BLACK_PEN));
  m_impl->brush = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
  m_impl->font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
}

CDC::~CDC() { DeleteDC(); }

BOOL CDC::CreateCompatibleDC(CDC*)
{
  m_hDC = (HANDLE)this;
  return TRUE;
}

BOOL CDC::DeleteDC()
{
  m_impl->EndPainter();
  if (m_impl->bitmap) m_impl->bitmap->m_selectedIn = nullptr;
  m_impl->image = nullptr;
  m_impl->bits = nullptr;
  m_impl->bitmap = nullptr;
  m_impl->width = m_impl->height = 0;
  m_hDC = nullptr;
  return TRUE;
}

void CDC::AttachPainter(QPainter* painter, int width, int height)
{
  m_impl->EndPainter();
  m_impl->external = painter;
  m_impl->width = width;
  m_impl->height = height;
  m_hDC = (HANDLE)this;
}

void CDC::DetachPainter() { m_impl->external = nullptr; }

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

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
  CBitmap* old = m_impl->bitmap;
  if (!bitmap) return old;
  m_impl->EndPainter();
  if (m_impl->bitmap) m_impl->bitmap->m_selectedIn = nullptr;
  m_impl->bitmap = bitmap;
  bitmap->m_selectedIn = this;
  m_impl->image = &bitmap->GetStoredImage();
  m_impl->bits = bitmap->GetBits();
  m_impl->width = bitmap->GetWidth();
  m_impl->height = bitmap->GetHeight();
  m_impl->stride = CBitmap::Stride(bitmap->GetWidth());
  if (!m_impl->bits) m_impl->image = nullptr;
  return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
  CGdiObject* o = GetStockObject(index);
  return o ? SelectObject(o) : nullptr;
}

int CDC::SelectClipRgn(CRgn* region)
{
  if (region) m_impl->clip = region->GetQRegion();
  else m_impl->clip.reset();
  if (QPainter* p = m_impl->Painter()) {
    if (m_impl->clip) p->setClipRegion(*m_impl->clip);
    else p->setClipping(false);
  }
  return region ? (region->GetQRegion().isEmpty() ? NULLREGION : COMPLEXREGION) : SIMPLEREGION;
}

CPen* CDC::GetCurrentPen() const { return m_impl->pen; }
CBrush* CDC::GetCurrentBrush() const { return m_impl->brush; }
CFont* CDC::GetCurrentFont() const { return m_impl->font; }
CBitmap* CDC::GetCurrentBitmap() const { return m_impl->bitmap; }

COLORREF CDC::SetTextColor(COLORREF c) { return std::exchange(m_impl->text, c); }
COLORREF CDC::GetTextColor() const { return m_impl->text; }
COLORREF CDC::SetBkColor(COLORREF c) { return std::exchange(m_impl->bk, c); }
COLORREF CDC::GetBkColor() const { return m_impl->bk; }
int CDC::SetBkMode(int mode) { return std::exchange(m_impl->bkMode, mode); }
int CDC::GetBkMode() const { return m_impl->bkMode; }
UINT CDC::SetTextAlign(UINT a) { return std::exchange(m_impl->align, a); }
UINT CDC::GetTextAlign() const { return m_impl->align; }
int CDC::SetROP2(int mode) { return std::exchange(m_impl->rop2, mode); }
int CDC::SetMapMode(int) { return MM_TEXT; }
int CDC::SetStretchBltMode(int mode) { return std::exchange(m_impl->stretchMode, mode); }
int CDC::GetPictureWidth() const { return m_impl->IsPicture() ? m_impl->width : 0; }
int CDC::GetPictureHeight() const { return m_impl->IsPicture() ? m_impl->height : 0; }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(m_impl->pos, CPoint(x, y)); }
CPoint CDC::GetCurrentPosition() const { return m_impl->pos; }

namespace {
// Thin solid lines on pictures are set pixel by pixel as GDI does: from the start point up to,
// not including, the end point, whatever the direction.
bool ThinLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1)
{
  if (!d.IsPicture() || !pen || pen->m_width > 1 || pen->m_style != PS_SOLID || d.rop2 != R2_COPYPEN) return false;
  BYTE b = GetBValue(pen->m_color), g = GetGValue(pen->m_color), r = GetRValue(pen->m_color);
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  // The steps never leave the box of the two ends: inside the picture nothing needs checking.
  const bool inside = !d.clip && std::min(x0, x1) >= 0 && std::min(y0, y1) >= 0 && std::max(x0, x1) < d.width &&
                      std::max(y0, y1) < d.height;
  while (x != x1 || y != y1) {
    if (inside || (x >= 0 && y >= 0 && x < d.width && y < d.height && !d.Clipped(x, y))) {
      BYTE* px = d.PixelAt(x, y);
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return true;
}

void FillSpan(DCImpl& d, int y, int x0, int x1, BYTE b, BYTE g, BYTE r)
{
  if (y < 0 || y >= d.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.width - 1);
  BYTE* px = d.PixelAt(x0, y);
  if (d.clip) {
    for (int x = x0; x <= x1; ++x, px += 3) {
      if (d.Clipped(x, y)) continue;
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
    return;
  }
  for (int x = x0; x <= x1; ++x, px += 3) {
    px[0] = b;
    px[1] = g;
    px[2] = r;
  }
}

// Floor and ceiling of values already kept inside the picture's range; the library calls
// cost more than the rest of a span.
int FloorInt(double v)
{
  int i = (int)v;
  return i > v ? i - 1 : i;
}
int CeilInt(double v)
{
  int i = (int)v;
  return i < v ? i + 1 : i;
}

// Wide solid lines on pictures, straight into the bytes: every pixel whose sample point lies
// within half the pen width of the segment (round caps, as the painter strokes them). Odd widths
// sample at the pixel's own point, even ones half a pixel off, so that a line of width w covers
// w rows or columns. Painting these through the painter costs a thread hand-off per line.
bool WideLine(DCImpl& d, const CPen* pen, int x0, int y0, int x1, int y1)
{
  if (!d.IsPicture() || !pen || pen->m_width <= 1 || pen->m_style != PS_SOLID || d.rop2 != R2_COPYPEN) return false;
  if (x0 == x1 && y0 == y1) return true;
  BYTE b = GetBValue(pen->m_color), g = GetGValue(pen->m_color), r = GetRValue(pen->m_color);
  const double rad = pen->m_width / 2.0, off = pen->m_width % 2 ? 0.0 : 0.5;
  const double ax = x0, ay = y0, dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy, rl = rad * std::sqrt(len2);
  const double invDx = dx != 0 ? 1 / dx : 0, invDy = dy != 0 ? 1 / dy : 0;
  int yTop = (int)std::ceil(std::min(ay, ay + dy) - rad - off);
  int yBottom = (int)std::floor(std::max(ay, ay + dy) + rad - off);
  yTop = std::max(yTop, 0);
  yBottom = std::min(yBottom, d.height - 1);
  auto circle = [&](double cx, double cy, double ys, double& lo, double& hi) {
    double h = rad * rad - (ys - cy) * (ys - cy);
    if (h < 0) return;
    double w = std::sqrt(h);
    lo = std::min(lo, cx - w);
    hi = std::max(hi, cx + w);
  };
  for (int py = yTop; py <= yBottom; ++py) {
    double ys = py + off, lo = 1e300, hi = -1e300;
    circle(ax, ay, ys, lo, hi);
    circle(ax + dx, ay + dy, ys, lo, hi);
    // The band between the caps: perpendicular distance within rad, projection within the segment.
    double blo = -1e300, bhi = 1e300;
    double c = dx * (ys - ay);  // cross(d, P - A) = c - dy * (xs - ax)
    if (dy == 0) {
      if (std::abs(c) > rl) blo = 1e300;
    } else {
      double e1 = ax + (c - rl) * invDy, e2 = ax + (c + rl) * invDy;
      blo = std::min(e1, e2);
      bhi = std::max(e1, e2);
    }
    double p = (ys - ay) * dy;  // (P - A)·d = (xs - ax) * dx + p, within [0, len2]
    if (dx == 0) {
      if (p < 0 || p > len2) blo = 1e300;
    } else {
      double e1 = ax - p * invDx, e2 = ax + (len2 - p) * invDx;
      blo = std::max(blo, std::min(e1, e2));
      bhi = std::min(bhi, std::max(e1, e2));
    }
    if (blo <= bhi) {
      lo = std::min(lo, blo);
      hi = std::max(hi, bhi);
    }
    if (lo > hi) continue;
    lo = std::max(lo, -2.0);
    hi = std::min(hi, d.width + 2.0);
    int left = CeilInt(lo - off), right = FloorInt(hi - off);
    if (left <= right && right >= 0 && left < d.width) FillSpan(d, py, left, right, b, g, r);
  }
  return true;
}
}  // namespace

BOOL CDC::LineTo(int x, int y)
{
  CPoint from = m_impl->pos;
  m_impl->pos = CPoint(x, y);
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
      for (int y = std::max(t, 0); y < std::min(b - shrink, d.height); ++y)
        if (l < r - shrink) FillSpan(d, y, l, r - shrink - 1, GetBValue(c), GetGValue(c), GetRValue(c));
    } else {
      p->fillRect(QRect(l, t, r - l - shrink, b - t - shrink), MakeBrush(d.brush));
    }
  }
  if (!nullPen && r - l > 0 && b - t > 0 && ThinLine(d, d.pen, l, t, r, t)) {
    ThinLine(d, d.pen, l, b - 1, r, b - 1);
    ThinLine(d, d.pen, l, t, l, b);
    ThinLine(d, d.pen, r - 1, t, r - 1, b);
  } else if (!nullPen && r - l > 0 && b - t > 0) {
    p = m_impl->Painter(true);
    m_impl->ApplyRop(p);
    p->setPen(MakePen(m_impl->pen));
    p->setBrush(Qt::NoBrush);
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
  if (span <= 0) span += 360.0;
  m_impl->ApplyRop(p);
  p->setPen(MakePen(m_impl->pen));
  p->setBrush(Qt::NoBrush);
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
  for (int i = 1; i < count; ++i) {
    if (pts[i - 1].x == pts[i].x && pts[i - 1].y == pts[i].y) continue;
    if (!ThinLine(*m_impl, m_impl->pen, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y) &&
        !WideLine(*m_impl, m_impl->pen, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y))
      p->drawLine(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  }
  return TRUE;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
  m_impl->bk = color;
  DCImpl& d = *m_impl;
  if (d.IsPicture() && !d.clip) {
    // The common case of every repaint: straight into the bytes.
    int x0 = std::max(0, x), x1 = std::min(d.width, x + cx);
    int y0 = std::max(0, y), y1 = std::min(d.height, y + cy);
    if (x0 >= x1 || y0 >= y1) return;
    BYTE b = GetBValue(color), g = GetGValue(color), r = GetRValue(color);
    for (int yy = y0; yy < y1; ++yy) {
      BYTE* row = d.PixelAt(x0, yy);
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
  for (const QRect& q : region->GetQRegion()) {
    CRect r(q.left(), q.top(), q.left() + q.width(), q.top() + q.height());
    FillRect(&r, brush);
  }
  return TRUE;
}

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

COLORREF CDC::GetPixel(int x, int y) const
{
  const DCImpl& d = *m_impl;
  if (!d.IsPicture() || x < 0 || y < 0 || x >= d.width || y >= d.height) return (COLORREF)-1;
  const BYTE* px = d.PixelAt(x, y);
  return RGB(px[2], px[1], px[0]);
}

namespace {
const QFont& FontOf(const CFont* f)
{
  if (f && f->IsCreated()) return f->GetQFont();
  return static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT))->GetQFont();
}
}  // namespace

CSize CDC::GetTextExtent(const CString& text) const
{
  QFontMetrics fm(FontOf(m_impl->font));
  return CSize(fm.horizontalAdvance(ToQ(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
  if (!tm) return FALSE;
  QFontMetrics fm(FontOf(m_impl->font));
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmHeight = fm.height();
  tm->tmInternalLeading = std::max(0, fm.height() - FontOf(m_impl->font).pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = (fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 + 1) / 2;
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = FontOf(m_impl->font).weight();
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  const QFont& font = FontOf(m_impl->font);
  QFontMetrics fm(font);
  QString q = ToQ(text);
  int w = fm.horizontalAdvance(q), h = fm.height();
  UINT a = m_impl->align;
  bool updateCp = (a & TA_UPDATECP) != 0;
  if (updateCp) {
    x = m_impl->pos.x;
    y = m_impl->pos.y;
  }
  int left = 0, top = 0;  // relative to the reference point
  if ((a & TA_CENTER) == TA_CENTER) left = -w / 2;
  else if (a & TA_RIGHT) left = -w;
  if ((a & TA_BASELINE) == TA_BASELINE) top = -fm.ascent();
  else if (a & TA_BOTTOM) top = -h;
  LOGFONT lf{};
  if (m_impl->font) m_impl->font->GetLogFont(&lf);
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->translate(x, y);
  if (lf.lfEscapement) p->rotate(-lf.lfEscapement / 10.0);
  if (m_impl->bkMode == OPAQUE) p->fillRect(QRect(left, top, w, h), ToColor(m_impl->bk));
  p->setFont(font);
  p->setPen(ToColor(m_impl->text));
  p->drawText(left, top + fm.ascent(), q);
  p->restore();
  if (updateCp) m_impl->pos.x += w;
  return TRUE;
}

namespace {

// Repaints draw the same labels over and over; shaping and laying out a line is most of the cost
// of a string, so single lines are shaped once and kept as glyph runs.
struct ShapedLine {
  QList<QGlyphRun> runs;
  qreal width = 0;
};

const ShapedLine& Shape(const QFont& font, const QString& text)
{
  // Per thread, and never destroyed: the runs hold font engines that must not outlive the
  // application object at exit.
  thread_local auto* cache = new QHash<QString, ShapedLine>;
  QString key = font.key() + QChar(0x1f) + text;
  auto it = cache->constFind(key);
  if (it != cache->constEnd()) return *it;
  if (cache->size() > 2000) cache->clear();
  QTextLayout layout(text, font);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setNumColumns(text.size() + 1);
  layout.endLayout();
  ShapedLine shaped;
  if (line.isValid()) {
    shaped.width = line.naturalTextWidth();
    // Runs relative to the baseline at x = 0.
    line.setPosition(QPointF(0, -line.ascent()));
    shaped.runs = line.glyphRuns();
  }
  return *cache->insert(key, shaped);
}

bool Decorated(const QFont& f) { return f.underline() || f.strikeOut() || f.overline(); }

// Text into a picture: the glyphs are drawn white on black into an upright 32-bit scratch,
// whose grey levels are the coverage blended in the text colour. Through the painter they would
// go through the picture's flip and 24-bit format, which takes several times as long.
void BlitText(DCImpl& d, const ShapedLine& line, QPointF origin, QRect ink, COLORREF color)
{
  ink &= QRect(0, 0, d.width, d.height);
  if (ink.isEmpty()) return;
  thread_local QImage scratch;
  if (scratch.width() < ink.width() || scratch.height() < ink.height())
    scratch = QImage(std::max(scratch.width(), ink.width()), std::max(scratch.height(), ink.height()), QImage::Format_RGB32);
  for (int y = 0; y < ink.height(); ++y) std::memset(scratch.scanLine(y), 0, 4 * (size_t)ink.width());
  {
    QPainter sp(&scratch);
    sp.setPen(Qt::white);
    sp.setClipRect(QRect(0, 0, ink.width(), ink.height()));
    for (const QGlyphRun& run : line.runs) sp.drawGlyphRun(origin - QPointF(ink.topLeft()), run);
  }
  const int cb = GetBValue(color), cg = GetGValue(color), cr = GetRValue(color);
  const bool clipped = d.clip.has_value();
  for (int y = 0; y < ink.height(); ++y) {
    const QRgb* cov = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    const int py = ink.top() + y;
    BYTE* px = d.PixelAt(ink.left(), py);
    for (int x = 0; x < ink.width(); ++x, px += 3) {
      int a = qGreen(cov[x]);
      if (!a || (clipped && d.Clipped(ink.left() + x, py))) continue;
      if (a == 255) {
        px[0] = (BYTE)cb;
        px[1] = (BYTE)cg;
        px[2] = (BYTE)cr;
      } else {
        px[0] = (BYTE)((cb * a + px[0] * (255 - a)) / 255);
        px[1] = (BYTE)((cg * a + px[1] * (255 - a)) / 255);
        px[2] = (BYTE)((cr * a + px[2] * (255 - a)) / 255);
      }
    }
  }
}

}  // namespace

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
  if (!rect) return 0;
  const QFont& font = FontOf(m_impl->font);
  QFontMetrics fm(font);
  QString q = ToQ(text);
  if (!(format & DT_NOPREFIX)) q = StripPrefix(q);
  bool single = format & DT_SINGLELINE;
  int flags = 0;
  if (format & DT_CENTER) flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  if (single) {
    flags |= Qt::TextSingleLine;
    if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  CRect r(*rect);
  if (format & DT_CALCRECT) {
    QRect b;
    if (single || !(format & DT_WORDBREAK)) b = fm.boundingRect(QRect(r.left, r.top, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | (single ? Qt::TextSingleLine : 0), q);
    else b = fm.boundingRect(QRect(r.left, r.top, std::max(1, r.Width()), 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q);
    int height = q.isEmpty() ? fm.height() : std::max(fm.height(), b.height());
    rect->right = rect->left + (q.isEmpty() ? 0 : b.width());
    rect->bottom = rect->top + height;
    return height;
  }
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) q = fm.elidedText(q, Qt::ElideRight, r.Width());
  QPainter* p = m_impl->Painter();
  if (!p) return 0;
  QRect qr(r.left, r.top, r.Width(), r.Height());
  if (single && !(format & DT_EXPANDTABS) && !Decorated(font) && !q.contains(QChar('\t'))) {
    const ShapedLine& line = Shape(font, q);
    qreal xoff = 0, yoff = 0, h = fm.ascent() + fm.descent();
    if (flags & Qt::AlignHCenter) xoff = (qr.width() - line.width) / 2;
    else if (flags & Qt::AlignRight) xoff = qr.width() - line.width;
    if (flags & Qt::AlignVCenter) yoff = (qr.height() - h) / 2;
    else if (flags & Qt::AlignBottom) yoff = qr.height() - h;
    QPointF origin(qr.x() + xoff, qr.y() + yoff + fm.ascent());
    QRect bound = QRectF(qr.x() + xoff, qr.y() + yoff, line.width, h).toAlignedRect();
    bool clip = !(format & DT_NOCLIP) && !qr.contains(bound);
    DCImpl& d = *m_impl;
    if (d.IsPicture() && !d.external) {
      if (d.bkMode == OPAQUE) {
        QRect back = clip ? bound & qr : bound;
        COLORREF bk = d.bk;
        for (int y = std::max(back.top(), 0); y <= std::min(back.bottom(), d.height - 1); ++y)
          if (!back.isEmpty()) FillSpan(d, y, back.left(), back.right(), GetBValue(bk), GetGValue(bk), GetRValue(bk));
      }
      // Glyphs may reach past their advances by a few pixels; GDI clips them to the rectangle.
      int margin = (int)h / 2 + 2;
      QRect ink = bound.adjusted(-margin, -2, margin, 2);
      if (!(format & DT_NOCLIP)) ink &= qr;
      BlitText(d, line, origin, ink, d.text);
      return fm.height();
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (clip) {
      p->save();
      p->setClipRect(qr, Qt::IntersectClip);
    }
    if (m_impl->bkMode == OPAQUE) p->fillRect(bound, ToColor(m_impl->bk));
    p->setPen(ToColor(m_impl->text));
    for (const QGlyphRun& run : line.runs) p->drawGlyphRun(origin, run);
    if (clip) p->restore();
    return fm.height();
  }
  QRect bound = fm.boundingRect(qr, flags, q);
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!(format & DT_NOCLIP)) p->setClipRect(qr, Qt::IntersectClip);
  if (m_impl->bkMode == OPAQUE) p->fillRect(bound, ToColor(m_impl->bk));
  p->setFont(font);
  p->setPen(ToColor(m_impl->text));
  p->drawText(qr, flags, q);
  p->restore();
  return bound.height();
}

namespace {

// The source rectangle of a picture as a top-down image.
QImage TopDown(const DCImpl& s, int x, int y, int w, int h)
{
  // Every paint of a memory window converts its whole picture: keep the buffer, so that a
  // full-screen frame does not fault in fresh pages each time. The copy handed out shares it
  // and is gone before the next call.
  thread_local QImage cache;
  if (cache.width() != w || cache.height() != h) cache = QImage(w, h, QImage::Format_RGB32);
  bool inside = x >= 0 && y >= 0 && x + w <= s.width && y + h <= s.height;
  if (!inside) cache.fill(Qt::black);
  int x0 = std::max(0, -x), x1 = std::min(w, s.width - x);
  for (int yy = 0; yy < h; ++yy) {
    int sy = y + yy;
    if (sy < 0 || sy >= s.height) continue;
    auto* dst = reinterpret_cast<QRgb*>(cache.scanLine(yy));
    const BYTE* px = s.PixelAt(x + x0, sy);
    int xx = x0;
    // Four pixels are three little-endian words: b0g0r0b1 g1r1b2g2 r2b3g3r3.
    for (; xx + 4 <= x1; xx += 4, px += 12) {
      uint32_t w0, w1, w2;
      std::memcpy(&w0, px, 4);
      std::memcpy(&w1, px + 4, 4);
      std::memcpy(&w2, px + 8, 4);
      dst[xx] = 0xFF000000u | (w0 & 0xFFFFFFu);
      dst[xx + 1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
      dst[xx + 2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0xFFu) << 16);
      dst[xx + 3] = 0xFF000000u | (w2 >> 8);
    }
    for (; xx < x1; ++xx, px += 3) dst[xx] = 0xFF000000u | (px[2] << 16) | (px[1] << 8) | px[0];
  }
  return cache;
}

QPainter::CompositionMode RopMode(DWORD rop)
{
  switch (rop) {
  case SRCAND: return QPainter::RasterOp_SourceAndDestination;
  case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
  case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
  default: return QPainter::CompositionMode_Source;
  }
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* source, int xs, int ys, DWORD rop)
{
  DCImpl& d = *m_impl;
  if (rop == BLACKNESS || rop == WHITENESS) {
    FillSolidRect(x, y, w, h, rop == BLACKNESS ? 0 : 0xFFFFFF);
    return TRUE;
  }
  if (!source || !source->m_impl->IsPicture() || w <= 0 || h <= 0) return FALSE;
  const DCImpl& s = *source->m_impl;
  if (rop == SRCCOPY && d.IsPicture() && !d.clip) {
    int x0 = std::max({0, x, x - xs}), x1 = std::min({d.width, x + w, x + (s.width - xs)});
    int y0 = std::max({0, y, y - ys}), y1 = std::min({d.height, y + h, y + (s.height - ys)});
    if (x0 >= x1 || y0 >= y1) return TRUE;
    for (int yy = y0; yy < y1; ++yy)
      std::memmove(d.PixelAt(x0, yy), s.PixelAt(x0 - x + xs, yy - y + ys), 3 * (size_t)(x1 - x0));
    return TRUE;
  }
  QPainter* p = d.Painter();
  if (!p) return FALSE;
  QImage img = TopDown(s, xs, ys, w, h);
  p->save();
  p->setCompositionMode(RopMode(rop));
  p->drawImage(QPoint(x, y), img);
  p->restore();
  return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* source, int xs, int ys, int ws, int hs, DWORD rop)
{
  if (ws == w && hs == h) return BitBlt(x, y, w, h, source, xs, ys, rop);
  if (!source || !source->m_impl->IsPicture() || ws <= 0 || hs <= 0 || w == 0 || h == 0) return FALSE;
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  QImage img = TopDown(*source->m_impl, xs, ys, ws, hs);
  if (w < 0 || h < 0) img = img.mirrored(w < 0, h < 0);
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform, m_impl->stretchMode == HALFTONE);
  p->setCompositionMode(RopMode(rop));
  p->drawImage(QRect(w < 0 ? x + w : x, h < 0 ? y + h : y, std::abs(w), std::abs(h)), img);
  p->restore();
  return TRUE;
}

// ---- window device contexts -----------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd)
{
  WndImpl* impl = wnd ? wnd->Impl() : nullptr;
  QWidget* w = wnd ? wnd->GetWidget() : nullptr;
  if (impl && impl->painter && w) {
    AttachPainter(impl->painter, w->width(), w->height());
    QRect b = impl->paintRegion ? impl->paintRegion->boundingRect() : w->rect();
    m_ps.rcPaint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  }
  m_ps.hdc = m_hDC;
  if (wnd && wnd->GetFont()) SelectObject(wnd->GetFont());
}

CPaintDC::~CPaintDC() { DetachPainter(); }

void CPaintDC::GetPaintRgn(CRgn* region) const
{
  if (!region) return;
  WndImpl* impl = m_wnd ? m_wnd->Impl() : nullptr;
  if (impl && impl->paintRegion) region->SetQRegion(*impl->paintRegion);
  else region->SetRectRgn(&m_ps.rcPaint);
}

CClientDC::CClientDC(CWnd* wnd)
{
  CRect r;
  if (wnd) wnd->GetClientRect(&r);
  CreateCompatibleDC(nullptr);
  m_scratch.CreateDIBSection(std::max(1, r.Width()), std::max(1, r.Height()));
  SelectObject(&m_scratch);
  if (wnd && wnd->GetFont()) SelectObject(wnd->GetFont());
}

CClientDC::~CClientDC() { DeleteDC(); }
