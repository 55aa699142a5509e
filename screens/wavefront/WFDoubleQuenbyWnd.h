// The simplified edition's refraction analysis of both eyes: per eye two displays above each
// other, a zone slider on a scale common to both eyes, and the eye's refraction-analysis blocks,
// whose middle block leads on to the aberration analysis.
#pragma once

#include "screens/summary/SumWnd.h"
#include "screens/wavefront/QuenbyControls.h"

class CWFExam;
class CDispWnd;
struct WFChildRequest;

class CWFDoubleQuenbyWnd : public CQuenbySumWnd {
public:
  CWFDoubleQuenbyWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* a, CWFExam* b, CMapSettings* records);
  ~CWFDoubleQuenbyWnd() override;

  CWFExam* rightExam = nullptr;
  CWFExam* leftExam = nullptr;
  double Rmax = 5000.0;
  double d = 0, halfW = 0, xR = 0, xL = 0;
  CString zoneLabels[2];
  double fullZonePos[2] = {1.0, 1.0};
  int sliderTop = 0;
  CRect sliderRects[2], labelRects[2];
  CRect bands[2], firstBlocks[2], middleBlocks[2], thirdBlocks[2];
  CBtn fullZoneButtons[2];  // 335, 336
  CBtn mmButtons[2];        // 337, 338
  CBtn switchButtons[2];    // 339, 340
  CVerSliderCtrl sliders[2];  // 333, 334

  int hoverState() const { return links.hover; }

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Refraction Analysis Display"; }
  void BuildContextMenu() override;
  bool IsDefaultDisplay();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  void OnFullZone(UINT id);
  void OnOneMillimetreZone(UINT id);
  void OnSwitchRightEye();
  void OnSwitchLeftEye();
  void OnReturnToDefault();
  void OnSelectEyeImage();

private:
  CWFExam* ExamOf(int eye) const { return eye == 0 ? rightExam : leftExam; }
  LRESULT OnSlider(WPARAM wParam, bool released);
  void RebuildPresent();
  // Cells from..to-1 of the eyes present rebuilt, computed side by side.
  void BuildCells(int from, int to);
  // Cell i's old window gone and the request for its new one (shown holds the cell's view of its
  // record); false when the cell shows nothing.
  bool CellRequest(int i, CMapSettings& shown, WFChildRequest& q);
  void TakeChild(int i, CDispWnd* child);
  void ShowSwitchTips();
  // An eye's grey frame and zone label.
  void DrawZoneFrame(int k);
  // The end of a slider step; before holds the sub-displays' places before it.
  void RefreshStep(const CRect (&before)[6]);
  void Switch(int eye);
  std::vector<quenby::LinkArea> LinkAreas() const override;
};
