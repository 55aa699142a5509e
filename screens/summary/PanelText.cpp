/*
 * Measures, wraps, colours and places the text of the summary panels, and reads the values they
 * show from an exam. Notes are wrapped by NextNotePiece, which finds where one line ends; WrapNote
 * repeats it for a whole note and FitNoteBlock repeats that with smaller type until the lines fit.
 * Three layout classes turn a rectangle into rows and fonts, and their text goes through one Draw
 * helper that adapts colours to the screen. Colours depend on g_Printing and are partly fixed when
 * a panel is built, so the flag must be set before that.
 */
#include "screens/summary/PanelText.h"

#include "database/Database.h"
#include "database/Physician.h"
#include "display/MemWnd.h"
#include "display/TypeSize.h"
#include "exam/Exam.h"
#include "exam/RecordFiles.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "platform/base/Numbers.h"

#include <algorithm>

// The previous font goes back into the DC, as callers measure with short-lived fonts that must not
// stay selected when they are destroyed.
int PanelTextWidth(CDC& dc, CFont* font, const CString& text)
{
  CFont* old = dc.SelectObject(font);
  const int w = dc.GetTextExtent(text).cx;
  dc.SelectObject(old);
  return w;
}

namespace {
bool Digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Characters that belong to a number as it is read: its digits, point, sign and degree or
// percent sign ("-0.035", "227°").
bool PartOfNumber(const std::wstring& s, size_t i)
{
  const wchar_t c = s[i];
  if (Digit(c)) return true;
  const bool digitBefore = i > 0 && Digit(s[i - 1]), digitAfter = i + 1 < s.size() && Digit(s[i + 1]);
  // A point or comma counts only between two digits, so the full stop after "22." does not belong
  // to the number.
  if (c == L'.' || c == L',') return digitBefore && digitAfter;
  if (c == L'+' || c == L'-') return digitAfter;
  if (c == L'\u00B0' || c == L'%') return digitBefore;
  return false;
}

// A blank that holds a number to its unit ("0.035 mm", "22 D") or a sign to the number it
// introduces ("@ 227°", "= 0.5"): a line does not end there.
bool BindingBlank(const std::wstring& s, size_t blank)
{
  // A blank at either end of the text has no two neighbours to hold together; leaving here also
  // keeps the reads around it in range.
  if (blank == 0 || blank + 1 >= s.size()) return false;
  const wchar_t before = s[blank - 1];
  // The sign must stand alone, at the start or after a blank: "@ 227" is held together, "a= 5" is
  // not.
  if ((before == L'@' || before == L'=') && (blank < 2 || s[blank - 2] == L' ')) return true;
  if (!Digit(before)) return false;
  size_t end = blank + 1;
  while (end < s.size() && s[end] != L' ' && s[end] != L'\n' && s[end] != L',' && s[end] != L';' && s[end] != L')') ++end;
  static const wchar_t* const kUnits[] = {L"mm", L"\u00B5m", L"um", L"\u00B5", L"D", L"\u00B0", L"%", L"s", L"ms", L"dpt"};
  // The word ends at a blank, line feed, comma, semicolon or closing bracket, so "0.035 mm," still
  // yields "mm", while "22 Days" matches no unit and may be broken.
  const std::wstring word = s.substr(blank + 1, end - blank - 1);
  for (const wchar_t* unit : kUnits)
    if (word == unit) return true;
  return false;
}
}  // namespace

