// The modal, borderless dialog in which every exam acquisition runs: the live video in a
// 624 × 468 window centred on the screen, the panels of the wavefront or topography variant, the
// operator's keys turned into worker commands, a redraw on each frame message, and the end when
// the worker has finished.
#pragma once

#include "device/Acquisition.h"
#include "device/ImgCptCtrlWnd.h"
#include "device/WFGUICtrl0Wnd.h"
#include "device/WFGUICtrlWnd.h"
#include "display/MemWnd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"

// The commands of accelerator table 135 that the base handles.
enum : UINT {
  ID_ACQ_CAPTURE_KEY = 32771,  // Space
  ID_ACQ_ABORT = 32774,  // Esc
  ID_ACQ_TOGGLE_AUTO = 32775,  // Enter
  ID_ACQ_TOGGLE_AUTO_SHIFT = 32927,  // Shift+Enter
  ID_ACQ_TOGGLE_AUTO_CONTROL = 32928,  // Ctrl+Enter
  ID_ACQ_DIAGNOSTICS = 32904,  // Ctrl+D
  // The wavefront dialog's own.
  ID_WF_SCAN_LARGER = 32772,  // Up
  ID_WF_SCAN_SMALLER = 32773,  // Down
  ID_WF_OPTOMETER_MINUS = 32776,  // Left
  ID_WF_OPTOMETER_PLUS = 32777,  // Right
  ID_WF_OPTOMETER_ZERO = 32779,  // Home
  ID_WF_CENTRATION_KEY = 32780,  // F1
  ID_WF_FIXATION_KEY = 32789,  // F10
  ID_WF_DIGIT_1 = 32929,  // 1 .. 9 are 32929 .. 32937
  ID_WF_DECIMAL_POINT = 402,  // "."
};

class CAcquisitionDlg : public CDialog {
public:
  enum { IDD = 106 };
  static constexpr int kLiveWidth = 624;
  static constexpr int kLiveHeight = 468;

  CAcquisitionDlg(CWnd* parent, CAcquisition* worker);
  ~CAcquisitionDlg() override;

  // Draws the frame the worker has just grabbed; the worker waits meanwhile.
  virtual int UpdateLiveView(WPARAM wParam, LPARAM lParam);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Closing while the worker runs stops it first: the dialog ends, with IDCANCEL, once the worker
  // has finished, so that no thread outlives the dialog and the worker object its caller deletes.
  void EndDialog(int result) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnAbort();
  void OnCapture();
  void OnToggleAutoCapture();
  void OnToggleDiagnostics();
  LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
  LRESULT OnAcquisitionDone(WPARAM wParam, LPARAM lParam);

  // Fields in the order of the original object.
  int m_laserSafetyVerified = 1;
  int m_topography = 0;  // set by the topography dialog before the base initialisation
  CAcquisition* m_worker = nullptr;
  int m_liveWidth = kLiveWidth;
  int m_liveHeight = kLiveHeight;
  double m_fieldWidth = 16000.0;  // µm
  double m_fieldHeight = 12000.0;
  double m_pixelsPerMicronX = 0.0;
  double m_pixelsPerMicronY = 0.0;
  double m_centreX = 312.0;
  double m_centreY = 233.0;
  int m_diagnostics = 0;
  int m_top = 0;  // screen y of the dialog
  CAcceleratorTable m_accelerators;
  CMemWnd m_liveView;
  CMemWnd m_background;
  CImgCptCtrlWnd m_captureControls;
  CWFGUICtrl0Wnd m_scalePanel;
  CWFGUICtrlWnd m_optionPanel;

  // Screen x of the live view.
  int m_left = 0;
  // A close asked for while the worker ran: the worker's end then closes with IDCANCEL.
  bool m_closeRequested = false;

protected:
  // Starts the worker on its thread. A thread that cannot start would never send its closing
  // message and leave the full-screen dialog without an end, so the dialog ends with Cancel.
  bool StartWorker();
};

// The accelerator table 135 of the acquisition dialogs.
const CAcceleratorTable& GetAcquisitionAccelerators();
