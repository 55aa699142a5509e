// The video movement service tool: where the 624 × 468 frame sits within the camera picture,
// moved in whole pixels with four arrow buttons while the live video runs, shown in µm.
#pragma once

#include "device/VideoToolBase.h"
#include "display/Btn.h"

class CVideoMoveDlg : public CVideoToolBase {
public:
  enum { IDD = 288 };
  CVideoMoveDlg(CHardware* hardware, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Frame offsets in pixels.
  int m_left = 0;
  int m_right = 0;
  int m_up = 0;
  int m_down = 0;
  // Left, right, up and down (295 .. 298).
  CBtn m_arrows[4];

protected:
  void OnVideoStarted() override;
  void OnVideoFinished() override;

private:
  void OnArrow(UINT id);
  void ShowOffsets();
  void SetArrowEnabled(int index, bool enabled);
};
