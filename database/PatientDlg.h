// Creates or edits a patient: names, date of birth, sex, ID, group, note, address, phones and
// e-mail, and through the eye buttons each eye's refraction and keratometry. The caller owns the
// records and saves them after IDOK; the dialog itself stores only a group made with "New".
#pragma once

#include "database/PatientDlgBase.h"

class CPatientDlg : public CPatientDlgBase {
public:
  enum { IDD = 101 };
  // None of the pointers may be null.
  CPatientDlg(CWnd* parent, CPatient* patient, CEye* eyeOD, CEye* eyeOS);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

  CPatient* m_patient;

private:
  // The duplicate scan over the patient table; false when the OK stops.
  bool ScanDuplicates(const Fields& f);
  // The questions before a stored patient's names or date of birth change; false on a No.
  bool ConfirmChanges(const Fields& f);

  CEdit m_lastName;
  CEdit m_firstName;
  CEdit m_middleName;
  CEdit m_customId;
  CEdit m_address1;
  CEdit m_address2;
  CEdit m_city;
  CEdit m_zip;
  CEdit m_country;
  CEdit m_homePhone;
  CEdit m_workPhone;
  CEdit m_email;
};
