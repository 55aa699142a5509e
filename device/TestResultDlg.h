// The outcome of the instrument check on the test object: the refraction found and whether the
// instrument passed, painted over an OK button.
#pragma once

#include "platform/ui/Dialog.h"

class CTestResultDlg : public CDialog {
public:
  enum { IDD = 130 };
  CTestResultDlg(CWnd* parent, int passed, double sphericalEquivalent, double sphere, double cylinder, int axis);

  void OnPaint() override;

  int m_passed;
  double m_sphericalEquivalent;
  double m_sphere;
  double m_cylinder;
  int m_axis;
};
