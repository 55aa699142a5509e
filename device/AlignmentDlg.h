// The service technician's main panel for one instrument: identity, deflector and detector
// settings, the optometer switch and the calibration Zernike terms of the working record, the
// options of wavefront acquisition, and the launch point of the other service tools.
#pragma once

#include "device/ServiceCalibrationDlg.h"

#include <functional>
#include <memory>

class CWFExam;

// The wavefront verification test display that a camera-alignment pass shows its processed exam
// in; it belongs to a later folder, which registers it. Its result 1 asks for another exam.
using WFVerificationTestHook = std::function<int(CWnd* parent, CWFExam* exam)>;
void SetWFVerificationTestHook(WFVerificationTestHook hook);

class CAlignmentDlg : public CServiceCalibrationDlg {
public:
  enum { IDD = 465 };
  explicit CAlignmentDlg(CWnd* parent);
  ~CAlignmentDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void Fill() override;
  void Apply() override;

  // The exam of the latest camera-alignment pass, kept until the next pass or the dialog's end.
  std::unique_ptr<CWFExam> m_alignmentExam;

private:
  void OnWFCal();
  void OnRingsTool();
  void OnCameraAlignment();
  void OnAutofixation();
  void OnFixationLight();
  void OnOptometer();
  void ShowOptometerState();
};
