// The compact wavefront panel, the depth-of-focus exam block and the refraction-analysis blocks.
#include "display/MFont.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

namespace {

constexpr double kDegrees = 57.29577951308232;
// Type numbers as WFMaskRms and WFMaskName take them.
constexpr int kHoTotal = 4, kComa = 5, kTrefoil = 6, kSpherical = 7;

// The rows the compact panel and the depth-of-focus block share.
class CCompactRows : public CCompactPanelRows {
public:
  // The exam pointer is kept but not owned; the exam must outlive this object, and the row methods
  // use it without a null test.
  CCompactRows(CDC& dc, CWFExam* exam, const RECT& rect, int slots) : CCompactPanelRows(dc, exam, rect, slots), m_exam(exam)
  {
  }
  void PupilScan(const RECT& r)
  {
    const CEyeImage& e = m_exam->m_eyeImage;
    // The pupil is stored as a radius and the scan as a diameter, both in micrometres, hence the
    // factors 0.002 and 0.001: a radius of 1500 shows as 3.00 mm. A pupil that wasn't found shows
    // dashes.
    const CString p = e.m_pupilFound ? FormatShown(L"Pupil %.2f mm  /  ", e.m_pupilMeanR * 0.002) : CString(L"Pupil ---  /  ");
    Text(p + FormatShown(L"Scan %.2f mm", m_exam->m_scanDiameter * 0.001), r, &m_row, m_c.text, 0);
  }
  void Refraction(double y)
  {
    double sphere, cylinder;
    int axis;
    WFRefraction(*m_exam, 2000.0, true, sphere, cylinder, axis);
    const COLORREF c = WFGradeColor(*m_exam, m_c);
    Text(L"  Halden Refraction", Row(y), &m_label, c, 0);
    Text(FormatShown(L"%+.2f D %+.2f D x %i° ", sphere, cylinder, axis), Row(y), &m_label, c, 2);
  }
  int HoTotal(double y)
  {
    // The split is measured on a template with one more blank than the drawn label, which keeps
    // the value clear of it. It is returned so that the caller can end its own label column at the
    // same place.
    const int xh = m_x0 + Width(&m_label, L"   HO Total @ D <= 0.00 mm");
    Text(FormatShown(L"  HO Total @ D <= %.2f mm", m_exam->m_wavefront.m_r * 0.002), Row(y, m_x0, xh), &m_label, m_c.text, 0);
    Text(FormatShown(L"%6.3f µ ", WFMaskRms(*m_exam, kHoTotal)), Row(y, xh, m_x1), &m_label, m_c.text, 2);
    return xh;
  }
  CWFExam* m_exam;
};

}  // namespace

