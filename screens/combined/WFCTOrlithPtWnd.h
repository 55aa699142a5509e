// The patient form of the lens analysis: the letter as the cornea, the internal optics and the
// whole eye let it through, with the index on the internal one, then a corneal map, the opacity
// map and the lens-index panel.
#pragma once

#include "screens/combined/WFCTOrlithWnd.h"

class CWFCTOrlithPtWnd : public CSumWnd {
public:
  static constexpr UINT kReturnToDefault = 351;
  static constexpr UINT kToggleWFDetails = 362;

  // The last argument is taken for the factory's sake and not used: the screen has one kind.
  CWFCTOrlithPtWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records,
                   int unused = 0);

  CWFExam* m_pWFExam;
  CCTExam* m_pCTExam;
  int m_ScreenKind = 0;
  int m_LargeWindow = 0;
  OrlithPairState m_Orlith;
  CBtn m_WFDetailsButton;

  void RepaintMemDC() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Orlith Patient Display"; }
  CMapSettings* GetActiveMapSettings() override;
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;
  bool IsActiveDisplayDefault();

  void OnReturnToDefault();
  void OnToggleWFDetails();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
