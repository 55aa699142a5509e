// The wavefront exam text panels: one line catalogue, three geometries.
#include "database/Database.h"
#include "database/Physician.h"
#include "display/MFont.h"
#include "exam/RecordFiles.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/ui/Font.h"
#include "screens/summary/PanelText.h"
#include "screens/summary/SumWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <cmath>

namespace {

constexpr double kDegrees = 57.29577951308232;

// The simplified screens' comparison and visual-function panels keep the detailed panel's
// slots; their aberration panel keeps the summary panel's.
enum class WFPanelKind { Detailed, Summary, Angle, SimpleComparison, SimpleVisual, SimpleAberration };

bool DetailedSlots(WFPanelKind kind)
{
  return kind == WFPanelKind::Detailed || kind == WFPanelKind::SimpleComparison || kind == WFPanelKind::SimpleVisual;
}

// The line height: the detailed panel divides the height less 5 pixels, the simplified
// comparison and visual-function panels the full height.
double SlotHeight(const RECT& rect, WFPanelKind kind, double slots)
{
  const bool full = kind == WFPanelKind::SimpleComparison || kind == WFPanelKind::SimpleVisual;
  return (rect.bottom - rect.top - (full ? 0 : 5)) / slots;
}

// One call's drawing of a wavefront panel: geometry, fonts and the line catalogue.
class CWFPanel : public CPanelLines {
public:
  CWFPanel(CDC& dc, CWFExam* exam, const RECT& rect, WFPanelKind kind, double slots)
      : CPanelLines(dc, exam, rect, DetailedSlots(kind), SlotHeight(rect, kind, slots),
                    NormalSize(kind), DetailedSlots(kind) ? 1.65 : 1.2),
        m_exam(exam), m_kind(kind), m_bottom(rect.bottom), m_vd(FormatShown(L"VD = %.2f mm ", g_Settings.vertexDistance * 0.001)),
        // The zone line's columns were measured for narrower digits: its font shrinks until the
        // vertex distance still fits the panel, and the columns follow the font.
        m_zone(FitTextHeight(RoundToInt(m_h * NormalSize(kind)), 400, L"Arial",
                             {L"+00.00 D +00.00 D x 000° @ D <= %.2f mm " + m_vd}, m_x1 - m_x0),
               400, L"Arial")
  {
    m_W1 = PanelTextWidth(dc, &m_zone, L"+00.00 D ");
    m_W2 = PanelTextWidth(dc, &m_zone, L"+00.00 D x ");
    m_W3 = PanelTextWidth(dc, &m_zone, L"000° ");
    m_W4 = PanelTextWidth(dc, &m_zone, L"@ D <= %.2f mm ");
    m_WV = Width(L"+00.000 µ ");
    m_WA = Width(L"x 000° ");
    m_xv = m_x1 - m_WA - m_WV;
  }

  bool Simplified() const
  {
    return m_kind == WFPanelKind::SimpleComparison || m_kind == WFPanelKind::SimpleVisual ||
           m_kind == WFPanelKind::SimpleAberration;
  }

  CString PupilScan() const
  {
    const CEyeImage& e = m_exam->m_eyeImage;
    const CString p = e.m_pupilFound ? FormatShown(L"%.2f", e.m_pupilMeanR * 0.002) : CString(L"---");
    return p + L" / " + FormatShown(L"%.2f", m_exam->m_scanDiameter * 0.001) + L" mm ";
  }
  void PupilLine(int k)
  {
    if (m_kind == WFPanelKind::Angle || Simplified()) {
      // The simplified panels read no limbus result.
      const CEyeImage& e = m_exam->m_eyeImage;
      const CString l = m_kind == WFPanelKind::Angle && e.m_limbusFound ? FormatShown(L"%.2f", e.m_limbusMeanR * 0.002)
                                                                         : CString(L"---");
      Text(L" Limbus / Pupil / Scan", Line(k), m_c.text, 0);
      Text(l + L" / " + PupilScan(), Line(k), m_c.text, 2);
    } else {
      Text(L" Pupil / Scan", Line(k), m_c.text, 0);
      Text(PupilScan(), Line(k), m_c.text, 2);
    }
  }

  void FixationLine(int k)
  {
    const double f = m_exam->m_targetPosition;
    CString v = FormatShown(L"%.2f D ", std::fabs(f));
    if (f < -0.001 && !ShowsZero(v)) v = L"- " + v;
    else if (f > 0.001 && !ShowsZero(v)) v = L"+ " + v;
    Text(L" Fixation Target Position", Line(k), m_c.text, 0);
    Text(v, Line(k), m_c.text, 2);
  }

