// The simplified edition's visual-function analysis of both eyes: per eye a map, its point spread
// function and letter, a zone slider on a scale common to both eyes but capped at the eye's own
// zone, the exam panel and the panel of potential visual complaints.
#pragma once

#include "screens/summary/SumWnd.h"
#include "screens/wavefront/QuenbyControls.h"

class CWFExam;
struct WFChildRequest;

class CWFQuenbyVfaWnd : public CQuenbySumWnd {
public:
  CWFQuenbyVfaWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                  CMapSettings* records);
  ~CWFQuenbyVfaWnd() override;

  CWFExam* odExam = nullptr;
  CWFExam* osExam = nullptr;
  double maxRadius = 5000.0;
  CString zoneLabelOD, zoneLabelOS;
  int sliderTop = 0, sliderBottom = 0, middleX = 0;
  CRect sliderRectOD, sliderRectOS, labelRectOD, labelRectOS, columnOD, columnOS;
  CRect infoOD, infoOS, complaintsOD, complaintsOS;
  double capOD = 1.0, capOS = 1.0;
  CBtn maxZoneButtonOD, maxZoneButtonOS, minZoneButtonOD, minZoneButtonOS;
  CVerSliderCtrl zoneSliderOD, zoneSliderOS;

  // The information panel (1 right eye, 2 left eye) and the complaints panel under the pointer.
  int linkHover() const { return links.hover <= 2 ? links.hover : 0; }
  int complaintsHover() const { return links.hover > 2 ? links.hover - 2 : 0; }
  int& zonesLinked() { return m_ZoneStepA; }

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Visual Function Analysis Display"; }
  void BuildContextMenu() override;
  bool IsActiveAtDefault();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  void OnLargestZone(UINT id);
  void OnSmallestZone(UINT id);
  void OnToggleDetails(UINT id);
  void OnReturnToDefault();

private:
  LRESULT OnSlider(WPARAM wParam, bool released);
  // An eye's column frame and zone label.
  void DrawZoneColumn(int k);
  // The end of a slider step; before holds the sub-displays' places before it.
  void RefreshStep(const CRect (&before)[6]);
  // The requests for an eye's three cells at the zone (their views of the records in shown),
  // with the cells they fill.
  void EyeRequests(int eye, double zone, CMapSettings (&shown)[6], std::vector<WFChildRequest>& requests,
                   std::vector<int>& cells);
  std::vector<quenby::LinkArea> LinkAreas() const override;
};
