// One detector reading of the current scan point: the 512 samples of the X or Y detector on an
// amplitude grid whose full scale is a power of two, with the peak level and, for a valid
// reading, the centroid.
#pragma once

#include "display/DispWnd.h"

class CBtn;
class CWFExam;

class CSignalWnd : public CDispWnd {
public:
  using CDispWnd::CDispWnd;
  ~CSignalWnd() override;

  CWFExam* exam = nullptr;  // not owned
  int horizontal = 1;  // 1 the X reading, 0 the Y reading
  int amplitudeShift = 2;  // s: full scale 2^(16 - s)
  CBtn* zoomInButton = nullptr;
  CBtn* zoomOutButton = nullptr;

  void CreateZoomButtons();
  void RepaintMemDC() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void DrawPlot();
  void OnZoomIn();
  void OnZoomOut();
};

// The starting amplitude shift for an exam's largest detector peak: the smallest full scale
// from 256 to 32,768 above it (8 below 256, 7 below 512, ... 1 from 16,384 on).
int SignalAmplitudeShift(int largestPeak);
