// The lens analysis screen of a wavefront exam and a topography exam of one eye: the MTF of the
// internal optics beside the MTF of what is left of them once the higher orders that the cornea
// or the whole eye do not show are taken out, the letter seen through the internal optics with
// the lens index, the opacity map, a corneal map and the two exam panels. What the patient form
// of the screen shares with it is here too.
#pragma once

#include "screens/combined/CombinedPair.h"
#include "screens/summary/SumWnd.h"

class CCTExam;
class CDispWnd;
class CEyeWnd;
class CWFExam;

// What the lens screens compute from their pair. The lens surfaces, the index and the panel
// values belong to the moment the screen opened; the display surfaces follow the active record.
struct OrlithPairState {
  CombinedSurfaces display;  // cornea, total eye, internal optics; axes; the analysis radius
  CZernikeSurface corneaHO, totalHO, internalHO, residual;
  double orlithRadius = 0.0;  // µm
  double index = 0.0;
  double panelRms[3] = {0.0, 0.0, 0.0};  // total eye, cornea, internal optics
  double displayRms[3] = {0.0, 0.0, 0.0};  // taken on the first rebuild only
};

// The largest analysis radius of the lens screens, µm.
constexpr double kOrlithRadiusCap = 2500.0;

// The shared opening of both lens screens: the pair prepared, the 2.5 mm zone steps, the zone
// limit, the records' zones from the wavefront exam, the panel RMS values with record 0, the
// lens surfaces and the index.
void PrepareOrlithScreen(CSumWnd& screen, CWFExam& wf, CCTExam& ct, int recordCount, OrlithPairState& state);
// The index of the residual internal surface over a pupil of that radius (µm).
double ComputeOrlithIndex(const OrlithPairState& state, double radius);
// The display surfaces and axes with the active record; the display RMS values the first time.
void DeriveOrlithDisplay(const CWFExam& wf, const CCTExam& ct, const CMapSettings& active, OrlithPairState& state);

// The corneal warning of an internal letter: none below 0.28 µm, yellow (orange in print) from
// there, red from 0.45 µm. False when there is none.
bool CornealAberrationWarning(double cornealRms, COLORREF& color);
// The opacity grade line "%.1f" of the mean and spread of the opacity map.
CString OrlithGradeText(double mean, double sd);
// A letter size the letter display knows; others become 40.
int CheckedLetterSize(int size);

// The children the lens screens make. prefix: "INTERNAL", "CORNEA", "TOTAL EYE".
CDispWnd* BuildOrlithMtf(CSumWnd& screen, const RECT& rect, int normalSize, const CMapSettings& record,
                         const OrlithPairState& state, const CString& prefix);
// The letter through the surface; an indexLabel ("Orlith Index") shows the index scale, and with
// warn the corneal warning.
CDispWnd* BuildOrlithLetter(CSumWnd& screen, const RECT& rect, int normalSize, CMapSettings& record,
                            const CZernikeSurface& surface, const OrlithPairState& state, const CString& prefix,
                            const CString& indexLabel, bool warn);
// The opacity map of the wavefront exam with its grade.
CEyeWnd* BuildOrlithOpacity(CSumWnd& screen, const RECT& rect, int normalSize, const CMapSettings& record,
                            CWFExam& wf);
// The corneal map of both lens screens: the pair screens' topography display, its curvature
// maps titled as the cornea's.
CDispWnd* BuildOrlithTopography(CSumWnd& screen, CCTExam& ct, CMapSettings& record, const OrlithPairState& state,
                                const RECT& rect, int normalSize);
// The first count child slots emptied; the first of as many records shown large, -1 for none.
int ClearOrlithChildren(CSumWnd& screen, int count);
// "Increase zone size" off at or beyond the zone limit, "Decrease zone size" off at 1250 µm.
void LimitOrlithZone(CDispWnd* child, int zone);
// The view rotation and the colour-scale middle and step of child sender copied to the other
// children of slots 0-2. False for other messages.
bool CopyOrlithSiblings(CSumWnd& screen, UINT msg, WPARAM sender, LPARAM lParam);
// The context-menu items of the opacity display.
void AddOpacityMenu(CSumWnd& screen, const CMapSettings& record);
// The higher-order mask of the defaults and the tests of them.
void SetOrlithLetterDefaults(CMapSettings& record, int type);
bool OrlithLetterAtDefault(const CMapSettings& record);

// What the two lens screens share: the pair they hold (not owned), what they computed from it,
// their group of records, the hidden wavefront details button and the commands on them.
class COrlithScreen : public CSumWnd {
public:
  static constexpr UINT kReturnToDefault = 351;
  static constexpr UINT kToggleWFDetails = 362;

  COrlithScreen(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records,
                int recordCount);

  CWFExam* m_pWFExam;
  CCTExam* m_pCTExam;
  int m_ScreenKind = 0;
  int m_LargeWindow = 0;
  OrlithPairState m_Orlith;
  CBtn m_WFDetailsButton;

  CMapSettings* GetActiveMapSettings() override;
  void ToggleLargeWindow() override;
  virtual bool IsActiveDisplayDefault() = 0;
  virtual void OnReturnToDefault() = 0;
  void OnToggleWFDetails();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
  // After the layout: the pair prepared, the children made and drawn, the wavefront details
  // button made hidden at the top right of its panel.
  void Open(const RECT& wfPanel);
  // The end of every context menu: the coefficients item where the sub-display has a surface,
  // "Return to default" while the active record is not at its defaults.
  void AppendMenuEnd(bool coefficients);

  // Where CreateChildDisplay makes the children again: each slot in its cell, or only the one
  // the records show large, in the large rectangle.
  struct ChildCells {
    int large = -1;  // the slot shown large, -1 for none
    int active = 0;  // the active slot, within the records
    const RECT* cells = nullptr;
    RECT largeCell = {};
    bool Made(int i) const { return large < 0 || large == i; }
    const RECT& Cell(int i) const { return large < 0 ? cells[i] : largeCell; }
    int NormalSize() const { return large < 0 ? 1 : 0; }
  };
  // The children emptied; false, with nothing more to make, without the records or the pair.
  bool ClearChildren(ChildCells& cells);

  int m_RecordCount;
};

class CWFCTOrlithWnd : public COrlithScreen {
public:
  static constexpr UINT kToggleCTDetails = 363;

  CWFCTOrlithWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records,
                 int screenKind);

  RECT m_Frames[12] = {};
  CBtn m_CTDetailsButton;

  void RepaintMemDC() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Orlith Analysis"; }
  void BuildContextMenu() override;
  bool IsActiveDisplayDefault() override;

  void OnReturnToDefault() override;
  void OnToggleCTDetails();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
