// The patient form of the lens analysis: the letter as the cornea, the internal optics and the
// whole eye let it through, with the index on the internal one, then a corneal map, the opacity
// map and the lens-index panel.
#pragma once

#include "screens/combined/WFCTOrlithWnd.h"

class CWFCTOrlithPtWnd : public COrlithScreen {
public:
  // The last argument is taken for the factory's sake and not used: the screen has one kind.
  CWFCTOrlithPtWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records,
                   int unused = 0);

  void RepaintMemDC() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Orlith Patient Display"; }
  void BuildContextMenu() override;
  bool IsActiveDisplayDefault() override;
  void OnReturnToDefault() override;
};