// Returns how many characters go on the next line, counting the blank or line feed that ends it,
// and 0 only for an empty text. The text grows by one character until it is too wide, then the
// break moves back. minKeep must be at least 1: s[k - 1] is read at that position, and a result of
// 0 would keep WrapNote from ever advancing.
int NextNotePiece(CDC& dc, CFont* font, const CString& text, int width, int minKeep)
{
  const int length = text.GetLength();
  const std::wstring& s = text.str();
  for (int n = 1; n <= length; ++n) {
    if (s[n - 1] == L'\n') return n;
    // Measured with a blank on each side, because that is how the callers draw the piece.
    if (PanelTextWidth(dc, font, CString(L" " + s.substr(0, n) + L" ")) <= width) continue;
    // Back to just after the last blank that ends a word; never between a number and its unit.
    int k = n;
    while (k > minKeep && !(s[k - 1] == L' ' && !BindingBlank(s, k - 1))) --k;
    // The blank stays on this line, so the next one starts with a word: if "aaa bbb" overflows at
    // its sixth character, 4 is returned. The second half of the test accepts a blank that lies
    // exactly at minKeep.
    if (k > minKeep || (k == minKeep && s[k - 1] == L' ' && !BindingBlank(s, k - 1))) return k;
    // No blank to go back to: break the word after its last character that fits, but not
    // inside a number, which goes whole onto the line (and is cut by its edge) rather than
    // read as two.
    k = std::min(std::max(n - 1, minKeep), length);
    // True where a break would have a part of a number on both sides.
    const auto inside = [&](int at) { return at > 0 && at < length && PartOfNumber(s, at - 1) && PartOfNumber(s, at); };
    int j = k;
    while (j > minKeep && inside(j)) --j;
    // In "x12345" with minKeep 1 the break moves back to 1, before the number. If the line begins
    // with the number no such place exists, and the loop below runs forward to the number's end.
    if (!inside(j)) return j;
    while (k < length && PartOfNumber(s, k)) ++k;
    return k;
  }
  return length;
}

// The pieces keep their closing blanks and line feeds, so joined they give the text again. Unless
// cut is Unlimited, whatever remains after maxLines lines is dropped without a mark; with
// Unlimited, maxLines is ignored.
std::vector<CString> WrapNote(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int maxLines)
{
  std::vector<CString> lines;
  std::wstring rest = text.str();
  while (!rest.empty() && (cut == NoteCut::Unlimited || (int)lines.size() < maxLines)) {
    const int n = NextNotePiece(dc, font, CString(rest), width);
    lines.emplace_back(rest.substr(0, n));
    rest.erase(0, n);
  }
  return lines;
}

// Lowers the pitch by one pixel at a time, wrapping anew each time because smaller type changes
// the breaks, and returns the first layout that fits. At the least type height it shortens the
// note instead and sets cut.
NoteBlock FitNoteBlock(CDC& dc, const CString& text, int width, double top, int bottom, double pitch, double fontScale)
{
  NoteBlock block;
  const int least = LeastTypeHeight();
  for (double p = pitch;; p -= 1.0) {
    const int f = std::max(RoundToInt(fontScale * p), least);
    // A pitch under its type would run the lines into each other.
    const double rowPitch = std::max(p, TypeSizeOf(f) + 1.0);
    CMFont font(f, 400, L"Arial");
    std::vector<CString> lines = WrapNote(dc, &font, text, width, NoteCut::Unlimited, 0);
    // Counts the rows whose lower edge, one pixel past the pitch, stays above the bottom: from 100
    // to 160 at a pitch of 15 the edges are 116, 131 and 146, and the fourth, 161, is too low.
    int rows = 0;
    while (RoundToInt(top + (rows + 1) * rowPitch + 1) <= bottom) ++rows;
    block = {f, rowPitch, std::move(lines), false};
    if ((int)block.lines.size() <= rows) return block;
    // The next step would need type below the least height, so shrinking ends here. With a scale
    // of 0.8 and a least height of 12, a pitch of 15 is the last: 14 would ask for 11.
    if (RoundToInt(fontScale * (p - 1.0)) < least) {
      // Whole lines dropped from the end; the last one kept says that more follows.
      block.lines.resize(std::max(rows, 0));
      block.cut = true;
      // Without room for even one row there is no last line to mark; the caller gets no lines,
      // with cut set.
      if (block.lines.empty()) return block;
      CString& last = block.lines.back();
      CString marked = last;
      // The piece may still end in its blank or line feed, which would separate the mark from the
      // text.
      marked.TrimRight();
      marked += L" \u2026";
      if (PanelTextWidth(dc, &font, L" " + marked + L" ") > width) {
        // The line gives up its last words to the mark, never a part of one.
        const int room = width - PanelTextWidth(dc, &font, L"\u2026 ");
        CString head(last.str().substr(0, NextNotePiece(dc, &font, last, room)));
        head.TrimRight();
        marked = head + L" \u2026";
        // An unbreakable number can still be too wide, or nothing may be left before the mark;
        // then the mark stands alone.
        if (head.IsEmpty() || PanelTextWidth(dc, &font, L" " + marked + L" ") > width) marked = L"\u2026";
      }
      last = marked;
      return block;
    }
  }
}

