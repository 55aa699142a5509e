// Asks for one number; the prompt is the caption.
#pragma once

#include "platform/ui/Dialog.h"

class CNumDlg : public CDialog {
public:
  enum { IDD = 118 };
  CNumDlg(CWnd* parent, const CString& prompt);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  double m_Value = 0;
  CString m_Prompt;
  CEdit m_Edit;
};
