// The corneal topography text panels: summary, detailed and compact, with the keratoconus colouring.
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Both limits are compared with a strict "greater than": a central power of exactly 47.2 keeps the
// plain text colour, 47.3 turns yellow.
constexpr double kWarnApexPower = 47.2;  // D
constexpr double kWarnIS = 1.4;  // D
// Marks the mean rows, which have no meridian; Axis draws neither "x" nor degrees for it.
constexpr int kNoAxis = -1;

// "-0.00 D " would suggest a sign the value does not have.
CString ISText(double value)
{
  // The comparison works on the formatted text, so it catches whatever rounds to zero from below:
  // -0.004 gives "-0.00 D " and is shown as "0.00 D ". The trailing blank must stay the same in
  // the format and in both literals.
  const CString s = FormatShown(L"%.2f D ", value);
  return s == CString(L"-0.00 D ") ? CString(L"0.00 D ") : s;
}

// The value rows every topography panel shares, drawn into given rows between xL and xR.
class CCTRows {
public:
  // Keeps references to the device context, the exam and the colours, so all three must outlive
  // this object. The suspect state is read once here and decides the colours for every row drawn
  // later.
  CCTRows(CDC& dc, const CCTExam& exam, const PanelColors& c, int xL, int xR)
      : m_dc(dc), m_x(exam), m_c(c), m_xL(xL), m_xR(xR), m_suspect(exam.IsKeratoconusSuspect() != 0)
  {
    // Suspicion outranks the single limits: a suspect exam gets the steep colour on both the
    // central and the I-S row, even if neither value exceeds its own limit.
    m_central = m_suspect ? c.steep : exam.m_apexPower > kWarnApexPower ? c.yellow : c.text;
    m_is = m_suspect ? c.steep : exam.m_isValue > kWarnIS ? c.yellow : c.text;
  }

  void Text(const CString& s, const RECT& r, CFont* font, COLORREF color, int align)
  {
    DrawTextAligned(m_dc, s, r, font, color, align, (COLORREF)-1);
  }
  int Width(CFont* font, const CString& s) { return PanelTextWidth(m_dc, font, s); }
  static CRect Span(const RECT& row, int x0, int x1) { return CRect(x0, row.top, x1, row.bottom); }

  bool Processed() const { return m_x.m_processed != 0; }
  bool Refractive() const { return Processed() && m_x.m_refractive3mmValid; }
  bool SimK() const { return Processed() && m_x.m_simKValid; }
  bool ISShown() const { return Processed() && m_x.m_isValid; }

  // Row 0 steep, 1 flat, 2 astigmatism, 3 effective (boxed). Columns are measured in measure,
  // values drawn in font and the "x" in xFont.
  void RefractiveRow(const RECT& r, int row, const CString& label, CFont* font, CFont* measure, CFont* xFont)
  {
    // The label is drawn before the validity check, so an exam without refractive data still shows
    // the row's name with an empty value column.
    const COLORREF col = RowColor(row);
    Text(label, r, font, col, 0);
    if (!Refractive()) return;
    // Fixed sample texts give the column widths, so the values of all rows line up whatever their
    // digits. With m_xR = 300 and widths of 40 and 50, the power stands in 210 to 260 and the axis
    // in 260 to 300.
    const int w2 = Width(measure, L"x 000° "), w1 = Width(measure, L"00.00 D ");
    const int power = m_xR - w2;
    const double values[4] = {m_x.m_refractiveMax, m_x.m_refractiveMin, m_x.m_refractiveCylinder, m_x.m_refractiveMean};
    // The four arrays are indexed by row and must keep the same order. The astigmatism row borrows
    // the steep meridian as its axis.
    const int axes[4] = {m_x.m_refractiveMaxMeridian, m_x.m_refractiveMinMeridian, m_x.m_refractiveMaxMeridian, kNoAxis};
    if (row == 3) Box(r, font, power);
    Text(FormatShown(L"%.2f D ", values[row]), Span(r, power - w1, power), font, col, 2);
    Axis(Span(r, power, m_xR), axes[row], font, xFont, col);
  }

