// The "Toric Alignment Check" of an eye with a toric lens: the internal optics and the corneal
// wavefront maps and the corneal axial map beside the toric panels; its planner button turns the
// screen into the lens planner on the topography exam's eye image with the astigmatism table.
// The screen keeps its own display record, which lives and dies with it.
#pragma once

#include "display/Btn.h"
#include "screens/combined/CombinedPair.h"
#include "screens/summary/SumWnd.h"

class CCTExam;
class CWFExam;

class CWFCTTorAliWnd : public CSumWnd {
public:
  static constexpr UINT kTogglePlanner = 421;
  static constexpr UINT kShowColourImage = 349;
  static constexpr UINT kShowEyeImage = 350;

  CWFCTTorAliWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct);

  CWFExam* m_pWFExam;
  CCTExam* m_pCTExam;
  int m_CheckView = 1;  // 0: the planner view
  int m_ShowEyeImage = 0;
  int m_ShowColourImage = 0;
  CombinedSurfaces m_Pair;
  CBtn m_PlannerButton;

  void RepaintMemDC() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Toric Alignment Check"; }
  void BuildContextMenu() override;
  // The pre- and post-operative astigmatism of the topography exam's pre-operative record.
  void DrawAstigmatismTable(RECT rect);

  void OnTogglePlanner();
  void OnShowColourImage();
  void OnShowEyeImage();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void CreateCheckChildren();
  void CreatePlannerChild();
  LRESULT OnTogglePlanView(WPARAM wParam, LPARAM lParam);
};
