// Edits the descriptive data of one exam held in memory: pre/post status, clinic, physician,
// operator, series, note and, for a wavefront exam with lens orders on, the lens-order data.
// Behind the service password it overrides the exam's eye or moves the exam to another patient
// (saved at once). Everything else reaches the exam only on OK; the caller saves it.
#pragma once

#include "exam/ExamDlgShared.h"
#include "platform/ui/Dialog.h"

class CExam;

class CExamDlg : public CExamRecordsDlg {
public:
  CExamDlg(CWnd* parent, CExam* exam);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnOverrideOrTransfer();
  void OnBaseCurvePreset();
  void OnBaseCurveOther();

  CExam* m_exam;
  // With the lens-order template (105): a wavefront exam while lens orders are on.
  bool m_lensOrder;

private:
  void OverrideEye();
  void TransferTo(int patientIndex);

  CComboBox m_series;
  CEdit m_lensPower;
  CButton m_median, m_steep, m_other;
  CEdit m_otherBaseCurve;
  CEdit m_lensNotes;
  CEdit m_sphere, m_cylinder, m_axis;
  // The eye code the database holds for the exam: Cancel puts it back after an override.
  int m_storedEye = 0;
};
