// The summary screen of a wavefront exam and a topography exam of one eye: the internal optics,
// the cornea and the total eye as three linked displays, the topography display, and the two
// exam panels. Its screen kind picks the defaults of "Return to default".
#pragma once

#include "screens/combined/CombinedPair.h"
#include "screens/summary/SumWnd.h"

class CCTExam;
class CWFExam;

class CWFCTSumWnd : public CSumWnd {
public:
  static constexpr UINT kReturnToDefault = 351;
  static constexpr UINT kToggleWFDetails = 362;
  static constexpr UINT kToggleCTDetails = 363;

  CWFCTSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records,
              int screenKind);

  CWFExam* m_pWFExam;
  CCTExam* m_pCTExam;
  int m_ScreenKind;
  int m_LargeWindow = 0;
  CombinedSurfaces m_Pair;
  RECT m_Frames[8] = {};
  CBtn m_WFDetailsButton;
  CBtn m_CTDetailsButton;

  void RepaintMemDC() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"WF and CT Summary Display"; }
  CMapSettings* GetActiveMapSettings() override;
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;
  bool IsDefaultLayout();

  void OnReturnToDefault();
  void OnToggleWFDetails();
  void OnToggleCTDetails();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void CreateGroupChild(int slot, const RECT& rect, int normalSize);
  void CreateTopographyChild(const RECT& rect, int normalSize);
  void Refresh();
};