  void RefractionLine(int k)
  {
    const COLORREF c = WFGradeColor(*m_exam, m_c);
    const CRect r = DetailedSlots(m_kind) ? Line(k) : Line(k, m_x0 + 4, m_x1 - 4);
    double sphere, cylinder;
    int axis;
    WFRefraction(*m_exam, 2000.0, true, sphere, cylinder, axis);
    Text(L" Halden Refraction", r, c, 0);
    Text(FormatShown(L"%+.2f D %+.2f D x %i° ", sphere, cylinder, axis), r, c, 2);
  }

  void ZoneLine(int k, int zone)
  {
    const double radius = zone < 3 ? g_Settings.zoneDiameter[zone] * 0.5 : m_exam->m_wavefront.m_r;
    const int a = m_x0 + m_W1, b = a + m_W2, c = b + m_W3, d = c + m_W4;
    if (zone == 3 || m_exam->m_wavefront.m_r >= radius) {
      double sphere, cylinder;
      int axis;
      double shown = 0.0;
      WFRefraction(*m_exam, radius, false, sphere, cylinder, axis, &shown);
      Text(FormatShown(L"%+.2f D ", sphere), Line(k, m_x0, a), m_c.text, 2, &m_zone);
      Text(FormatShown(L"%+.2f D x ", cylinder), Line(k, a, b), m_c.text, 2, &m_zone);
      Text(FormatString(L"%i° ", axis), Line(k, b, c), m_c.text, 2, &m_zone);
      Text(FormatShown(L"@ D <= %.2f mm ", shown * 0.002), Line(k, c, d), m_c.text, 2, &m_zone);
      Text(m_vd, Line(k, d, m_x1), m_c.text, 2, &m_zone);
    } else if (!Simplified()) {
      Text(FormatShown(L"@ D <= %.2f mm ", g_Settings.zoneDiameter[zone] * 0.001), Line(k, c, d), m_c.dim, 2, &m_zone);
      Text(m_vd, Line(k, d, m_x1), m_c.dim, 2, &m_zone);
    }
  }

  void RmsHeader(int k)
  {
    Text(FormatShown(L" Root Mean Square @ D <= %.2f mm", m_exam->m_wavefront.m_r * 0.002), Line(k), m_c.text, 0);
  }
  // Row 0..8 of the RMS table. Where the font is taller than the slot, the rows above the "HO
  // Total" row move up a scan line and those under it down one, so that its box's rules lie a
  // blank line off the letters on both sides (on the slot's edges a descender of the row above
  // touches them).
  void RmsRow(int k, int row)
  {
    static const int kTypes[9] = {0, 1, 2, 3, 4, 5, 7, 8, 6};
    constexpr int kBoxedRow = 4;
    const int room = NormalSize(m_kind) > 1.0 ? 1 : 0;
    const int type = kTypes[row], shift = row > kBoxedRow ? room : row < kBoxedRow ? -room : 0;
    const auto line = [&](int x0, int x1) {
      CRect r = Line(k, x0, x1);
      r.OffsetRect(0, shift);
      return r;
    };
    const double* c = m_exam->m_wavefront.m_c;
    Text(L"     " + WFMaskName(type), line(m_x0, m_xv), m_c.text, 0);
    CString value = FormatShown(L"%6.3f µ ", WFMaskRms(*m_exam, type));
    const double signOf = type == 2 ? c[4] : type == 7 ? c[12] : 0.0;
    if (signOf > 0.0 && !ShowsZero(value)) value = L"+" + value;
    else if (signOf < 0.0 && !ShowsZero(value)) value = L"-" + value;
    if (row == kBoxedRow) {
      CRect box = Line(k, m_x0 + Width(L"     ") - 3, m_xv + m_WV);
      if (room > 0) {
        // Each rule midway between the descenders of one row and the room above the capitals
        // of the next.
        TEXTMETRIC tm{};
        CFont* old = m_dc.SelectObject(&m_normal);
        m_dc.GetTextMetrics(&tm);
        m_dc.SelectObject(old);
        const auto cellTop = [&](int slot, int down) {
          const CRect r = Line(slot);
          return r.top + down + (r.Height() - (double)tm.tmHeight) / 2;
        };
        box.top = RoundToInt((cellTop(k - 1, -room) + tm.tmHeight + cellTop(k, 0) + tm.tmInternalLeading) / 2);
        box.bottom = RoundToInt((cellTop(k, 0) + tm.tmHeight + cellTop(k + 1, room) + tm.tmInternalLeading + 1) / 2) + 1;
      }
      DrawRect(m_dc, box, m_c.text, (COLORREF)-1);
    }
    Text(value, line(m_xv, m_xv + m_WV), m_c.text, 2);
    int axis = -1;
    if (type == 3) axis = RoundToInt(PolarAngle(c[3], c[5]) * kDegrees * 0.5) % 180;
    else if (type == 5) axis = RoundToInt(PolarAngle(c[7], c[8]) * kDegrees) % 360;
    else if (type == 6) axis = RoundToInt(PolarAngle(c[6], c[9]) * kDegrees / 3.0) % 120;
    else if (type == 8) axis = RoundToInt(PolarAngle(c[11], c[13]) * kDegrees * 0.5) % 180;
    if (axis >= 0) {
      Text(L"x", line(m_xv + m_WV, m_x1), m_c.text, 0);
      Text(FormatString(L"%i° ", axis), line(m_xv + m_WV, m_x1), m_c.text, 2);
    }
  }

