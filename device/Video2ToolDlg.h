// The colour video service tool: both LED levels and the four picture values of the colour
// picture, and the colour-capture delay with a timed preview of it.
#pragma once

#include "device/VideoToolBase.h"

class CVideo2ToolDlg : public CVideoToolBase {
public:
  enum { IDD = 123 };
  CVideo2ToolDlg(CHardware* hardware, CWnd* parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The live frames of the colour-capture delay, run on the user-interface thread.
  void OnTimedPreview();

  // Infrared, white, brightness, contrast, hue and saturation at opening, and the delay.
  int m_saved[6] = {};
  int m_savedDelay = 0;
  CSliderCtrl m_sliders[6];  // 4149 .. 4154
  CEdit m_delayEdit;
  CButton m_previewButton;

protected:
  void OnVideoStarted() override;
  void OnVideoFinished() override;
  void DrawOverFrame() override;
  void RestoreSaved() override;

private:
  void ShowPreviewFrame(int elapsed);
};
