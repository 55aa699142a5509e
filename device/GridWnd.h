// The deflector tool's small picture of a scan pattern: laser positions in µm on the eye's
// plane over a grid of millimetres, the point the laser is on marked with its number.
#pragma once

#include "display/MemWnd.h"
#include "foundation/Structures.h"

#include <atomic>

class CGridWnd : public CMemWnd {
public:
  CGridWnd();
  ~CGridWnd() override;

  // Each re-creates the pattern for the radius R in µm.
  void SetScanPattern(double R);
  void SetProbePattern(double R);
  void SetCirclePattern(double R);
  void SetCrossPattern(double R);
  void SetLetterPattern(double R);
  void SetSquarePattern(double R);
  void SetVerticalLine(double R);
  void SetHorizontalLine(double R);
  void SetBackslashLine(double R);
  void SetSlashLine(double R);

  void RepaintMemDC() override;

  int GetCount() const { return m_x.rows * m_x.cols; }
  // The pixel of a position in µm: the picture spans 8,500 µm across.
  CPoint ToPixel(double x, double y) const;

  COLORREF m_pointColor;
  // The deflector tool's point thread reads it once a cycle while the dialog moves it.
  std::atomic<int> m_current{-1};
  Matrix<double> m_x;
  Matrix<double> m_y;

private:
  bool Resize(int count);
  // Ring i of counts[i] points at radius radii[i], from the +x axis towards +y.
  void SetRings(const int* counts, const double* radii, int rings);
  // The 13 × 13 lattice of step R / 6, row by row from the top; only the nodes keep() accepts.
  template <class Keep>
  void SetLattice(double R, Keep keep);
  // 13 points (dx·k·s, dy·k·s) for k = -6..6.
  void SetLine(double R, int dx, int dy);
};
