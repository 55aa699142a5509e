// The overlay drawing of the review dialogs: crosses, outlines, status texts and diagnostics.
#include "imagereview/ImageReviewDlg.h"

#include "foundation/Helpers.h"
#include "platform/ui/GdiObject.h"
#include "platform/base/Numbers.h"

#include <algorithm>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kOrange = RGB(255, 143, 0);

}  // namespace

// m_statusKnown lets the first call through even when its text equals the initial m_status. Text
// put into the control by another route is not noticed here and stays until a different text
// arrives.
void CImageReviewDlg::SetStatus(const CString& text)
{
  // The status line is written on every rebuild; only a change reaches the control.
  if (m_statusKnown && text == m_status) return;
  m_status = text;
  m_statusKnown = true;
  // While StatusText has no window attached, the text reaches the control through its id.
  if (StatusText.m_hWnd) StatusText.SetWindowText(text);
  else SetDlgItemText(IDC_IR_STATUS, text);
}

// A show box draws a feature whose group is not selected. The rings have no such box and are shown
// in Variant::Dlg alone.
bool CImageReviewDlg::IsShown(Feature feature) const
{
  switch (feature) {
  case FeaturePupil: return IsSelected(IDC_IR_PUPIL) || (HasShowBoxes() && IsSelected(IDC_IR_SHOW_PUPIL));
  case FeatureLimbus: return IsSelected(IDC_IR_LIMBUS) || (HasShowBoxes() && IsSelected(IDC_IR_SHOW_LIMBUS));
  case FeatureVertex: return IsSelected(IDC_IR_VERTEX) || (HasShowBoxes() && IsSelected(IDC_IR_SHOW_VERTEX));
  case FeatureRings: return m_variant == Variant::Dlg && IsSelected(IDC_IR_RINGS);
  }
  return false;
}

// A pupil or limbus step that does not draw still decides about the status line.
void CImageReviewDlg::KeepStatusWhenNotDrawing(Feature feature)
{
  bool clear = false;
  switch (m_variant) {
  // DrawRings and DrawVertex write no status text, so an old pupil or limbus readout would
  // otherwise stay on the line while one of those groups is selected.
  case Variant::Dlg: clear = IsSelected(IDC_IR_RINGS) || IsSelected(IDC_IR_VERTEX); break;
  case Variant::Dlg1:
  case Variant::Dlg3: clear = IsSelected(IDC_IR_VERTEX); break;
  case Variant::Dlg2:
    // The line is left alone while a ruler or the other outline's group is selected, because those
    // write their own text.
    clear = !(IsSelected(IDC_IR_LINEAR_RULER) || IsSelected(IDC_IR_RADIAL_RULER) ||
              IsSelected(feature == FeaturePupil ? IDC_IR_LIMBUS : IDC_IR_PUPIL));
    break;
  }
  if (clear) SetStatus(L"");
}

void CImageReviewDlg::DrawCross(CMDC& dc, CPoint at, COLORREF colour)
{
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc.SelectObject(&pen);
  // GDI's LineTo leaves out its end point, so going from -5 to +6 gives an arm of 11 pixels
  // centred on the point.
  dc.MoveTo(at.x - 5, at.y);
  dc.LineTo(at.x + 6, at.y);
  dc.MoveTo(at.x, at.y - 5);
  dc.LineTo(at.x, at.y + 6);
  // The old pen has to go back before the local pen is destroyed at the end of the method.
  dc.SelectObject(old);
}

void CImageReviewDlg::DrawCentreCross(CMDC& dc)
{
  DrawCross(dc, CPoint(RoundToInt(CentreX), RoundToInt(CentreY)), kWhite);
}

// The segments between neighbouring degrees; a degree without a value leaves a gap on both sides.
void CImageReviewDlg::DrawOutline(CMDC& dc, const double* radii, double cx, double cy, COLORREF colour)
{
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc.SelectObject(&pen);
  for (int i = 0; i < EYE_MERIDIANS; ++i) {
    // The last degree is joined to degree 0, which closes the outline.
    const int j = i == EYE_MERIDIANS - 1 ? 0 : i + 1;
    if (radii[i] == EYE_UNSET || radii[j] == EYE_UNSET) continue;
    const CPoint a = ToPixel(cx + radii[i] * g_CosDeg[i], cy + radii[i] * g_SinDeg[i]);
    const CPoint b = ToPixel(cx + radii[j] * g_CosDeg[j], cy + radii[j] * g_SinDeg[j]);
    dc.MoveTo(a);
    dc.LineTo(b);
  }
  dc.SelectObject(old);
}

// The radius is in micrometres and is scaled for each axis, so the circle becomes an ellipse when
// the two scales differ. It lies around the image centre, not around a found pupil or limbus.
void CImageReviewDlg::DrawDiagnosticCircle(CMDC& dc, double radius)
{
  const int u = RoundToInt(CentreX), v = RoundToInt(CentreY);
  const int rx = RoundToInt(PixelsPerUmX * radius), ry = RoundToInt(PixelsPerUmY * radius);
  dc.DrawEllipse(u, v, rx, ry, 1, kOrange, (COLORREF)-1);
}

void CImageReviewDlg::DrawHistogram(CMDC& dc, int marker)
{
  // Written as a negation so that NaN is refused along with 0; height divides by this value.
  if (!(Image.m_histogramMax > 0.0)) return;
  // A bin equal to m_histogramMax is 400 pixels high and one of half that value 200, measured from
  // a baseline 10 pixels above the bottom of the picture.
  auto height = [&](int n) { return RoundToInt(Image.m_histogram[n] * 400.0 / Image.m_histogramMax); };
  {
    CPen pen(PS_SOLID, 1, kRed);
    CPen* old = dc.SelectObject(&pen);
    // Stops at 254 because each segment also reads bin i + 1.
    for (int i = 0; i < 255; ++i) {
      dc.MoveTo(i, ImageHeight - 10 - height(i));
      dc.LineTo(i + 1, ImageHeight - 10 - height(i + 1));
    }
    dc.SelectObject(old);
  }
  dc.DrawLine(marker, ImageHeight - 10, marker, ImageHeight - 410, 1, kYellow);
}

