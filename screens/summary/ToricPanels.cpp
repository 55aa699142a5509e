// The two text panels of the toric alignment check: the toric table of a copy of the topography
// exam's pre-operative record recomputed as an enhancement, and the measured and predicted
// refraction around the rotation of the implanted lens.
#include "display/MFont.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "planner/PreopToricData.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr COLORREF kNoFill = (COLORREF)-1;

// The panels read the record as an enhancement of the implanted lens, never the exam's own.
CPreopToricData EnhancementCopy(const CCTExam& exam)
{
  CPreopToricData p(exam.m_preopToric);
  // The mode has to be set before Recalculate, which otherwise would work with the mode copied
  // from the exam.
  p.mode = 1;
  p.Recalculate();
  return p;
}

// Each half is left out by itself when unset: 1.5 and 90 give "1.50 D x 90° ", and two unset
// values give an empty string, which DrawToricData doesn't draw.
CString PowerAxisText(double power, int axis)
{
  CString s;
  if (power != kToricUnsetDouble) s += FormatShown(L"%.2f D x ", power);
  if (axis != kToricUnsetInt) s += FormatString(L"%i\u00b0 ", axis);
  return s;
}


}  // namespace

void CSumWnd::DrawToricData(CWFExam* wf, CCTExam* ct, int left, int top, int right, int bottom)
{
  if (!wf || !ct) return;
  StampedPanel L(m_MemDC, CRect(left, top, right, bottom), m_u, 17.0, 1.65);
  const int headerBottom = L.y0 + 15 + RoundToInt(L.e / 1.5);
  DrawRect(m_MemDC, CRect(L.x0, L.y0, L.x1, L.y0 + L.e), L.frame, kNoFill);
  L.Eye(wf->m_header, CRect(L.x0 + 10, L.y0 + 15, L.x0 + 3 + L.wOS, headerBottom));
  L.Stamp(wf->m_header, L"WF", CRect(L.x0 + 6 + L.wOS, L.y0 + 15, L.x1 - 10, headerBottom));

  DrawRect(m_MemDC, L.box, L.c.text, kNoFill);
  const CRect title(L.x0 + 10, L.box.top + 5, L.x1 - 10, L.box.top + 5 + RoundToInt(1.8 * L.v));
  L.Text(L"Toric Data", title, &L.large, L.c.text, 0);
  // Rows are a tenth of the box high and counted from the title's bottom. The row numbers in the
  // table below skip 4 and 6, which leaves blank lines between the groups.
  const int T = title.bottom, M = RoundToInt(L.box.Height() / 10.0);

  const CPreopToricData p = EnhancementCopy(*ct);
  // The lens axis is shown a quarter turn from internalAxis, within 0 to 179: 120 gives 210 % 180
  // = 30. The unset marker is tested first, or the sum would turn it into a plausible axis.
  const int lensAxis = p.internalAxis == kToricUnsetInt ? kToricUnsetInt : (p.internalAxis + 90) % 180;
  const struct {
    int row;
    const wchar_t* label;
    CString value;
  } rows[] = {
      {1, L"Current Corneal Power && Axis", PowerAxisText(p.cornealCyl, p.cornealAxis)},
      {2, L"TORIC lens Power && Axis*", PowerAxisText(p.internalCyl, lensAxis)},
      {3, L"Current Entire Eye Astigmatism", PowerAxisText(p.entireCyl, p.entireAxis)},
      {5, L"POST ROTATION Entire Eye Astigmatism*", PowerAxisText(p.postEntireCyl, p.postEntireAxis)},
      {7, L"*estimated", CString()},
  };
  // On a narrow panel the longest label runs into its value: the rows' font comes down until
  // each label and value fit side by side, never below a readable height.
  std::vector<CString> widest;
  for (const auto& r : rows) {
    CString shown(r.label);
    // The labels write "&&" for one drawn "&", so the text to be measured takes a single one, or
    // the row would seem wider than it is.
    shown.Replace(L"&&", L"&");
    widest.push_back(shown + L"  " + r.value);
  }
  // The 20 pixels are the two margins of 10 that the line rectangles below also leave; change them
  // together.
  CMFont rowFont(FitTextHeight(RoundToInt(0.88 * L.v), 400, L"Arial", widest, L.x1 - L.x0 - 20, 12), 400, L"Arial");
  for (const auto& r : rows) {
    const CRect line(L.x0 + 10, T + r.row * M, L.x1 - 10, T + (r.row + 1) * M);
    L.Text(r.label, line, &rowFont, L.c.text, 0);
    if (!r.value.IsEmpty()) L.Text(r.value, line, &rowFont, L.c.text, 2);
  }
}

