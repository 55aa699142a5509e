// A line chart display: series over common x positions, legend, labelled grids, axis titles.
#pragma once

#include "display/DispWnd.h"
#include "foundation/Structures.h"

class CChartWnd : public CDispWnd {
public:
  CChartWnd(const RECT& rect, CWnd* parent);
  ~CChartWnd() override;

  Matrix<CString> m_Legend;
  Matrix<unsigned long> m_Colors;  // series k uses entry k mod 6
  CString m_XTitle;
  CString m_YTitle;
  Matrix<CString> m_XLabelsTop;
  Matrix<CString> m_XLabelsBottom;
  Matrix<CString> m_YLabels;  // from m_YMin upwards
  Matrix<double> m_Data;      // x positions × series
  int m_YMin = 0;
  int m_YMax = 0;

  void RepaintMemDC() override;

private:
  COLORREF SeriesColor(int k) const;
};