// Print keeps the colour as given; on the screen it is adjusted to be readable on black.
COLORREF OnScreen(COLORREF c) { return g_Printing ? c : LegibleOn(c, RGB(0, 0, 0)); }

// The palette is chosen once, at construction. Pure yellow hardly shows on white paper, so print
// gets an orange instead.
PanelColors::PanelColors()
    : text(g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255)),
      dim(g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64)),
      red(RGB(255, 0, 0)),
      yellow(g_Printing ? RGB(255, 143, 0) : RGB(255, 255, 0)),
      green(RGB(0, 255, 0)),
      steep(g_Printing ? RGB(255, 0, 0) : RGB(255, 47, 47)),
      // The flat meridian's blue, lightened until it reads on the screen's black.
      flat(g_Printing ? RGB(0, 0, 255) : LegibleOn(RGB(47, 47, 255), RGB(0, 0, 0)))
{
}

// The worst of six grades decides, so a single 3 turns the colour red. The set differs from that
// of WFComplaints: the astigmatism change counts only here, the trefoil only there.
COLORREF WFGradeColor(const CWFExam& x, const PanelColors& colors)
{
  const int grades[6] = {x.m_myopicShiftGrade, x.m_hyperopicShiftGrade,      x.m_astigmatismChangeGrade,
                         x.m_comaGrade,        x.m_sphericalAberrationGrade, x.m_secondaryAstigmatismGrade};
  const int worst = *std::max_element(grades, grades + 6);
  return worst >= 3 ? colors.red : worst == 2 ? colors.yellow : colors.green;
}

// All six entries come back, those with grade 0 too. The caller has to skip these, since
// WFComplaintMarks would give them a "+".
std::vector<WFComplaint> WFComplaints(const CWFExam& x)
{
  return {{L"     Night Myopia", x.m_myopicShiftGrade},     {L"     Night Hyperopia", x.m_hyperopicShiftGrade},
          {L"     Blur / Double Vision", x.m_comaGrade}, {L"     Glare / Halo", x.m_sphericalAberrationGrade},
          {L"     Mixed Focus", x.m_secondaryAstigmatismGrade}, {L"     Starburst", x.m_trefoilGrade}};
}

const wchar_t* WFComplaintMarks(int grade, const PanelColors& colors, COLORREF& color)
{
  color = grade >= 3 ? colors.red : grade == 2 ? colors.yellow : colors.text;
  return grade >= 3 ? L"+++ " : grade == 2 ? L"++ " : L"+ ";
}

// Works on a copy, so the exam's wavefront keeps its radius. Vertex distance and cylinder sign
// come from the settings, and roundEighth has an effect only while these do not ask for
// hundredths. shownRadius may be null; otherwise it receives the copy's radius as it is after
// rescaling.
void WFRefraction(const CWFExam& exam, double radius, bool roundEighth, double& sphere, double& cylinder, int& axis,
                  double* shownRadius)
{
  CZernikeSurface s = exam.m_wavefront;
  s.RescaleToRadius(radius);
  double se = 0.0;
  ZernikeToRefraction(g_Settings.vertexDistance, s, g_Settings.plusCylinder, se, sphere, cylinder, axis);
  if (roundEighth && g_Settings.roundToHundredth == 0) {
    sphere = RoundToEighth(sphere);
    cylinder = RoundToEighth(cylinder);
  }
  if (shownRadius) *shownRadius = s.m_r;
}

