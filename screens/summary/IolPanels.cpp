// The lens screen's three right-hand panels: the corneal spherical aberration over zone sizes,
// the checklist of findings against the stored limits, and the lenses to consider.
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/IolSelectionThresholds.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPrimarySphericalTerm = 12;
// Below one interval of the zone axis (1 mm to 2 mm) there is no curve to draw.
constexpr double kSmallestGraphRadius = 500.0;  // µm

void Text(CDC& dc, const CString& s, const RECT& r, CFont* font, COLORREF c, int align)
{
  DrawTextAligned(dc, s, r, font, OnScreen(c), align, (COLORREF)-1);
}

COLORREF Blue() { return RGB(0, 0, 255); }

}  // namespace

void CSumWnd::DrawCornealSAGraph(double markerDiameter, CCTExam* exam, RECT rect)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  const int L = (rect.bottom - (rect.top + 3)) / 10;
  CMFont title(RoundToInt(0.9 * L), 400, L"Arial");
  CMFont label(std::max(RoundToInt(0.7 * L), LeastTypeHeight()), 400, L"Arial");
  Text(m_MemDC, L"Corneal Spherical Aberration Function", CRect(rect.left + 3, rect.top + 3, rect.right - 3, rect.top + 3 + L),
       &title, c.text, 0);

  // A null exam gives R = 0 and so takes the same "No scan data" way out as a scan that is too
  // small.
  const double R = exam ? exam->m_maxDataRadius : 0.0;
  if (R <= kSmallestGraphRadius) {
    CMFont big(RoundToInt(1.5 * L), 400, L"Arial");
    Text(m_MemDC, L"No scan data available.", rect, &big, c.text, 1);
    return;
  }

  const int W = rect.right - rect.left, H = rect.bottom - rect.top;
  const CRect plot(rect.left + RoundToInt(0.1 * W), RoundToInt(rect.top + 3 + L + 0.08 * H), rect.right - RoundToInt(0.08 * W),
                   rect.bottom - RoundToInt(0.12 * H));
  DrawRect(m_MemDC, plot, c.text, (COLORREF)-1);
  const int pw = plot.Width(), ph = plot.Height();

  // The axis ends at the data radius rounded up to a whole 500 µm, at most 6000. For R = 4300 v is
  // 4500, so N = 8 intervals of 1 mm in diameter (1 mm to 9 mm) and M = 41 samples. As R is above
  // 500 here, v is at least 1000 and N, a divisor below, is at least 1.
  const double v = std::min(6000.0, std::ceil(R / 500.0) * 500.0);
  const int N = (int)(v / 500.0) - 1;
  const int M = RoundToInt((v - 500.0) / 100.0) + 1;
  const CZernikeSurface& surface = exam->m_cornealWavefront;
  std::vector<double> sample(M);  // sample[k]: radius 500 + 100·k µm
  for (int k = 0; k < M; ++k) {
    // Rescaling changes the surface, so each sample starts from a fresh copy; the exam's own
    // wavefront stays as it is.
    CZernikeSurface s = surface;
    const double r = 500.0 + 100.0 * k;
    // From the surface's own radius outwards the sample is taken at R instead, so the coefficients
    // are not carried on to the rounded-up end of the axis.
    s.RescaleToRadius(r < surface.m_r ? r : R);
    sample[k] = s.GetCoefficient(kPrimarySphericalTerm);
  }
  // Zero is always kept inside the range, so the span is 0 only when every sample is 0.
  const double minY = std::min(0.0, *std::min_element(sample.begin(), sample.end()));
  const double maxY = std::max(0.0, *std::max_element(sample.begin(), sample.end()));
  const double span = maxY - minY;

  // Grid lines and diameter labels share this whole-pixel interval, so each label stands under its
  // line. The two ends need no line, as the frame draws them.
  const int B = RoundToInt((double)pw / N);
  for (int J = 1; J <= N - 1; ++J) m_MemDC.DrawLine(plot.left + J * B, plot.top, plot.left + J * B, plot.bottom, 1, c.dim);
  // Every label is centred on its diameter's line, the first as well (left-aligned from the
  // plot's edge it has half an interval and runs into the second). Where the labels at a
  // readable height are wider than an interval only every second (or third) one is drawn.
  const CString widest = FormatShown(L"%.2fmm", N + 1.0);
  int every = 1;
  const int wanted = std::max(RoundToInt(0.7 * L), LeastTypeHeight());
  int labelHeight = wanted;
  // Each pass allows a label the width of one, two, then three intervals less 4 px: with B = 40
  // that is 36, 76 and 116 px. The first spacing at which the fitted type really fits is kept.
  for (; every <= 3; ++every) {
    const int room = every * B - 4;
    labelHeight = FitTextHeight(wanted, 400, L"Arial", {widest}, room, LeastTypeHeight());
    CMFont tried(labelHeight, 400, L"Arial");
    if (PanelTextWidth(m_MemDC, &tried, widest) <= room) break;
  }
  // If no try fitted, the loop leaves 4 here; the labels then use the spacing and type height of
  // the third try.
  every = std::min(every, 3);
  CMFont diameters(labelHeight, 400, L"Arial");
  const int half = RoundToInt(every * B / 2.0);
  for (int J = 0; J <= N; J += every) {
    const int x = plot.left + J * B;
    Text(m_MemDC, FormatShown(L"%.2fmm", J + 1.0), CRect(x - half, plot.bottom, x + half, rect.bottom), &diameters, c.text, 1);
  }

  // Eleven values, a tenth of the span apart: from -0.20 to 0.30 the line K = 4 reads 0.00. Each
  // height is rounded from K * step, so rounding errors do not add up along the axis.
  const double step = ph / 10.0;
  for (int K = 0; K <= 10; ++K) {
    const int y = plot.bottom - RoundToInt(K * step);
    if (K >= 1 && K <= 9) m_MemDC.DrawLine(plot.left, y, plot.right, y, 1, c.dim);
    const int half = RoundToInt(step / 2.0);
    Text(m_MemDC, FormatShown(L"%.2f", minY + K * span / 10.0), CRect(rect.left + 3, y - half, plot.left - 3, y + half), &label,
         c.text, 2);
  }

  // The axis starts at a diameter of 1 mm, hence the - 1.0: with N = 8 and a plot 400 px wide, a 6
  // mm marker stands 250 px from the left edge.
  const int xm = plot.left + RoundToInt(pw * (markerDiameter - 1.0) / N);
  m_MemDC.DrawLine(xm, plot.top, xm, plot.bottom, 1, c.red);

  // All samples 0 leave no range: the curve then lies on the zero line, the plot bottom.
  auto yOf = [&](double sa) { return span > 0.0 ? plot.bottom - RoundToInt((sa - minY) * ph / span) : plot.bottom; };
  const int s = RoundToInt((double)pw / (M + 1));
  // Samples beyond the data radius are not drawn. With R = 4300 and v = 4500 two of the 41 go, and
  // the last one left, sample[38], is the one at 4300 µm. When R is over the 6000 µm cap the
  // difference is negative, and the clamp keeps P at M.
  const int P = std::clamp(M - (int)std::trunc((v - R) / 100.0), 0, M);
  std::vector<CPoint> points;
  for (int k = 1; k <= P; ++k) points.emplace_back(plot.left + k * s, yOf(sample[k - 1]));
  for (size_t k = 1; k < points.size(); ++k)
    m_MemDC.DrawLine(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, 2, c.yellow);
  if (!points.empty()) {
    // The horizontal line goes through the drawn point closest to the marker, without
    // interpolation; of two equally close points the left one wins.
    const auto nearest = std::min_element(points.begin(), points.end(),
                                          [xm](const CPoint& a, const CPoint& b) { return std::abs(a.x - xm) < std::abs(b.x - xm); });
    m_MemDC.DrawLine(plot.left, nearest->y, plot.right, nearest->y, 1, c.red);
  }
}

