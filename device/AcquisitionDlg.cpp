/*
 * Shows the live view of a running acquisition across the full screen width and turns key presses
 * into commands for the worker, which runs on its own thread. The command handlers only store a
 * value in the worker; its messages come back as frame ready and finished. The dialog must not
 * close before the worker has ended: EndDialog during a run merely requests a stop, and
 * OnAcquisitionDone closes the dialog once the thread is joined.
 */
#include "device/AcquisitionDlg.h"

#include "device/Hardware.h"
#include "exam/WFExam.h"
#include "platform/base/ProgramEnd.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>

using namespace korvane::ui;

namespace {

// No controls and no size: OnInitDialog sizes the window and creates its child windows.
const DialogTemplate kTemplate = {CAcquisitionDlg::IDD, L"", L"MS Shell Dlg", 8, 0, 0, WS_POPUP, nullptr, 0};

const ACCEL kKeys[] = {
    {FVIRTKEY, VK_ESCAPE, ID_ACQ_ABORT},
    {FVIRTKEY, VK_SPACE, ID_ACQ_CAPTURE_KEY},
    {FVIRTKEY, VK_RETURN, ID_ACQ_TOGGLE_AUTO},
    {FVIRTKEY | FSHIFT, VK_RETURN, ID_ACQ_TOGGLE_AUTO_SHIFT},
    {FVIRTKEY | FCONTROL, VK_RETURN, ID_ACQ_TOGGLE_AUTO_CONTROL},
    {FVIRTKEY | FCONTROL, 'D', ID_ACQ_DIAGNOSTICS},
    {FVIRTKEY, VK_UP, ID_WF_SCAN_LARGER},
    {FVIRTKEY, VK_DOWN, ID_WF_SCAN_SMALLER},
    {FVIRTKEY, VK_RIGHT, ID_WF_OPTOMETER_PLUS},
    {FVIRTKEY, VK_LEFT, ID_WF_OPTOMETER_MINUS},
    {FVIRTKEY, VK_HOME, ID_WF_OPTOMETER_ZERO},
    {FVIRTKEY, VK_F1, ID_WF_CENTRATION_KEY},
    {FVIRTKEY, VK_F10, ID_WF_FIXATION_KEY},
    {FVIRTKEY, '1', 32929}, {FVIRTKEY, '2', 32930}, {FVIRTKEY, '3', 32931},
    {FVIRTKEY, '4', 32932}, {FVIRTKEY, '5', 32933}, {FVIRTKEY, '6', 32934},
    {FVIRTKEY, '7', 32935}, {FVIRTKEY, '8', 32936}, {FVIRTKEY, '9', 32937},
    {FVIRTKEY, VK_NUMPAD0 + 1, 32954}, {FVIRTKEY, VK_NUMPAD0 + 2, 32955}, {FVIRTKEY, VK_NUMPAD0 + 3, 32958},
    {FVIRTKEY, VK_NUMPAD0 + 4, 32959}, {FVIRTKEY, VK_NUMPAD0 + 5, 32960}, {FVIRTKEY, VK_NUMPAD0 + 6, 32961},
    {FVIRTKEY, VK_NUMPAD0 + 7, 32962}, {FVIRTKEY, VK_NUMPAD0 + 8, 32963}, {FVIRTKEY, VK_NUMPAD0 + 9, 32964},
    {FVIRTKEY, VK_OEM_PERIOD, ID_WF_DECIMAL_POINT},
    {FVIRTKEY, VK_DECIMAL, ID_WF_DECIMAL_POINT},
};

// Rounds halves upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return (int)std::floor(v + 0.5); }

}  // namespace

const CAcceleratorTable& GetAcquisitionAccelerators()
{
  static const CAcceleratorTable table(kKeys, (int)(sizeof kKeys / sizeof kKeys[0]));
  return table;
}

CAcquisitionDlg::CAcquisitionDlg(CWnd* parent, CAcquisition* worker)
    : CDialog(kTemplate, parent), m_worker(worker), m_accelerators(GetAcquisitionAccelerators())
{
}

CAcquisitionDlg::~CAcquisitionDlg() = default;

int CAcquisitionDlg::UpdateLiveView(WPARAM, LPARAM) { return 0; }

