// The plot of one linear-array detector reading in the deflector tool: the 512 samples over a
// fixed grid, and the spot's centroid when the analysis accepted the reading.
#pragma once

#include "display/MemWnd.h"
#include "exam/LADSignal.h"

class CLADWnd : public CMemWnd {
public:
  CLADWnd() = default;

  void RepaintMemDC() override;

  // The amplitude shift 2..8: a sample is drawn shifted right by 8 - zoom bits.
  int m_zoom = 2;
  CLADSignal m_signal;
};
