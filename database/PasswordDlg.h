// Asks for a password. The text stays in memory only for the caller that needs it: it is never
// shown unmasked, logged or kept after Clear.
#pragma once

#include "platform/ui/Dialog.h"

class CPasswordDlg : public CDialog {
public:
  enum { IDD = 129 };
  explicit CPasswordDlg(CWnd* parent = nullptr);
  ~CPasswordDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Overwrites the text once the caller has used it.
  void Clear();
  CString m_password;
};
