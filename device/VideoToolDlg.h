// The monochrome video service tool: infrared level, brightness and contrast of the wavefront
// picture, with the detected pupil and a target of 1 to 4 mm circles drawn over the live video.
#pragma once

#include "device/VideoToolBase.h"

class CVideoToolDlg : public CVideoToolBase {
public:
  enum { IDD = 122 };
  CVideoToolDlg(CHardware* hardware, CWnd* parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  // Infrared level, brightness and contrast at opening.
  int m_saved[3] = {};
  CSliderCtrl m_infraredSlider, m_brightnessSlider, m_contrastSlider;
  CButton m_pupilCheck, m_targetCheck;

  // The frame's overlays: pupil outline, frame counters, target.
  void DrawOverFrame() override;

protected:
  void RestoreSaved() override;

private:
  void DrawPupil();
  void DrawTarget();
};
