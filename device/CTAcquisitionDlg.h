// The modal dialog of a topography acquisition: the live video with the alignment marks, the
// capture mode, the eye, the seconds left and the operator's instructions, and the
// capture-control panel while a colour picture is taken by hand.
#pragma once

#include "device/AcquisitionDlg.h"
#include "device/CTAcquisition.h"

class CCTAcquisitionDlg : public CAcquisitionDlg {
public:
  CCTAcquisitionDlg(CWnd* parent, CCTAcquisition* worker);

  BOOL OnInitDialog() override;
  // lParam: 0 live alignment, 1 manual colour picture, 2 colour picture settling.
  int UpdateLiveView(WPARAM wParam, LPARAM lParam) override;

  CCTAcquisition* m_ctWorker = nullptr;  // not owned

private:
  void SyncPanel(LPARAM phase);
  void DrawTexts();
  void DrawMarks();
  void DrawDiagnostics();
};
