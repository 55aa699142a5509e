/*
 * Paints an exam picture as a grey thumbnail and runs the previous and next buttons that browse
 * the pictures. Previous is created disabled, which fits an index starting at 0. A step changes
 * the caller's index and the buttons but draws nothing, so the caller redraws when it returns
 * true.
 */
#include "database/EyeImageBrowsing.h"

#include "display/Btn.h"
#include "display/ImgInfoWnd.h"
#include "exam/BasicImage.h"
#include "foundation/Helpers.h"

#include <algorithm>

// The exam's pictures (the main window gives 160..162 to its own wide buttons).
void RegisterExamPictures();

void DrawEyeThumbnail(CImgInfoWnd& window, const CBasicImage& image)
{
  CMDC& dc = window.m_MemDC;
  const int w = dc.m_w, h = dc.m_h;
  if (!dc.m_RGBData || w <= 0 || h <= 0) return;
  if (image.HasPixels()) {
    // The width alone sets the scale for both axes, keeping proportions: 640 pixels into 160 gives
    // 4, so column 10 reads column 40. The clamps repeat the last row or column where the picture
    // runs out.
    const double s = (double)image.m_width / w;
    const int stride = dc.Stride();
    for (int i = 0; i < h; ++i) {
      // Memory rows run bottom-up in both pictures, so row i of one takes row y of the other.
      const int y = std::min(RoundToInt(i * s), image.m_height - 1);
      BYTE* row = dc.m_RGBData + (size_t)i * stride;
      for (int j = 0; j < w; ++j) {
        const int x = std::min(RoundToInt(j * s), image.m_width - 1);
        const BYTE v = (BYTE)image.GetR(x, y);
        row[3 * j] = row[3 * j + 1] = row[3 * j + 2] = v;
      }
    }
  } else {
    dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    dc.DrawRect(CRect(2, 2, w - 2, h - 2), RGB(255, 0, 0), (COLORREF)-1);
  }
  window.Invalidate(FALSE);
  window.ShowWindow(SW_SHOW);
}

namespace {

void MakeButton(CBtn& button, CWnd* parent, const RECT& rect, UINT id, int image, BOOL enabled, const wchar_t* tip)
{
  button.Create(L"", L"", WS_CHILD, rect, parent, id);
  button.SetImage(image, &RegisterExamPictures);
  button.m_Themed = 0;
  button.m_Enabled = enabled ? 1 : 0;
  button.SetTip(tip);
  button.ShowWindow(SW_SHOW);
  button.Repaint();
}

void SetEnabled(CBtn& button, int enabled)
{
  button.m_Enabled = enabled;
  button.Repaint();
}

}  // namespace

void CreateEyeImageButtons(CWnd* parent, int dialogWidth, CBtn& previous, const RECT& previousRect,
                           CBtn& next, const RECT& nextRect, BOOL nextEnabled)
{
  // Resources 160..162 point right and 163..165 left, at 34, 40 and 48 pixels.
  const int size = dialogWidth == 1920 ? 2 : dialogWidth == 1600 ? 1 : 0;
  // A 1600 dialog gives size 1, hence pictures 164 and 161.
  MakeButton(previous, parent, previousRect, IDC_PREV_EYE_IMAGE, 163 + size, FALSE, L"Previous eye image");
  MakeButton(next, parent, nextRect, IDC_NEXT_EYE_IMAGE, 160 + size, nextEnabled, L"Next eye image");
}

bool StepEyeImage(int& index, int delta, int count, CBtn& previous, CBtn& next)
{
  const int to = index + delta;
  // Refusing before the assignment leaves index and buttons untouched; a count of 0 refuses every
  // single step.
  if (to < 0 || to > count - 1) return false;
  index = to;
  if (delta < 0 && !next.m_Enabled) SetEnabled(next, 1);
  if (delta > 0 && !previous.m_Enabled) SetEnabled(previous, 1);
  // With count 3, stepping from 1 to 2 disables next.
  if (index == 0 && previous.m_Enabled) SetEnabled(previous, 0);
  if (index >= count - 1 && next.m_Enabled) SetEnabled(next, 0);
  return true;
}
