// The modal dialog of a wavefront acquisition: the live video with its overlays and text panel,
// the scan-size scale and the option panel, and the keys that steer the worker.
#pragma once

#include "device/AcquisitionDlg.h"
#include "device/WFAcquisition.h"

class CWFAcquisitionDlg : public CAcquisitionDlg {
public:
  // firstFrameDone 0 makes the first live frame switch the panel from the ring view to the
  // pattern view.
  CWFAcquisitionDlg(CWnd* parent, CWFAcquisition* worker, int firstFrameDone);

  BOOL OnInitDialog() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  int UpdateLiveView(WPARAM wParam, LPARAM lParam) override;

  // A digit 1..9 of the typed scan diameter, and its decimal point.
  void OnDigit(int digit);
  void OnDecimalPoint();

  // The text panel's refractions: "- 1.25 D", "+ 0.50 D", no sign within a hundredth of zero;
  // a cylinder is "+ " or two blanks.
  static CString FormatSphere(double dioptres);
  static CString FormatCylinder(double dioptres);

  int m_firstFrameDone = 1;
  CWFAcquisition* m_wfWorker = nullptr;  // not owned

private:
  void OnScanLarger();
  void OnScanSmaller();
  void OnOptometerPlus();
  void OnOptometerMinus();
  void OnOptometerZero();
  void OnToggleCentration();
  void OnToggleFixation();
  void OnDigitKey(UINT id);
  void OnKeypadDigit(UINT id);
  void Command(int command);

  void SyncScale();
  void SyncPanel();
  void DrawTextPanel();
  void DrawOverlays();
  void DrawCountdown();
  void DrawDiagnostics();
  // A point on the eye (µm from the picture centre, y up) in live-view pixels.
  CPoint ToPixel(double x, double y) const;
};
