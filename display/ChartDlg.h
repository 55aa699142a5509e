// The modal chart of one series of values against their index, with automatic integer grids.
#pragma once

#include "foundation/Structures.h"
#include "platform/ui/Dialog.h"

class CChartDlg : public CDialog {
public:
  enum { IDD = 116 };
  CChartDlg(CWnd* parent = nullptr);
  Matrix<double> m_XValues;  // the x labels; empty: the index positions
  Matrix<double> m_YValues;

  void OnPaint() override;
};
