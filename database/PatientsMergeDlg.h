// Builds one new patient out of several selected ones: every text field offers the distinct
// values of the records, the first records' values preselected. Names, note and address are
// shown decoded and stored through the name codec, as the patient dialog does; the ID, zip,
// phones and e-mail are kept as typed. The caller stores the result, moves the exams and
// deletes the merged patients.
#pragma once

#include "database/PatientDlgBase.h"

#include <vector>

class CPatientsMergeDlg : public CPatientDlgBase {
public:
  enum { IDD = 447 };
  // The nine fields offered as lists of the records' values.
  enum ValueField { CUSTOM_ID, ADDRESS1, ADDRESS2, CITY, ZIP, COUNTRY, HOME_PHONE, WORK_PHONE, EMAIL, VALUE_FIELD_COUNT };

  // Copies the count records; none of the pointers may be null.
  CPatientsMergeDlg(CWnd* parent, const CPatient* patients, int count, CEye* eyeOD, CEye* eyeOS, CPatient* result);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

  // Refills the field's list with the distinct values, as shown, and selects the given one.
  void FillValueList(ValueField field, const CString& value);

  std::vector<CPatient> m_patients;  // the dialog's own copies, in the caller's order
  int m_count;
  CPatient* m_result;

private:
  CComboBox& ValueList(ValueField field);
  CComboBox m_lastNames;
  CComboBox m_firstNames;
  CComboBox m_middleNames;
  CComboBox m_values[VALUE_FIELD_COUNT];
};
