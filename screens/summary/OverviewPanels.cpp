// The brief wavefront blocks of the both-eye and lens screens and the font fitting they use.
#include "display/MFont.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "platform/base/Numbers.h"

#include <vector>

namespace {

constexpr int kHoTotal = 4;
constexpr double kSmallPupilRadius = 1250.0;  // µm

void Text(CDC& dc, const CString& s, const RECT& r, CFont* font, COLORREF c, int align)
{
  DrawTextAligned(dc, s, r, font, c, align, (COLORREF)-1);
}

COLORREF AlphaColor(double distance, const PanelColors& c)
{
  return distance < 300.0 ? c.green : distance < 500.0 ? c.yellow : c.red;
}

// The panel line of an angle, empty without one; a distance of exactly 0 has no direction.
CString AngleLine(CExamOffset& angle, const wchar_t* format)
{
  if (!angle.valid) return CString();
  if (angle.distance == 0.0) angle.angle = 0;
  return FormatShown(format, angle.distance * 0.001, angle.angle);
}

}  // namespace

int CSumWnd::FitFontHeight(int width, const CString& text, int height)
{
  for (int h = height;;) {
    CMFont font(h, 400, L"Arial");
    if (PanelTextWidth(m_MemDC, &font, text + L"  ") <= width) return h;
    const int next = RoundToInt(0.9 * h);
    // From 5 px down the steps no longer shrink the font: the text keeps the smallest height.
    if (next == h || next <= 0) return h;
    h = next;
  }
}

void CSumWnd::DrawWFBrief(CWFExam* exam, RECT rect)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  const int x0 = rect.left + 3, x1 = rect.right - 3;
  const double h = (rect.bottom - rect.top) / 6.0;
  CMFont font(RoundToInt(0.9 * h), 400, L"Arial");
  auto line = [&](int k) { return BlockLine(x0, x1, rect.top, h, k); };
  auto text = [&](const CString& s, int k, COLORREF col, int align) { Text(m_MemDC, s, line(k), &font, col, align); };

  const CExamHeader& hd = exam->m_header;
  text(L"WF ", 0, hd.eye == 3 || hd.eye == 4 ? c.red : c.text, 0);
  text(PanelDateText(hd, L" %s  %02i:%02i:%02i"), 0, c.text, 2);
  text(L" ", 1, c.text, 2);

  const CEyeImage& e = exam->m_eyeImage;
  const CString pupil = e.m_pupilFound ? FormatShown(L"%.2f", e.m_pupilMeanR * 0.002) : CString(L"---");
  text(L" Pupil / Scan", 2, c.text, 0);
  text(pupil + L" / " + FormatShown(L"%.2f", exam->m_scanDiameter * 0.001) + L" mm ", 2, c.text, 2);

  double sphere, cylinder;
  int axis;
  WFRefraction(*exam, 2000.0, true, sphere, cylinder, axis);
  const COLORREF grade = WFGradeColor(*exam, c);
  text(L" Halden Refraction", 3, grade, 0);
  text(FormatShown(L"%+.2f D %+.2f D x %i° ", sphere, cylinder, axis), 3, grade, 2);

  text(L" HO Total", 4, c.text, 0);
  text(FormatShown(L"%6.3f µ ", WFMaskRms(*exam, kHoTotal)), 4, c.text, 2);
  text(BriefNoteLine(m_MemDC, &font, hd, x1 - x0), 5, c.text, 0);
}

