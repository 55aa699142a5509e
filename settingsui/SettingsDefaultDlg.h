// "Defult settings": which groups of settings the Default button returns to built-in values.
#pragma once

#include "platform/ui/Dialog.h"

class CSettingsDefaultDlg : public CDialog {
public:
  explicit CSettingsDefaultDlg(CWnd* parent);

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnControlBox();
  void OnDisplayBox();
  void OnSpreadsheetBox();

  int m_ResetControls = 0;
  int m_ResetDisplays = 0;
  int m_ResetSpreadsheet = 0;
  CButton m_ControlBox, m_DisplayBox, m_SpreadsheetBox;
};
