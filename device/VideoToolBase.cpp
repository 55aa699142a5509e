/*
 * Carries what the video service tools share: it starts and stops a worker for the live video,
 * shows its frames and keeps the sliders in step with a settings block. The worker reports through
 * window messages, which DispatchMapped routes to OnFrameReady and OnFinished. In the other
 * direction the dialog leaves a command word in m_liveVideo. Derived tools add their part in
 * OnVideoStarted, OnVideoFinished, DrawOverFrame and RestoreSaved.
 */
#include "device/VideoToolBase.h"

#include "device/AcquisitionMessages.h"
#include "device/Hardware.h"
#include "device/LiveVideo.h"
#include "device/ServiceToolText.h"
#include "display/MFont.h"

#include <cstring>

CVideoToolBase::CVideoToolBase(const DialogTemplate& dialogTemplate, CHardware* hardware, CWnd* parent,
                               CVideoSettings* block, int startId, int abortId, std::vector<SliderBinding> sliders)
    : CDialog(dialogTemplate, parent), m_hardware(hardware), m_liveVideo(new CLiveVideo(hardware)), m_block(block),
      m_startId(startId), m_abortId(abortId), m_sliders(std::move(sliders))
{
  m_liveVideo->m_owner = this;
  // Grabbing and conversion read the colour flag through this pointer. It is not reset when the
  // dialog goes, so the block must outlive it; the colour and movement tools pass one inside the
  // hardware's own calibration.
  m_hardware->m_videoSettings = block;
}

CVideoToolBase::~CVideoToolBase()
{
  // Closing is refused while the video runs; should the dialog still go, the worker ends first.
  if (m_liveVideo->m_thread) {
    m_liveVideo->m_command = ACQ_COMMAND_STOP;
    EndWorkerThread(m_liveVideo);
  }
  // Deleted only after the worker has ended, as the thread works on this object.
  delete m_liveVideo;
}

CVideoSettings& CVideoToolBase::Block() const { return *m_block; }

bool CVideoToolBase::IsRunning() const { return m_liveVideo->m_thread != nullptr; }

BOOL CVideoToolBase::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_fieldWidth = m_hardware->m_calibration.videoFieldWidth;
  m_fieldHeight = m_hardware->m_calibration.videoFieldHeight;
  // Pixels per unit of field size: 624 pixels over a field of 12,480 give 0.05. A field size that
  // is not positive gives 0 instead of a division by zero.
  m_sx = m_fieldWidth > 0.0 ? m_width / m_fieldWidth : 0.0;
  m_sy = m_fieldHeight > 0.0 ? m_height / m_fieldHeight : 0.0;
  for (const SliderBinding& s : m_sliders) {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(s.slider));
    if (slider) {
      slider->SetRange(0, s.maximum);
      slider->SetPos(Block().*s.value);
    }
    ShowIntInBox(this, s.box, Block().*s.value);
  }
  m_picture.Create(CRect(10, 10, 10 + m_width, 10 + m_height), this);
  if (CWnd* abort = GetDlgItem(m_abortId)) abort->EnableWindow(FALSE);
  return TRUE;
}

