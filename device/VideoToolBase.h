// What the three video service tools share: a live-video worker run between "Start" and
// "Abort", the 624 × 468 picture each frame is copied into, the sliders that write the active
// video block, and the texts drawn over the picture.
#pragma once

#include "device/Calibration.h"
#include "display/MemWnd.h"
#include "exam/EyeImage.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CHardware;
class CLiveVideo;

class CVideoToolBase : public CDialog {
public:
  // A slider that sets one value of the active block, shown in its box as "%i"; the command
  // word sends it again before the next frame.
  struct SliderBinding {
    int slider;
    int box;
    int32_t CVideoSettings::*value;
    int command;
    int maximum;
  };

  // Points the hardware object's active video block at block; the pointer stays after closing.
  CVideoToolBase(const DialogTemplate& dialogTemplate, CHardware* hardware, CWnd* parent, CVideoSettings* block,
                 int startId, int abortId, std::vector<SliderBinding> sliders);
  ~CVideoToolBase() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  bool IsRunning() const;

  CHardware* m_hardware;
  CLiveVideo* m_liveVideo;
  CEyeImage m_eyeImage;
  int m_width = 624;
  int m_height = 468;
  double m_fieldWidth = 0.0;  // µm on the eye
  double m_fieldHeight = 0.0;
  double m_sx = 0.0;  // pixels per µm
  double m_sy = 0.0;
  double m_centreX = 312.0;
  double m_centreY = 233.0;
  CMemWnd m_picture;

protected:
  // The dialog's own part of going running and idle.
  virtual void OnVideoStarted() {}
  virtual void OnVideoFinished() {}
  // Every frame while the worker waits; the base copies the frame, subclasses draw on it.
  virtual void DrawOverFrame() {}
  // Cancel's write-back of the values saved at opening.
  virtual void RestoreSaved() {}

  void CopyFrame();
  // The worker's frame count and ms per frame in the two boxes at the picture's foot.
  void DrawFrameCounters();
  // One line of yellow text, right-aligned, in the lower (or upper) box at the picture's foot.
  void DrawFootText(const CString& text, bool lower);
  CVideoSettings& Block() const;

private:
  void OnStart();
  void OnAbort();
  LRESULT OnFrameReady(WPARAM, LPARAM);
  LRESULT OnFinished(WPARAM, LPARAM);

  CVideoSettings* m_block;
  int m_startId;
  int m_abortId;
  std::vector<SliderBinding> m_sliders;
};
