// Creates or edits a clinic: its name and postal address. The caller saves the record.
#pragma once

#include "database/Clinic.h"
#include "platform/ui/Dialog.h"

class CClinicDlg : public CDialog {
public:
  enum { IDD = 110 };
  CClinicDlg(CWnd* parent, CClinic* clinic);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

  CClinic* m_clinic;

private:
  CEdit m_name;
  CEdit m_address1;
  CEdit m_address2;
  CEdit m_city;
  CComboBox m_state;
  CEdit m_zip;
  CEdit m_country;
};
