/*
 * Paints each live frame of a topography acquisition and passes the operator's input back to the
 * worker. OnInitDialog starts the worker, whose frame messages then drive UpdateLiveView. That
 * handler copies the camera picture into the live view's memory bitmap, exchanges values with the
 * capture panel, draws texts and marks over the picture and puts the result on screen. The
 * overlays are drawn from the worker's own fields, which hold still because it waits in its
 * message meanwhile.
 */
#include "device/CTAcquisitionDlg.h"

#include "device/AlignmentOverlay.h"
#include "device/Hardware.h"
#include "display/MFont.h"

#include <cstring>

namespace {

const COLORREF kYellow = RGB(255, 255, 0), kCyan = RGB(0, 255, 255);
const COLORREF kGreen = RGB(0, 255, 0), kDarkGreen = RGB(0, 127, 0);
const COLORREF kRed = RGB(255, 0, 0), kDarkRed = RGB(159, 0, 0);
constexpr COLORREF kTransparent = (COLORREF)-1;
constexpr int kCentreX = 312, kCentreY = 233;

}  // namespace

CCTAcquisitionDlg::CCTAcquisitionDlg(CWnd* parent, CCTAcquisition* worker)
    : CAcquisitionDlg(parent, worker), m_ctWorker(worker)
{
}

BOOL CCTAcquisitionDlg::OnInitDialog()
{
  m_topography = 1;
  CAcquisitionDlg::OnInitDialog();
  if (m_ctWorker) m_ctWorker->m_timeoutEnabled = 1;
  if (m_ctWorker && m_ctWorker->m_owner) StartWorker();
  else EndDialog(IDCANCEL);  // no worker would ever end this full-screen dialog
  return TRUE;
}

// Phase 1 brings up the panel with its capture button and copies the slider values to the worker;
// phase 2 takes the button away. Other phases leave the panel's look as it is.
void CCTAcquisitionDlg::SyncPanel(LPARAM phase)
{
  CImgCptCtrlWnd& panel = m_captureControls;
  const bool exists = panel.GetSafeHwnd() != nullptr;
  if (phase == 1 && exists) {
    if (!panel.m_controlsShown) panel.ShowControls();
    for (int i = 0; i < CImgCptCtrlWnd::kRows; ++i) m_ctWorker->m_panelValues[i] = panel.m_values[i];
    if (!panel.m_captureButtonVisible) {
      panel.m_captureButton.ShowWindow(SW_SHOW);
      panel.m_captureButtonVisible = 1;
    }
  } else if (phase == 2 && exists && panel.m_captureButtonVisible) {
    panel.HideCaptureButton();
  }
  // A request made during phase 2 stays pending until a frame of another phase. Clearing the flag
  // makes one press give one command.
  if (phase != 2 && panel.m_captureRequested == 1) {
    m_ctWorker->m_command = ACQ_COMMAND_CAPTURE;
    panel.m_captureRequested = 0;
  }
}

void CCTAcquisitionDlg::DrawTexts()
{
  CMDC& dc = m_liveView.m_MemDC;
  const int w = m_liveWidth, h = m_liveHeight;
  const CCTAcquisition& worker = *m_ctWorker;
  CMFont font(16, 600, L"Arial");
  dc.DrawOutlinedTextAligned(worker.m_autoCapture ? L"Auto" : L"Manual", CRect(0, 5, w - 10, 21), &font, kYellow, 2);
  CString seconds;
  // Whole seconds, rounded down: 2999 ms shows 2, and the last second shows 0.
  seconds.Format(L"%i", (int)worker.m_remainingMs / 1000);
  dc.DrawOutlinedTextAligned(seconds, CRect(0, 21, w - 10, 37), &font, kCyan, 2);
  const int eye = worker.m_eye;
  dc.DrawOutlinedTextAligned(L"Eye", CRect(10, 5, 200, 21), &font, kYellow, 0);
  dc.DrawOutlinedTextAligned(eye == 1 || eye == 4 ? L"OD" : L"OS", CRect(10, 5, 200, 21), &font, kYellow, 2);
  const wchar_t* instruction =
      worker.m_colorCapturePhase
          ? L"Please push button or 'SPACE' bar to capture the color image, or press 'ESC' to abort."
          : L"CT acquisition must be made while moving the Korvane toward the patient.";
  dc.DrawOutlinedTextAligned(instruction, CRect(0, h - 16, w, h), &font, kYellow, 1);
  if (worker.m_hardware && worker.m_hardware->m_calibration.ctAlignmentMode == 1) {
    CString sensor;
    sensor.Format(L"%i", worker.m_sensorDistance);
    dc.DrawOutlinedTextAligned(L"Sensor", CRect(10, 21, 200, 37), &font, kYellow, 0);
    dc.DrawOutlinedTextAligned(sensor, CRect(10, 21, 200, 37), &font, kYellow, 2);
  }
}

