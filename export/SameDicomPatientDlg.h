// The merge of a patient imported from a DICOM file with the stored patient of the same GUID:
// one choice per differing value (the stored value unless the operator picks the imported one)
// and a merged note, written into the imported patient.
#pragma once

#include "database/Patient.h"
#include "platform/ui/Dialog.h"

class CSameDicomPatientDlg : public CDialog {
public:
  enum { IDD = 476 };
  CSameDicomPatientDlg(CWnd* parent, CPatient* imported, CPatient* stored);

  int m_firstNameDiffers = 0;
  int m_middleNameDiffers = 0;
  int m_lastNameDiffers = 0;
  int m_birthDateDiffers = 0;
  int m_sexDiffers = 0;
  CPatient* m_imported;
  CPatient* m_stored;
  CComboBox m_lastNameBox;
  CComboBox m_firstNameBox;
  CComboBox m_middleNameBox;
  CComboBox m_birthDateBox;
  CComboBox m_sexBox;
  CStatic m_lastNameLabel;
  CStatic m_firstNameLabel;
  CStatic m_middleNameLabel;
  CStatic m_birthDateLabel;
  CStatic m_sexLabel;
  CEdit m_note;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// The stored note with the marker "[Dicom:" + imported note + "]" appended, unless the stored
// note holds that marker already (compared without the stars of the coded form). The join is
// coded as a whole when either side is; the stars of a plain side then become U+FF0A (widened,
// when given, is set).
CString MergeDicomNote(const CString& storedNote, const CString& importedNote, bool* widened = nullptr);
