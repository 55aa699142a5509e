// The scan-size scale beside the live video of a wavefront acquisition: a vertical slider with
// its millimetre labels, in the normal, the 64-point or the Vessant256 range.
#pragma once

#include "display/MemWnd.h"
#include "display/VerSliderCtrl2.h"

constexpr int ID_WF_SCALE_SLIDER = 371;

class CWFGUICtrl0Wnd : public CMemWnd {
public:
  enum class Scale { Normal, Points64, Vessant256 };
  // The mode the acquisition globals select at this moment.
  static Scale CurrentScale();
  // Millimetres of a slider position in a scale, and back.
  static double DiameterOf(Scale scale, double position);
  static double PositionOf(Scale scale, double diameter);

  BOOL Create(const RECT& rect, CWnd* parent) override;
  void SetupForMode();
  void SetDiameter(double millimetres);
  void Show();
  void RepaintLabels();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Fields in the order of the original object.
  CVerSliderCtrl2 m_slider;
  CRect m_labels7[8];  // the seven-interval scale, top to bottom
  CRect m_labels6[7];  // the six-interval scale
  CRect m_sliderRect;
  int m_fontHeight = 0;
  int m_shown = 0;
  int m_value = 0;  // µm

private:
  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  void SetPosition(double millimetres);
};
