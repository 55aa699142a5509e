// The user's own aberration mask: one check box per Zernike term 3 to 44, in a triangle by
// radial order.
#pragma once

#include "platform/ui/Dialog.h"

class CMaskDlg : public CDialog {
public:
  enum { IDD = 115 };
  CMaskDlg();

  int mask[45] = {};

  BOOL OnInitDialog() override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void OnClearAll();
  void OnSelectAll();
  void SetAll(int used);
};

// What exam/'s mask routine opens: the 45 flags edited in place, 1 for OK, 0 for Cancel.
int RunMaskDialog(int* mask);
