// The toric phakic lens of an ICL plan: its cylinder and axis and, when typed, its placement.
// Works on a copy of the pre-operative dialog's record and writes it back on OK.
#pragma once

#include "planner/PreopToricData.h"
#include "platform/ui/Dialog.h"

enum : int {
  IDC_ICL_CYL = 7212,
  IDC_ICL_CYL_AXIS = 7213,
  IDC_ICL_PLACEMENT = 7214,
  IDC_ICL_INDUCED_CYL = 7215,
  IDC_ICL_INDUCED_AXIS = 7216,
};

// The ICL entries' checks, with the first failing one's message in an error box; 1 when they pass.
int ValidateIclEntries(const CPreopToricData& data);

class CICLDataDlg : public CDialog {
public:
  enum { IDD = 132 };
  CICLDataDlg(CWnd* parent, CPreopToricData* record);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ReadControls();
  void Refresh();
  int Validate() { return ValidateIclEntries(m_data); }

  CPreopToricData m_data;
  CPreopToricData* m_record;

protected:
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Edited(int id, bool unsetPlacement);
  void OnCylChanged() { Edited(IDC_ICL_CYL, false); }
  void OnCylAxisChanged() { Edited(IDC_ICL_CYL_AXIS, true); }
  void OnPlacementChanged() { Edited(IDC_ICL_PLACEMENT, false); }

  bool m_refreshDone = false;
  int m_editing = 0;
};
