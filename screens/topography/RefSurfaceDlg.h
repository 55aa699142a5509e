// The user's reference conicoid for the elevation maps: central radius (shown in mm, kept in µm)
// and asphericity Q.
#pragma once

#include "platform/ui/Dialog.h"

class CRefSurfaceDlg : public CDialog {
public:
  enum { IDD = 119 };
  explicit CRefSurfaceDlg(CWnd* parent = nullptr);

  double centralRadius = 0.0;  // µm
  double asphericity = 0.0;

  BOOL OnInitDialog() override;
  void OnOK() override;

private:
  // Empty text or a number out of [low, high] warns and moves the focus back; value gets the
  // number otherwise.
  bool ReadField(int id, double low, double high, const wchar_t* emptyText, const wchar_t* badText, double& value);
};

// What the summary screens open for their user reference surface: radius (µm) and Q edited in
// place, 1 for OK, 0 for Cancel.
int RunRefSurfaceDialog(CWnd* owner, double* radius, double* q);