// Draws only: the classes arrive already decided and merely choose which line of each group is
// lit. The limits printed beside them are read from the settings here, so the caller must have
// classed the values by those same limits.
void CSumWnd::DrawIolChecklist(RECT rect, int refractionNormal, int cornealHoaPresent, int internalHoaPresent, int alphaClass,
                               int cornealHoaClass, int astigClass, int saClass, double alpha, double cornealRms, double astig,
                               double sa)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  const int x0 = rect.left + 5, x1 = rect.right - 3, top = rect.top;
  const int L = (rect.bottom - rect.top - 5) / 30;
  // The lines' font lets the longest line fit the panel's width.
  CMFont a(L, 400, L"Arial"),
      b(FitTextHeight(RoundToInt(0.9 * L), 400, L"Arial", {L"Corneal Spherical Aberration(SA) at 6.00mm:"}, x1 - x0), 400,
        L"Arial");
  auto row = [&](int k) { return CRect(x0, top + 3 + k * L, x1, top + 3 + (k + 1) * L); };
  Text(m_MemDC, L"IOL Selection Checklist", row(0), &a, c.text, 0);
  const CRect heads = row(1);
  // A head wider than its column keeps its centre rather than being clipped.
  auto head = [&](const wchar_t* text, int left, int right) {
    // The overhang is shared by both sides: a 40 px head over a 25 px column gives (40 + 2 - 25 +
    // 1) / 2 = 9 px each way.
    const int spill = std::max(0, PanelTextWidth(m_MemDC, &b, text) + 2 - (right - left) + 1) / 2;
    Text(m_MemDC, text, CRect(left - spill, heads.top, right + spill, heads.bottom), &b, c.text, 1);
  };
  head(L"Yes", x1 - 65, x1 - 40);
  head(L"No", x1 - 30, x1 - 5);

  static const wchar_t* const kQuestions[3] = {L"Is Halden Refraction normal?", L"Are Corneal HOAs present?",
                                               L"Are Internal HOAs present?"};
  const int answers[3] = {refractionNormal, cornealHoaPresent, internalHoaPresent};
  for (int q = 0; q < 3; ++q) {
    const CRect r = row(2 + 2 * q);
    Text(m_MemDC, kQuestions[q], r, &b, c.text, 0);
    // Any nonzero answer puts the square under "Yes", zero under "No"; the offsets place it about
    // the middle of the head's column.
    const int left = answers[q] ? x1 - 62 : x1 - 27;
    m_MemDC.FillSolidRect(left, r.top - 2, 17, 17, Blue());
  }

  const IolSelectionThresholds t;
  const CString U = FormatShown(L"%.2fmm", t.AlphaUpper()), D = FormatShown(L"%.2fmm", t.AlphaLower());
  const CString C = FormatShown(L"%.3fµ", t.CornealHoa()), A = FormatShown(L"%.2fD", t.Astigmatism());
  CString S[4];
  for (int k = 0; k < 4; ++k) S[k] = FormatShown(L"%.2f", t.SA(k));
  // A negative distance is the caller's sign that there is no angle alpha.
  const CString alphaText = alpha < 0.0 ? CString(L"No value") : FormatShown(L"%.3fmm", alpha);
  const CString rmsText = FormatShown(L"%.2fµ", cornealRms), astigText = FormatShown(L"%.2fD", astig);
  const CString saText = FormatShown(L"%.2f", sa);
  // k is the row on the panel; the numbers left out (13, 16, 19) are the blank rows between
  // groups. value points at one of the strings above, which must outlive the table.
  struct Line {
    int k;
    CString text;
    bool active;
    const CString* value;
  };
  // The class numbers do not all run the same way: for alpha 0 is the largest distance, for the
  // aberrations and the astigmatism 1 is the high side, and for SA they climb from 0 to 4.
  const Line lines[] = {
      {10, L"Angle Alpha >= " + U, alphaClass == 0, &alphaText},
      {11, L"Angle Alpha  " + U + L" - " + D, alphaClass == 1, &alphaText},
      {12, L"Angle Alpha <= " + D, alphaClass == 2, &alphaText},
      {14, L"Total Corn. HOA >= " + C, cornealHoaClass == 1, &rmsText},
      {15, L"Total Corn. HOA < " + C, cornealHoaClass == 0, &rmsText},
      {17, L"Total Astig. >= " + A, astigClass == 1, &astigText},
      {18, L"Total Astig. < " + A, astigClass == 0, &astigText},
      {20, L"Corneal Spherical Aberration(SA) at 6.00mm:", true, nullptr},
      {21, L"<= " + S[0], saClass == 0, &saText},
      {22, S[0] + L" - " + S[1], saClass == 1, &saText},
      {23, S[1] + L" - " + S[2], saClass == 2, &saText},
      {24, S[2] + L" - " + S[3], saClass == 3, &saText},
      {25, L"> " + S[3], saClass == 4, &saText},
  };
  for (const Line& l : lines) {
    const CRect r = row(l.k);
    Text(m_MemDC, l.text, r, &b, l.active ? c.text : c.dim, 0);
    // Only the lit line of a group carries the measured value. The SA heading is lit too but has a
    // null value, so it stays without a number.
    if (l.active && l.value) Text(m_MemDC, *l.value, CRect(r.left, r.top, x1 - 10, r.bottom), &b, c.text, 2);
  }
}