void CImageReviewDlg::DrawPupilDiagnostics(CMDC& dc)
{
  DrawDiagnosticCircle(dc, 5000.0);
  DrawHistogram(dc, Image.m_pupilThreshold);
  const Matrix<int>& grid = Image.m_workMask;
  const int C = grid.cols / 2, R = grid.rows / 2;
  const int step = Image.m_pupilGridStep;
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.cols; ++c) {
      const int cell = grid.At(r, c);
      if (cell < 1 || cell > 3) continue;
      const COLORREF colour = cell == 3 ? kGreen : cell == 2 ? kBlue : RGB(255, 0, 255);
      // The middle cell falls on the image centre and rows count upwards. With a step of 4 and
      // 0.05 pixels per micrometre, a cell 10 columns right of C lands 2 pixels right of the
      // centre.
      dc.SetPixel(RoundToInt((c - C) * PixelsPerUmX * step + CentreX), RoundToInt(CentreY - PixelsPerUmY * (r - R) * step),
                  colour);
    }
}

void CImageReviewDlg::DrawRingsDiagnostics(CMDC& dc)
{
  DrawHistogram(dc, Image.m_ringsHistogramMarker);
  const Matrix<int>& grid = Image.m_workMask;
  const int C = grid.cols / 2, R = grid.rows / 2;
  const int u = RoundToInt(CentreX), v = RoundToInt(CentreY);
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.cols; ++c) {
      const int cell = grid.At(r, c);
      if (cell < 1 || cell > 3) continue;
      const COLORREF colour = cell == 3 ? RGB(0, 255, 0) : cell == 2 ? RGB(0, 160, 0) : RGB(0, 80, 0);
      // Here one mask cell is one picture pixel, so neither the scale nor a grid step enters,
      // unlike in DrawPupilDiagnostics.
      dc.SetPixel(u - C + c, v - (r - R), colour);
    }
}

void CImageReviewDlg::DrawPupil(CMDC& dc)
{
  if (!IsShown(FeaturePupil)) {
    KeepStatusWhenNotDrawing(FeaturePupil);
    return;
  }
  DrawCentreCross(dc);
  if (ShowDiagnostics) DrawPupilDiagnostics(dc);
  if (!Image.m_pupilFound) {
    SetStatus(L"");
    return;
  }
  // Has to run before the drawing: a wheel step rewrites the radii and the mean radius that the
  // outline and the readout below use.
  ApplyWheelStep(FeaturePupil);
  DrawCross(dc, ToPixel(Image.m_pupilX, Image.m_pupilY), kGreen);
  DrawOutline(dc, Image.m_pupilR, Image.m_pupilX, Image.m_pupilY, kGreen);
  if (IsSelected(IDC_IR_PUPIL)) {
    CString text;
    // The factor turns a radius in micrometres into a diameter in millimetres: 2000 gives 4.000.
    text = FormatShown(L"(D) = (%0.3fmm)", Image.m_pupilMeanR * 0.002);
    SetStatus(CString(L"Pupil: ") + text);
  }
}

void CImageReviewDlg::DrawLimbus(CMDC& dc)
{
  if (!IsShown(FeatureLimbus)) {
    KeepStatusWhenNotDrawing(FeatureLimbus);
    return;
  }
  DrawCentreCross(dc);
  if (ShowDiagnostics) {
    DrawDiagnosticCircle(dc, 4500.0);
    DrawDiagnosticCircle(dc, 7000.0);
  }
  if (!Image.m_limbusFound) {
    SetStatus(L"");
    return;
  }
  ApplyWheelStep(FeatureLimbus);
  DrawCross(dc, ToPixel(Image.m_limbusX, Image.m_limbusY), kBlue);
  DrawOutline(dc, Image.m_limbusR, Image.m_limbusX, Image.m_limbusY, kBlue);
  // With only the show box ticked the outline is drawn, but the status line is left to the
  // selected group.
  if (IsSelected(IDC_IR_LIMBUS)) {
    CString text;
    text = FormatShown(L"(D) = (%0.3fmm)", Image.m_limbusMeanR * 0.002);
    SetStatus(CString(L"Limbus: ") + text);
  }
}

void CImageReviewDlg::DrawVertex(CMDC& dc)
{
  if (!IsShown(FeatureVertex)) return;
  DrawCentreCross(dc);
  if (Image.m_vertexFound == 1) DrawCross(dc, ToPixel(Image.m_vertexX, Image.m_vertexY), kRed);
}

void CImageReviewDlg::DrawRings(CMDC& dc)
{
  if (!IsShown(FeatureRings)) return;
  DrawCentreCross(dc);
  if (ShowDiagnostics) {
    if (Image.m_ringsDiagnosticReady) DrawRingsDiagnostics(dc);
    // In diagnostic mode the rings themselves are not drawn, even when the mask is not ready.
    return;
  }
  if (!Image.m_ringsFound) return;
  DrawCross(dc, ToPixel(Image.m_vertexX, Image.m_vertexY), kRed);
  const int count = std::min(Image.m_ringCount, EYE_MAX_RINGS);
  for (int k = 0; k < count; ++k)
    DrawOutline(dc, Image.m_rings[k], Image.m_vertexX, Image.m_vertexY, k % 2 == 0 ? kRed : kYellow);
}