void CCTAcquisitionDlg::DrawMarks()
{
  CMDC& dc = m_liveView.m_MemDC;
  const CCTAcquisition& worker = *m_ctWorker;
  const CEyeImage& image = worker.m_exam.m_eyeImage;
  const COLORREF centring = worker.m_centred ? kGreen : kDarkGreen;
  const COLORREF distance = worker.m_distanceGood ? kRed : kDarkRed;
  DrawAlignmentPoints(dc, image, 0, centring);
  DrawAlignmentBox(dc, image);
  DrawCentringLine(dc, image, centring);
  // The offset counts pixels from kCentreX, so 0 draws at x = 312 and -4 at 308. Further left the
  // cross is left out, while the rings tool's ellipse is still drawn: at -10 it stands alone at
  // 302.
  if (CCTAcquisition::DistanceMarkFound(image)) {
    const int x = kCentreX + image.m_distanceOffset;
    if (worker.m_ringsToolMode) dc.DrawEllipse(x, kCentreY, 10, 5, 1, distance, (COLORREF)-1);
    if (image.m_distanceOffset >= -4) {
      dc.DrawLine(x - 5, kCentreY, x + 5, kCentreY, 3, distance);
      dc.DrawLine(x, kCentreY - 5, x, kCentreY + 5, 3, distance);
    }
  }
}

void CCTAcquisitionDlg::DrawDiagnostics()
{
  CMDC& dc = m_liveView.m_MemDC;
  const int w = m_liveWidth, h = m_liveHeight;
  DrawAlignmentProfile(dc, m_ctWorker->m_exam.m_eyeImage);
  CMFont font(16, 600, L"Arial");
  CString frames, time;
  frames.Format(L"%u", (unsigned int)m_ctWorker->m_frameCount);
  time.Format(L"%.1f ms", (double)m_ctWorker->m_msPerFrame);
  dc.DrawOutlinedTextAligned(frames, CRect(0, h - 32, w - 10, h - 16), &font, kYellow, 2);
  dc.DrawOutlinedTextAligned(time, CRect(0, h - 16, w - 10, h), &font, kYellow, 2);
}

int CCTAcquisitionDlg::UpdateLiveView(WPARAM, LPARAM phase)
{
  // The helpers below use m_ctWorker unchecked, so this return must stay ahead of them.
  if (!m_ctWorker) return 0;
  CHardware* hw = m_ctWorker->m_hardware;
  const BYTE* frame = hw ? hw->GetVideoImage() : nullptr;
  BYTE* pixels = m_liveView.m_MemDC.m_RGBData;
  // The copy is of a fixed size, so the bitmap must have exactly the video dimensions. It also
  // wipes the previous frame's overlays and so has to precede all drawing.
  if (frame && pixels && m_liveView.m_w == VIDEO_IMAGE_WIDTH && m_liveView.m_h == VIDEO_IMAGE_HEIGHT)
    std::memcpy(pixels, frame, VIDEO_IMAGE_BYTES);
  SyncPanel(phase);
  DrawTexts();
  if (!m_ctWorker->m_colorCapturePhase) DrawMarks();
  if (m_diagnostics) DrawDiagnostics();
  m_liveView.Invalidate(FALSE);
  // Paints at once instead of waiting for the message queue to run empty, so the frame is shown
  // before the worker goes on.
  m_liveView.UpdateWindow();
  return 0;
}
