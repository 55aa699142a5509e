// The modulation transfer function of a wavefront: the contrast passed at 0 to 30 cycles per
// degree along one meridian (chosen with a slider) or averaged over all of them, and a tilted
// 3-D polar surface of the whole function.
#pragma once

#include "display/DispWnd.h"
#include "display/XPSliderCtrl.h"
#include "exam/Mtf.h"

#include <vector>

enum : UINT { IDC_MTF_ANGLE_SLIDER = 5534 };

class CMTFWnd : public CDispWnd {
public:
  CMTFWnd(const RECT& rect, CWnd* parent);
  ~CMTFWnd() override;

  CMtf mtf;
  CMtf secondMtf;  // filled by the analysis screens; no picture here reads it
  int radialAverage = 0;
  int angle = 0;  // meridian of the curve, 0..179 degrees
  int contrastLayout = 0;
  double indexValue = 0.0;  // stored for the analysis screens; no picture here reads it
  CXPSliderCtrl angleSlider;

  void CreateAngleSlider();
  void RepaintMemDC() override;
  bool Renew(const CZernikeSurface& surface, const CMapSettings& record, CPsf* computed) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void DrawCurve();
  void DrawContrastCurve();
  void DrawSurface();
  // The grids, the curve with its dots and values and the average; x0 is the plot's left edge.
  void DrawCurveParts(double x0);
  void DrawCyclesText();
  void TintLowContrastZone(double x0);
  LRESULT OnSliderMoving(WPARAM, LPARAM);

  // What the kept grid picture was drawn for.
  struct GridKey {
    int w = 0, h = 0, printing = 0, radialAverage = 0, angle = 0, resultBottom = 0;
    double x0 = 0.0;
    bool operator==(const GridKey&) const = default;
  };
  GridKey m_GridKey;
  std::vector<BYTE> m_GridBits;
};

// A meridian in whole degrees brought into 0..179 (the MTF is point-symmetric).
int MtfMeridian(int angle);
