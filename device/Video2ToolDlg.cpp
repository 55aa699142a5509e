/*
 * Lets a technician tune the colour video with six sliders and try out a capture delay. The base
 * class runs the live video and writes each slider move straight into the settings block, so the
 * values at opening are saved first and put back on cancel. The delay is different: it stays in
 * its edit box until OK. The timed preview does without the worker thread and grabs frames in a
 * loop on the calling thread, so it and the live video exclude each other.
 */
#include "device/Video2ToolDlg.h"

#include "device/Hardware.h"
#include "device/LiveVideo.h"
#include "device/ServiceToolText.h"
#include "platform/base/Thread.h"

#include <cstring>

namespace {

// The slider ids must stay consecutive and in this order, because DoDataExchange reaches them as
// kInfraredSlider + i.
enum : int {
  kStart = 4140, kAbort = 4141, kPreview = 4142, kInfraredBox = 4143, kWhiteBox = 4144, kBrightnessBox = 4145,
  kContrastBox = 4146, kHueBox = 4147, kSaturationBox = 4148, kInfraredSlider = 4149, kWhiteSlider = 4150,
  kBrightnessSlider = 4151, kContrastSlider = 4152, kHueSlider = 4153, kSaturationSlider = 4154, kDelayEdit = 4226,
};

// The six values of the block in the order of the saved values.
constexpr int32_t CVideoSettings::*kValues[6] = {&CVideoSettings::infraredLevel, &CVideoSettings::whiteLevel,
                                                 &CVideoSettings::brightness,    &CVideoSettings::contrast,
                                                 &CVideoSettings::hue,           &CVideoSettings::saturation};

const DialogItem kItems[] = {
    {kStart, ControlKind::Button, L"Start", 430, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kAbort, ControlKind::Button, L"Abort", 515, 7, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"Infrared LEDs power level", 430, 30, 130, 8, 0},
    {kInfraredSlider, ControlKind::Slider, L"", 426, 40, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kInfraredBox, ControlKind::Edit, L"", 563, 41, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"White LEDs power level", 430, 62, 130, 8, 0},
    {kWhiteSlider, ControlKind::Slider, L"", 426, 72, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kWhiteBox, ControlKind::Edit, L"", 563, 73, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Brightness", 430, 94, 130, 8, 0},
    {kBrightnessSlider, ControlKind::Slider, L"", 426, 104, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kBrightnessBox, ControlKind::Edit, L"", 563, 105, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Contrast", 430, 126, 130, 8, 0},
    {kContrastSlider, ControlKind::Slider, L"", 426, 136, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kContrastBox, ControlKind::Edit, L"", 563, 137, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Hue", 430, 158, 130, 8, 0},
    {kHueSlider, ControlKind::Slider, L"", 426, 168, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kHueBox, ControlKind::Edit, L"", 563, 169, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Saturation", 430, 190, 130, 8, 0},
    {kSaturationSlider, ControlKind::Slider, L"", 426, 200, 134, 15, TBS_HORZ | WS_TABSTOP},
    {kSaturationBox, ControlKind::Edit, L"", 563, 201, 30, 13, ES_READONLY | WS_BORDER},
    {-1, ControlKind::Static, L"Delay, ms", 430, 229, 40, 8, 0},
    {kDelayEdit, ControlKind::Edit, L"", 472, 227, 36, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kPreview, ControlKind::Button, L"Start", 515, 226, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 430, 305, 78, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 515, 305, 78, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CVideo2ToolDlg::IDD, L"Color Video Tool", L"MS Shell Dlg", 8, 600, 326,
                                  DS_MODALFRAME, kItems, (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

// Each binding ties a slider and its box to one field of the block, the command that tells the
// worker of a change, and the slider's maximum: 100 for the LED levels, 255 for the picture
// values. The hardware pointer is dereferenced here, so it must not be null.
CVideo2ToolDlg::CVideo2ToolDlg(CHardware* hardware, CWnd* parent)
    : CVideoToolBase(kTemplate, hardware, parent, &hardware->m_calibration.wfColorVideo, kStart, kAbort,
                     {{kInfraredSlider, kInfraredBox, &CVideoSettings::infraredLevel, ACQ_COMMAND_INFRARED, 100},
                      {kWhiteSlider, kWhiteBox, &CVideoSettings::whiteLevel, ACQ_COMMAND_WHITE, 100},
                      {kBrightnessSlider, kBrightnessBox, &CVideoSettings::brightness, ACQ_COMMAND_BRIGHTNESS, 255},
                      {kContrastSlider, kContrastBox, &CVideoSettings::contrast, ACQ_COMMAND_CONTRAST, 255},
                      {kHueSlider, kHueBox, &CVideoSettings::hue, ACQ_COMMAND_HUE, 255},
                      {kSaturationSlider, kSaturationBox, &CVideoSettings::saturation, ACQ_COMMAND_SATURATION, 255}})
{
}

void CVideo2ToolDlg::DoDataExchange(CDataExchange* dx)
{
  // In this class m_sliders means the six slider controls; it hides the base's list of bindings of
  // the same name.
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kInfraredSlider + i, m_sliders[i]);
  DDX_Control(dx, kDelayEdit, m_delayEdit);
  DDX_Control(dx, kPreview, m_previewButton);
}

bool CVideo2ToolDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CVideo2ToolDlg> map{
      korvane::ui::MapCommand(kPreview, &CVideo2ToolDlg::OnTimedPreview)};
  // Start, Abort and the worker's messages are handled in the base, so whatever the map does not
  // take must go on to it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CVideoToolBase::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CVideo2ToolDlg::OnInitDialog()
{
  // Saved before a slider can be moved, since OnHScroll overwrites the block at once.
  for (int i = 0; i < 6; ++i) m_saved[i] = Block().*kValues[i];
  m_savedDelay = m_hardware->m_calibration.colorVideoDelay;
  CVideoToolBase::OnInitDialog();
  ShowIntInBox(this, kDelayEdit, m_hardware->m_calibration.colorVideoDelay);
  return TRUE;
}

// Called by the base's OnCancel. Both loops go through kValues, so m_saved[i] returns to the field
// it came from.
void CVideo2ToolDlg::RestoreSaved()
{
  for (int i = 0; i < 6; ++i) Block().*kValues[i] = m_saved[i];
  m_hardware->m_calibration.colorVideoDelay = m_savedDelay;
}

void CVideo2ToolDlg::OnOK()
{
  // Tested before the delay is stored, so a refused OK changes nothing. The slider values need no
  // step here, as they are already in the block.
  if (IsRunning()) return;
  m_hardware->m_calibration.colorVideoDelay = ReadDecimalBox(this, kDelayEdit);
  CVideoToolBase::OnOK();
}

void CVideo2ToolDlg::OnVideoStarted() { m_previewButton.EnableWindow(FALSE); }
void CVideo2ToolDlg::OnVideoFinished() { m_previewButton.EnableWindow(TRUE); }

void CVideo2ToolDlg::DrawOverFrame() { DrawFrameCounters(); }

void CVideo2ToolDlg::ShowPreviewFrame(int elapsed)
{
  // The copy replaces the whole picture, so the text has to be drawn after it and anew for each
  // frame.
  CopyFrame();
  CString text;
  text.Format(L"%i ms", elapsed);
  DrawFootText(text, true);
  m_picture.Repaint();
}

// Runs to its end within the button's command, so the dialog handles no other input until the
// delay has passed.
void CVideo2ToolDlg::OnTimedPreview()
{
  if (IsRunning()) return;
  CHardware& hw = *m_hardware;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // A negative delay is no duration: it previews as a delay of 0, one frame, and is still kept
  // as typed.
  const int typed = ReadDecimalBox(this, kDelayEdit);
  // The sign is tested before the cast: -1 taken directly as a DWORD would be 4,294,967,295 ms, a
  // wait of some 49 days.
  const DWORD delay = typed > 0 ? (DWORD)typed : 0;
  std::memset(hw.m_frameA, 0, sizeof(SarnelRawFrame));
  std::memset(hw.m_frameB, 0, sizeof(SarnelRawFrame));
  const CVideoSettings& block = Block();
  // No worker is running to pass the block's values on, so they are sent from here.
  if (hw.IsLibraryLoaded()) {
    hw.Sarnel_SetVideoBrightness(block.brightness);
    hw.Sarnel_SetVideoContrast(block.contrast);
    hw.Sarnel_SetVideoHue(block.hue);
    hw.Sarnel_SetVideoSaturation(block.saturation);
  }
  hw.SetIllumination(1, block.infraredLevel);
  hw.ApplyWhiteLedLevel();
  // Main power is requested only if m_powered is still 0. The flag is set even without a library,
  // and the preview leaves the power on when it ends.
  if (hw.m_powered == 0) {
    if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hw.m_powered = 1;
  }
  // The clock starts after the lights and power are set, so that work does not count towards the
  // delay. The unsigned difference stays right when the tick count wraps.
  const DWORD start = GetTickCount();
  DWORD elapsed = GetTickCount() - start;
  // Each pass shows the last finished frame while the next one is grabbed; FinishFrameGrab then
  // joins the thread and swaps the buffers. If passes took 33 ms, a delay of 100 would show frames
  // at 0, 33, 66 and 99 and leave the loop at 132. If no grab thread could be created, there is no
  // swap and the loop still ends by time.
  while (elapsed < delay) {
    hw.StartFrameGrab();
    ShowPreviewFrame((int)elapsed);
    hw.FinishFrameGrab();
    elapsed = GetTickCount() - start;
  }
  // Shows the frame from the last swap, labelled with the time really elapsed, which may exceed
  // the delay. With a delay of 0 this is the only frame shown.
  ShowPreviewFrame((int)elapsed);
  if (hw.IsLibraryLoaded()) {
    hw.InfraredLedsOff();
    hw.WhiteLedsOff();
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}
