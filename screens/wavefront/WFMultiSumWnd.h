// A series of wavefront exams of one eye, one exam per series number: trend charts of the
// refraction, the RMS and the refraction extremes against the series number, and the
// refraction map of one chosen exam with its extremes marked; optionally everything as the
// change since the first exam.
#pragma once

#include "screens/summary/SumWnd.h"

#include <vector>

class CWFExam;

class CWFMultiSumWnd : public CSumWnd {
public:
  // Neither the array nor the exams are owned.
  CWFMultiSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, int examCount, CWFExam** exams,
                 CMapSettings* records);

  int examCount;
  CWFExam** exams;
  int difference = 0;
  double spotRadius = 0.0;  // µm
  int selectedExam = 0;

  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  // All four sub-displays, whatever the active one.
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Multi-Exam Summary Display"; }
  void BuildContextMenu() override;

  void OnToggleDifference();
  void OnSpotSize();
  void SelectExam(UINT id);
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // The exams of the array that are there, in its order.
  std::vector<CWFExam*> ShownExams() const;
};

// The value range bound of the trend charts for v ≥ 0: trunc(v), one more beyond 0.001, at
// least 1.
int TrendRangeBound(double v);
