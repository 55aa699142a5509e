// The two choices before a PVS export: which data the exam is ("Toric data type") and where the
// export goes ("PVS export type").
#pragma once

#include "platform/ui/Dialog.h"

enum : int {
  IDC_TORIC_PREOP = 8029,
  IDC_TORIC_POSTOP = 8028,
  IDC_PVS_WORKING_DIRECTORY = 8420,
  IDC_PVS_ZIP_FILE = 8421,
  IDC_PVS_BOTH = 8422,
};

class CToricSelDlg : public CDialog {
public:
  enum { IDD = 303 };
  explicit CToricSelDlg(CWnd* parent);
  ~CToricSelDlg() override;

  int preOpData = 1;  // 1 pre-operative, 0 post-operative
  CButton preOpButton;
  CButton postOpButton;
  CButton okButton;
  CButton cancelButton;

protected:
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnPreOpData();
  void OnPostOpData();
};

class CToricSelDlg2 : public CDialog {
public:
  enum { IDD = 418 };
  explicit CToricSelDlg2(CWnd* parent);
  ~CToricSelDlg2() override;

  // Exactly one of the three is 1.
  int toWorkingDirectory = 1;
  int toZipFile = 0;
  int toBoth = 0;
  CButton workingDirectoryButton;
  CButton zipFileButton;
  CButton bothButton;
  CButton okButton;

protected:
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnWorkingDirectory();
  void OnZipFile();
  void OnWorkingDirectoryAndZip();

private:
  void Choose(int id);
};
