// Square and polar maps of doubles over a disc of the eye; 1e9 marks a cell without data.
#pragma once

#include "foundation/Structures.h"

class CSquareMap {
public:
  CSquareMap();
  virtual ~CSquareMap();

  // Offsets -n..n in y (rows) and x (columns); 1e9 outside the grid.
  double Get(int i, int j) const;
  // this = a - b over the smaller disc (at most 5000 um); nothing when the steps differ.
  void SetDifference(const CSquareMap& a, const CSquareMap& b);
  void GetMeanAndSD(double& mean, double& sd) const;

  double m_r;     // radius, um
  double m_min;
  double m_max;
  int m_n;        // half-size: cells -n..n
  double m_step;  // um
  Matrix<double> m_values;  // (2n + 1) x (2n + 1)
};

class CPolarMap {
public:
  CPolarMap();
  virtual ~CPolarMap();

  void Set(int ring, int meridian, double value);
  double Get(int ring, int meridian) const;
  void SetDifference(const CPolarMap& a, const CPolarMap& b);

  double m_r;
  double m_min;
  double m_max;
  int m_n;        // outermost ring
  double m_step;  // ring spacing, um
  Matrix<double> m_values;  // (n + 1) rings x 360 meridians
};
