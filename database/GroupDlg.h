// Names a new patient group. The name is shown decoded and kept through the name codec, as the
// physician and operator names are; the caller saves it.
#pragma once

#include "database/Group.h"
#include "platform/ui/Dialog.h"

class CGroupDlg : public CDialog {
public:
  enum { IDD = 109 };
  CGroupDlg(CWnd* parent, CGroup* group);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

  CGroup* m_group;

private:
  CEdit m_name;
};
