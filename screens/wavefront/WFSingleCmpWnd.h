// Two wavefront exams of one patient compared: one display type three times in the upper row,
// for the exam shown before (A), the exam picked (B) and A − B, and the three exam panels below.
#pragma once

#include "screens/summary/SumWnd.h"

class CWFExam;

class CWFSingleCmpWnd : public CSumWnd {
public:
  // Neither exam is owned and both must be there; record: the one record of the three cells.
  CWFSingleCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* examA, CWFExam* examB,
                  CMapSettings* record);

  int firstIsRight = 0;
  CWFExam* examA;
  CWFExam* examB;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  // All three cells.
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"WF Comparison Display"; }
  void BuildContextMenu() override;

  bool IsRecordAtDefault();
  void OnReturnToDefault();
  void OnSelectEyeImage();
  void OnToggleDetails();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // The exam of the active cell (A for 0, B for 1), none for the difference.
  CWFExam* ActiveExam() const;
  bool ActiveExamHasImage() const;
  // How many exams were averaged into the exam of cell 0 or 1.
  int SourceCount(int cell) const;
  void Refresh();
};
