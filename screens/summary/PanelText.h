// Text helpers shared by the exam text panels: widths of template texts and the cutting of
// notes into panel lines.
#pragma once

#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/ui/DC.h"

#include <vector>

// The width of text in font, measured as written (a template such as "%.2f" included).
int PanelTextWidth(CDC& dc, CFont* font, const CString& text);

enum class NoteCut {
  // Pieces cut back to just after their last blank; a line feed ends a piece.
  ToBlank,
  // Every line of the text, each as ToBlank cuts it.
  Unlimited,
};

// How many leading characters of text make the next piece of a note shown as
// " " + piece + " " within width: up to and including a line feed, else cut back to just after
// its last blank. A piece never ends between a number and its unit ("0.035 mm")
// or after an "@" or "=" that leads a number. A word wider than the width is broken after its
// last character that fits, but a number goes whole, so every piece takes at least one
// character of a non-empty text. A cut-back keeps at least minKeep characters (a leading blank
// the caller put there does not count as a place to cut).
int NextNotePiece(CDC& dc, CFont* font, const CString& text, int width, int minKeep = 1);
// The text cut into at most maxLines pieces (Unlimited: as many as it takes).
std::vector<CString> WrapNote(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int maxLines);

// A note's lines in the rows from top down to bottom: at the given pitch when they all fit, else
// at the next smaller pitch (font fontScale · pitch) down to the least type, and only then with
// whole lines dropped from the end, the last one shown ending in "…" (cut).
struct NoteBlock {
  int fontHeight = 0;
  double pitch = 0.0;
  std::vector<CString> lines;
  bool cut = false;
};
NoteBlock FitNoteBlock(CDC& dc, const CString& text, int width, double top, int bottom, double pitch, double fontScale);

class CExam;
class CExamHeader;
struct CExamOffset;
class CWFExam;

// The colours of the exam panels, screen or print by g_Printing at construction.
// On the screen's black the panels' dim grey and dark blue are lightened until they read; on
// paper their print colours stand.
COLORREF OnScreen(COLORREF c);

struct PanelColors {
  PanelColors();
  COLORREF text, dim, red, yellow, green, steep, flat;
};

// Red when any of the first six complaint grades is 3, yellow when any is 2, else green.
COLORREF WFGradeColor(const CWFExam& exam, const PanelColors& colors);
// The complaints a list shows, in its order, with their grades (the astigmatism change is not
// among them), and the marks and colour of a grade.
struct WFComplaint {
  const wchar_t* label;
  int grade;
};
std::vector<WFComplaint> WFComplaints(const CWFExam& exam);
const wchar_t* WFComplaintMarks(int grade, const PanelColors& colors, COLORREF& color);
// Sphere, cylinder and axis of a copy of the exam surface rescaled to radius (µm) at the set
// vertex distance and cylinder notation; rounded to 1/8 D when asked and the settings round.
// The copy's radius after the rescale goes to shownRadius when given.
void WFRefraction(const CWFExam& exam, double radius, bool roundEighth, double& sphere, double& cylinder, int& axis,
                  double* shownRadius = nullptr);
// The total RMS (µm) of the exam surface over the terms of a mask type, piston and tilts left out.
double WFMaskRms(const CWFExam& exam, int maskType);
CString WFMaskName(int maskType);
// The clinic, physician and operator of the exam as shown; false where the record is unknown.
bool WFClinicName(const CExam& exam, CString& name);
bool WFPhysicianName(const CExam& exam, CString& name);
bool WFOperatorName(const CExam& exam, CString& name);
// The eye text with its blank: "OD ", "OS " or " ".
CString WFEyeText(int eye);
// The capture date and time of a header filled into format ("%s" date, then hour, minute, second).
CString PanelDateText(const CExamHeader& header, const wchar_t* format);
// The one note line of a brief exam block: " " + the note up to its first line feed, or cut back
// to its last blank within width, + " ".
CString BriefNoteLine(CDC& dc, CFont* font, const CExamHeader& header, int width);
// Line k of a block of lines h high from y0, overlapping its neighbours by one pixel.
inline CRect BlockLine(int x0, int x1, double y0, double h, int k)
{
  return CRect(x0, RoundToInt(y0 + k * h), x1, RoundToInt(y0 + (k + 1) * h + 1));
}

