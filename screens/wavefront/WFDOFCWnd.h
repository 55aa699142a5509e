// The through-focus curves of two wavefront exams of one patient in one chart, with the data of
// each exam and of their difference in three blocks beneath.
#pragma once

#include "foundation/Structures.h"
#include "screens/summary/SumWnd.h"

class CWFExam;

class CWFDOFCWnd : public CSumWnd {
public:
  // Both exams must be there. The first belongs to the main window; the second was loaded for
  // this screen alone, which keeps it and frees it.
  CWFDOFCWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
             CMapSettings* records);
  ~CWFDOFCWnd() override;

  CWFExam* firstExam;
  CWFExam* secondExam;
  // The through-focus curves, computed the first time the chart is built.
  Matrix<double> defocusA, valuesA, defocusB, valuesB;
  // Spherical equivalents at a 4 mm pupil, D.
  double sphEqA = 0.0;
  double sphEqB = 0.0;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  void CreateChildDisplay() override;
  // The panels show the exams, not the chart's record.
  int RebuiltAlone() override { return 0; }
  CString GetTitle() override { return L"WF Summary Display"; }
  void BuildContextMenu() override;

  void OnReturnToDefault();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
