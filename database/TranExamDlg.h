// Asks what to do with the exam of the exam dialog: override its eye, or move it to a patient
// of the list; it changes nothing itself.
#pragma once

#include "display/MFont.h"
#include "display/XPListCtrl.h"
#include "platform/ui/Dialog.h"

#include <memory>

class CTranExamDlg : public CDialog {
public:
  enum { IDD = 448 };
  explicit CTranExamDlg(CWnd* parent);
  ~CTranExamDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnOverrideClicked();
  void OnTransferClicked();
  void FillPatientList();

  int m_action = 0;  // 0 override the eye, 1 move to m_patientIndex, -1 give up
  int m_patientIndex = -1;  // in theDatabase.m_patients
  int m_overrideMode = 1;
  CButton m_overrideRadio;
  CButton m_transferRadio;
  CXPListCtrl m_list;

private:
  std::unique_ptr<CMFont> m_font;
};
