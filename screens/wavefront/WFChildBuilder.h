// The rebuild of a wavefront screen's child displays from their display records: the exam fitted
// again, the record checked, the masked working surface, the window of the record's type with its
// labels and buttons, and the scales that several children of one screen share. The single-exam
// screens and the comparison screens use the same pieces with their own choices.
#pragma once

#include "exam/Psf.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Map.h"
#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "settings/MapSettings.h"

#include <functional>
#include <vector>

class CChartWnd;
class CDispWnd;
class CEyeWnd;
class CMemWnd;
class CWFExam;
class CWnd;

// Which type codes a screen accepts; the others become a wavefront map.
enum class WFTypeSet {
  Single,      // 1, 10-17, 61
  Comparison,  // 10-17
};

// Fits the exam again (on the inlay annulus only when annulus is set) and lets its side record,
// when it reads back, replace the fitted coefficients.
void RefitExam(CWFExam& exam, int annulus);

// The record's type and its type's values brought into their sets, written into the record.
void CheckChildRecord(CMapSettings& record, WFTypeSet set);
bool IsAcceptedType(int type, WFTypeSet set);
// The letter kind, size and orientation brought into their sets; a size outside takes fallbackSize.
void CheckLetterRecord(CMapSettings& record, int fallbackSize);

// The display radius: min(5000, the surface radius, the record's zone), µm.
double DisplayZone(double surfaceRadius, int recordZone);
// "%.2f mm" of the zone diameter, or "Vessant 2.4mm" in inlay mode.
CString ZoneText(double zone, int inlay);
// The surface's sphere, cylinder and axis at the settings' vertex distance and cylinder notation,
// in eighths unless the settings round to hundredths.
void PanelRefraction(const CZernikeSurface& surface, double& sphere, double& cylinder, int& axis);
// " %+.2f D %+.2f D x %i° " of the surface's refraction at the settings' vertex distance and
// cylinder notation, in eighths unless the settings round to hundredths.
CString InlayRefractionText(const CZernikeSurface& surface);
// Piston, tilts and the terms the record leaves out cleared; then the record's piston and tilt
// flags make the surface 0, respectively flat, at the centre.
void MaskSurface(CZernikeSurface& surface, const CMapSettings& record);
// The surface copied, rescaled to the zone and masked; in inlay mode the refraction text of the
// unmasked surface at the zone is made on the way.
void PrepareWorkingSurface(CZernikeSurface& work, const CZernikeSurface& source, double zone, const CMapSettings& record,
                           int inlay, CString* inlayText);

// The automatic step of a colour scale: extreme is the largest |value| of the maps it covers.
double AutoColorStep(double extreme, int colorCount, double minStep);
// The step a new map gets from its record: automatic or the fixed step rounded, then held to the
// record's smallest and largest step. The record's scale count is brought into range on the way.
double MapColorStep(CMapSettings& record, double extreme);
// The largest |value| of the map an eye window shows (its polar map in 3-D), cells without data
// left out.
double MapExtreme(const CEyeWnd& wnd);
// One step for several map windows from one record: middle 0 and the step on each.
void ShareColorStep(CMapSettings& record, const std::vector<CEyeWnd*>& maps);

// The annular and zonal refraction chart over 0..zone, one point every 100 µm; the first point is
// evaluated at firstRadius (µm).
void FillZonalChart(CChartWnd& chart, const CZernikeSurface& surface, double zone, double firstRadius);
// The half range k of charts whose largest |value| is m: trunc(m), one more beyond 0.001.
int ChartHalfRange(double m);
double ChartExtreme(const CChartWnd& chart);
// One value range -k..k over several charts, with its 2k + 1 labels.
void ShareChartRange(const std::vector<CChartWnd*>& charts);

// "Increase zone size" off at or beyond the largest zone, "Decrease zone size" off at 500 µm.
void ApplyZoneLimits(CDispWnd* child, int zone, double maxZone);

// What a sub-display shows, computed apart from its window: the flat map of a wavefront or
// refraction map (at step µm per pixel), the PSF of a PSF display or the picture of a letter
// display. Empty (kind None) for the kinds whose window computes its own.
struct WFChildPicture {
  enum Kind { None, Map, Psf } kind = None;
  double step = 0.0;
  CSquareMap map;
  CPsf psf;
};

