// The firmware service tool: the build in the instrument, and a DSP loader file compared with it
// or written into it through the hardware object.
#pragma once

#include "platform/ui/Dialog.h"

class CHardware;

class CFirmwareToolDlg : public CDialog {
public:
  enum { IDD = 121 };
  CFirmwareToolDlg(CHardware* hardware, CWnd* parent);

  BOOL OnInitDialog() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  CHardware* m_hardware;

private:
  void OnBrowse();
  void OnCompare();
  void OnUpdate();
  // The typed or browsed path; empty after the warning.
  CString ChosenFile();
};