double WFMaskRms(const CWFExam& exam, int maskType)
{
  int mask[ZERNIKE_TERMS] = {};
  SetMask(mask, maskType);
  CZernikeSurface s = exam.m_wavefront;
  // The first three terms are cleared whatever the mask says; of the rest only those in the mask
  // count towards the RMS.
  for (int i = 0; i < ZERNIKE_TERMS; ++i)
    if (i < 3 || !mask[i]) s.m_c[i] = 0.0;
  return s.GetTotalRms();
}

// The type is turned into a mask and back, so the name is that of the type GetMaskType recognises
// from the mask's content.
CString WFMaskName(int maskType)
{
  int mask[ZERNIKE_TERMS] = {};
  SetMask(mask, maskType);
  CString name;
  GetMaskName(GetMaskType(mask), name);
  return name;
}

// If the record is not found, name keeps its former content. Callers reuse one string for several
// lookups and must go by the result; the two functions below behave the same way.
bool WFClinicName(const CExam& exam, CString& name)
{
  const CClinic* c = theDatabase.FindClinic(exam.m_header.clinicId);
  if (c) name = DecodeNonLatinName(c->name);
  return c != nullptr;
}

bool WFPhysicianName(const CExam& exam, CString& name)
{
  const CPhysician* p = theDatabase.FindPhysician(exam.m_header.physicianId);
  if (p) name = p->GetShownName();
  return p != nullptr;
}

bool WFOperatorName(const CExam& exam, CString& name)
{
  const COperator* o = theDatabase.FindOperator(exam.m_header.operatorId);
  if (o) name = o->GetShownName();
  return o != nullptr;
}

// The second pair runs the other way round: 3 is OS and 4 is OD. The headers draw these two in a
// colour of their own.
CString WFEyeText(int eye) { return eye == 1 || eye == 4 ? L"OD " : eye == 2 || eye == 3 ? L"OS " : L" "; }

// The format must take a string and then three integers, in that order.
CString PanelDateText(const CExamHeader& hd, const wchar_t* format)
{
  return FormatString(format, FormatDate(hd.year, hd.month, hd.day), hd.hour, hd.minute, hd.second);
}

// Only the first line of the note is shown; the rest is left out without a mark.
CString BriefNoteLine(CDC& dc, CFont* font, const CExamHeader& header, int width)
{
  const CString note = DecodeNonLatinName(header.note);
  const int n = NextNotePiece(dc, font, note, width);
  return L" " + note.Left(n) + L" ";
}

namespace {
constexpr int kManualMode = 2;
// Never used to format: its raw characters, placeholders included, are only measured, to reserve
// the width of the date before the word "Manual".
constexpr const wchar_t* kManualTemplate = L"     %s  %02i:%02i:%02i";

void Draw(CDC& dc, const CString& s, const RECT& r, CFont* font, COLORREF c, int align)
{
  DrawTextAligned(dc, s, r, font, OnScreen(c), align, (COLORREF)-1);
}
}  // namespace

CPanelLines::CPanelLines(CDC& dc, const CExam* exam, const RECT& rect, bool detailed, double h, double normalSize,
                         double largeSize)
    : m_dc(dc), m_base(exam), m_detailed(detailed), m_x0(rect.left + (detailed ? 3 : 5)),
      m_x1(rect.right - (detailed ? 3 : 5)), m_top(rect.top), m_h(h), m_normal(RoundToInt(h * normalSize), 400, L"Arial"),
      m_large(RoundToInt(h * largeSize), 400, L"Arial")
{
}

// In the detailed layout the first slot is set apart by 5 px: with h = 20 slot 0 starts 3 px below
// the top and slot 1 at 28 instead of 23.
double CPanelLines::SlotY(int k) const
{
  if (!m_detailed) return m_top + 5 + k * m_h;
  return k == 0 ? m_top + 3 : m_top + 8 + k * m_h;
}

// Both edges are rounded from the exact position, so a fractional pitch does not drift over many
// lines.
CRect CPanelLines::Line(int k, int x0, int x1) const
{
  const double y = SlotY(k);
  return CRect(x0, RoundToInt(y), x1, RoundToInt(y + m_h + 1));
}

