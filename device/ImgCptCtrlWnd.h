// The capture-control panel beside the live video while a topography run takes its colour
// picture by hand: five eye-pigment presets, five sliders for the white LEDs and the camera's
// brightness, contrast, hue and saturation, and a capture button.
#pragma once

#include "device/Calibration.h"
#include "display/Btn.h"
#include "display/MemWnd.h"
#include "display/Rad.h"
#include "display/XPSliderCtrl.h"

// The capture button's command, shared with the wavefront option panel.
constexpr UINT ID_ACQ_CAPTURE = 372;

class CImgCptCtrlWnd : public CMemWnd {
public:
  static constexpr int kRows = 5;  // white LEDs, brightness, contrast, hue, saturation
  static constexpr UINT kFirstPreset = 8267;
  static constexpr UINT kLastPreset = 8271;

  // The panel over rect with the lowest `reserve` pixels kept for the capture button; the five
  // values start from the video block given (the colour block of the working calibration).
  BOOL Create(const RECT& rect, CWnd* parent, int top, int reserve, const CVideoSettings* start = nullptr);
  void ShowControls();
  void HideControls();
  void HideCaptureButton();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Fields in the order of the original object.
  CBtn m_captureButton;
  CRad m_presets[kRows];  // in table order: very light, light, medium, dark, very dark
  CXPSliderCtrl m_sliders[kRows];
  double m_positions[kRows] = {};
  int m_values[kRows] = {};  // white LEDs 0..100, the others 0..255
  int m_rowHeight = 0;
  int m_fontHeight = 0;
  int m_controlsShown = 0;
  int m_captureButtonVisible = 1;
  int m_captureRequested = 0;
  int m_top = 0;

  // Rows of the layout, in panel pixels.
  CRect m_presetRects[kRows];
  CRect m_nameRects[kRows];
  CRect m_sliderRects[kRows];
  CRect m_valueRects[kRows];
  int m_usableHeight = 0;

private:
  void OnPreset(UINT id);
  void OnCapture();
  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  void DrawValue(int row);
  static int Scale(int row) { return row == 0 ? 100 : 255; }
};