// What the window of one sub-display is built from.
struct WFChildRequest {
  RECT rect{};
  CWnd* parent = nullptr;
  CMapSettings* record = nullptr;
  const CZernikeSurface* surface = nullptr;  // the working surface
  CWFExam* exam = nullptr;  // the overlays of a map or eye image; null on a difference map
  int normalSize = 1;  // the flag the child takes (the record's or the screen's)
  int inlay = 0;
  // 0: no spectacle-correction button (the both-eye screen's PSF and letter have none).
  int correction = 1;
  // Where the correction button stands (0 the bottom-right corner, 1 left of the zone buttons,
  // 2 above them); -1 by the inlay mode.
  int correctionPosition = -1;
  // 0: no zone buttons (screens whose zone is set by a slider of their own).
  int zoneButtons = 1;
  CString zoneText;
  CString inlayText;
  double chartFirstRadius = 0.0;
  // The eye image of the angle screen: its labels and these ruler and disk flags.
  int angleLabels = 0;
  const int* rulerShowFlags = nullptr;
  // The eye windows follow the record's limbus flag; otherwise they never draw the limbus.
  int showLimbus = 0;
  // The depth-of-focus curve of the screen.
  const Matrix<double>* dofX = nullptr;
  const Matrix<double>* dofY = nullptr;
  // Makes the map window when set (a screen whose maps are a derived eye window).
  std::function<CEyeWnd*(const RECT& rect, CWnd* parent)> makeEyeWnd;
  // Computed already: the window takes it over (and leaves it empty) instead of computing again.
  WFChildPicture* picture = nullptr;
  // The grid the cell's letter took before (0 unknown): the grids up to it are tried side by side.
  int letterGrid = 0;
};

// What BuildWavefrontChild would compute for the request's window; touches no window, so that it
// can run off the user-interface thread.
void ComputeWavefrontChildPicture(const WFChildRequest& request, WFChildPicture& picture);

// The child of the record's type (after CheckChildRecord), its labels, options and buttons; null
// for a kind whose creator is not registered.
CDispWnd* BuildWavefrontChild(const WFChildRequest& request);
// A window built for the same view of the record at another zone takes the request's surface and
// zone as a fresh one would show them, its windows and buttons kept (a drag's step builds none).
// False where it cannot (a kind or a state of the window a fresh one would not have): the caller
// then builds the child afresh.
bool RenewWavefrontChild(CDispWnd& window, const WFChildRequest& request);
// The children of several requests, in their order: their maps, PSFs and letters computed side
// by side on the worker pool first, the windows made on this thread afterwards. A null entry for
// a kind whose creator is not registered. A kept window (an entry of kept, null for none) is
// renewed for its request where it can be, else deleted and the child built afresh.
std::vector<CDispWnd*> BuildWavefrontChildren(const std::vector<WFChildRequest>& requests,
                                             const std::vector<CDispWnd*>& kept = {});
// Cells rebuilt side by side: request(i, shown, q) makes cell i's request, its view of its record
// in shown (false: the cell shows nothing), and take(i, child) takes the window made for it.
void BuildCellsTogether(const std::vector<int>& cells, const std::function<bool(int, CMapSettings&, WFChildRequest&)>& request,
                        const std::function<void(int, CDispWnd*)>& take);
// The same where request may hand over the cell's old window in kept, to be renewed rather than
// built again (it is deleted where it cannot be, or where the cell shows nothing).
void BuildCellsTogether(const std::vector<int>& cells,
                        const std::function<bool(int, CMapSettings&, WFChildRequest&, CDispWnd*& kept)>& request,
                        const std::function<void(int, CDispWnd*)>& take);
// The grid the old window of a cell computed its picture on, 0 when none.
int PictureGridOf(const CMemWnd* old);

// The angle, ruler and disk labels of an eye image window. With corrections set, a disk flag
// with an outer radius of 0 is cleared in the exam and a negative inner radius raised to 0;
// without them, the lines of an absent item are set empty.
void SetEyeImageLabels(CDispWnd& wnd, CWFExam& exam, int corrections);

class CSumWnd;

// The context-menu items of the record's wavefront type (show flags, circle centre, letter,
// radial average, combined), with their separators; eye: the active cell's exam has an image;
// limbus: the screen's maps offer the limbus among the eye-image items.
void AddWavefrontTypeItems(CSumWnd& screen, CMapSettings& record, bool eye, bool limbus = false);

// "Select eye image" on a shown averaged exam: the image dialog in mode (0/1 both-eye lists of
// the right/left eye, 3-6 as the dialog takes them) and, on OK with an exam that loads, target
// takes that exam's eye image and the note "Averaged Exam" and is fitted again. 1 when target
// changed; 0 on Cancel or when the chosen exam does not load, target untouched.
int SelectAveragedEyeImage(CWnd* owner, int mode, CWFExam& target);

// The comparison form on one record: sub-displays 0, 1 and 2 show exam A, exam B and A − B in
// the screen's cells 0 to 2 (surfaces 0 to 2); surface 3 is the full-radius difference for the
// screen's panel. The active sub-display's inlay flag goes to every cell and into *storedInlay.
void BuildComparisonChildren(CSumWnd& screen, CWFExam& a, CWFExam& b, CMapSettings& record, int* storedInlay);