void CSumWnd::DrawWFInfoCompact(CWFExam* exam, RECT rect, int showHeader, int showAngleAlpha)
{
  CCompactRows p(m_MemDC, exam, rect, 15);
  const int h = p.m_h, x0 = p.m_x0, x1 = p.m_x1;
  const PanelColors& c = p.m_c;
  if (showHeader == 1) {
    p.Header(c.red, c.text);
    p.PupilScan(p.Row(rect.top + 3 + 2.0 * h));
  }
  p.Names(L"  ");
  // The offsets below count from here whether or not the header is drawn, so hiding the header
  // leaves the rows in place.
  const double yR = rect.top + 3 + 3.0 * h;
  p.Refraction(yR);

  const int xz = x0 + p.Width(&p.m_label, L"          %.2f mm ");
  for (int k = 0; k < 4; ++k) {
    const double y = yR + (k + 1) * 0.8 * h;
    // Three zones from the settings, then the whole wavefront. A setting of 3000 gives radius 1500
    // and shows as 3.00 mm.
    const double radius = k < 3 ? g_Settings.zoneDiameter[k] * 0.5 : exam->m_wavefront.m_r;
    // A zone wider than the measured wavefront has no refraction: its size appears dimmed and its
    // row stays reserved. The fourth row uses the wavefront's own radius and can't fail this test.
    if (k < 3 && exam->m_wavefront.m_r < radius) {
      p.Text(FormatShown(L"         %.2f mm ", radius * 0.002), p.Row(y, x0, xz), &p.m_row, c.dim, 0);
      continue;
    }
    double sphere, cylinder, shown;
    int axis;
    // The size printed is the radius that WFRefraction hands back in shown, not the one asked for.
    WFRefraction(*exam, radius, false, sphere, cylinder, axis, &shown);
    p.Text(FormatShown(L"         %.2f mm ", shown * 0.002), p.Row(y, x0, xz), &p.m_row, c.text, 0);
    p.Text(FormatShown(L"%+.2f D ", sphere) + FormatShown(L"%+.2f D x ", cylinder) + FormatString(L"%i° ", axis),
           p.Row(y, xz, x1), &p.m_row, c.text, 2);
  }

  // The zone rows end at step 4, so step 5 stays blank and the aberration rows follow at steps 7
  // to 9.
  const int xh = p.HoTotal(yR + 6 * 0.8 * h);
  const int wv = p.Width(&p.m_row, L"+00.000 µ ");
  // Columns are laid out from the right edge: first room for the axis, then the value column to
  // its left.
  const int xv = x1 - p.Width(&p.m_row, L"x 000° ") - wv;
  const double* z = exam->m_wavefront.m_c;
  const struct {
    int type;
    const wchar_t* suffix;
  } rows[3] = {{kComa, L""}, {kSpherical, L" Aberration"}, {kTrefoil, L""}};
  for (int i = 0; i < 3; ++i) {
    const double y = yR + (7 + i) * 0.8 * h;
    p.Text(L"          " + WFMaskName(rows[i].type) + rows[i].suffix, p.Row(y, x0, xh), &p.m_row, c.text, 0);
    CString value = FormatShown(L"%6.3f µ ", WFMaskRms(*exam, rows[i].type));
    // An RMS has no sign, so it is taken from coefficient 12. A value that shows as zero gets
    // none, which avoids "+" or "-" before 0.000.
    if (rows[i].type == kSpherical && z[12] != 0.0 && !ShowsZero(value)) value = (z[12] > 0.0 ? L"+" : L"-") + value;
    p.Text(value, p.Row(y, xv, xv + wv), &p.m_row, c.text, 2);
    if (rows[i].type == kComa) {
      p.Text(L"x", p.Row(y, xv + wv, x1), &p.m_row, c.text, 0);
      // Rounding can reach a full turn: 359.6 becomes 360, and the remainder brings it back to 0.
      p.Text(FormatString(L"%i° ", RoundToInt(PolarAngle(z[7], z[8]) * kDegrees) % 360), p.Row(y, xv + wv, x1), &p.m_row,
             c.text, 2);
    } else if (rows[i].type == kTrefoil) {
      p.Text(L"x ", p.Row(y, xv + wv, x1), &p.m_row, c.text, 0);
      // Trefoil repeats every 120 degrees, so the angle is divided by 3 before rounding: 270 gives
      // 90, and 359.7 gives 120, which wraps to 0.
      p.Text(FormatString(L"%i° ", RoundToInt(PolarAngle(z[6], z[9]) * kDegrees / 3.0) % 120), p.Row(y, xv + wv, x1),
             &p.m_row, c.text, 2);
    }
  }

  // The angle line starts 1.6 line heights below the top of the last aberration row. The note
  // keeps its place two lines further down even when the angle isn't shown.
  const double yA = yR + 9 * 0.8 * h + 1.6 * h;
  if (showAngleAlpha) p.AngleAlpha(yA, exam->m_header.angleAlpha);
  p.Note(yA + 2.0 * h);
}

void CSumWnd::DrawDofExamInfo(CWFExam* exam, RECT rect, int showHeader, int curveIndex)
{
  CCompactRows p(m_MemDC, exam, rect, 8);
  const double h = p.m_h, top = rect.top;
  // Blue for the first curve, magenta for the second and the plain text colour for any other
  // index. The colour is used in the header only.
  const COLORREF curve = curveIndex == 0 ? RGB(0, 0, 255) : curveIndex == 1 ? RGB(255, 0, 255) : p.m_c.text;
  if (showHeader == 1) {
    p.Header(RGB(0, 0, 255), curve);
    p.PupilScan(CRect(p.m_x0, RoundToInt(top + 3 + 2 * h + 5), p.m_x1, RoundToInt(top + 3 + 3 * h + 10)));
  }
  p.Names(L"  ");
  p.Refraction(top + 3 + 3 * h);
  // The returned column edge isn't needed, as no aberration rows follow here.
  p.HoTotal(top + 3 + 4 * h);
  p.Note(top + 3 + 7 * h);
}

