// What every screen that pairs a wavefront exam with a topography exam of one eye shares: the
// preparation of the pair, the corneal, total-eye, internal and residual surfaces, the three
// display groups kept on one function, their common colour step, the copies between the three
// sibling displays and the two pair lines above the displays.
#pragma once

#include "exam/ZernikeSurface.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "settings/MapSettings.h"

#include <vector>

class CBtn;
class CCTExam;
class CEyeWnd;
class CSumWnd;
class CWFExam;

// The grid of the pair screens: three columns w wide and two rows h high below the top band of
// height T, m (the screen's unit) apart and from the edges; every corner rounded.
struct PairGrid {
  explicit PairGrid(const CSumWnd& screen);
  CRect Rect(double left, double top, double right, double bottom) const;
  CRect Cell(int column, int row) const;
  // Columns 1 and 2 over both rows.
  CRect Large() const { return Rect(m, T, 2 * m + 2 * w, T + 2 * h + m); }
  double m, w, T, h;
};

// The three optical groups, in the order of display records 0 to 2.
enum CombinedGroup { kGroupInternal = 0, kGroupCornea = 1, kGroupTotal = 2 };
constexpr int kGroupFunctions = 6;  // wavefront, RMS, PSF, MTF, letter, encircled energy

// The group of a type (-1: none, the opacity map and the topography types among them) and its
// function column (-1 likewise).
int GroupOfType(int type);
int FunctionOfType(int type);
// The type of a function in a group.
int GroupType(int group, int function);
// The plain-type counterpart (10-16) that the wavefront child builder knows.
int PlainTypeOf(int type);
// "INTERNAL", "CORNEA", "TOTAL EYE".
CString GroupPrefix(int group);

// Limbus from the topography exam, angles of both exams; a pupil-aligned wavefront exam takes
// the topography exam's angle alpha when that one is valid.
void PrepareExamPair(CWFExam& wf, CCTExam& ct);
// The first two steps of that alone: the limbus, then the wavefront exam's own angles.
void PairLimbusAndAngles(CWFExam& wf, const CCTExam& ct);

struct CombinedSurfaces {
  CZernikeSurface cornea, total, internal, residual;
  int axis[3] = {0, 0, 0};  // plus-cylinder axes: internal, cornea, total eye
  double radius = 0.0;  // the analysis radius R, µm
};

// R: the smallest of the cap (5000 µm unless a screen caps lower), the two surface radii and the
// record's zone.
double AnalysisRadius(double cornealRadius, double totalRadius, int zoneRadius, double cap = 5000.0);
// The internal surface with terms 6-27 held to the smaller of internal and total-eye in µm, and
// the secondary spherical term less 0.2 µm (0 up to 0.2 µm).
void MakeResidualSurface(const CZernikeSurface& internal, const CZernikeSurface& total, CZernikeSurface& residual);
// Every derived surface and axis from the pair and a record (record 0 unless a screen follows its
// active record), at most at the cap radius.
void DeriveSurfaces(const CWFExam& wf, const CCTExam& ct, const CMapSettings& record0, CombinedSurfaces& out,
                    double cap = 5000.0);

// Keeps records 0-2 on one function with the active record's options (active outside 0-2
// counts as 0); a record 0 outside the internal group brings all three to the wavefront maps.
void SyncGroups(CMapSettings* records, int active);

// "Internal flat is ... from corneal steep" of the two plus-cylinder axes.
CString InternalFlatText(int internalAxis, int cornealAxis);
// The opacity grade "0" to "5" of the mean opacity, and the "Index = %.2f" line.
CString OpacityGradeText(double mean);
CString OpacityIndexText(double mean);
// The exams line is due when the wavefront exam names another topography exam as its partner.
bool ExamsTakenApart(const CWFExam& wf, const CCTExam& ct);

// The two pair lines in the band 0.06-0.09 H of the screen's picture; the flat line only when
// showFlat is set.
void DrawPairLines(CSumWnd& screen, const CWFExam& wf, const CCTExam& ct, const CombinedSurfaces& s, int showFlat);

// A small map's grid fills its cell's height, and at the least type its caption would stand on the
// top degree labels: the caption goes up into the screen's band over the cell. LiftMapCaption
// has a cell with a grid leave its type lines to the screen (a cell without one keeps drawing its
// own), DrawLiftedCaption writes them on one row just over the cell, in the cell's label type.
class CDispWnd;
void LiftMapCaption(CDispWnd& cell);
void DrawLiftedCaption(CSumWnd& screen, const CDispWnd& cell);

// WM_VIEW_ROTATED, WM_SCALE_MIDDLE_SET, WM_SCALE_STEP_SET, WM_ZOOM_CHANGED and WM_TOGGLE_DETAILS
// from child sender: the other two wavefront siblings (records 0-2, not the opacity map) follow.
// Result 0; false for other messages.
bool CopyToSiblings(CSumWnd& screen, UINT msg, WPARAM sender, LPARAM lParam);

// The tip and picture of a panel details button for its flag (1: details hidden).
void SetPanelDetailsButton(CBtn& button, int hidden, int screenWidth);
// A panel's details flag flipped, the screen repainted, the button following the flag.
void TogglePanelDetails(CSumWnd& screen, int& hidden, CBtn& button);
// A 20 × 20 panel details button at the top right of the panel rectangle.
void CreatePanelDetailsButton(CBtn& button, CSumWnd& screen, const RECT& panel, UINT id, int hidden);

// The opacity display of the wavefront exam: title lines, the mapped scale of the Orlith
// analysis screen's opacity record, the map where the exam holds measured signals.
CEyeWnd* BuildOpacityChild(const RECT& rect, CSumWnd& screen, CWFExam& wf, const CMapSettings& record);

// The topography display's defaults, written and tested by "Return to default".
void SetTopographyDefaults(CMapSettings& record);
bool TopographyAtDefault(CMapSettings& record);
// The topography display of a pair screen (types 30-34; another type becomes the axial map):
// its colour scale, the analysis circle on a 2-D map and, with averageK, the average-K lines of
// an axial map.
class CDispWnd;
CDispWnd* BuildPairTopographyChild(CSumWnd& screen, CCTExam& ct, CMapSettings& record, const CZernikeSurface& cornea,
                                   const RECT& rect, int normalSize, double radius, bool averageK);
// The context-menu items of the topography display.
void AddTopographyMenu(CSumWnd& screen, CMapSettings& record);
// The context-menu items of a corneal curvature map (type, overlays, middle, step and colours)
// and of a wavefront or refraction map (type, zone, aberrations, step and colours) on the
// screens that show both beside each other.
void AddCornealMapMenu(CSumWnd& screen, CMapSettings& record);
void AddWavefrontMapMenu(CSumWnd& screen, CMapSettings& record);
