// Two corneal topography exams of one eye compared: one display three times in the upper row,
// for the exam shown before (A), the exam picked (B) and A − B, and the CT exam panels of A and B
// below the first two.
#pragma once

#include "screens/summary/SumWnd.h"

class CCTExam;

class CCTSingleCmpWnd : public CSumWnd {
public:
  // Neither exam is owned; record: the one record of the three cells.
  CCTSingleCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* examA, CCTExam* examB,
                  CMapSettings* record);

  CCTExam* examA;
  CCTExam* examB;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  // All three cells.
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"CT Comparison Display"; }
  void BuildContextMenu() override;

  bool IsRecordAtDefault();
  void OnReturnToDefault();
  void OnPanelDetails();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
