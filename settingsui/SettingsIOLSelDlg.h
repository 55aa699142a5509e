// The nine lens-selection thresholds, each shown as the upper bound of one range and the lower
// bound of the next: the two edits of a pair are kept equal from the one last clicked.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

class CSettingsIOLSelDlg : public CDialog {
public:
  // alpha: upper, then lower limit. showDefaults 1 opens on the built-in texts.
  CSettingsIOLSelDlg(CWnd* parent, int showDefaults, const double alpha[2], double cornealHOA, double internalHOA,
                     double astigmatism, const double sa[4]);

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnDefault();
  void OnEditChange(int lead);

  double m_AlphaUpper, m_AlphaLower, m_CornealHOA, m_Astigmatism, m_SA[4], m_InternalHOA;
  int m_ShowDefaults;
  int m_EditLeads[18] = {};

private:
  void Lead(int lead);
  CEdit m_Edits[18];
};

const DialogTemplate& SettingsIOLSelTemplate();

// The dialog on nine limits in the order alpha upper, alpha lower, corneal HOA, internal HOA,
// astigmatism, SA1 to SA4: on OK they are replaced and 1 is returned, on Cancel 0.
int RunIolThresholdsDialog(CWnd* owner, int showDefaults, double limits[9]);