// A null font stands for the panel's normal one.
void CPanelLines::Text(const CString& s, const RECT& r, COLORREF c, int align, CFont* font)
{
  Draw(m_dc, s, r, font ? font : &m_normal, c, align);
}

void CPanelLines::Header(int k, bool manualMark)
{
  const CExamHeader& hd = m_base->m_header;
  const CRect r = Line(k, m_x0, m_detailed ? m_x1 - 25 : m_x1);
  Text(WFEyeText(hd.eye), r, hd.eye == 3 || hd.eye == 4 ? m_c.red : m_c.text, 2, &m_large);
  const CString date = PanelDateText(hd, L" %s  %02i:%02i:%02i");
  if (manualMark && hd.mode == kManualMode) {
    const int w = Width(kManualTemplate);
    Text(date, Line(k, m_x0, m_x0 + w), m_c.text, 0);
    Text(L"Manual", Line(k, m_x0 + w, m_x1), m_c.red, 0);
  } else {
    Text(date, r, m_c.text, 0);
  }
}

// A negative slot leaves that record out.
void CPanelLines::Records(int clinicSlot, int physicianSlot, int operatorSlot, const wchar_t* lead)
{
  CString name;
  if (clinicSlot >= 0) {
    const bool found = WFClinicName(*m_base, name);
    Record(clinicSlot, L" Clinic", lead + name, found);
  }
  if (physicianSlot >= 0) {
    const bool found = WFPhysicianName(*m_base, name);
    Record(physicianSlot, L" Physician", lead + name, found);
  }
  if (operatorSlot >= 0) {
    const bool found = WFOperatorName(*m_base, name);
    Record(operatorSlot, L" Operator", lead + name, found);
  }
}

// A record that was not found still shows its label, dimmed and without a value.
void CPanelLines::Record(int k, const CString& label, const CString& value, bool found)
{
  Text(label, Line(k), found ? m_c.text : m_c.dim, 0);
  if (found) Text(value + L" ", Line(k), m_c.text, 2);
}

// The row height is a whole number of pixels: 350 px in 17 rows give 20, and the remainder stays
// free at the bottom. The fonts are computed from m_h, so the class must declare it before them.
CCompactPanelRows::CCompactPanelRows(CDC& dc, const CExam* exam, const RECT& rect, int rows)
    : m_dc(dc), m_base(exam), m_x0(rect.left + 3), m_x1(rect.right - 3), m_top(rect.top),
      m_h((rect.bottom - rect.top) / rows), m_large(RoundToInt(1.65 * m_h), 400, L"Arial"),
      m_label(RoundToInt(0.88 * m_h), 400, L"Arial"), m_row(RoundToInt(0.77 * m_h), 400, L"Arial"),
      m_name(RoundToInt(0.55 * m_h), 400, L"Arial")
{
  DrawRect(m_dc, rect, m_c.dim, (COLORREF)-1);
}

void CCompactPanelRows::Text(const CString& s, const RECT& r, CFont* font, COLORREF c, int align)
{
  Draw(m_dc, s, r, font, c, align);
}

void CCompactPanelRows::Header(COLORREF userEye, COLORREF deviceEye, bool manualMark)
{
  const CExamHeader& hd = m_base->m_header;
  const double y0 = m_top + 3;
  const CRect r(m_x0, RoundToInt(y0 + 5), m_x1 - 25, RoundToInt(y0 + m_h + 10));
  Text(WFEyeText(hd.eye), r, &m_large, hd.eye == 3 || hd.eye == 4 ? userEye : deviceEye, 2);
  const CString date = PanelDateText(hd, L"  %s  %02i:%02i:%02i");
  if (manualMark && hd.mode == kManualMode) {
    const int w = Width(&m_label, kManualTemplate);
    const int top = RoundToInt(y0), bottom = RoundToInt(y0 + m_h + 1);
    Text(date, CRect(m_x0, top, m_x0 + w, bottom), &m_label, m_c.text, 0);
    Text(L"Manual", CRect(m_x0 + w, top, m_x1, bottom), &m_label, m_c.red, 0);
  } else {
    Text(date, r, &m_label, m_c.text, 0);
  }
}

