// Two exams' through-focus curves on one dioptre axis, each moved so that its peak stands at its
// exam's spherical equivalent, with each depth of focus at half its peak and the range of focus
// both span together.
#pragma once

#include "screens/detail/DOFWnd.h"

class CDOFCWnd : public CDispWnd {
public:
  CDOFCWnd(const RECT& rect, const Matrix<double>& defocusA, const Matrix<double>& valueA,
           const Matrix<double>& defocusB, const Matrix<double>& valueB, double seA, double seB, CWnd* parent);
  ~CDOFCWnd() override;

  CDofCurve curveA, curveB;
  double seA = 0.0, seB = 0.0;
  double largerPeak = 0.0;
  double levelA = 0.5, levelB = 0.5;
  int left = 0, right = 0, top = 0, bottom = 0;

  void RepaintMemDC() override;

  // The one mapping of the dioptre axis that grid, labels, markers, curves and the range share:
  // its first value, its count of 0.25 D steps, and a defocus on it in pixels.
  double AxisStart() const;
  int AxisSteps() const;
  int AxisX(double d) const;
  // The value grid's count of 0.1 steps; the curves share its scale.
  int ValueSteps() const;
  int ValueY(double v) const;

private:
  double PixelsPerUnit() const;
  int ValueY(double v, double ppu) const;
};