  // Row 0 steep, 1 flat, 2 delta, 3 average (boxed); fonts as in RefractiveRow.
  void SimKRow(const RECT& r, int row, const CString& label, CFont* font, CFont* measure, CFont* xFont)
  {
    const COLORREF col = RowColor(row);
    Text(label, r, font, col, 0);
    if (!SimK()) return;
    // Three columns are counted back from the right edge: axis, power, then radius. The radius
    // column is kept free even in the delta row, so the powers stay aligned.
    const int wc = Width(measure, L"x 000° "), wb = Width(measure, L"00.00 D "), wa = Width(measure, L"0.00 mm / ");
    const int power = m_xR - wc;
    // The radii are in micrometres and shown in millimetres: 7800 becomes "7.80 mm / ". The -1
    // marks the delta row, which has no radius and skips that column.
    const double radii[4] = {m_x.m_steepRadius, m_x.m_flatRadius, -1.0, m_x.m_meanRadius};
    const double powers[4] = {m_x.m_steepK, m_x.m_flatK, m_x.m_simKCylinder, m_x.m_meanK};
    const int axes[4] = {m_x.m_steepAxis, m_x.m_flatAxis, m_x.m_steepAxis, kNoAxis};
    if (row == 3) Box(r, font, power);
    if (radii[row] >= 0.0)
      Text(FormatShown(L"%.2f mm / ", radii[row] * 0.001), Span(r, power - wb - wa, power - wb), font, col, 2);
    Text(FormatShown(L"%.2f D ", powers[row]), Span(r, power - wb, power), font, col, 2);
    Axis(Span(r, power, m_xR), axes[row], font, xFont, col);
  }

  void EffectiveRP(const RECT& r, CFont* font)
  {
    Text(L"  Effective RP", r, font, m_c.text, 0);
    if (Refractive()) Text(FormatShown(L"%.2f D ", m_x.m_refractiveMean), r, font, m_c.text, 2);
  }
  void Central(const RECT& r, const CString& label, CFont* font)
  {
    // Unlike the rows that keep their label, this one vanishes completely for an unprocessed exam;
    // the I-S row does the same when its value is not valid.
    if (!Processed()) return;
    Text(label, r, font, m_central, 0);
    Text(FormatShown(L"%.2f mm / %.2f D ", m_x.m_apexAxialRadius * 0.001, m_x.m_apexPower), r, font, m_central, 2);
  }
  void BestSphere(const RECT& r, CFont* font)
  {
    Text(L" Best Fit Sphere", r, font, m_c.text, 0);
    if (Processed()) Text(FormatShown(L"R0 = %.2f mm ", m_x.m_bestSphere.m_R0 * 0.001), r, font, m_c.text, 2);
  }
  void BestConicoid(const RECT& r, CFont* font)
  {
    const CString label = L" Best Fit Conicoid";
    const CConicSurface& s = m_x.m_bestConicoid;
    // An empty value stands for an unprocessed exam and takes the short way below, where the label
    // alone needs no fitting.
    const CString value = Processed() ? FormatShown(L"R0 = %.2f mm Q = %.2f e = %.2f ", s.m_R0 * 0.001, s.m_Q, s.GetEccentricity()) : CString();
    // The longest row of the panel: where the label and the value would meet, the row's font
    // comes down until a blank stays between them.
    if (value.IsEmpty()) {
      Text(label, r, font, m_c.text, 0);
      return;
    }
    LOGFONT lf{};
    font->GetLogFont(&lf);
    // The fit measures label, two blanks and value as one string against the row width. Weight and
    // face are those of the caller's font; only the height may differ, and label and value share
    // it.
    CMFont fitted(FitTextHeight(lf.lfHeight, lf.lfWeight, lf.lfFaceName, {label + L"  " + value}, r.right - r.left),
                  lf.lfWeight, lf.lfFaceName);
    Text(label, r, &fitted, m_c.text, 0);
    Text(value, r, &fitted, m_c.text, 2);
  }
  void SphAb(const RECT& r, const CString& label, CFont* font)
  {
    Text(label, r, font, m_c.text, 0);
    if (Processed()) Text(FormatShown(L"%.3f µ ", m_x.m_cornealSphericalAberration), r, font, m_c.text, 2);
  }
  void IS(const RECT& r, const CString& label, CFont* font)
  {
    if (!ISShown()) return;
    Text(label, r, font, m_is, 0);
    Text(ISText(m_x.m_isValue), r, font, m_is, 2);
  }