  // The note and the results text cut into pieces over slots first..last; draw decides per
  // piece whether and in which colour it is drawn (false: the slot stays empty).
  template <class Draw>
  void Notes(int first, int last, Draw draw)
  {
    const CString text = DecodeNonLatinName(m_exam->m_header.note) + DecodeNonLatinName(m_exam->m_header.resultText);
    int k = first;
    for (const CString& piece : WrapNote(m_dc, &m_normal, text, m_x1 - m_x0, NoteCut::ToBlank, last - first + 1)) {
      COLORREF color = m_c.text;
      if (draw(k, piece, color)) Text(L" " + piece + L" ", Line(k), color, 0);
      ++k;
    }
  }

  // The note and the results text in the rows from slot first down to the panel's bottom, as
  // every note block fits (FitNoteBlock): smaller where it needs, then cut whole lines short
  // with "…". Line i is drawn where flags[i] is set, and there are count flags.
  void FittedNotes(int first, const int* flags, int count)
  {
    const CString text = DecodeNonLatinName(m_exam->m_header.note) + DecodeNonLatinName(m_exam->m_header.resultText);
    const double top = SlotY(first);
    // A line's box overlaps the next by a pixel, the last one the frame's: the slots' own rule.
    const NoteBlock block = FitNoteBlock(m_dc, text, m_x1 - m_x0, top, m_bottom + 1, m_h, NormalSize(m_kind));
    CMFont font(block.fontHeight, 400, L"Arial");
    for (int i = 0; i < (int)block.lines.size() && i < count; ++i) {
      if (!flags[i]) continue;
      const double y = top + i * block.pitch;
      Text(L" " + block.lines[i] + L" ", CRect(m_x0, RoundToInt(y), m_x1, RoundToInt(y + block.pitch + 1)), m_c.text, 0, &font);
    }
  }

  static double NormalSize(WFPanelKind kind) { return DetailedSlots(kind) ? 1.1 : 0.85; }

  CWFExam* m_exam;
  WFPanelKind m_kind;
  int m_bottom;
  CString m_vd;
  CMFont m_zone;
  int m_W1, m_W2, m_W3, m_W4, m_WV, m_WA, m_xv;
};

bool IsAngleRemark(const CString& piece)
{
  return piece.str().find(L"Alpha") != std::wstring::npos || piece.str().find(L"Kappa") != std::wstring::npos;
}

bool Contains(const CString& s, const wchar_t* what) { return s.str().find(what) != std::wstring::npos; }

// The summary and angle panels: every line, fixed slots.
void DrawFullPanel(CWFPanel& p)
{
  p.Header(0);
  p.Records(2, 3, 4);
  p.PupilLine(6);
  p.FixationLine(7);
  p.RefractionLine(9);
  for (int z = 0; z < 4; ++z) p.ZoneLine(10 + z, z);
  p.RmsHeader(15);
  for (int r = 0; r < 9; ++r) p.RmsRow(16 + r, r);
  const bool angle = p.m_kind == WFPanelKind::Angle;
  p.Notes(26, 32, [&](int, const CString& piece, COLORREF& color) {
    if (!IsAngleRemark(piece)) return true;
    if (!angle) return false;
    if (Contains(piece, L"0.0") || Contains(piece, L"0.1") || Contains(piece, L"0.2")) color = p.m_c.green;
    else if (Contains(piece, L"0.3") || Contains(piece, L"0.4")) color = p.m_c.yellow;
    else color = p.m_c.red;
    return true;
  });
}

}  // namespace

void CSumWnd::DrawWFInfoDetailed(CWFExam* exam, RECT rect, const int* flags)
{
  CWFPanel p(m_MemDC, exam, rect, WFPanelKind::Detailed, 22.5);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  if (flags[0]) p.Header(0);
  p.Records(flags[1] ? 1 : -1, flags[2] ? 2 : -1, flags[3] ? 3 : -1);
  if (flags[4]) p.PupilLine(4);
  if (flags[5]) p.FixationLine(5);
  if (flags[6]) p.RefractionLine(6);
  for (int z = 0; z < 4; ++z)
    if (flags[7 + z]) p.ZoneLine(7 + z, z);
  if (flags[11]) p.RmsHeader(11);
  for (int r = 0; r < 9; ++r)
    if (flags[12 + r]) p.RmsRow(12 + r, r);
  p.Notes(21, 21, [&](int, const CString& piece, COLORREF&) { return flags[21] && !IsAngleRemark(piece); });
}

