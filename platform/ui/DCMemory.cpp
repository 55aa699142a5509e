// The memory side of a device context: the picture of a selected bitmap and the transfers
// between pictures.
#include "platform/ui/DC.h"

#include "platform/ui/DCImpl.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_ROW_SHUFFLE 1
#endif

using namespace korvane::ui;

BOOL CDC::CreateCompatibleDC(CDC*)
{
  m_hDC = (HANDLE)this;
  return TRUE;
}

BOOL CDC::DeleteDC()
{
  if (!m_textKey) ForgetDrawnTexts(this);
  m_impl->EndPainter();
  if (m_impl->bitmap) m_impl->bitmap->m_selectedIn = nullptr;
  m_impl->image = nullptr;
  m_impl->bits = nullptr;
  m_impl->bitmap = nullptr;
  m_impl->width = m_impl->height = 0;
  m_hDC = nullptr;
  return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
  CBitmap* old = m_impl->bitmap;
  if (!bitmap) return old;
  m_impl->EndPainter();
  if (m_impl->bitmap) m_impl->bitmap->m_selectedIn = nullptr;
  m_impl->bitmap = bitmap;
  bitmap->m_selectedIn = this;
  m_impl->image = &StoredImage(*bitmap);
  m_impl->bits = bitmap->GetBits();
  m_impl->width = bitmap->GetWidth();
  m_impl->height = bitmap->GetHeight();
  m_impl->stride = CBitmap::Stride(bitmap->GetWidth());
  if (!m_impl->bits) m_impl->image = nullptr;
  return old;
}

namespace {

#if KORVANE_ROW_SHUFFLE
// One row of 24-bit pixels as opaque 32-bit ones, four at a time by a byte shuffle; the last
// pixels one by one, as the shuffle reads four bytes past the fourth.
__attribute__((target("ssse3"))) void RowToRgb32Ssse3(const BYTE* px, QRgb* dst, int n)
{
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32((int)0xFF000000u);
  int i = 0;
  for (; i + 6 <= n; i += 4, px += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px)), spread), opaque));
  for (; i < n; ++i, px += 3) dst[i] = 0xFF000000u | (px[2] << 16) | (px[1] << 8) | px[0];
}

#endif

void RowToRgb32(const BYTE* px, QRgb* dst, int n)
{
#if KORVANE_ROW_SHUFFLE
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return RowToRgb32Ssse3(px, dst, n);
#endif
  int i = 0;
  // Four pixels are three little-endian words: b0g0r0b1 g1r1b2g2 r2b3g3r3.
  for (; i + 4 <= n; i += 4, px += 12) {
    uint32_t w0, w1, w2;
    std::memcpy(&w0, px, 4);
    std::memcpy(&w1, px + 4, 4);
    std::memcpy(&w2, px + 8, 4);
    dst[i] = 0xFF000000u | (w0 & 0xFFFFFFu);
    dst[i + 1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
    dst[i + 2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0xFFu) << 16);
    dst[i + 3] = 0xFF000000u | (w2 >> 8);
  }
  for (; i < n; ++i, px += 3) dst[i] = 0xFF000000u | (px[2] << 16) | (px[1] << 8) | px[0];
}

// The source rectangle of a picture as a top-down image.
QImage TopDown(const DCImpl& s, int x, int y, int w, int h)
{
  // Every paint of a memory window converts its whole picture: keep the buffer, the largest
  // yet, so that neither a full-screen frame nor windows of other sizes painted in turn fault
  // in fresh pages each time. The image handed out is a view of it, gone before the next call.
  thread_local std::vector<QRgb> buffer;
  if (buffer.size() < (size_t)w * h) buffer.resize((size_t)w * h);
  QImage cache(reinterpret_cast<uchar*>(buffer.data()), w, h, w * (int)sizeof(QRgb), QImage::Format_RGB32);
  bool inside = x >= 0 && y >= 0 && x + w <= s.width && y + h <= s.height;
  if (!inside) cache.fill(Qt::black);
  int x0 = std::max(0, -x), x1 = std::min(w, s.width - x);
  for (int yy = 0; yy < h; ++yy) {
    int sy = y + yy;
    if (sy < 0 || sy >= s.height || x0 >= x1) continue;
    auto* dst = reinterpret_cast<QRgb*>(cache.scanLine(yy));
    RowToRgb32(s.PixelAt(x + x0, sy), dst + x0, x1 - x0);
  }
  return cache;
}

// A window's paint into the raster picture that stores it: the converted rows go straight into
// that picture, inside the part the paint may reach, as drawing them there leaves them (opaque
// pixels, copied). Saves converting a window into a picture of its own first. False, with
// nothing drawn, where the paint goes elsewhere (a grab, a print) or is clipped, turned or scaled.
bool CopyIntoStore(QPainter& p, int x, int y, int w, int h, const DCImpl& s, int xs, int ys)
{
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || p.hasClipping() || p.opacity() != 1.0) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* store = static_cast<QImage*>(device);
  const QImage::Format format = store->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32) ||
      store->devicePixelRatio() != 1.0)
    return false;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return false;
  QRegion reach = engine->systemClip();
  if (reach.isEmpty()) return false;
  const int ox = x + (int)t.dx(), oy = y + (int)t.dy();
  reach &= QRect(ox, oy, w, h) & store->rect();
  for (const QRect& r : reach) {
    // Rows as the engine writes them: the store is its own while it paints.
    for (int row = r.top(); row <= r.bottom(); ++row) {
      auto* dst = reinterpret_cast<QRgb*>(const_cast<uchar*>(store->constScanLine(row))) + r.left();
      const int sy = ys + row - oy, sx = xs + r.left() - ox, n = r.width();
      // What lies outside the source picture is black, as in its converted copy.
      const int from = std::clamp(-sx, 0, n), to = std::clamp(s.width - sx, from, n);
      if (sy < 0 || sy >= s.height) {
        std::fill(dst, dst + n, 0xFF000000u);
        continue;
      }
      std::fill(dst, dst + from, 0xFF000000u);
      if (to > from) RowToRgb32(s.PixelAt(sx + from, sy), dst + from, to - from);
      std::fill(dst + to, dst + n, 0xFF000000u);
    }
  }
  return true;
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
  if (rop == SRCCOPY && TextFitChecked()) CoverDrawnTexts(RECT{x, y, x + w, y + h});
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
  if (rop == SRCCOPY && d.external && CopyIntoStore(*p, x, y, w, h, s, xs, ys)) return TRUE;
  // In bands: Qt hands a draw of more rows over to its thread pool, which for a plain copy costs
  // more than it saves, most of all where the program has one core to itself; a band's
  // conversion also stays in the cache while it is drawn.
  constexpr int kBandRows = 32;
  p->save();
  p->setCompositionMode(RopMode(rop));
  for (int top = 0; top < h; top += kBandRows) {
    const int rows = std::min(kBandRows, h - top);
    p->drawImage(QPoint(x, y + top), TopDown(s, xs, ys + top, w, rows));
  }
  p->restore();
  return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* source, int xs, int ys, int ws, int hs, DWORD rop)
{
  if (ws == w && hs == h) return BitBlt(x, y, w, h, source, xs, ys, rop);
  if (!source || !source->m_impl->IsPicture() || ws <= 0 || hs <= 0 || w == 0 || h == 0) return FALSE;
  if (rop == SRCCOPY && TextFitChecked()) CoverDrawnTexts(RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)});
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
