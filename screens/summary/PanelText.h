// Text helpers shared by the exam text panels: widths of template texts and the cutting of
// notes into panel lines.
#pragma once

#include "platform/ui/DC.h"

#include <vector>

// The width of text in font, measured as written (a template such as "%.2f" included).
int PanelTextWidth(CDC& dc, CFont* font, const CString& text);

enum class NoteCut {
  // Pieces cut back to just after their last blank; a line feed ends a piece.
  ToBlank,
  // One line: up to and including the first line feed, else to the first character that no
  // longer fits (kept, and clipped by the line's edge).
  FirstLine,
  // Every line of the text, each as FirstLine cuts it.
  Unlimited,
};

// How many leading characters of text make the next piece of a note shown as
// " " + piece + " " within width. A word wider than the width is broken after its last
// character that fits, so every piece takes at least one character of a non-empty text. A
// cut-back keeps at least minKeep characters (a leading blank the caller put there does not
// count as a place to cut).
int NextNotePiece(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int minKeep = 1);
// The text cut into at most maxLines pieces (Unlimited: as many as it takes).
std::vector<CString> WrapNote(CDC& dc, CFont* font, const CString& text, int width, NoteCut cut, int maxLines);

class CWFExam;

// The colours of the exam panels, screen or print by g_Printing at construction.
struct PanelColors {
  PanelColors();
  COLORREF text, dim, red, yellow, green;
};

// Red when any of the first six complaint grades is 3, yellow when any is 2, else green.
COLORREF WFGradeColor(const CWFExam& exam, const PanelColors& colors);
// Sphere, cylinder and axis of a copy of the exam surface rescaled to radius (µm) at the set
// vertex distance and cylinder notation; rounded to 1/8 D when asked and the settings round.
// The copy's radius after the rescale goes to shownRadius when given.
void WFRefraction(const CWFExam& exam, double radius, bool roundEighth, double& sphere, double& cylinder, int& axis,
                  double* shownRadius = nullptr);
// The total RMS (µm) of the exam surface over the terms of a mask type, piston and tilts left out.
double WFMaskRms(const CWFExam& exam, int maskType);
CString WFMaskName(int maskType);
// The clinic, physician and operator of the exam as shown; false where the record is unknown.
bool WFClinicName(const CWFExam& exam, CString& name);
bool WFPhysicianName(const CWFExam& exam, CString& name);
bool WFOperatorName(const CWFExam& exam, CString& name);
// The eye text with its blank: "OD ", "OS " or " ".
CString WFEyeText(int eye);
