// The first question of the patient import in the DICOM edition: a file or the worklist server.
#pragma once

#include "platform/ui/Dialog.h"

class CDicomSelTypeDlg : public CDialog {
public:
  enum { IDD = 478 };
  explicit CDicomSelTypeDlg(CWnd* parent = nullptr);

  // 1: from a file (a patient archive or a DICOM file); 0: from the worklist server.
  int m_source = 1;
  CButton m_fileButton;
  CButton m_worklistButton;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnFileSource();
  void OnWorklistSource();
};