// Each name has a fixed third of the row, so a missing one leaves its column empty and the others
// do not move.
void CCompactPanelRows::Names(const wchar_t* clinicLead)
{
  const double y = m_top + 3 + m_h;
  const int c = RoundToInt((m_x1 - m_x0 - 10) / 3.0);
  CString name;
  if (WFClinicName(*m_base, name)) Text(clinicLead + name, Row(y, m_x0, m_x0 + c), &m_name, m_c.text, 0);
  if (WFPhysicianName(*m_base, name)) Text(L" " + name, Row(y, m_x0 + c, m_x0 + 2 * c), &m_name, m_c.text, 0);
  if (WFOperatorName(*m_base, name)) Text(L" " + name, Row(y, m_x0 + 2 * c, m_x0 + 3 * c), &m_name, m_c.text, 0);
}

void CCompactPanelRows::Note(double y)
{
  const CString note = DecodeNonLatinName(m_base->m_header.note);
  if (note.IsEmpty()) return;
  const CString text = L" " + note;
  // The text starts with a blank of its own. Keeping at least 2 characters stops a long first word
  // from being broken off at that blank, which would leave the row empty.
  const int n = NextNotePiece(m_dc, &m_row, text, m_x1 - m_x0, 2);
  Text(L" " + CString(text.str().substr(0, n)) + L" ", Row(y), &m_row, m_c.text, 0);
}

void CCompactPanelRows::AngleAlpha(double y, CExamOffset& alpha)
{
  const CString label = L"  Angle Alpha  D = ";
  const int xa = m_x0 + Width(&m_label, label + L"      ");
  if (!alpha.valid) {
    Text(label, Row(y, m_x0, xa), &m_label, m_c.dim, 0);
    return;
  }
  // This writes to the caller's offset: a distance of exactly 0 has no direction, so its angle is
  // set to 0 there as well.
  if (alpha.distance == 0.0) alpha.angle = 0;
  // The limits are in µm and belong to the worse side: exactly 300 is yellow, exactly 500 red.
  const COLORREF col = alpha.distance < 300.0 ? m_c.green : alpha.distance < 500.0 ? m_c.yellow : m_c.red;
  Text(label, Row(y, m_x0, xa), &m_label, col, 0);
  Text(FormatShown(L"%.3f mm @ %i° ", alpha.distance * 0.001, alpha.angle), Row(y, xa, m_x1), &m_label, col, 2);
}

// v is the height of one text line and sets both fonts; the header strip e is a sixth of the
// panel, and box is what remains below it after a gap of u. Later members use earlier ones, so
// their order in the class matters.
StampedPanel::StampedPanel(CDC& dc, const RECT& r, double u, double lines, double largeScale)
    : x0(r.left), y0(r.top), x1(r.right), y1(r.bottom), h(r.bottom - r.top), v(h / lines),
      small(RoundToInt(0.88 * v), 400, L"Arial"), large(RoundToInt(largeScale * v), 400, L"Arial"),
      e(RoundToInt(h / 6.0)), box(x0, y0 + e + RoundToInt(u), x1, y1),
      frame(g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64)), m_dc(dc)
{
  // The width of "OS " is reserved for either eye, so the stamp starts at the same place on both.
  wOS = PanelTextWidth(dc, &large, L"OS ");
}

void StampedPanel::Text(const CString& s, const RECT& rect, CFont* font, COLORREF color, int align)
{
  Draw(m_dc, s, rect, font, color, align);
}

// If the header names neither eye, nothing visible is drawn.
void StampedPanel::Eye(const CExamHeader& header, const RECT& rect)
{
  const CString eye = header.IsOD() ? L"OD" : header.IsOS() ? L"OS" : L"";
  const bool user = header.eye == 3 || header.eye == 4;
  Text(eye, rect, &large, user ? c.red : c.text, 0);
}

void StampedPanel::Stamp(const CExamHeader& header, const wchar_t* kind, const RECT& rect)
{
  Text(kind, rect, &small, c.text, 0);
  Text(PanelDateText(header, L"  %s  %02i:%02i:%02i"), rect, &small, c.text, 2);
}
