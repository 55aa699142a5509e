// The check of a new topography exam: its infrared eye image large with the detected rings,
// pupil and limbus, and the topography data panel beside it. The menu switches the overlays and
// opens the eye-image review, after which the exam is processed again and, when it was stored
// already, stored again.
#pragma once

#include "screens/summary/SumWnd.h"

enum : UINT { ID_CT_VRF_EDIT_IMAGE = 5051 };

class CCTSingleVrfWnd : public CSumWnd {
public:
  // exam is not owned; records is the CT verification record, changed in place.
  CCTSingleVrfWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam, CMapSettings* records);

  CCTExam* ctExam;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"CT Verification Display"; }
  void BuildContextMenu() override;

  void OnEditImage();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
