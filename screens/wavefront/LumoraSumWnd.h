// The lens-order summary screen: one wavefront exam's eye image with the lens marking dots, its
// whole wavefront map and, with a topography exam of the same eye, the axial map; the two exam
// panels and a panel of the lens worn during the acquisition, the manifest refraction and the
// order notes. Editing the eye image or the dots saves the exam at once.
#pragma once

#include "screens/summary/SumWnd.h"

#include <vector>

class CCTExam;
class CWFExam;

class CLumoraSumWnd : public CSumWnd {
public:
  // records: the three lens-order records; sub-display i uses record i.
  CLumoraSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam, CCTExam* ctExam,
                CMapSettings* records);

  CWFExam* wfExam;
  CCTExam* ctExam;
  RECT m_LensRect = {};
  RECT m_WFInfoRect = {};
  RECT m_CTInfoRect = {};

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override;
  void BuildContextMenu() override;

  void DrawLensPanel();
  // The panel's lines as drawn, the note cut into at most 10 lines of the panel's width.
  static std::vector<CString> LensPanelLines(const CWFExam& exam, CDC& dc, CFont* font, int width);

  void OnEditEyeImage();
  void OnEditLensDots();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Refresh();
};