void CSumWnd::DrawRefractionAnalysisInfo(CWFExam* exam, RECT refraction, RECT information, RECT complaints, RECT zones,
                                         BOOL selected)
{
  CDC& dc = m_MemDC;
  const PanelColors c;
  // The information block's height sets the line pitch of the complaints and zones blocks too: 400
  // pixels give about 30 per line. Only the refraction line takes its font from its own rectangle.
  const double u = (information.bottom - information.top) / 13.33;
  CMFont refractionFont(RoundToInt(0.8 * (refraction.bottom - refraction.top)), 400, L"Arial");
  CMFont block(RoundToInt(1.1 * u), 400, L"Arial");
  CMFont small(RoundToInt(0.8 * u), 400, L"Arial");
  auto text = [&](const CString& s, const RECT& r, CFont* f, COLORREF col, int align) {
    DrawTextAligned(dc, s, r, f, col, align, (COLORREF)-1);
  };
  // Each row is a pixel taller than the pitch, so neighbouring rows overlap slightly.
  auto row = [&](const RECT& b, double y) { return CRect(b.left, RoundToInt(y), b.right, RoundToInt(y + u + 1)); };

  double sphere, cylinder;
  int axis;
  WFRefraction(*exam, 2000.0, true, sphere, cylinder, axis);
  const COLORREF grade = WFGradeColor(*exam, c);
  text(L" Halden Refraction        " + FormatShown(L"%+.2f D %+.2f D x %i° ", sphere, cylinder, axis), refraction,
       &refractionFont, grade, 2);

  const CExamHeader& hd = exam->m_header;
  const CEyeImage& eye = exam->m_eyeImage;
  const double B = information.top;
  text(FormatString(L"%s  %02i:%02i:%02i", FormatDate(hd.year, hd.month, hd.day), hd.hour, hd.minute, hd.second),
       row(information, B + 2 * u), &block, c.text, 0);
  const struct {
    const wchar_t* label;
    CString value;
  } sizes[3] = {
      {L" Limbus ", eye.m_limbusFound ? FormatShown(L"%.2f mm", eye.m_limbusMeanR * 0.002) : CString(L"---")},
      {L" Pupil ", eye.m_pupilFound ? FormatShown(L"%.2f mm", eye.m_pupilMeanR * 0.002) : CString(L"---")},
      {L" Scan ", FormatShown(L"%.2f mm", exam->m_scanDiameter * 0.001)},
  };
  for (int i = 0; i < 3; ++i) {
    text(sizes[i].label, row(information, B + (4 + i) * u), &block, c.text, 0);
    text(sizes[i].value, row(information, B + (4 + i) * u), &block, c.text, 2);
  }
  // The note and the results text in the rows left in the block, smaller when they need it.
  const CString note = DecodeNonLatinName(hd.note) + DecodeNonLatinName(hd.resultText);
  const int noteWidth = information.right - information.left;
  const NoteBlock notes = FitNoteBlock(dc, note, noteWidth, B + 8 * u, information.bottom, u, 0.92);
  CMFont noteFont(notes.fontHeight, 400, L"Arial");
  double y = B + 8 * u;
  for (const CString& line : notes.lines) {
    // The closing blank only pads: a line that fits without it goes without it.
    CString shown = L" " + line + L" ";
    if (PanelTextWidth(dc, &noteFont, shown) > noteWidth) shown = L" " + line;
    text(shown, CRect(information.left, RoundToInt(y), information.right, RoundToInt(y + notes.pitch + 1)), &noteFont, c.text, 0);
    // The step is the pitch that FitNoteBlock chose with its font, not u, since a long note may
    // have been set smaller.
    y += notes.pitch;
  }

  DrawRect(dc, complaints, selected ? c.text : c.dim, (COLORREF)-1);
  y = complaints.top + RoundToInt(0.5 * u);
  text(L" Higher-Order Total", row(complaints, y), &block, c.text, 0);
  text(FormatShown(L"%6.3f µ ", WFMaskRms(*exam, kHoTotal)), row(complaints, y), &block, c.text, 2);
  y += 3 * u;
  text(L" Potential Visual Complaints", row(complaints, y), &block, c.text, 0);
  for (const WFComplaint& item : WFComplaints(*exam)) {
    // Ungraded complaints are skipped before y moves on, so the list closes up without gaps.
    if (item.grade == 0) continue;
    y += u;
    COLORREF col;
    // The call also sets col, so it has to come before both texts.
    const wchar_t* marks = WFComplaintMarks(item.grade, c, col);
    text(item.label, row(complaints, y), &block, col, 0);
    text(marks, row(complaints, y), &block, col, 2);
  }
  // Only a found pupil has a size to complain about; one not found has radius 0.
  if (eye.m_pupilFound && eye.m_pupilMeanR < 1250.0) {
    y += u;
    text(L"     Small pupil", row(complaints, y), &block, c.text, 0);
    y += u;
    text(L"     Consider pinhole effect", row(complaints, y), &block, c.text, 0);
  }

  const double D = zones.top;
  text(L"Multi-zone refraction", row(zones, D + u), &block, c.text, 0);
  text(FormatShown(L" (VD = %.2f mm)", g_Settings.vertexDistance * 0.001), row(zones, D + u), &small, c.text, 2);
  // The zone lines' four columns in a font that lets all four fit the block's width.
  CMFont zoneFont(FitTextHeight(RoundToInt(1.1 * u), 400, L"Arial", {L"+0.00 D +00.00 D x 000° @00.00 mm "},
                                zones.right - zones.left),
                  400, L"Arial");
  // The sphere column holds its blank too: "+" is wider than "-" and would reach past it.
  const int w1 = PanelTextWidth(dc, &zoneFont, L"+0.00 D "), w2 = PanelTextWidth(dc, &zoneFont, L"+00.00 D x "),
            w3 = PanelTextWidth(dc, &zoneFont, L"000° ");
  // The template is narrower than a zone with its blank in our fonts: the column takes the
  // room beside it for the widest zone.
  const int w4 = std::max(PanelTextWidth(dc, &zoneFont, L"@%.2f mm"), PanelTextWidth(dc, &zoneFont, L"@00.00 mm "));
  // Running right edges of the four columns; the last is held to the block's edge, even if its
  // text is wider than the room left.
  const int a = zones.left + w1, b = a + w2, cc = b + w3, d = std::min<int>(zones.right, cc + w4);
  for (int k = 0; k < 4; ++k) {
    const double radius = k < 3 ? g_Settings.zoneDiameter[k] * 0.5 : exam->m_wavefront.m_r;
    // Unlike the compact panel, a zone beyond the wavefront draws nothing here. Its row stays
    // empty because the position below comes from k.
    if (k < 3 && exam->m_wavefront.m_r < radius) continue;
    double shown;
    // Overwrites the whole-eye sphere, cylinder and axis from above, which have been drawn by now.
    WFRefraction(*exam, radius, false, sphere, cylinder, axis, &shown);
    const CRect r = row(zones, D + 2 * u + (k + 1) * u);
    text(FormatShown(L"%+.2f D ", sphere), CRect(zones.left, r.top, a, r.bottom), &zoneFont, c.text, 1);
    text(FormatShown(L"%+.2f D x ", cylinder), CRect(a, r.top, b, r.bottom), &zoneFont, c.text, 2);
    text(FormatString(L"%i° ", axis), CRect(b, r.top, cc, r.bottom), &zoneFont, c.text, 2);
    text(FormatShown(L"@%.2f mm ", shown * 0.002), CRect(cc, r.top, d, r.bottom), &zoneFont, c.text, 2);
  }
}