  CDC& m_dc;
  const CCTExam& m_x;
  const PanelColors& m_c;
  int m_xL, m_xR;
  bool m_suspect;
  COLORREF m_central, m_is;

private:
  COLORREF RowColor(int row) const { return row == 0 ? m_c.steep : row == 1 ? m_c.flat : m_c.text; }
  void Axis(const RECT& r, int axis, CFont* font, CFont* xFont, COLORREF col)
  {
    if (axis == kNoAxis) return;
    Text(L"x", r, xFont, col, 0);
    Text(FormatString(L"%i° ", axis), r, font, col, 2);
  }
  // The boxed row's outline runs from under its label's indent to the power column's end.
  void Box(const RECT& r, CFont* font, int right)
  {
    // Inside its own row: the row's first and last pixel lines are its neighbours' too.
    CRect box = Span(r, m_xL + Width(font, L"     ") - 3, right);
    box.DeflateRect(0, 1);
    DrawRect(m_dc, box, m_c.text, (COLORREF)-1);
  }
};

// The lines of the summary and detailed panels; the detailed panel packs them into 22 rows.
// The detailed panel's type stays four pixels short of its row: a cell of 1.1 rows ran into the
// rows beside it and the boxes round the effective and average values.
double DetailedRowFont(double row) { return HeightOfTypeSize(std::max(1, (int)std::floor(row) - 4)) / row; }

// Ties the shared value rows to the line grid of CPanelLines: each method turns a line number into
// a rectangle and passes it on with the panel's one normal font.
class CCTFullPanel : public CPanelLines {
public:
  // The detailed panel divides its height less 5 pixels by 22.5, the summary its full height by
  // 33. A detailed panel 500 high gets rows of 22 pixels and a type size of 18; rows too low for
  // the four-pixel margin still get a size of 1.
  CCTFullPanel(CDC& dc, CCTExam* exam, const RECT& rect, bool detailed)
      : CPanelLines(dc, exam, rect, detailed, detailed ? (rect.bottom - rect.top - 5) / 22.5 : (rect.bottom - rect.top) / 33.0,
                    detailed ? DetailedRowFont((rect.bottom - rect.top - 5) / 22.5) : 0.85, detailed ? 1.65 : 1.32),
        m_rows(dc, *exam, m_c, m_x0, m_x1), m_exam(exam)
  {
  }

