// The manifest refraction and keratometry of one eye, typed by the operator. The caller owns the
// record and stores it; OK writes every value back without range checks.
#pragma once

#include "database/Eye.h"
#include "platform/ui/Dialog.h"

class CEyeDlg : public CDialog {
public:
  enum { IDD = 124 };
  CEyeDlg(CWnd* parent, CEye* eye);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

private:
  CEye* m_eye;
  CEdit m_vertex;
  CEdit m_sphere;
  CEdit m_cylinder;
  CEdit m_axis;
  CEdit m_k1;
  CEdit m_k2;
  CEdit m_k2Axis;
};
