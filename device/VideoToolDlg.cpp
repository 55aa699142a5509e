/*
 * Shows the live monochrome picture while the user sets its infrared level, brightness and
 * contrast. The sliders write straight into the hardware object's calibration block, so the values
 * are saved at opening for Cancel to put back. The base class runs the video and calls
 * DrawOverFrame for each frame; the overlays convert eye positions in µm to pixels about the
 * picture's centre.
 */
#include "device/VideoToolDlg.h"

#include "device/Hardware.h"
#include "device/LiveVideo.h"
#include "foundation/Helpers.h"

namespace {

enum : int {
  kStart = 4140, kAbort = 4141, kInfraredBox = 4143, kBrightnessBox = 4145, kContrastBox = 4146,
  kInfraredSlider = 4149, kBrightnessSlider = 4151, kContrastSlider = 4152, kPupilCheck = 4225, kTargetCheck = 4226,
};

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kTargetGrey = RGB(159, 159, 159);

const DialogItem kItems[] = {
    {kStart, ControlKind::Button, L"Start", 430, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kAbort, ControlKind::Button, L"Abort", 515, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"Infrared LEDs power level", 430, 32, 130, 8, 0},
    {kInfraredSlider, ControlKind::Slider, L"", 426, 42, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kInfraredBox, ControlKind::Edit, L"", 563, 43, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Brightness", 430, 64, 130, 8, 0},
    {kBrightnessSlider, ControlKind::Slider, L"", 426, 74, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kBrightnessBox, ControlKind::Edit, L"", 563, 75, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Contrast", 430, 96, 130, 8, 0},
    {kContrastSlider, ControlKind::Slider, L"", 426, 106, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kContrastBox, ControlKind::Edit, L"", 563, 107, 30, 13, ES_READONLY | WS_BORDER},
    {kPupilCheck, ControlKind::Button, L" Pupil", 430, 132, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {kTargetCheck, ControlKind::Button, L" Target", 515, 132, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 430, 305, 78, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 515, 305, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CVideoToolDlg::IDD, L"Video Tool", L"MS Shell Dlg", 8, 600, 326, DS_MODALFRAME,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

// hardware must not be null, since the address of its calibration block is taken here. Each row
// ties a slider to its box, setting, command and maximum.
CVideoToolDlg::CVideoToolDlg(CHardware* hardware, CWnd* parent)
    : CVideoToolBase(kTemplate, hardware, parent, &hardware->m_calibration.wfMonoVideo, kStart, kAbort,
                     {{kInfraredSlider, kInfraredBox, &CVideoSettings::infraredLevel, ACQ_COMMAND_INFRARED, 100},
                      {kBrightnessSlider, kBrightnessBox, &CVideoSettings::brightness, ACQ_COMMAND_BRIGHTNESS, 255},
                      {kContrastSlider, kContrastBox, &CVideoSettings::contrast, ACQ_COMMAND_CONTRAST, 255}})
{
}

void CVideoToolDlg::DoDataExchange(CDataExchange* dx)
{
  DDX_Control(dx, kInfraredSlider, m_infraredSlider);
  DDX_Control(dx, kBrightnessSlider, m_brightnessSlider);
  DDX_Control(dx, kContrastSlider, m_contrastSlider);
  DDX_Control(dx, kPupilCheck, m_pupilCheck);
  DDX_Control(dx, kTargetCheck, m_targetCheck);
}

BOOL CVideoToolDlg::OnInitDialog()
{
  // Saved before the base sets up the dialog, so nothing done there can change what Cancel puts
  // back.
  const CVideoSettings& block = Block();
  m_saved[0] = block.infraredLevel;
  m_saved[1] = block.brightness;
  m_saved[2] = block.contrast;
  return CVideoToolBase::OnInitDialog();
}

void CVideoToolDlg::RestoreSaved()
{
  // The index order must match the one in OnInitDialog.
  CVideoSettings& block = Block();
  block.infraredLevel = m_saved[0];
  block.brightness = m_saved[1];
  block.contrast = m_saved[2];
}

void CVideoToolDlg::DrawOverFrame()
{
  // The boxes are read on each frame, so a tick takes effect at the next one, and the pupil search
  // runs only while its box is ticked.
  if (m_pupilCheck.GetCheck() == BST_CHECKED) DrawPupil();
  DrawFrameCounters();
  if (m_targetCheck.GetCheck() == BST_CHECKED) DrawTarget();
}

void CVideoToolDlg::DrawPupil()
{
  m_eyeImage.Clear();
  m_eyeImage.m_width = VIDEO_IMAGE_WIDTH;
  m_eyeImage.m_height = VIDEO_IMAGE_HEIGHT;
  // The image borrows the hardware's video buffer, so size and stride must describe that buffer
  // when FindPupil runs.
  m_eyeImage.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, m_hardware->GetVideoImage());
  m_eyeImage.m_fovW = m_fieldWidth;
  m_eyeImage.m_fovH = m_fieldHeight;
  m_eyeImage.FindPupil();
  if (!m_eyeImage.m_pupilFound) return;
  POINT outline[EYE_MERIDIANS + 1];
  for (int d = 0; d < EYE_MERIDIANS; ++d) {
    const double r = m_eyeImage.m_pupilR[d];
    // Radii start at the pupil centre, so it is added before scaling. Screen y grows downwards,
    // hence the subtraction: at 0.05 pixels per µm, a point at y = 200 lands on 233 - 10 = 223.
    outline[d] = POINT{RoundToInt((r * g_CosDeg[d] + m_eyeImage.m_pupilX) * m_sx + m_centreX),
                       RoundToInt(m_centreY - (r * g_SinDeg[d] + m_eyeImage.m_pupilY) * m_sy)};
  }
  // The first point is repeated because Polyline does not close the figure.
  outline[EYE_MERIDIANS] = outline[0];
  CMDC& dc = m_picture.m_MemDC;
  CPen green(PS_SOLID, 1, kGreen);
  CPen* old = dc.SelectObject(&green);
  dc.Polyline(outline, EYE_MERIDIANS + 1);
  // The old pen goes back before green is destroyed, as GDI must not delete a selected pen.
  dc.SelectObject(old);
  dc.DrawLine((int)m_centreX, (int)m_centreY, RoundToInt(m_eyeImage.m_pupilX * m_sx + m_centreX),
              RoundToInt(m_centreY - m_eyeImage.m_pupilY * m_sy), 1, kGreen);
}

void CVideoToolDlg::DrawTarget()
{
  CMDC& dc = m_picture.m_MemDC;
  const int cx = (int)m_centreX, cy = (int)m_centreY;
  for (int r = 1000; r <= 4000; r += 1000)
    dc.DrawEllipse(cx, cy, RoundToInt(m_sx * r), RoundToInt(m_sy * r), 1, kTargetGrey, (COLORREF)-1);
  // The cross reaches the outermost circle: at 0.05 pixels per µm, 4000 µm is 200 pixels each way.
  const int m = RoundToInt(m_sx * 4000), n = RoundToInt(m_sy * 4000);
  dc.DrawLine(cx - m, cy, cx + m + 1, cy, 1, kTargetGrey);
  dc.DrawLine(cx, cy - n, cx, cy + n + 1, 1, kTargetGrey);
}