  void LimbusPupil(int k)
  {
    const CEyeImage& e = m_exam->m_eyeImage;
    // The factor 0.002 doubles the mean radius and turns micrometres into millimetres: 5900 gives
    // a diameter of 11.80. Limbus and pupil are tested separately, so one may show dashes beside
    // the other's number.
    const CString l = e.m_limbusFound ? FormatShown(L"%.2f", e.m_limbusMeanR * 0.002) : CString(L"---");
    const CString p = e.m_pupilFound ? FormatShown(L"%.2f", e.m_pupilMeanR * 0.002) : CString(L"---");
    Text(L" Limbus / Pupil", Line(k), m_c.text, 0);
    Text(l + L" / " + p + L" mm ", Line(k), m_c.text, 2);
  }
  void Heading(int k, const wchar_t* text) { Text(text, Line(k), m_c.text, 0); }
  void Refractive(int k, int row)
  {
    static const wchar_t* kLabels[4] = {L"     Steep", L"     Flat", L"     Astigmatism", L"     Effective"};
    m_rows.RefractiveRow(Line(k), row, kLabels[row], &m_normal, &m_normal, &m_normal);
  }
  void SimK(int k, int row)
  {
    static const wchar_t* kLabels[4] = {L"     Steep", L"     Flat", L"     Delta", L"     Average"};
    m_rows.SimKRow(Line(k), row, kLabels[row], &m_normal, &m_normal, &m_normal);
  }
  void Central(int k) { m_rows.Central(Line(k), L" Central Radius / Power", &m_normal); }
  void BestSphere(int k) { m_rows.BestSphere(Line(k), &m_normal); }
  void BestConicoid(int k) { m_rows.BestConicoid(Line(k), &m_normal); }
  void SphAb(int k) { m_rows.SphAb(Line(k), L" Corneal SphAb @ D = 6.00 mm", &m_normal); }
  void IS(int k) { m_rows.IS(Line(k), L" I-S Axial Power @ D = 6.00 mm", &m_normal); }
  void Suspect(const RECT& r, COLORREF color)
  {
    // Draws nothing for an unsuspicious exam, so callers may ask for the line unconditionally.
    if (m_rows.m_suspect) Text(L" Suspect Keratoconus?", r, color, 0);
  }
  // Up to lines note lines, the first with its top at y, each h + 1 high.
  void Notes(double y, int lines)
  {
    // Decoded before wrapping, so that the widths are measured on the characters that are drawn.
    const CString note = DecodeNonLatinName(m_exam->m_header.note);
    for (const CString& piece : WrapNote(m_dc, &m_normal, note, m_x1 - m_x0, NoteCut::ToBlank, lines)) {
      // y stays fractional and is rounded only for drawing, so the error does not add up: steps of
      // 18.4 from 100 give tops of 100, 118 and 137.
      Text(L" " + piece + L" ", CRect(m_x0, RoundToInt(y), m_x1, RoundToInt(y + m_h + 1)), m_c.text, 0);
      y += m_h;
    }
  }

  // Built from the colours and column edges of the base class, which exist by then. It refers to
  // the base's colours and does not copy them.
  CCTRows m_rows;
  CCTExam* m_exam;
};

}  // namespace

// Draws on a fixed line grid in which the unused line numbers are the gaps between blocks. Only
// the suspect line and the note are placed by running position, since the first pushes the second
// down.
void CSumWnd::DrawCTSummaryInfo(CCTExam* exam, RECT rect)
{
  CCTFullPanel p(m_MemDC, exam, rect, false);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  p.Header(0, true);
  p.Records(2, 3, 4, L" ");
  p.LimbusPupil(6);
  p.Heading(8, L" Refractive Power @ D <= 3.00 mm");
  for (int r = 0; r < 4; ++r) p.Refractive(9 + r, r);
  p.Heading(14, L" Sim K @ D = 3.00 mm");
  for (int r = 0; r < 4; ++r) p.SimK(15 + r, r);
  p.Central(20);
  p.BestSphere(22);
  p.BestConicoid(24);
  p.SphAb(26);
  p.IS(28);
  double last = p.SlotY(28);
  if (p.m_rows.m_suspect) {
    // The suspect line starts about one and a half lines below the I-S line, at +30 pixels for
    // lines of 20.
    last += p.m_h + std::trunc(p.m_h / 2);
    p.Suspect(CRect(p.m_x0, RoundToInt(last), p.m_x1, RoundToInt(last + p.m_h + 1)), p.m_c.steep);
  }
  // Three note lines fit under the I-S line; under a suspect's line they would run out of the
  // panel, so they stop at its last line.
  const double first = last + 2 * p.m_h;
  // Counts the note lines that start no later than slot 32, three at most. With slots 20 pixels
  // apart and measured from slot 28, a suspect's note starts at +70 and the limit is +80, so one
  // line fits. The 1e-6 keeps a line that lands exactly on the limit from being lost to rounding.
  int lines = 0;
  while (lines < 3 && first + lines * p.m_h <= p.SlotY(32) + 1e-6) ++lines;
  p.Notes(first, lines);
}

