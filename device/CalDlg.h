// Every editable field of a calibration record on one page, the ring calibration of one ball as
// a plot, and the load, save and tool commands of the alignment dialog. Device mode edits the
// working record; viewing mode shows an exam's copy and edits it only through the quick test.
#pragma once

#include "device/ServiceCalibrationDlg.h"
#include "display/MemWnd.h"

class CCalDlg : public CServiceCalibrationDlg {
public:
  enum { IDD = 107 };
  // A null record: device mode on the working record of theHardware.
  CCalDlg(CCalibration* record, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void Fill() override;
  void Apply() override;
  // The ring table of the checked ball drawn into the plot picture.
  void DrawRingPlot();
  // 0..3 by the checked ball radio; 0 when none is.
  int CheckedBall() const;

  bool m_viewing;
  CMDC m_plot;
  CRect m_plotRect;

private:
  void OnBall(UINT id);
  void OnRingsTool();
  void OnPlot();
  void OnQuickWF();
};
