// The simplified edition's comparison of two wavefront exams: a column per exam and one for
// their difference, each with a map above its own zone slider and a panel below; one display
// record drives all three maps, so the sliders always agree.
#pragma once

#include "screens/summary/SumWnd.h"
#include "screens/wavefront/QuenbyControls.h"

class CWFExam;

class CWFQuenbyCmpWnd : public CQuenbySumWnd {
public:
  CWFQuenbyCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                  CMapSettings* record);
  ~CWFQuenbyCmpWnd() override;

  int examIsOD = 0;
  CWFExam* exam1;
  CWFExam* exam2;
  int separatorX = 0, separatorTop = 0, separatorBottom = 0;
  int yT = 0;
  CString zoneLabel;
  CRect stripRect[3], sliderRect[3], labelRect[3];
  CBtn maxZoneButtons[3];  // 335, 336, 346
  CBtn minZoneButtons[3];  // 337, 338, 347
  CBtn switchButtons[3];   // 339, 340, 348
  CVerSliderCtrl zoneSliders[3];  // 343, 344, 345

  int linkHover() const { return links.hover; }

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"WF Comparison Display"; }
  void BuildContextMenu() override;
  bool IsAtDefault();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  LRESULT OnPairing(WPARAM wParam, LPARAM lParam);
  void OnLargestZone(UINT id);
  void OnSmallestZone(UINT id);
  void OnSwitch(UINT id);
  void OnToggleDetails(UINT id);
  void OnReturnToDefault();
  void OnSelectEyeImage();

private:
  // The slider that sent a message; the first when it is none of them.
  CVerSliderCtrl& Sender(WPARAM wParam);
  void SetZone(int zone, double knob);
  std::vector<quenby::LinkArea> LinkAreas() const override;
};
