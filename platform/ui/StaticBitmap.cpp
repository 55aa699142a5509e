/*
 * Shows a CBitmap in a static control by copying its bottom-up, blue-first rows into a top-down
 * RGB image for the QLabel behind the control.
 */
#include "platform/ui/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WndImpl.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

void CStatic::SetBitmap(const CBitmap* picture)
{
  auto* label = qobject_cast<QLabel*>(korvane::ui::WidgetOf(this));
  if (!label) return;
  if (!picture || !picture->GetBits() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) {
    label->setPixmap(QPixmap());
    return;
  }
  const int w = picture->GetWidth(), h = picture->GetHeight(), stride = CBitmap::Stride(w);
  QImage image(w, h, QImage::Format_RGB888);
  const BYTE* bits = picture->GetBits();
  for (int y = 0; y < h; ++y) {
    const BYTE* row = bits + (size_t)(h - 1 - y) * stride;  // bottom row first
    uchar* out = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      // Swaps blue and red: stored bytes 10, 20, 30 become 30, 20, 10. As the pixels are copied,
      // later changes to the picture need another SetBitmap.
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setPixmap(QPixmap::fromImage(image));
}
