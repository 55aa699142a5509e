// The Qt side of the drawing objects and device contexts, for this layer's .cpp files.
#pragma once

#include "platform/ui/DC.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <memory>
#include <mutex>
#include <optional>

namespace korvane::ui {

// Built from the logical font on first use (the font database needs the application); a stock
// font is shared by every thread that draws, hence the once-flag.
struct FontImpl {
  std::once_flag built;
  std::optional<QFont> font;
  QString key;  // the font's QFont::key(), made once
};

struct RgnImpl {
  QRegion region;
};

// The bitmap's bytes seen as a Qt image (rows stored bottom-up); null while there are none.
struct BitmapImpl {
  QImage image;
};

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

QColor ToColor(COLORREF c);
QPen MakePen(const CPen* pen);
QBrush MakeBrush(const CBrush* brush);
inline bool PenIsNull(const CPen* pen) { return !pen || pen->m_style == PS_NULL; }
inline bool BrushIsNull(const CBrush* brush) { return !brush || brush->m_null; }

// The Qt font of a created font, and its key.
const QFont& QtFont(const CFont& font);
const QString& QtFontKey(const CFont& font);
inline const QRegion& QtRegion(const CRgn& region) { return region.Impl()->region; }
void SetQtRegion(CRgn& region, const QRegion& value);
inline QImage& StoredImage(CBitmap& bitmap) { return bitmap.Impl()->image; }

// Draws through a painter the caller owns (a window's paint) until detached.
void AttachPainter(CDC& dc, QPainter* painter, int width, int height);
void DetachPainter(CDC& dc);

}  // namespace korvane::ui