void CSumWnd::DrawVisualComplaints(CWFExam* exam, RECT rect, int rows)
{
  const PanelColors c;
  DrawRect(m_MemDC, rect, c.dim, (COLORREF)-1);
  if (rows <= 0) return;
  const double L = (rect.bottom - rect.top) / (double)rows;
  struct Row {
    const wchar_t* label;
    const wchar_t* marks;
    COLORREF col;
  };
  std::vector<Row> lines{{L" Potential Visual Complaints", nullptr, c.text}};
  for (const WFComplaint& item : WFComplaints(*exam)) {
    if (item.grade == 0) continue;
    COLORREF col;
    const wchar_t* marks = WFComplaintMarks(item.grade, c, col);
    lines.push_back({item.label, marks, col});
  }
  // An undetected pupil has radius 0, which says nothing about its size.
  const CEyeImage& e = exam->m_eyeImage;
  if (e.m_pupilFound && e.m_pupilMeanR < kSmallPupilRadius) {
    lines.push_back({L"     Small pupil", nullptr, c.text});
    lines.push_back({L"     Consider pinhole effect", nullptr, c.text});
  }
  // Rows past the last would run over the block below: they are left out.
  if ((int)lines.size() > rows) lines.resize(rows);
  // In a narrow block the heading is wider than the block: the font comes down until every
  // row fits its width, never below a readable height.
  std::vector<CString> widths;
  for (const Row& r : lines) widths.push_back(CString(r.label) + (r.marks ? CString(L" ") + r.marks : CString()));
  CMFont font(FitTextHeight(RoundToInt(1.1 * L), 400, L"Arial", widths, rect.right - rect.left, 12), 400, L"Arial");
  for (int k = 0; k < (int)lines.size(); ++k) {
    const CRect r = BlockLine(rect.left, rect.right, rect.top, L, k);
    Text(m_MemDC, lines[k].label, r, &font, lines[k].col, 0);
    if (lines[k].marks) Text(m_MemDC, lines[k].marks, r, &font, lines[k].col, 2);
  }
}

void CSumWnd::DrawAngleDistances(CWFExam* exam, RECT rect)
{
  const PanelColors c;
  const double L = (rect.bottom - rect.top) / 10.0;
  const CRect upper(rect.left, rect.top, rect.right, rect.top + RoundToInt(3 * L));
  const CRect lower(rect.left, upper.bottom + 10, rect.right, rect.bottom);
  DrawRect(m_MemDC, upper, c.dim, (COLORREF)-1);
  DrawRect(m_MemDC, lower, c.dim, (COLORREF)-1);

  CExamHeader& hd = exam->m_header;
  CString rest = hd.resultText;
  const bool onDots = exam->m_alignedOnIrDots == 1;
  if (onDots) {
    CString alpha = AngleLine(hd.angleAlpha, L"Angle Alpha Distance:    %.3f mm @ %i°");
    CString kappa = AngleLine(hd.angleKappa, L"Angle Kappa Distance:   %.3f mm @ %i°");
    if (!alpha.IsEmpty()) rest.Replace(alpha, L"");
    if (!kappa.IsEmpty()) rest.Replace(kappa, L"");
    alpha.Replace(L"lpha Distance", L"");
    kappa.Replace(L"appa Distance", L"");
    const int H = upper.Height() / 2;
    const CString& longer = alpha.GetLength() > kappa.GetLength() ? alpha : kappa;
    CMFont fitted(FitFontHeight(rect.right - rect.left - 3, longer, RoundToInt(0.8 * H)), 400, L"Arial");
    const double a = hd.angleAlpha.valid ? hd.angleAlpha.distance : 0.0;
    Text(m_MemDC, L" " + alpha + L" ", BlockLine(rect.left + 3, rect.right, upper.top, H, 0), &fitted, AlphaColor(a, c), 0);
    Text(m_MemDC, L" " + kappa + L" ", BlockLine(rect.left + 3, rect.right, upper.top, H, 1), &fitted, c.text, 0);
  }

  // The result lines without their line feeds, in one font, brought down where the widest would
  // not fit the block.
  std::vector<std::pair<CString, bool>> pieces;  // a line, and whether it is shown
  int height = RoundToInt(0.8 * L);
  const std::wstring& t = rest.str();
  for (size_t start = 0; start < t.size();) {
    const size_t end = t.find(L'\n', start);
    const size_t stop = end == std::wstring::npos ? t.size() : end + 1;
    const CString piece(t.substr(start, (end == std::wstring::npos ? stop : end) - start));
    start = stop;
    if (piece.IsEmpty()) continue;
    const bool angle = piece.Find(L"Alpha") >= 0 || piece.Find(L"Kappa") >= 0;
    pieces.emplace_back(L" " + piece + L" ", !angle || onDots);
    if (pieces.back().second) height = FitTextHeight(height, 400, L"Arial", {pieces.back().first}, rect.right - rect.left - 3);
  }
  CMFont lines(height, 400, L"Arial");
  double y = lower.top;
  for (const auto& [piece, shown] : pieces) {
    y += L;
    if (shown) Text(m_MemDC, piece, CRect(rect.left + 3, RoundToInt(y), rect.right, RoundToInt(y + L + 1)), &lines, c.text, 0);
  }
}
