// The lens-index panel of the screens that rate the eye's lens from a wavefront and a topography
// exam.
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/Indices.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "platform/base/Numbers.h"

void CSumWnd::DrawOrlithInfo(double index, CWFExam* exam, RECT rect, double rmsTotal, double rmsCornea,
                             double rmsInternal)
{
  if (!exam) return;
  CCompactPanelRows p(m_MemDC, exam, rect, 17);
  const int h = p.m_h, x0 = p.m_x0, x1 = p.m_x1;
  const PanelColors& c = p.m_c;
  CMFont value(RoundToInt(1.155 * h), 400, L"Arial");
  p.Header(c.red, c.text);
  p.Names(L"  ");

  const double y1 = rect.top + 3 + h, y2 = y1 + h;
  CEyeImage& eye = exam->m_eyeImage;
  CString limbus = L"Limbus ---  /  ";
  if (eye.m_limbusFound) {
    const CString shown = FormatShown(L"  Limbus %.2f mm  /  ", eye.m_limbusMeanR * 0.002);
    // A limbus too small to print is no limbus: the exam forgets it.
    if (shown == L"  Limbus 0.00 mm  /  ") eye.m_limbusFound = 0;
    else limbus = shown;
  }
  const CString pupil =
      eye.m_pupilFound ? FormatShown(L"Pupil %.2f mm  /  ", eye.m_pupilMeanR * 0.002) : CString(L"Pupil ---  /  ");
  p.Text(limbus + pupil + FormatShown(L"Scan %.2f mm", exam->m_scanDiameter * 0.001), p.Row(y2), &p.m_row, c.text, 0);

  const double y3 = y2 + h;
  double sphere, cylinder;
  int axis;
  WFRefraction(*exam, 2000.0, true, sphere, cylinder, axis);
  const COLORREF grade = WFGradeColor(*exam, c);
  p.Text(L"  Halden Refraction", p.Row(y3), &p.m_label, grade, 0);
  p.Text(FormatShown(L"%+.2f D %+.2f D x %i° ", sphere, cylinder, axis), p.Row(y3), &value, grade, 2);

  const double y4 = y3 + h;
  const COLORREF ic = OrlithBandColor(RoundToInt(10.0 - index));
  // The mark is read as well: at the least type, however small the name type of the panel.
  CMFont mark(std::max(p.m_name.m_Height, LeastTypeHeight()), 400, L"Arial");
  const int wo = p.Width(&p.m_label, L"  OLX"), wt = p.Width(&mark, L"TM");
  p.Text(L"  OLX", p.Row(y4, x0, x0 + wo), &p.m_label, ic, 2);
  p.Text(L"TM", CRect(x0 + wo, RoundToInt(y4), x0 + wo + wt, RoundToInt(y4) + std::max(RoundToInt(0.5 * h + 1), mark.m_Height)), &mark,
         ic, 2);
  const double radius = exam->m_wavefront.m_r;
  const CString zone = radius < 2500.0 ? FormatShown(L" @ D <= %.2f mm", radius * 0.002) : CString(L" @ D <= 5.00 mm");
  p.Text(zone, p.Row(y4, x0 + wo + wt, x1), &p.m_label, ic, 0);
  p.Text(FormatShown(L"%.2f ", index), p.Row(y4, x0 + wo + wt, x1), &value, ic, 2);

  const double y5 = y4 + h;
  const int wh = p.Width(&p.m_label, L"   HO Total @ D <= 0.00 mm");
  // The header row has no value of its own: its text may run on over the value column.
  p.Text(FormatShown(L"  HO Total @ D <= %.2f mm  =", radius * 0.002), p.Row(y5, x0, x1), &p.m_label, c.text, 0);
  const struct {
    const wchar_t* label;
    double rms;
  } rows[3] = {{L"  TOTAL EYE", rmsTotal}, {L"  CORNEA", rmsCornea}, {L"  INTERNAL", rmsInternal}};
  for (int k = 0; k < 3; ++k) {
    const double y = y5 + (k + 1) * h;
    p.Text(rows[k].label, p.Row(y, x0, x0 + wh), &p.m_label, c.text, 0);
    p.Text(FormatShown(L"%6.3f µ ", rows[k].rms), p.Row(y, x0 + wh, x1), &p.m_label, c.text, 2);
  }

  const double y9 = y5 + 3 * h + 1.6 * h;
  p.AngleAlpha(y9, exam->m_header.angleAlpha);
  p.Note(y9 + 2.0 * h);
}