// The line slots of a full exam panel (summary, angle, detailed) for one call: geometry, the
// normal and large fonts, and the header and record lines every such panel starts with.
class CPanelLines {
public:
  // Lines lie from top + 5 + k·h, or, detailed, the header at top + 3 and line k at top + 8 + k·h.
  CPanelLines(CDC& dc, const CExam* exam, const RECT& rect, bool detailed, double h, double normalSize, double largeSize);

  double SlotY(int k) const;
  CRect Line(int k, int x0, int x1) const;
  CRect Line(int k) const { return Line(k, m_x0, m_x1); }
  int Width(const CString& s) { return PanelTextWidth(m_dc, &m_normal, s); }
  void Text(const CString& s, const RECT& r, COLORREF c, int align, CFont* font = nullptr);

  // Eye text and capture date on line k; with manualMark, a manual capture shows "Manual"
  // after the room of the unformatted date template.
  void Header(int k, bool manualMark = false);
  // The record lines at the slots given (-1: not drawn); the value is lead + name + " ".
  void Records(int clinicSlot, int physicianSlot, int operatorSlot, const wchar_t* lead = L"");
  void Record(int k, const CString& label, const CString& value, bool found);

  CDC& m_dc;
  const CExam* m_base;
  bool m_detailed;
  PanelColors m_c;
  int m_x0, m_x1, m_top;
  double m_h;
  CMFont m_normal;
  CMFont m_large;
};

// The rows of a compact panel (height / rows, in whole pixels) and its four fonts; the frame is
// drawn on construction.
class CCompactPanelRows {
public:
  CCompactPanelRows(CDC& dc, const CExam* exam, const RECT& rect, int rows);

  CRect Row(double y, int x0, int x1) const { return CRect(x0, RoundToInt(y), x1, RoundToInt(y + m_h + 1)); }
  CRect Row(double y) const { return Row(y, m_x0, m_x1); }
  void Text(const CString& s, const RECT& r, CFont* font, COLORREF c, int align);
  int Width(CFont* font, const CString& s) { return PanelTextWidth(m_dc, font, s); }

  // Eye text and capture date; with manualMark, a manual capture moves the date up into the
  // room of its unformatted template and puts "Manual" after it.
  void Header(COLORREF userEye, COLORREF deviceEye, bool manualMark = false);
  // Clinic, physician and operator in three columns; an unknown record leaves its column empty.
  void Names(const wchar_t* clinicLead);
  // The single note line at y: " " + note, cut back to a blank after the leading one.
  void Note(double y);
  // The angle alpha row at y in the colour of its distance; without one the label alone, dim. A
  // distance of exactly 0 has no direction: the angle becomes 0.
  void AngleAlpha(double y, CExamOffset& alpha);

  CDC& m_dc;
  const CExam* m_base;
  PanelColors m_c;
  int m_x0, m_x1, m_top, m_h;
  CMFont m_large, m_label, m_row, m_name;
};

// What the panels headed by an eye and a capture time share: fonts by v = h / lines (small
// 0.88 v, large largeScale · v), the header height h / 6, the data box under it and the eye label.
struct StampedPanel {
  StampedPanel(CDC& dc, const RECT& r, double u, double lines, double largeScale);

  void Text(const CString& s, const RECT& rect, CFont* font, COLORREF color, int align);
  // "OD" or "OS" in the large font, red when the user set the eye.
  void Eye(const CExamHeader& header, const RECT& rect);
  // The exam kind at the left and its capture time at the right of one header line.
  void Stamp(const CExamHeader& header, const wchar_t* kind, const RECT& rect);

  int x0, y0, x1, y1;
  double h, v;
  PanelColors c;
  CMFont small, large;
  int e;
  CRect box;
  COLORREF frame;
  int wOS = 0;

private:
  CDC& m_dc;
};
