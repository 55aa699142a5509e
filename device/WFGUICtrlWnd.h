// The option panel along the bottom of the wavefront acquisition dialog: the fixation light, the
// capture mode, the centration method, the scan view, a capture button and, in the Vessant
// edition, the Vessant scan mode. The dialog carries its choices to the worker once per frame.
#pragma once

#include "display/Btn.h"
#include "display/MemWnd.h"
#include "display/Sel3Btn.h"
#include "display/SelBtn.h"

constexpr UINT ID_WF_SCAN_VIEW = 370;
constexpr UINT ID_WF_CENTRATION = 369;
constexpr UINT ID_WF_VESSANT_MODE = 382;
constexpr UINT ID_WF_FIXATION_LIGHT = 383;
constexpr UINT ID_WF_CAPTURE_MODE = 384;

class CWFGUICtrlWnd : public CMemWnd {
public:
  // The index each selector sends with WM_SEGMENT_SELECTED.
  enum Selector { kFixationLight = 0, kMode = 1, kCentration = 2, kVessant = 3 };

  // The panel over rect with `reserved` pixels at its right for the capture button.
  BOOL Create(const RECT& rect, CWnd* parent, int reserved);
  void ShowControls();
  void HideControls();
  void RepaintLabels();
  void ToggleScanView();
  // The mode selector shows the Mode option.
  void ShowMode();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Fields in the order of the original object.
  CBtn m_captureButton;
  CBtn m_scanViewButton;
  CSel3Btn m_vessantSelector;
  CSelBtn m_fixationSelector;
  CSelBtn m_centrationSelector;
  CSel3Btn m_modeSelector;
  int m_controlsShown = 0;
  int m_fixationLight = 1;
  int m_mode = 1;  // 1 Auto, 2 Manual Full Scan, 3 Manual 64 Scan
  int m_centration = 1;  // 1 pupil, 0 infrared dots
  int m_ringView = 1;
  int m_captureButtonShown = 0;  // kept by the dialog
  int m_captureRequested = 0;
  int m_width = 0;
  int m_height = 0;
  int m_fontHeight = 0;
  CRect m_vessantLabel;
  CRect m_fixationLabel;
  CRect m_modeLabel;
  CRect m_centrationLabel;

private:
  LRESULT OnSegmentSelected(WPARAM wParam, LPARAM lParam);
  void OnCapture();
  void ShowVessantControls(int show);
};
