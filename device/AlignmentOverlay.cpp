/*
 * Turns the results of an earlier alignment analysis, measured with y upwards around pixel (312,
 * 233), into picture coordinates with y downwards and draws them. Points and frame take their size
 * from the same two functions, so they stay in register. The image itself is only read.
 */
#include "device/AlignmentOverlay.h"

#include "display/MemWnd.h"
#include "exam/EyeImage.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kCentreX = 312, kCentreY = 233;
constexpr int kDefaultBox = 81;  // the analysis' work mask
const COLORREF kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0);

int Round(double v) { return (int)std::floor(v + 0.5); }

}  // namespace

// An empty work mask has no columns, so the default of 81 is used.
int AlignmentBoxWidth(const CEyeImage& image) { return image.m_workMask.cols > 0 ? image.m_workMask.cols : kDefaultBox; }

int AlignmentBoxHeight(const CEyeImage& image) { return image.m_workMask.rows > 0 ? image.m_workMask.rows : kDefaultBox; }

void DrawAlignmentPoints(CMDC& dc, const CEyeImage& image, int radius, COLORREF color)
{
  const int w = AlignmentBoxWidth(image), h = AlignmentBoxHeight(image);
  // Points are given from the window's lower-left corner with y upwards.
  for (const auto* node = image.m_contour.head; node; node = node->next) {
    // With an 81-pixel window, point (0, 0) lands at (272, 273) and point (40, 40) on the centre.
    const int x = node->item.x + kCentreX - w / 2, y = h / 2 + kCentreY - node->item.y;
    if (radius <= 0)
      dc.SetPixel(x, y, color);
    else
      dc.DrawCircle(x, y, radius, 1, color, color);
  }
}

void DrawAlignmentBox(CMDC& dc, const CEyeImage& image)
{
  const int w = AlignmentBoxWidth(image), h = AlignmentBoxHeight(image);
  const int left = kCentreX - w / 2, top = kCentreY - h / 2;
  dc.DrawRect(CRect(left, top, left + w, top + h), kYellow, (COLORREF)-1);
  dc.DrawLine(left, kCentreY, left + w, kCentreY, 1, kYellow);
  dc.DrawLine(kCentreX, top, kCentreX, top + h, 1, kYellow);
}

void DrawCentringLine(CMDC& dc, const CEyeImage& image, COLORREF color)
{
  if (!image.m_alignFound) return;
  dc.DrawLine(kCentreX, kCentreY, kCentreX + image.m_alignOffsetX, kCentreY - image.m_alignOffsetY, 3, color);
}

void DrawAlignmentProfile(CMDC& dc, const CEyeImage& image)
{
  const int H = dc.m_h;
  double largest = 0.0;
  for (double v : image.m_histogram) largest = std::max(largest, v);
  // An all-zero profile has no scale and would divide by zero.
  if (largest == 0.0) return;
  std::vector<POINT> line(256);
  // In a picture 468 high, zero lies at y 458 and the largest value at y 58.
  for (int i = 0; i < 256; ++i) line[i] = POINT{i, H - 10 - Round(image.m_histogram[i] * 400.0 / largest)};
  for (int i = 1; i < 256; ++i) dc.DrawLine(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y, 1, kRed);
  const int t = image.m_alignThreshold;
  dc.DrawLine(t, H - 10, t, H - 410, 1, kYellow);
}
