#include "screens/topography/CTColorImgWnd.h"

#include "exam/CTExam.h"

#include <cmath>

CCTColorImgWnd::CCTColorImgWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam,
                               CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), ctExam(exam)
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
}

void CCTColorImgWnd::RepaintMemDC()
{
  if (!ctExam || !m_MemDC.m_RGBData) return;
  const CEyeImage& image = ctExam->m_colorImage;
  if (!image.CanSample()) return;
  const int W = m_w, H = m_h;
  if (W <= 0 || H <= 0) return;
  const double s = W / (W * 12000.0 / H);
  const double vx = image.m_vertexX, vy = image.m_vertexY;
  const int stride = m_MemDC.Stride();
  for (int i = 0; i < H; ++i) {
    const double y = vy - (H / 2.0 - i) / s;
    // Row H - 1 - i from the top is row i of the bottom-up picture.
    BYTE* row = m_MemDC.m_RGBData + (size_t)i * stride;
    for (int j = 0; j < W; ++j) {
      double r, g, b;
      if (!image.SampleInPicture((j - W / 2.0) / s + vx, y, &r, &g, &b)) continue;
      BYTE* px = row + 3 * (size_t)j;
      px[0] = (BYTE)std::lround(b);
      px[1] = (BYTE)std::lround(g);
      px[2] = (BYTE)std::lround(r);
    }
  }
}
