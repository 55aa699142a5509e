// The "Database" settings dialog: the database type, the Jet folder, the legacy file, the
// read-only choice, the MySQL re-initialisation and (Ctrl+E) the database merge.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"

class CDatabaseDlg : public CDialog {
public:
  enum { IDD = 125 };
  explicit CDatabaseDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Type 0 and 2 stay open on a path that does not exist; the read-only choice is kept at once.
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  int m_type = -1000;
  CString m_folder;
  CString m_file;

  CButton m_jetRadio, m_mySqlRadio, m_legacyRadio;
  CEdit m_folderEdit, m_fileEdit;
  CButton m_folderBrowse, m_fileBrowse, m_readOnlyCheck, m_mergeButton, m_reinitButton;

private:
  void OnJet();
  void OnMySql();
  void OnLegacy();
  void SetControls(int type);
  void OnBrowseFolder();
  void OnBrowseFile();
  void OnReinit();
  void OnMerge();
  void OnShowMerge();
  CAcceleratorTable m_accelerators;
};
