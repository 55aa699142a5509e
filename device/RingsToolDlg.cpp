/*
 * Guides the operator through four pictures of a calibration ball and turns their rings into that
 * ball's reference table. Start hands the acquisition to a worker thread; WM_ACQ_FRAME_READY then
 * redraws the live picture, and WM_ACQ_FINISHED copies the exam into the selected slot and finds
 * its rings. OK averages the four slots into the hardware's working calibration, while the typed
 * ball radii enter it only through the EEPROM button. A non-null m_thread in the acquisition means
 * a picture is being taken, and until it is null again a second start, OK and Cancel are refused.
 */
#include "device/RingsToolDlg.h"

#include "device/AlignmentOverlay.h"
#include "device/CTAcquisition.h"
#include "device/Hardware.h"
#include "display/MFont.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace korvane::ui;

namespace {

// Ids within a group are consecutive because handlers and loops calculate with them: 4135 - kSlot1
// selects slot 2, and kRadius1 + 3 is the edit of the fourth ball. Renumbering a single member
// breaks both that arithmetic and the command ranges.
enum : int {
  kSlot1 = 4133, kSlot4 = 4136, kStart = 4130, kAcquire = 4131, kAbort = 4132,
  kBall1 = 4068, kBall4 = 4071, kRadius1 = 4072, kSaveEeprom = 8439, kSaveFrame = 4005,
};

// The order matters: WS_GROUP opens a new group at the first slot, at Start, at the first ball and
// at the first radius edit. Windows clears the other radio buttons of the same group on a click,
// so these marks keep the slot choice and the ball choice independent.
const DialogItem kItems[] = {
    {kSlot1, ControlKind::Button, L" 1", 432, 8, 34, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {kSlot1 + 1, ControlKind::Button, L" 2", 472, 8, 34, 10, BS_AUTORADIOBUTTON},
    {kSlot1 + 2, ControlKind::Button, L" 3", 512, 8, 34, 10, BS_AUTORADIOBUTTON},
    {kSlot1 + 3, ControlKind::Button, L" 4", 552, 8, 34, 10, BS_AUTORADIOBUTTON},
    {kStart, ControlKind::Button, L"Start", 432, 24, 60, 14, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {kAcquire, ControlKind::Button, L"Acquire", 498, 24, 60, 14, BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {kAbort, ControlKind::Button, L"Abort", 564, 24, 60, 14, BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP},
    {kSaveFrame, ControlKind::Button, L"Save Frame", 432, 44, 60, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kBall1, ControlKind::Button, L" Ball 1,  R =", 10, 322, 62, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {kBall1 + 1, ControlKind::Button, L" Ball 2,  R =", 10, 338, 62, 10, BS_AUTORADIOBUTTON},
    {kBall1 + 2, ControlKind::Button, L" Ball 3,  R =", 10, 354, 62, 10, BS_AUTORADIOBUTTON},
    {kBall1 + 3, ControlKind::Button, L" Ball 4,  R =", 10, 370, 62, 10, BS_AUTORADIOBUTTON},
    {kRadius1, ControlKind::Edit, L"", 76, 321, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_GROUP | WS_TABSTOP},
    {kRadius1 + 1, ControlKind::Edit, L"", 76, 337, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kRadius1 + 2, ControlKind::Edit, L"", 76, 353, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kRadius1 + 3, ControlKind::Edit, L"", 76, 369, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kSaveEeprom, ControlKind::Button, L"Save into EEPROM", 10, 392, 106, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 548, 432, 60, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 614, 432, 60, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CRingsToolDlg::IDD, L"", L"MS Shell Dlg", 8, 681, 456,
                                  WS_POPUP | WS_BORDER | DS_CENTER, kItems, (int)(sizeof kItems / sizeof kItems[0])};

const COLORREF kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0), kDarkRed = RGB(159, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0), kDarkGreen = RGB(0, 127, 0), kGrid = RGB(79, 79, 79);
// RGB() leaves the top byte zero, so this all-ones value can't collide with a real colour.
constexpr COLORREF kTransparent = (COLORREF)-1;
constexpr int kZoom = 4;

// Rounds halves upwards for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain cast would
// cut towards zero and shift points left of or above the origin differently from the rest.
int Round(double v) { return (int)std::floor(v + 0.5); }

}  // namespace

// The dialog borrows the acquisition and never deletes it; it only registers itself as the owner.
// The ball index is clamped to 0..3 because OnOK uses it unchecked as an index into the
// calibration's tables.
CRingsToolDlg::CRingsToolDlg(CCTAcquisition* acquisition, int ballIndex, CWnd* parent)
    : CDialog(kTemplate, parent), m_acquisition(acquisition), m_ballIndex(std::clamp(ballIndex, 0, 3)), m_slots(kSlots)
{
  if (m_acquisition) m_acquisition->m_owner = this;
}

CRingsToolDlg::~CRingsToolDlg()
{
  // Closing is refused while a picture is taken; should the dialog still go, the worker ends first.
  if (m_acquisition && m_acquisition->m_thread) {
    m_acquisition->m_command = ACQ_COMMAND_STOP;
    EndWorkerThread(m_acquisition);
  }
}

bool CRingsToolDlg::IsTakingPicture() const { return m_acquisition && m_acquisition->m_thread != nullptr; }

bool CRingsToolDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CRingsToolDlg> map{
      MapCommandRange(kSlot1, kSlot4, &CRingsToolDlg::OnSlot),
      MapCommandRange(kBall1, kBall4, &CRingsToolDlg::OnBall),
      MapCommand(kStart, &CRingsToolDlg::OnStart),
      MapCommand(kAcquire, &CRingsToolDlg::OnAcquire),
      MapCommand(kAbort, &CRingsToolDlg::OnAbort),
      MapCommand(kSaveEeprom, &CRingsToolDlg::OnSaveIntoEeprom),
      MapMessage(WM_ACQ_FRAME_READY, &CRingsToolDlg::OnFrameReady),
      MapMessage(WM_ACQ_FINISHED, &CRingsToolDlg::OnFinished),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CRingsToolDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // A picture of a ball takes as long as it takes.
  if (m_acquisition) m_acquisition->m_timeoutEnabled = 0;
  CheckRadioButton(kSlot1, kSlot4, kSlot1);
  m_slot = 0;
  const CCalibration* cal = m_acquisition && m_acquisition->m_hardware ? &m_acquisition->m_hardware->m_calibration : nullptr;
  // Pixels per unit of the calibrated field: 640 pixels over a field of 12,800 would give 0.05.
  // Without a calibration or with a field of zero the scale is 0, which avoids the division and
  // draws every position at the centre.
  m_kx = cal && cal->videoFieldWidth > 0.0 ? m_width / cal->videoFieldWidth : 0.0;
  m_ky = cal && cal->videoFieldHeight > 0.0 ? m_height / cal->videoFieldHeight : 0.0;
  m_picture.Create(CRect(10, 10, 10 + m_width, 10 + m_height), this);
  // The rectangle is 324 pixels on a side, which at kZoom 4 shows 81 source pixels in each
  // direction.
  m_zoom.Create(CRect(644, 154, 968, 478), this);
  if (CWnd* hidden = GetDlgItem(kSaveFrame)) hidden->ShowWindow(SW_HIDE);

  CheckRadioButton(kBall1, kBall4, kBall1 + m_ballIndex);
  for (int b = 0; b < CCalibration::kBalls; ++b) {
    CString text;
    text.Format(L"%.0f", cal ? cal->ballRadius[b] : 0.0);
    SetDlgItemText(kRadius1 + b, text);
  }
  DrawSlotPicture();
  return TRUE;
}

// Switches two opposite sets of buttons, so Acquire and Abort work only during a run. Slot buttons
// are locked meanwhile because OnFinished stores the result under the current m_slot; the ball
// choice can stay open, since it is read only in OnOK.
void CRingsToolDlg::SetIdle(bool idle)
{
  for (int id : {(int)IDOK, (int)IDCANCEL, (int)kStart, (int)kSlot1, kSlot1 + 1, kSlot1 + 2, kSlot1 + 3})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(idle);
  for (int id : {(int)kAcquire, (int)kAbort})
    if (CWnd* c = GetDlgItem(id)) c->EnableWindow(!idle);
}

void CRingsToolDlg::OnSlot(UINT id)
{
  m_slot = (int)id - kSlot1;
  DrawSlotPicture();
}

void CRingsToolDlg::OnBall(UINT id) { m_ballIndex = (int)id - kBall1; }

// The buttons change over only after the worker has started; if the start fails, the dialog stays
// idle and can be tried again.
void CRingsToolDlg::OnStart()
{
  if (IsTakingPicture() || !StartWorkerThread(m_acquisition, this)) return;
  SetIdle(false);
}

// Leaves a request in the acquisition object and returns without waiting. The picture itself is
// taken over in OnFinished.
void CRingsToolDlg::OnAcquire()
{
  if (!m_acquisition) return;
  m_acquisition->m_autoCapture = 0;
  m_acquisition->m_command = ACQ_COMMAND_CAPTURE;
}

void CRingsToolDlg::OnAbort()
{
  if (m_acquisition) m_acquisition->m_command = ACQ_COMMAND_STOP;
}

// Copies the four radius edits into the working calibration before saving it. This is the one
// place that reads those edits, so a radius typed and followed by OK alone is not taken over.
void CRingsToolDlg::OnSaveIntoEeprom()
{
  if (!m_acquisition || !m_acquisition->m_hardware) return;
  CHardware& hw = *m_acquisition->m_hardware;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (int b = 0; b < CCalibration::kBalls; ++b) {
    CString text;
    GetDlgItemText(kRadius1 + b, text);
    hw.m_calibration.ballRadius[b] = ParseDouble(text.str().c_str());
  }
  hw.SaveChangedConfigToEeprom();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

LRESULT CRingsToolDlg::OnFinished(WPARAM wParam, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The worker is ended before the buttons are released and before m_exam is copied, so that a new
  // run can start from here.
  EndWorkerThread(m_acquisition);
  SetIdle(true);
  CCTExam& slot = m_slots[m_slot];
  // The old picture goes first, whatever the outcome: an aborted or failed run leaves the slot
  // empty rather than showing the previous exam as if it were the new one.
  slot.m_eyeImage.Clear();
  if (wParam == 1 && m_acquisition) {
    // Rings are searched in the slot's own copy, so the next run can overwrite the acquisition's
    // exam without touching this result.
    slot = m_acquisition->m_exam;
    slot.m_eyeImage.FindRings();
  }
  DrawSlotPicture();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

LRESULT CRingsToolDlg::OnFrameReady(WPARAM, LPARAM)
{
  DrawLivePicture();
  return 0;
}

// Builds the picture in layers within the memory bitmap: camera frame, alignment marks, then the
// four text lines at the bottom right. The enlarged view is copied from the finished bitmap and
// therefore shows the marks as well, so it has to come last.
void CRingsToolDlg::DrawLivePicture()
{
  if (!m_acquisition || !m_acquisition->m_hardware) return;
  CHardware& hw = *m_acquisition->m_hardware;
  CMDC& dc = m_picture.m_MemDC;
  const BYTE* frame = hw.GetVideoImage();
  // The frame is copied as one block, which is valid only when the bitmap has exactly the camera's
  // dimensions; otherwise the marks are drawn over the old content.
  if (frame && dc.m_RGBData && dc.m_w == VIDEO_IMAGE_WIDTH && dc.m_h == VIDEO_IMAGE_HEIGHT)
    std::memcpy(dc.m_RGBData, frame, VIDEO_IMAGE_BYTES);

  const CCTAcquisition& a = *m_acquisition;
  const CEyeImage& image = a.m_exam.m_eyeImage;
  const COLORREF points = a.m_centred ? kGreen : kDarkGreen;
  DrawAlignmentPoints(dc, image, 1, points);
  DrawAlignmentBox(dc, image);
  DrawCentringLine(dc, image, points);
  if (CCTAcquisition::DistanceMarkFound(image)) {
    const COLORREF spot = a.m_distanceGood ? kRed : kDarkRed;
    dc.DrawEllipse(Round(m_centreX) + image.m_distanceOffset, Round(m_centreY), 10, 5, 1, spot, spot);
  }
  DrawAlignmentProfile(dc, image);

  const int W = m_width, H = m_height;
  CMFont font(16, FW_NORMAL, L"Arial");
  CString sensor, peak, frames, time;
  sensor.Format(L"%i", a.m_sensorDistance);
  peak.Format(L"%i", image.m_centralBrightness);
  frames.Format(L"%i", (int)a.m_frameCount);
  time.Format(L"%.1f ms", (double)a.m_msPerFrame);
  // Red tells the operator that the central brightness is still below the calibration's laser
  // threshold.
  const COLORREF peakColour = image.m_centralBrightness < hw.m_calibration.ctLaserThreshold ? kRed : kGreen;
  dc.DrawTextAligned(sensor, CRect(W - 100, H - 64, W - 5, H - 48), &font, kYellow, 2, kTransparent);
  dc.DrawTextAligned(peak, CRect(W - 100, H - 48, W - 5, H - 32), &font, peakColour, 2, kTransparent);
  dc.DrawTextAligned(frames, CRect(W - 100, H - 32, W - 5, H - 16), &font, kYellow, 2, kTransparent);
  dc.DrawTextAligned(time, CRect(W - 100, H - 16, W - 5, H), &font, kYellow, 2, kTransparent);
  m_picture.Invalidate(FALSE);
  // Paints at once. WM_PAINT is delivered only when no other message is waiting, so a quick run of
  // frame messages could otherwise hold the picture back.
  m_picture.UpdateWindow();

  // The analysis window four times as large.
  CMDC& zoom = m_zoom.m_MemDC;
  const int w = AlignmentBoxWidth(image), h = AlignmentBoxHeight(image);
  const int left = Round(m_centreX) - w / 2, top = Round(m_centreY) - h / 2;
  if (zoom.m_RGBData && dc.m_RGBData) {
    for (int y = 0; y < zoom.m_h; ++y) {
      // Integer division repeats a source row four times: y 0..3 read row top, y 4..7 read top +
      // 1. The clamp keeps a box near the border inside the bitmap.
      const int sy = std::clamp(top + y / kZoom, 0, dc.m_h - 1);
      // Rows lie bottom-up in both bitmaps, hence the m_h - 1 - row on the output and the input
      // side.
      BYTE* out = zoom.m_RGBData + (size_t)(zoom.m_h - 1 - y) * zoom.Stride();
      const BYTE* in = dc.m_RGBData + (size_t)(dc.m_h - 1 - sy) * dc.Stride();
      for (int x = 0; x < zoom.m_w; ++x) {
        // Columns beyond the analysis box repeat its last column, w - 1, so nothing from outside
        // the box appears at the right.
        const int sx = std::clamp(left + std::min(x / kZoom, w - 1), 0, dc.m_w - 1);
        std::memcpy(out + 3 * x, in + 3 * sx, 3);
      }
    }
  }
  m_zoom.Invalidate(FALSE);
  m_zoom.UpdateWindow();
}

// Redraws the selected slot from scratch: background, stored picture, grid, vertex cross, rings
// and, where needed, the warning text. An empty slot still gets its background and, with a
// calibration at hand, the grid.
void CRingsToolDlg::DrawSlotPicture()
{
  CMDC& dc = m_picture.m_MemDC;
  if (!dc.m_RGBData) return;
  const CCTExam& slot = m_slots[m_slot];
  const CEyeImage& image = slot.m_eyeImage;
  const int W = m_width, H = m_height;
  std::memset(dc.m_RGBData, g_Printing ? 255 : 0, (size_t)dc.Stride() * dc.m_h);
  // The copy needs identical sizes on both sides. It goes row by row because the distance between
  // rows may differ: Stride() in the bitmap, cols in the stored pixels.
  if (image.HasPixels() && image.m_width == W && image.m_height == H && dc.m_w == W && dc.m_h == H) {
    for (int row = 0; row < H; ++row)
      std::memcpy(dc.m_RGBData + (size_t)row * dc.Stride(), image.m_pixels.data + (size_t)row * image.m_pixels.cols,
                  3 * (size_t)W);
  }

  const CCalibration* cal = m_acquisition && m_acquisition->m_hardware ? &m_acquisition->m_hardware->m_calibration : nullptr;
  if (cal) {
    // Copies: the packed record's doubles may be misaligned for std::max's references.
    const double fieldWidth = cal->videoFieldWidth, fieldHeight = cal->videoFieldHeight;
    // The outermost grid line is the whole thousands in half the larger field side, plus one more.
    // A side of 15,000 gives 7.5, cut to 7, so E is 8,000 and lines run from -8,000 to 8,000 in
    // steps of 1,000.
    const int E = 1000 + (int)std::trunc(std::max(fieldWidth, fieldHeight) * 0.0005) * 1000;
    for (int v = -E; v <= E; v += 1000) {
      dc.DrawDottedHLine(0, W, Round(m_centreY - v * m_ky), kGrid);
      dc.DrawDottedVLine(Round(v * m_kx + m_centreX), 0, H, kGrid);
    }
  }

  // Eye coordinates have y pointing up and the screen has it pointing down, hence the minus. With
  // a scale of 0.05 and the centre at (320, 240), the point (1000, 1000) lands on (370, 190).
  auto toPixel = [&](double x, double y) { return CPoint(Round(x * m_kx + m_centreX), Round(m_centreY - y * m_ky)); };
  if (image.m_vertexFound) {
    const CPoint v = toPixel(image.m_vertexX, image.m_vertexY);
    dc.DrawLine(v.x - 5, v.y, v.x + 6, v.y, 1, kRed);
    dc.DrawLine(v.x, v.y - 5, v.x, v.y + 6, 1, kRed);
  }
  if (image.m_ringsFound) {
    // The ring count kept to the table's 26 rings, however the record was typed in.
    const int count = slot.m_calibration.GetRingCount();
    for (int r = 0; r < count; ++r) {
      const COLORREF colour = r % 2 == 0 ? kRed : kYellow;
      for (int m = 0; m < EYE_MERIDIANS; ++m) {
        // The modulo joins the last meridian to the first and so closes the ring.
        const int n = (m + 1) % EYE_MERIDIANS;
        const double a = image.m_rings[r][m], b = image.m_rings[r][n];
        // A segment needs both ends. One missing meridian therefore leaves a gap of two segments,
        // instead of a line drawn to the marker value.
        if (a == EYE_UNSET || b == EYE_UNSET) continue;
        const double am = m * M_PI / 180.0, an = n * M_PI / 180.0;
        const CPoint p = toPixel(std::cos(am) * a + image.m_vertexX, std::sin(am) * a + image.m_vertexY);
        const CPoint q = toPixel(std::cos(an) * b + image.m_vertexX, std::sin(an) * b + image.m_vertexY);
        dc.DrawLine(p.x, p.y, q.x, q.y, 1, colour);
      }
    }
  }
  if (!image.AreRingsComplete()) {
    CMFont font(20, 600, L"Arial");
    dc.DrawTextAligned(L"rings data is incomplete", CRect(0, 5, W, 25), &font, kRed, 1, kTransparent);
  }
  m_picture.Invalidate(FALSE);
}

// Turns the four exams into the reference radii of the chosen ball. Nothing is written until every
// slot is known to be complete, because an EYE_UNSET value would otherwise enter the averages. The
// result stays in the working calibration; storing it in the EEPROM is a separate step.
void CRingsToolDlg::OnOK()
{
  // Enter while a picture is taken must not end the dialog under the worker.
  if (IsTakingPicture() || !m_acquisition || !m_acquisition->m_hardware) return;
  for (const CCTExam& slot : m_slots)
    if (!slot.m_eyeImage.AreRingsComplete()) {
      WarningBox(L"Rings data is incomplete in at least one exam.");
      return;
    }
  CCalibration& cal = m_acquisition->m_hardware->m_calibration;
  const int b = m_ballIndex;
  // The count kept to 1..26: a larger one would write past the ball's table, 0 would divide by 0.
  const int N = cal.GetRingCount();
  for (int r = 0; r < N; ++r)
    for (int m = 0; m < CCalibration::kMeridians; ++m) {
      double sum = 0.0;
      for (const CCTExam& slot : m_slots) sum += slot.m_eyeImage.m_rings[r][m];
      // The mean over the four slots: 1000, 1004, 998 and 1002 add up to 4004 and give 1001. The
      // factor 0.25 is tied to the number of slots and must change with it.
      cal.ringRadius[b][r][m] = sum * 0.25;
    }
  // Rings beyond the current count are marked unset, so values from an earlier calibration with
  // more rings don't survive.
  for (int r = N; r < CCalibration::kRings; ++r)
    for (int m = 0; m < CCalibration::kMeridians; ++m) cal.ringRadius[b][r][m] = EYE_UNSET;
  double q = 0.0;
  for (int r = 0; r < N; ++r)
    for (int m = 0; m < CCalibration::kMeridians; ++m)
      for (const CCTExam& slot : m_slots) {
        const double d = slot.m_eyeImage.m_rings[r][m] - cal.ringRadius[b][r][m];
        q += d * d;
      }
  CString text;
  text.Format(L"Standard deviation = %.3f \u00b5", std::sqrt(q) / (N * 360.0 * 4.0));
  InfoBox(text.str().c_str());
  CDialog::OnOK();
}

void CRingsToolDlg::OnCancel()
{
  // Cancel and Esc do nothing while a picture is taken (the Cancel button is disabled then).
  if (IsTakingPicture()) return;
  if (CWnd* cancel = GetDlgItem(IDCANCEL); cancel && !cancel->IsWindowEnabled()) return;
  CDialog::OnCancel();
}

int RunRingsTool(int ballIndex, CWnd* parent)
{
  CCTAcquisition* acquisition = new CCTAcquisition(&theHardware, 1);
  int result;
  {
    // The inner block destroys the dialog before the acquisition is deleted, since the dialog's
    // destructor still reads it and may have to end its worker.
    CRingsToolDlg dialog(acquisition, ballIndex, parent);
    result = (int)dialog.DoModal();
  }
  delete acquisition;
  return result;
}
