// The simplified edition's aberration analysis of one exam: four child displays in a two-by-two
// block, a zone slider with its buttons beside them, and the aberration panel whose refraction
// box leads on to the refraction analysis.
#pragma once

#include "database/ExamSourceLists.h"
#include "screens/summary/SumWnd.h"
#include "screens/wavefront/QuenbyControls.h"

class CWFExam;
class CDispWnd;
struct WFChildRequest;

class CWFSingleQuenbyWnd : public CQuenbySumWnd {
public:
  CWFSingleQuenbyWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* exam, CMapSettings* records);
  ~CWFSingleQuenbyWnd() override;

  int examGuidCount = 0;
  GUID examGuids[kMaxSourceExams] = {};
  double sliderTop = 0.0;
  CString zoneLabel;
  CWFExam* exam;
  CRect infoRect, linkRect, sliderRect, labelRect;
  CBtn maxZoneButton;  // 330
  CBtn minZoneButton;  // 329
  CBtn switchButton;   // 331
  CVerSliderCtrl zoneSlider;  // 328

  int linkHover() const { return links.hover; }

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Aberration Analysis Display"; }
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;
  bool IsActiveAtDefault();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  void OnLargestZone();
  void OnSmallestZone();
  void OnSwitch();
  void OnReturnToDefault();
  void OnSelectEyeImage();

private:
  bool BothCharts() const;
  // The zone into the records and the children rebuilt: all four in the block, or the large one.
  void ApplyZone(int zone);
  void DrawZoneLabel();
  // The zone of every sub-display set, they and the label drawn anew.
  void StepZone(int zone);
  // The large display alone gets a zone button's zone.
  void ApplyButtonZone(int zone);
  // keep: a zone step, whose cells keep their windows where only the zone changed.
  void BuildAll(bool keep = false);
  // Cell i's old window gone and the request for its new one (shown holds the cell's view of its
  // record); false when the cell shows nothing. With kept the old window is handed over instead
  // where it was built from the same view of the record at another zone.
  bool CellRequest(int i, CMapSettings& shown, WFChildRequest& q, CDispWnd** kept = nullptr);
  void TakeChild(int i, CDispWnd* child);
  // The first large record's display, else all four.
  void BuildShown();
  std::vector<quenby::LinkArea> LinkAreas() const override;

  // The view of its record each cell's window was built from.
  CMapSettings m_BuiltFrom[4]{};
};