// The first text decides: if it is empty only the frame is drawn, whatever the other three hold.
void CSumWnd::DrawLensesToConsider(RECT rect, CString t1, CString t2, CString t3, CString t4)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  if (t1.IsEmpty()) return;
  const int x0 = rect.left + 5, x1 = rect.right - 5, y0 = rect.top + 5;
  // The height is cut into eight units; the title and the four lines take one each with half a
  // unit between them, 7 in all. With u = 20 the last line ends 140 px below y0, inside the 160
  // available.
  const double u = (rect.bottom - y0) / 8.0;
  const int f = RoundToInt(u), g = RoundToInt(u / 2.0);
  const CString texts[4] = {t1, t2, t3, t4};
  // The text with the most characters sets one font for all four lines, so they keep the same
  // size.
  const CString* longest = &texts[0];
  for (const CString& t : texts)
    if (t.GetLength() > longest->GetLength()) longest = &t;
  CMFont title(f, 400, L"Arial");
  CMFont list(FitFontHeight(rect.right - rect.left, *longest, f), 400, L"Arial");
  Text(m_MemDC, L"Lenses to Consider :", CRect(x0, y0, x1, y0 + f), &title, c.text, 0);
  int top = y0 + f + g;
  for (const CString& t : texts) {
    Text(m_MemDC, t, CRect(x0, top, x1, top + f), &list, c.text, 0);
    top += f + g;
  }
}
