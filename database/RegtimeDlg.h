// The two dates of the patient list's registration-date filter, handed back as displayed.
#pragma once

#include "platform/ui/Dialog.h"

class CRegtimeDlg : public CDialog {
public:
  enum { IDD = 274 };
  CRegtimeDlg(CWnd* parent, CString* from, CString* to);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

  CString* m_from;
  CString* m_to;

private:
  CDateTimeCtrl m_fromPicker;
  CDateTimeCtrl m_toPicker;
  CButton m_ok;
  CButton m_cancel;
};