// Entry k of flags switches line k, so the array needs at least 22 entries. Lines have fixed
// places: one that is switched off leaves a blank and nothing below moves up.
void CSumWnd::DrawCTInfoDetailed(CCTExam* exam, const int* flags, RECT rect)
{
  CCTFullPanel p(m_MemDC, exam, rect, true);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  if (flags[0]) p.Header(0, true);
  p.Records(flags[1] ? 1 : -1, flags[2] ? 2 : -1, flags[3] ? 3 : -1, L" ");
  if (flags[4]) p.LimbusPupil(4);
  if (flags[5]) p.Heading(5, L" Refractive Power @ D <= 3.00 mm");
  for (int r = 0; r < 4; ++r)
    if (flags[6 + r]) p.Refractive(6 + r, r);
  if (flags[10]) p.Heading(10, L" Sim K @ D = 3.00 mm");
  for (int r = 0; r < 4; ++r)
    if (flags[11 + r]) p.SimK(11 + r, r);
  if (flags[15]) p.Central(15);
  if (flags[16]) p.BestSphere(16);
  if (flags[17]) p.BestConicoid(17);
  if (flags[18]) p.SphAb(18);
  if (flags[19]) p.IS(19);
  // Needs both the flag and a suspect exam, as Suspect tests the second itself.
  if (flags[20]) p.Suspect(p.Line(20), p.m_c.red);
  if (flags[21]) p.Notes(p.SlotY(21), 1);
}

void CSumWnd::DrawCTInfoCompact(CCTExam* exam, RECT rect)
{
  const bool suspect = exam->IsKeratoconusSuspect() != 0;
  // A suspect exam asks for one more row, which makes room for the extra line drawn near the end.
  CCompactPanelRows p(m_MemDC, exam, rect, suspect ? 16 : 15);
  CCTRows rows(m_MemDC, *exam, p.m_c, p.m_x0, p.m_x1);
  // g is the gap between the single-value lines below, cut to whole pixels: for h = 15 it is 12,
  // so those lines are 27 apart.
  const double h = p.m_h, y0 = rect.top + 3, g = std::trunc(0.8 * h);
  p.Header(p.m_c.red, p.m_c.text, true);
  p.Names(L"    ");

  double y;  // the top of the keratometry block's last row
  // Both branches draw three rows only, so the boxed mean row does not appear here; EffectiveRP
  // below shows the refractive mean in either case. Each branch must leave y at the top of its own
  // last row, because everything below is placed from there.
  if (g_Settings.showSimK) {
    static const wchar_t* kLabels[3] = {L"          Steep", L"          Flat", L"          Delta"};
    p.Text(L"  Sim K @ 3.00 mm", p.Row(y0 + 2 * h), &p.m_label, p.m_c.text, 0);
    for (int r = 0; r < 3; ++r) rows.SimKRow(p.Row(y0 + (3 + r) * h), r, kLabels[r], &p.m_row, &p.m_label, &p.m_row);
    y = y0 + 5 * h;
  } else {
    static const wchar_t* kLabels[3] = {L"          Steep", L"          Flat", L"          Astigmatism"};
    p.Text(L"  Refractive Power @ D <= 3.00 mm", p.Row(y0 + 2 * h), &p.m_label, p.m_c.text, 0);
    for (int r = 0; r < 3; ++r)
      rows.RefractiveRow(p.Row(y0 + (2.8 + 0.8 * r) * h), r, kLabels[r], &p.m_row, &p.m_row, &p.m_label);
    // Matches the last row of the loop: 2.8 + 2 * 0.8 = 4.4. A change to the row spacing has to be
    // carried over here.
    y = y0 + 4.4 * h;
  }

  y += 1.6 * h;
  rows.EffectiveRP(p.Row(y), &p.m_label);
  y += h + g;
  rows.Central(p.Row(y), L"  Central Radius / Power", &p.m_label);
  y += h + g;
  rows.SphAb(p.Row(y), L"  Corneal SphAb @ D = 6.00 mm", &p.m_label);
  y += h + g;
  rows.IS(p.Row(y), L"  I-S Axial Power @ D = 6.00 mm", &p.m_label);
  if (suspect) {
    y += h + std::trunc(h / 2);
    p.Text(L"  Suspect Keratoconus?", p.Row(y), &p.m_label, p.m_c.steep, 0);
  }
  p.Note(y + h + g);
}

