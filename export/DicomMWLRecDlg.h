// The worklist query of the patient import: the server's connection settings (kept in the
// system ini by a successful query), the query keys, and the records of the query that closed
// the dialog.
#pragma once

#include "database/DicomPatientRecord.h"
#include "export/WorklistQuery.h"
#include "platform/ui/Dialog.h"

class CDicomMWLRecDlg : public CDialog {
public:
  enum { IDD = 480 };
  explicit CDicomMWLRecDlg(CWnd* parent = nullptr);

  int m_count = 0;
  DicomPatientRecord m_records[kWorklistTableSize];
  // The caller's choice per record; the dialog never sets it.
  int m_selected[kWorklistTableSize] = {};
  CEdit m_ipAddress;
  CEdit m_port;
  CEdit m_targetAE;
  CEdit m_localAE;
  CEdit m_firstName;
  CEdit m_lastName;
  CEdit m_patientID;
  CDateTimeCtrl m_dateFrom;
  CDateTimeCtrl m_dateTo;
  CComboBox m_modality;
  CButton m_queryButton;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnQuery();
};

// The modality code that the query sends for a text of the modality box; "" for any text that
// is not one of the box's entries.
CString DicomModalityCode(const CString& text);
// The port number of a port text: its leading decimal digits, a sign before them counting;
// 0 when it does not begin with them. Numbers beyond the int range stay beyond every port.
int ParsePortNumber(const CString& text);