BOOL CAcquisitionDlg::PreTranslateMessage(MSG* msg)
{
  // The accelerators come first, so that Escape and Enter become acquisition commands before the
  // dialog can treat them as Cancel and OK.
  if (m_accelerators.Translate(this, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

bool CAcquisitionDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CAcquisitionDlg> map{
      MapCommand(ID_ACQ_ABORT, &CAcquisitionDlg::OnAbort),
      MapCommand(ID_ACQ_CAPTURE_KEY, &CAcquisitionDlg::OnCapture),
      MapCommand(ID_ACQ_TOGGLE_AUTO, &CAcquisitionDlg::OnToggleAutoCapture),
      MapCommand(ID_ACQ_TOGGLE_AUTO_SHIFT, &CAcquisitionDlg::OnToggleAutoCapture),
      MapCommand(ID_ACQ_TOGGLE_AUTO_CONTROL, &CAcquisitionDlg::OnToggleAutoCapture),
      MapCommand(ID_ACQ_DIAGNOSTICS, &CAcquisitionDlg::OnToggleDiagnostics),
      MapMessage(WM_ACQ_FRAME_READY, &CAcquisitionDlg::OnFrameReady),
      MapMessage(WM_ACQ_FINISHED, &CAcquisitionDlg::OnAcquisitionDone),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CAcquisitionDlg::OnAbort()
{
  if (m_worker) m_worker->m_command = ACQ_COMMAND_STOP;
}

void CAcquisitionDlg::OnCapture()
{
  if (m_worker) m_worker->m_command = ACQ_COMMAND_CAPTURE;
}

void CAcquisitionDlg::OnToggleAutoCapture()
{
  if (m_worker) m_worker->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE;
}

void CAcquisitionDlg::OnToggleDiagnostics() { m_diagnostics = !m_diagnostics; }

LRESULT CAcquisitionDlg::OnFrameReady(WPARAM wParam, LPARAM lParam) { return UpdateLiveView(wParam, lParam); }

// The worker is ended first because EndDialog refuses to close while m_thread is set. IDOK needs
// both a wParam of 1 and no close request, so a run that reports 1 after the dialog was asked to
// close still ends as IDCANCEL.
LRESULT CAcquisitionDlg::OnAcquisitionDone(WPARAM wParam, LPARAM lParam)
{
  EndWorkerThread(m_worker);
  if (IsProgramEnding()) LogProgramEnd("the acquisition's worker has stopped and is joined");
  if (lParam == 1) m_laserSafetyVerified = 0;
  EndDialog(wParam == 1 && !m_closeRequested ? IDOK : IDCANCEL);
  return 0;
}

// With a worker thread present the result passed in is dropped: the request is noted, the worker
// is told to stop, and the real close follows from OnAcquisitionDone with IDCANCEL.
void CAcquisitionDlg::EndDialog(int result)
{
  if (m_worker && m_worker->m_thread) {
    m_closeRequested = true;
    m_worker->m_command = ACQ_COMMAND_STOP;
    if (IsProgramEnding()) LogProgramEnd("asking the running acquisition to stop");
    return;
  }
  CDialog::EndDialog(result);
}

// The flag is cleared before the start, since one left from an earlier run would turn the new
// result into IDCANCEL. If the start fails, the dialog is closed with IDCANCEL.
bool CAcquisitionDlg::StartWorker()
{
  m_closeRequested = false;
  if (StartWorkerThread(m_worker, this)) return true;
  EndDialog(IDCANCEL);
  return false;
}

BOOL CAcquisitionDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_diagnostics = 0;
  m_liveWidth = kLiveWidth;
  m_liveHeight = kLiveHeight;
  if (m_worker && m_worker->m_hardware) {
    const CCalibration& cal = m_worker->m_hardware->m_calibration;
    // Only positive field sizes are taken over, because both values are divisors just below.
    if (cal.videoFieldWidth > 0.0) m_fieldWidth = cal.videoFieldWidth;
    if (cal.videoFieldHeight > 0.0) m_fieldHeight = cal.videoFieldHeight;
  }
  m_pixelsPerMicronX = kLiveWidth / m_fieldWidth;
  m_pixelsPerMicronY = kLiveHeight / m_fieldHeight;
  m_centreX = 312.0;
  m_centreY = 233.0;

  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  m_left = Round(sw / 2.0 - kLiveWidth / 2.0);
  m_top = Round(sh / 2.0 - kLiveHeight / 2.0);
  // The window starts at the height of the live view's top, so child windows use y = 0 for that
  // line and m_left for the view's left edge.
  SetWindowPos(nullptr, 0, m_top, sw, sh - m_top, SWP_NOZORDER);
  if (m_worker) m_worker->m_owner = this;
  m_liveView.Create(CRect(m_left, 0, m_left + kLiveWidth, kLiveHeight), this);
  m_liveView.ClearBackground();

  if (m_topography) {
    // The capture controls are created only when the colour picture is on and not automatic, and
    // they stay hidden at first.
    if (g_Settings.captureColorImage && !g_Settings.colorImageAuto) {
      const CVideoSettings* start = m_worker && m_worker->m_hardware ? &m_worker->m_hardware->m_calibration.wfColorVideo : nullptr;
      m_captureControls.Create(CRect(m_left + kLiveWidth, 0, sw, sh), this, sh - kLiveHeight, sh - kLiveHeight, start);
      m_captureControls.HideControls();
      m_captureControls.m_captureButtonVisible = 0;
      m_captureControls.m_captureRequested = 0;
      m_captureControls.m_captureButton.ShowWindow(SW_HIDE);
    }
    m_background.Create(CRect(0, 0, sw, sh), this);
  } else {
    g_Manual64Scan = 0;
    m_scalePanel.Create(CRect(m_left + kLiveWidth, 0, sw, kLiveHeight), this);
    m_scalePanel.m_shown = 0;
    m_scalePanel.m_slider.ShowWindow(SW_HIDE);
    m_scalePanel.RepaintLabels();
    const int w5 = Round(kLiveWidth / 5.0);
    // The panel reaches a fifth of the live width beyond the view on the left, but not past the
    // screen edge: m_left 50 with w5 100 gives 0. The last argument is the width left on the
    // screen beyond the same margin on the right, 0 when nothing remains.
    m_optionPanel.Create(CRect(std::max(0, m_left - w5), kLiveHeight, sw, sh - m_top), this,
                         sw - std::min(sw, m_left + w5 + kLiveWidth));
    m_optionPanel.HideControls();
    m_background.Create(CRect(0, 0, m_left, sh), this);
  }
  // The background lies under the live view and the panels that share its area.
  m_background.SetWindowPos(wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_background.ClearBackground();
  m_background.Repaint();
  m_liveView.Repaint();
  return TRUE;
}