bool CVideoToolBase::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  // The ids are known only at run time, so they are compared here. The high word is 0 for a button
  // click and 1 for an accelerator; other notifications pass on.
  if (msg == WM_COMMAND && HIWORD(wParam) <= 1 && (LOWORD(wParam) == m_startId || LOWORD(wParam) == m_abortId)) {
    if (LOWORD(wParam) == m_startId)
      OnStart();
    else
      OnAbort();
    result = 0;
    return true;
  }
  if (msg == WM_ACQ_FRAME_READY) {
    result = OnFrameReady(wParam, lParam);
    return true;
  }
  if (msg == WM_ACQ_FINISHED) {
    result = OnFinished(wParam, lParam);
    return true;
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CVideoToolBase::OnStart()
{
  // If the thread cannot be started, the buttons stay as they were.
  if (IsRunning() || !StartWorkerThread(m_liveVideo, this)) return;
  for (int id : {(int)IDOK, (int)IDCANCEL, m_startId})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
  if (CWnd* abort = GetDlgItem(m_abortId)) abort->EnableWindow(TRUE);
  OnVideoStarted();
}

// Only asks the worker to stop. The buttons change back in OnFinished, once the worker has
// reported its end.
void CVideoToolBase::OnAbort() { m_liveVideo->m_command = ACQ_COMMAND_STOP; }

LRESULT CVideoToolBase::OnFinished(WPARAM, LPARAM)
{
  // Comes first because IsRunning goes by the thread handle, and OnOK, OnCancel and OnStart refuse
  // while it is set.
  EndWorkerThread(m_liveVideo);
  for (int id : {(int)IDOK, (int)IDCANCEL, m_startId})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(TRUE);
  if (CWnd* abort = GetDlgItem(m_abortId)) abort->EnableWindow(FALSE);
  OnVideoFinished();
  return 0;
}

void CVideoToolBase::OnHScroll(UINT, UINT, CWnd* scrollBar)
{
  if (!scrollBar) return;
  const int id = scrollBar->GetDlgCtrlID();
  for (const SliderBinding& s : m_sliders) {
    if (s.slider != id) continue;
    const int pos = static_cast<CSliderCtrl*>(scrollBar)->GetPos();
    // The value first, then the word: the worker sends what the block holds when it takes it.
    {
      std::lock_guard<std::mutex> lock(m_liveVideo->m_valuesMutex);
      Block().*s.value = pos;
    }
    ShowIntInBox(this, s.box, pos);
    m_liveVideo->m_command = s.command;
    return;
  }
}

void CVideoToolBase::CopyFrame()
{
  BYTE* pixels = m_picture.m_MemDC.m_RGBData;
  const BYTE* frame = m_hardware->GetVideoImage();
  // The copy has a fixed length, so a picture of another size is left untouched rather than
  // overrun.
  if (pixels && frame && m_picture.m_w == VIDEO_IMAGE_WIDTH && m_picture.m_h == VIDEO_IMAGE_HEIGHT)
    std::memcpy(pixels, frame, VIDEO_IMAGE_BYTES);
}

void CVideoToolBase::DrawFootText(const CString& text, bool lower)
{
  CMFont font(16, 600, L"Arial");
  // Two lines of 16 pixels at the bottom of the 468-pixel picture, ending 5 pixels short of its
  // 624-pixel width.
  const CRect box = lower ? CRect(0, 452, 619, 468) : CRect(0, 436, 619, 452);
  m_picture.m_MemDC.DrawTextAligned(text, box, &font, RGB(255, 255, 0), 2, (COLORREF)-1);
}

void CVideoToolBase::DrawFrameCounters()
{
  CString count, time;
  // The casts give the variable argument list the plain types that %u and %.1f expect.
  count.Format(L"%u", (unsigned int)m_liveVideo->m_frameCount);
  time.Format(L"%.1f ms", (double)m_liveVideo->m_msPerFrame);
  DrawFootText(count, false);
  DrawFootText(time, true);
}

LRESULT CVideoToolBase::OnFrameReady(WPARAM, LPARAM)
{
  // The frame overwrites the whole picture, so the overlay has to follow it.
  CopyFrame();
  DrawOverFrame();
  m_picture.Repaint();
  return 0;
}

void CVideoToolBase::OnOK()
{
  // OK is disabled while the video runs; Enter must not end the dialog under the worker either.
  if (IsRunning()) return;
  CDialog::OnOK();
}

void CVideoToolBase::OnCancel()
{
  if (IsRunning()) return;
  // Slider moves have already changed the block, so cancelling must put the old values back before
  // the dialog closes.
  RestoreSaved();
  CDialog::OnCancel();
}