void CSumWnd::DrawWFSummaryInfo(CWFExam* exam, int verification, RECT rect)
{
  CWFPanel p(m_MemDC, exam, rect, WFPanelKind::Summary, verification ? 35.0 : 33.0);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  DrawFullPanel(p);
}

void CSumWnd::DrawAngleWFInfo(CWFExam* exam, RECT rect)
{
  CWFPanel p(m_MemDC, exam, rect, WFPanelKind::Angle, 33.0);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  DrawFullPanel(p);
}

namespace {

// The simplified comparison and visual-function panels: the detailed lines, one note piece with
// any remark it holds; a missing record's label dim on the comparison panel only.
void DrawSimplePanel(CDC& dc, CWFExam* exam, const RECT& rect, const int* flags, int selected, WFPanelKind kind)
{
  CWFPanel p(dc, exam, rect, kind, 22.5);
  DrawRect(dc, rect, selected ? p.m_c.text : p.m_c.dim, (COLORREF)-1);
  if (flags[0]) p.Header(0);
  const bool comparison = kind == WFPanelKind::SimpleComparison;
  const wchar_t* labels[3] = {L" Clinic", L" Physician", L" Operator"};
  bool (*names[3])(const CExam&, CString&) = {&WFClinicName, &WFPhysicianName, &WFOperatorName};
  for (int i = 0; i < 3; ++i) {
    if (!flags[1 + i]) continue;
    CString name;
    const bool found = names[i](*exam, name);
    if (found || comparison) p.Record(1 + i, labels[i], name, found);
    else p.Text(labels[i], p.Line(1 + i), p.m_c.text, 0);
  }
  if (flags[4]) p.PupilLine(4);
  if (flags[5]) p.FixationLine(5);
  if (flags[6]) p.RefractionLine(6);
  for (int z = 0; z < 4; ++z)
    if (flags[7 + z]) p.ZoneLine(7 + z, z);
  if (flags[11]) p.RmsHeader(11);
  for (int r = 0; r < 9; ++r)
    if (flags[12 + r]) p.RmsRow(12 + r, r);
  p.Notes(21, 21, [&](int, const CString&, COLORREF&) { return flags[21] != 0; });
}

}  // namespace

void CSumWnd::DrawQuenbyCmpWFInfo(CWFExam* exam, RECT rect, const int* flags, int selected)
{
  DrawSimplePanel(m_MemDC, exam, rect, flags, selected, WFPanelKind::SimpleComparison);
}

void CSumWnd::DrawQuenbyVfaWFInfo(CWFExam* exam, RECT rect, const int* flags, int selected)
{
  DrawSimplePanel(m_MemDC, exam, rect, flags, selected, WFPanelKind::SimpleVisual);
}

void CSumWnd::DrawQuenbyAberrationInfo(CWFExam* exam, RECT rect, const int* flags, int selected)
{
  CWFPanel p(m_MemDC, exam, rect, WFPanelKind::SimpleAberration, 30.0);
  DrawRect(m_MemDC, rect, p.m_c.dim, (COLORREF)-1);
  if (flags[0]) p.Header(0);
  bool (*names[3])(const CExam&, CString&) = {&WFClinicName, &WFPhysicianName, &WFOperatorName};
  for (int i = 0; i < 3; ++i) {
    CString name;
    if (flags[1 + i] && names[i](*exam, name)) p.Text(L" " + name + L" ", p.Line(2 + i), p.m_c.text, 0);
  }
  if (flags[4]) p.PupilLine(6);
  if (flags[5]) p.FixationLine(7);
  if (flags[6]) {
    const double y = p.SlotY(9);
    const CRect box(p.m_x0 + 2, RoundToInt(y) - 3, p.m_x1 - 2, RoundToInt(y + p.m_h + 3));
    DrawRect(m_MemDC, box, selected ? p.m_c.text : p.m_c.dim, (COLORREF)-1);
    p.RefractionLine(9);
  }
  if (flags[7]) p.RmsHeader(11);
  for (int r = 0; r < 9; ++r)
    if (flags[8 + r]) p.RmsRow(12 + r, r);
  p.FittedNotes(22, flags + 17, 13);
}

void CSumWnd::DrawQuenbyVisualComplaints(CWFExam* exam, RECT rect, int selected)
{
  // The list of the both-eye blocks, on 22 rows; only the frame tells the pointed panel.
  DrawVisualComplaints(exam, rect, 22);
  if (selected) DrawRect(m_MemDC, rect, PanelColors().text, (COLORREF)-1);
}
