// The base of every summary screen: up to six child displays composed into one picture with the
// patient header, the title, the logo and the version line; the zone and correction buttons of
// its children; the shared context submenus and the display commands they send.
#pragma once

#include "display/Btn.h"
#include "display/MemWnd.h"
#include "display/XPMenu.h"
#include "foundation/Helpers.h"
#include "exam/ZernikeSurface.h"
#include "settings/MapSettings.h"

class CCTExam;
class CPatient;
class CWFExam;

// Largest zone radii in µm: of the exam being stepped, and of the first and second exam of a
// two-exam or both-eye screen.
extern double g_MaxZoneRadius;
extern double g_MaxZoneRadius1;
extern double g_MaxZoneRadius2;

// The reference-surface dialog lives in a later library, which registers it at start-up. It is
// preset with the radius (µm) and Q and returns 1 with them edited on OK, 0 on Cancel. Returns
// the previous hook; without one the command ends as on Cancel.
using RefSurfaceDialogHook = int (*)(CWnd* owner, double* radius, double* q);
RefSurfaceDialogHook SetRefSurfaceDialogHook(RefSurfaceDialogHook hook);

// A cell of a screen's layout from its edges in fractional pixels, each rounded to the nearest.
inline CRect RoundedRect(double left, double top, double right, double bottom)
{
  return CRect(RoundToInt(left), RoundToInt(top), RoundToInt(right), RoundToInt(bottom));
}

class CSumWnd : public CMemWnd {
public:
  // The zone-step flags before a screen has decided them.
  static constexpr int kZoneStepNotSet = -1;

  CSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CMapSettings* records);
  ~CSumWnd() override;

  double m_u;  // 0.01 of the height: the unit of header lines and panel gaps
  int m_TwoExams = 0;  // sub-displays 0-2 show one exam, 3-5 another
  int m_BothEyes = 0;
  int m_ZoneStepA = kZoneStepNotSet;
  int m_ZoneStepB = kZoneStepNotSet;
  int m_ZoneLinked = 0;  // a zone change applies to records 0-3
  int m_IndexedRecord = 0;  // the active record is record [active index]
  int m_LensIndex = 0;  // smallest zone 2.5 mm, steps tied to 1250 µm
  int m_NoHeader = 0;
  int m_UsePrivateRecord = 0;
  int m_InlayZone[6] = {0, 0, 0, 0, 0, 0};
  CPatient* m_pPatient;
  CMapSettings* m_pMapSettings;
  CMapSettings m_PrivateMapSettings{};
  CMemWnd* m_pDispWnd[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  CZernikeSurface m_Surfaces[6];
  CZernikeSurface m_WorkSurfaces[3];
  CZernikeSurface m_WorkSurface;
  RECT m_Rect[12] = {};
  RECT m_LargeRect = {};
  int m_Extra = 0;
  int m_Active = 0;
  int m_ScreenWidth;
  CBtn m_Buttons[5];
  // The child displays are windows over this picture: a badge drawn into it alone would be
  // hidden on the screen, so a small window above the child shows the badge's pixels too.
  CMemWnd m_Badges[6];
  CXPMenu* m_pMenu = nullptr;

  void RepaintMemDC() override;
  // Where the header's logo stands in the screen's picture (empty when there is none).
  CRect HeaderLogoRect() const;
  // One child repainted and copied into its place in the screen's picture.
  void PaintChild(CMemWnd& child);
  // The children's own pictures repainted; those that paint apart side by side.
  static void RepaintChildPictures(CMemWnd* const* children, int count);
  // The part of the screen's picture a child's picture is copied over (empty without one).
  CRect ChildPlace(const CMemWnd& child) const;
  // The places of the six sub-displays, empty where there is none.
  void GetChildPlaces(CRect (&places)[6]) const;
  // After a step that rebuilt sub-displays and changed nothing else the screen draws: when
  // every sub-display has the place it had before, each is repainted, copied in and marked to
  // be shown anew; FALSE, with nothing drawn, when the layout moved and the whole screen must
  // be repainted.
  BOOL PaintChildrenInPlace(const CRect (&before)[6], CRgn& changed);
  // The end of such a step: changed shown anew, else the whole screen repainted.
  void ShowChanged(BOOL inPlace, CRgn& changed);
  // A strip of the screen's own drawing that nothing else reaches, back to background before
  // it is drawn again; it joins changed.
  void ClearStrip(const RECT& strip, CRgn& changed);
  // The one sub-display a rebuild replaces where everything else the screen draws stays as it
  // is; -1 when a rebuild repaints the whole screen.
  virtual int RebuiltAlone() { return -1; }
  // A screen that owns its record (m_UsePrivateRecord) has it as the active one.
  virtual CMapSettings* GetActiveMapSettings() { return m_UsePrivateRecord ? &m_PrivateMapSettings : nullptr; }
  // The record of the active cell among the first `cells`; cells past `records` (when given)
  // share the records in turn, as the eyes of a both-eye screen do.
  CMapSettings* RecordOfActiveCell(int cells, int records = 0)
  {
    if (!m_pMapSettings || m_Active < 0 || m_Active >= cells) return nullptr;
    return &m_pMapSettings[records > 0 ? m_Active % records : m_Active];
  }
  virtual void CreateChildDisplay() {}
  virtual CString GetTitle() { return CString(); }
  virtual void BuildContextMenu() {}
  virtual void ToggleLargeWindow() {}

  // The badge of mask type 0, 4 or 9 just left of the zone buttons of sub-display index.
  void DrawMaskIcon(int maskType, int small, int index);
  // A zone radius released on a slider, snapped to the 500 µm grid or to the limit.
  static int SnapZoneRadius(int radius, int limit);

  // The shared submenus, filled from the active record into the context menu.
  void AddAberrationMenu();
  void AddZoneMenu(int withoutInlay);
  void AddMapStepMenu();
  void AddMapColorMenu();
  void AddLetterMenu();

  // The record the commands and zone buttons change.
  CMapSettings* ActiveRecord();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The wavefront exam text panels, drawn into the memory picture; they keep nothing and change
  // nothing. The detailed panel draws line k only where flags[k] (22 entries) is non-zero.
  void DrawWFInfoDetailed(CWFExam* exam, RECT rect, const int* flags);
  // 33 slots, or 35 when verification is non-zero.
  void DrawWFSummaryInfo(CWFExam* exam, int verification, RECT rect);
  void DrawAngleWFInfo(CWFExam* exam, RECT rect);
  // The panels of the simplified screens; selected marks the one the pointer is on (its frame,
  // on the aberration panel its refraction box). Comparison and visual function take 22 flags,
  // aberration 30; the complaints panel has 22 rows.
  void DrawQuenbyCmpWFInfo(CWFExam* exam, RECT rect, const int* flags, int selected);
  void DrawQuenbyVfaWFInfo(CWFExam* exam, RECT rect, const int* flags, int selected);
  void DrawQuenbyAberrationInfo(CWFExam* exam, RECT rect, const int* flags, int selected);
  void DrawQuenbyVisualComplaints(CWFExam* exam, RECT rect, int selected);
  // The compact panel of a screen whose exam details are hidden. An angle alpha distance of
  // exactly 0 sets the exam's angle alpha angle to 0.
  void DrawWFInfoCompact(CWFExam* exam, RECT rect, int showHeader, int showAngleAlpha);
  // One depth-of-focus exam block; curveIndex 0 blue, 1 magenta, else the text colour.
  void DrawDofExamInfo(CWFExam* exam, RECT rect, int showHeader, int curveIndex);
  // The four refraction-analysis blocks of one eye; selected frames the complaints block.
  void DrawRefractionAnalysisInfo(CWFExam* exam, RECT refraction, RECT information, RECT complaints, RECT zones,
                                  BOOL selected);

  // The corneal topography exam text panels, coloured by the exam's keratoconus test. The
  // detailed panel draws line k only where flags[k] (22 entries) is non-zero; the compact one
  // shows Sim K or the refractive power by the CT K display setting.
  void DrawCTSummaryInfo(CCTExam* exam, RECT rect);
  void DrawCTInfoDetailed(CCTExam* exam, const int* flags, RECT rect);
  void DrawCTInfoCompact(CCTExam* exam, RECT rect);

  // The toric alignment check's panels over a copy of the topography exam's pre-operative record
  // recomputed as an enhancement; exams and record stay as they are. The refraction text is of the
  // wavefront exam at 4 mm with its grade colour; a rotation or change text whose values are
  // unset stays empty.
  void DrawToricData(CWFExam* wf, CCTExam* ct, int left, int top, int right, int bottom);
  void DrawPredictedRefraction(CWFExam* wf, CCTExam* ct, int left, int top, int right, int bottom);
  // The near vision screen's headers: the far one over a box with the refraction at 4 mm in the
  // exam's grade colour, the near one alone.
  void DrawFarInfo(CWFExam* exam, int left, int top, int right, int bottom);
  void DrawNearInfo(CWFExam* exam, int left, int top, int right, int bottom);
  static CString ToricRefractionText(const CWFExam& wf, COLORREF& color, double& sphere, double& cylinder);
  static void ToricRotationTexts(const CCTExam& ct, CString& rotation, CString& change);

  // The brief blocks of the both-eye and lens screens: six wavefront lines, nine topography
  // lines, the complaints list in rows rows (rows past the last are not drawn), and the angle
  // alpha and kappa boxes over the rest of the results text. An angle whose distance is exactly
  // 0 gets its angle set to 0.
  void DrawWFBrief(CWFExam* exam, RECT rect);
  void DrawCTBrief(CCTExam* exam, RECT rect);
  void DrawVisualComplaints(CWFExam* exam, RECT rect, int rows);
  void DrawAngleDistances(CWFExam* exam, RECT rect);
  // The lens-index panel of the two lens-index screens: the compact panel's header and names,
  // the sizes, the refraction, the index in its band colour, the three higher-order RMS values
  // (µm) the screen computed, the angle alpha and one note line. A limbus that would print as
  // 0.00 mm is marked not detected in the exam; an angle alpha distance of exactly 0 sets its
  // angle to 0.
  void DrawOrlithInfo(double index, CWFExam* exam, RECT rect, double rmsTotal, double rmsCornea, double rmsInternal);
  // The largest height, from height down by steps of 0.9, at which text and two blanks fit
  // width; the smallest height the steps reach when even that does not fit.
  int FitFontHeight(int width, const CString& text, int height);

  // The lens screen's panels. The graph covers the zones up to the exam's data radius with a
  // marker at the diameter (mm); a data radius of 500 µm or less shows "No scan data available.".
  void DrawCornealSAGraph(double markerDiameter, CCTExam* exam, RECT rect);
  // The three questions with the measured answers marked, then the limit rows with the one of
  // each class lit and its value.
  void DrawIolChecklist(RECT rect, int refractionNormal, int cornealHoaPresent, int internalHoaPresent, int alphaClass,
                        int cornealHoaClass, int astigClass, int saClass, double alpha, double cornealRms, double astig,
                        double sa);
  // Nothing but the outline when the first text is empty.
  void DrawLensesToConsider(RECT rect, CString t1, CString t2, CString t3, CString t4);

protected:
  // Asks for a number; FALSE on Cancel.
  BOOL AskNumber(const CString& prompt, double& value);
  // Recreates the active sub-display and repaints the screen, with the wait cursor meanwhile.
  void Rebuild();

  LRESULT OnChildButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnChildRButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnMapCursor(WPARAM wParam, LPARAM lParam);
  LRESULT OnZoneDecrease(WPARAM wParam, LPARAM lParam);
  LRESULT OnZoneIncrease(WPARAM wParam, LPARAM lParam);
  LRESULT OnCorrectionCycle(WPARAM wParam, LPARAM lParam);

  void SetDisplayType(int type);
  void SetZoneRadius(int radius);
  void SetMaskType(int type);
  void ToggleOption(int* flag);
  void OnDisplayTypeCommand(UINT id);
  void OnZoneCommand(UINT id);
  void OnMaskCommand(UINT id);
  void OnShowFlagCommand(UINT id);
  void OnPlannerFlagCommand(UINT id);
  void OnStepCommand(UINT id);
  void OnLetterCommand(UINT id);
  void OnViewChoiceCommand(UINT id);
  void OnInlayZone();
  void OnPiston();
  void OnTilt();
  void On3D();
  void OnLargeWindow();
  void OnCurvatureUnits(UINT id);
  void OnCircleCentre(UINT id);
  void OnAutoMiddle();
  void OnFixedMiddle();
  void OnAutoStep();
  void OnFixedStep();
  void OnDefaultColors(UINT id);
  void OnCustomColors();
  void OnRadialAverage();
  void OnCombined();
  void OnReferenceSurface(UINT id);
  void OnUserReferenceSurface();
  void OnSaveCoefficients();
  void OnIrisImaging();

private:
  void CopyChild(CMemWnd& child);
  // The slot of a sub-display window; -1 when it is none of them.
  int SlotOf(WPARAM window) const;
  // The end of a zone step: the linked records, the recreated sub-displays, the repaint.
  void FinishZoneStep(int zone);
  // Writes a value into the records a change is copied to: 3-5 on two-exam screens, 0-5 on
  // both-eye screens.
  template <class Copy>
  void CopyToMirrors(Copy copy);
};
