// The "Destination Database" dialog of the database merge, and the file picker that the merge
// and the database settings dialog share.
#pragma once

#include "platform/ui/Dialog.h"

// Asks for one ".mdb" file, starting in initialFolder; TRUE with the chosen path after OK.
BOOL ChooseDatabaseFile(const CString& initialFolder, CString& path);

class CDatabaseDestDlg : public CDialog {
public:
  enum { IDD = 457 };
  CDatabaseDestDlg(CWnd* parent, const CString& path);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  CString GetPath() const { return m_path; }

  CString m_path;
  CEdit m_edit;
  CButton m_browse;

private:
  void OnBrowse();
};