// Besides the text it hands back the colour, sphere and cylinder, because DrawPredictedRefraction
// needs all three again for its last line.
CString CSumWnd::ToricRefractionText(const CWFExam& wf, COLORREF& color, double& sphere, double& cylinder)
{
  int axis = 0;
  WFRefraction(wf, 2000.0, true, sphere, cylinder, axis);
  color = WFGradeColor(wf, PanelColors());
  return FormatShown(L"Halden Refraction         %+.2f D %+.2f D x %i\u00b0 ", sphere, cylinder, axis);
}

void CSumWnd::ToricRotationTexts(const CCTExam& ct, CString& rotation, CString& change)
{
  const CPreopToricData p = EnhancementCopy(ct);
  // Both texts are emptied first, so a caller's old content never survives when a value is unset.
  // The two are filled independently of each other.
  rotation.Empty();
  change.Empty();
  if (p.internalAxis != kToricUnsetInt && p.placementAxis != kToricUnsetInt) {
    const int present = (p.internalAxis + 90) % 180;
    // Axes repeat every 180 degrees, so the shorter way round counts: 170 against 10 differs by
    // 160, and min(160, 20) gives 20. The result never exceeds 90.
    const int d = std::abs(present - p.placementAxis) % 180;
    rotation = FormatString(L"%i\u00b0", std::min(d, 180 - d)) + L" rotation ";
  }
  if (p.entireCyl != kToricUnsetDouble && p.postEntireCyl != kToricUnsetDouble)
    change = FormatShown(L"%.2f", p.entireCyl - p.postEntireCyl) + L" D change in cylinder power.";
}

void CSumWnd::DrawPredictedRefraction(CWFExam* wf, CCTExam* ct, int left, int top, int right, int bottom)
{
  if (!wf || !ct) return;
  StampedPanel L(m_MemDC, CRect(left, top, right, bottom), m_u, 17.0, 1.65);
  CMFont medium(RoundToInt(1.1 * L.v), 400, L"Arial");
  CMFont huge(RoundToInt(2.8 * L.v), 400, L"Arial");

  const int headerRight = L.x0 + RoundToInt((L.x1 - L.x0 - m_u) * 0.5);
  DrawRect(m_MemDC, CRect(L.x0, L.y0, headerRight, L.y0 + L.e), L.frame, kNoFill);
  L.Eye(ct->m_header, CRect(L.x0 + 10, L.y0 + 15, L.x0 + 3 + L.wOS, L.y0 + 5 + RoundToInt(L.e / 1.5)));
  L.Stamp(ct->m_header, L"CT", CRect(L.x0 + 6 + L.wOS, L.y0 + 15, headerRight - 10, L.y0 + 15 + RoundToInt(L.e / 1.5)));

  DrawRect(m_MemDC, L.box, L.c.text, kNoFill);
  COLORREF grade = 0;
  double S = 0.0, C = 0.0;
  const CString refraction = ToricRefractionText(*wf, grade, S, C);
  const int lineTop = L.box.top + 10, lineBottom = lineTop + medium.m_Height;
  L.Text(refraction, CRect(L.box.left, lineTop, L.box.right, lineBottom), &medium, grade, 1);

  const int O = RoundToInt(3.0 * L.v);
  CString rotation, change;
  ToricRotationTexts(*ct, rotation, change);
  L.Text(rotation, CRect(L.box.left, lineBottom, L.box.right, lineBottom + O), &huge, L.c.text, 1);
  L.Text(change, CRect(L.box.left, lineBottom + O, L.box.right, lineBottom + 2 * O), &huge, L.c.text, 1);

  const CPreopToricData p = EnhancementCopy(*ct);
  // Without a predicted cylinder or axis the panel ends here, with the measured refraction and the
  // rotation lines already drawn.
  if (p.postEntireCyl == kToricUnsetDouble || p.postEntireAxis == kToricUnsetInt) return;
  double P = p.postEntireCyl;
  int X = p.postEntireAxis;
  // The same cylinder in the other notation: the sign turns and the axis moves by 90, staying
  // within 1 to 180. An axis of 60 becomes 150, while 120 becomes 30 because 210 is past 180. This
  // must come before the sphere, which depends on the sign of P.
  if (!g_Settings.plusCylinder) {
    P = -P;
    X = X + 90 > 180 ? X - 90 : X + 90;
  }
  // The sphere keeps the spherical equivalent of the measured refraction.
  const double sphere = S + 0.5 * (C - P);
  // A negative cylinder brings its own minus sign, so only the other format writes a "+".
  const wchar_t* format = P >= 0.0 ? L"Predicted POST ROTATION Refraction*     %.2f D +%.2f D x %i\u00b0"
                                   : L"Predicted POST ROTATION Refraction*     %.2f D  %.2f D x %i\u00b0";
  L.Text(FormatShown(format, sphere, P, X), CRect(L.box.left, L.y1 - O - 15, L.box.right, L.y1 - 15), &medium, grade, 1);
}