// Fills nine equal lines: title and date, block heading, three values, effective power, spherical
// aberration, I-S and the note. The single values are written directly in the plain text colour,
// without the yellow and steep warnings of the other panels.
void CSumWnd::DrawCTBrief(CCTExam* exam, RECT rect)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  const int x0 = rect.left + 3, x1 = rect.right - 3;
  const double h = (rect.bottom - rect.top) / 9.0;
  // The font takes nine tenths of a line: a panel 180 high has lines of 20 and a font height of
  // 18.
  CMFont font(RoundToInt(0.9 * h), 400, L"Arial");
  CCTRows rows(m_MemDC, *exam, c, x0, x1);
  auto line = [&](int k) { return BlockLine(x0, x1, rect.top, h, k); };
  auto text = [&](const CString& s, const RECT& r, COLORREF col, int align) { rows.Text(s, r, &font, col, align); };

  const CExamHeader& hd = exam->m_header;
  const COLORREF eye = hd.eye == 3 || hd.eye == 4 ? c.red : c.text;
  if (hd.mode == 2) {
    // Measured with one blank more than the label drawn below, which leaves a gap before "Manual".
    const int w = rows.Width(&font, L"  CT ");
    text(L" CT", BlockLine(x0, x0 + w, rect.top, h, 0), eye, 0);
    text(L"Manual", BlockLine(x0 + w, x1, rect.top, h, 0), c.red, 0);
  } else {
    text(L" CT", line(0), eye, 0);
  }
  text(PanelDateText(hd, L" %s  %02i:%02i:%02i"), line(0), c.text, 2);

  if (g_Settings.showSimK) {
    static const wchar_t* kLabels[3] = {L"     Steep", L"     Flat", L"     Delta"};
    text(L" Sim K @ 3.00 mm", line(1), c.text, 0);
    for (int r = 0; r < 3; ++r) rows.SimKRow(line(2 + r), r, kLabels[r], &font, &font, &font);
  } else {
    static const wchar_t* kLabels[3] = {L"     Steep", L"     Flat", L"     Astigmatism"};
    text(L" Refractive Power @ D <= 3.00 mm", line(1), c.text, 0);
    for (int r = 0; r < 3; ++r) rows.RefractiveRow(line(2 + r), r, kLabels[r], &font, &font, &font);
  }

  text(L" Effective Ref Pwr @ 3.00m", line(5), c.text, 0);
  if (rows.Refractive()) text(FormatShown(L"%.2f D ", exam->m_refractiveMean), line(5), c.text, 2);
  text(L" Corneal SphAb @ D = 6.00 mm", line(6), c.text, 0);
  if (rows.Processed()) text(FormatShown(L"%.3f µ ", exam->m_cornealSphericalAberration), line(6), c.text, 2);
  text(L" I-S Axial Power @ D = 6.00 mm", line(7), c.text, 0);
  // The label above stays even when the value is not valid, unlike in CCTRows::IS, where the whole
  // row is left out.
  if (rows.ISShown()) text(ISText(exam->m_isValue), line(7), c.text, 2);
  text(BriefNoteLine(m_MemDC, &font, hd, x1 - x0), line(8), c.text, 0);
}
