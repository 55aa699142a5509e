/*
 * Drives the two deflectors over a pattern of points in one of two ways that exclude each other.
 * First starts a thread that follows the grid's current point, moved by Prev and Next, and plots
 * both detectors; Loop hands the points to the device, which scans by itself while the trim
 * buttons change the calibration. The thread reaches the controls through messages to the dialog.
 * An enabled Stop button marks either run and keeps OK and Cancel from closing. Edits go straight
 * into the hardware object's calibration, so Cancel writes back the values saved at opening.
 */
#include "device/AODToolDlg.h"

#include "device/AcquisitionMessages.h"
#include "device/Hardware.h"
#include "device/ServiceToolText.h"
#include "platform/base/Thread.h"

#include <algorithm>

using korvane::ui::MapCommand;
using korvane::ui::MapCommandRange;
using korvane::ui::MapMessage;
using korvane::ui::MessageMap;

namespace {

// Controls are reached by adding an index to the first id of a group, so the pattern, value-box
// and trim ids must stay consecutive. 4110 has two names because the scan pattern is also the last
// of the ten.
enum : int {
  kRadiusEdit = 4100, kFirstPattern = 4101, kLastPattern = 4110, kScanPattern = 4110,
  kFirst = 4112, kPrev = 4113, kNext = 4114, kLoop = 4115, kStop = 4116,
  kFirstTrim = 4117, kLastTrim = 4124, kZoomOut = 4125, kZoomIn = 4126,
  kLaserCheck = 4165, kAodsCheck = 4166, kLadsCheck = 4167,
  kXCentral = 4011, kXScale = 4012, kXRms = 4013, kYCentral = 4014, kYScale = 4015, kYRms = 4016,
  kXText = 7074, kYText = 7075, kSaveIntoEeprom = 8437,
};

// The point thread's reads and writes of the dialog's controls, sent so that it waits while the
// user-interface thread makes them.
enum : UINT {
  WM_AOD_READ_CHECK = WM_APP + 0x130,   // wParam the check box; returns 1 when ticked
  WM_AOD_READ_RMS = WM_APP + 0x131,     // the RMS boxes into the calibration
  WM_AOD_SHOW_POINT = WM_APP + 0x132,   // wParam 1: the frequencies of the point; 0: empty texts
};

// WM_KEYDOWN .. WM_UNICHAR: every keyboard message.
constexpr UINT kLastKeyMessage = 0x109;

constexpr int kPowerChecks[3] = {kLaserCheck, kAodsCheck, kLadsCheck};
constexpr int kPowerMasks[3] = {SARNEL_POWER_LASER, SARNEL_POWER_DEFLECTORS, SARNEL_POWER_DETECTORS};

// The eight trim buttons in id order: the value they change (index into the six saved values)
// and the step.
constexpr struct {
  int value;
  int step;
} kTrims[8] = {{0, 50000}, {0, -50000}, {1, 50000}, {1, -50000}, {2, 5}, {2, -5}, {3, 5}, {3, -5}};
// The box of each of the six values, in the order of the saved values.
constexpr int kValueBoxes[6] = {kXCentral, kYCentral, kXScale, kYScale, kXRms, kYRms};

// Prev, Next, Stop and the trim buttons are created disabled. This is the idle state that the end
// of a run returns to, and with Stop disabled IsBusy lets the dialog close.
const DialogItem kItems[] = {
    {kFirstPattern, ControlKind::Button, L"Vert line", 7, 8, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {4102, ControlKind::Button, L"Horz line", 7, 20, 50, 10, BS_AUTORADIOBUTTON},
    {4103, ControlKind::Button, L"\\  line", 7, 32, 50, 10, BS_AUTORADIOBUTTON},
    {4104, ControlKind::Button, L"/  line", 7, 44, 50, 10, BS_AUTORADIOBUTTON},
    {4105, ControlKind::Button, L"Circle", 7, 56, 50, 10, BS_AUTORADIOBUTTON},
    {4106, ControlKind::Button, L"Cross", 7, 68, 50, 10, BS_AUTORADIOBUTTON},
    {4107, ControlKind::Button, L"Letter", 7, 80, 50, 10, BS_AUTORADIOBUTTON},
    {4108, ControlKind::Button, L"Square", 7, 92, 50, 10, BS_AUTORADIOBUTTON},
    {4109, ControlKind::Button, L"Probe", 7, 104, 50, 10, BS_AUTORADIOBUTTON},
    {kScanPattern, ControlKind::Button, L"Scan", 7, 116, 50, 10, BS_AUTORADIOBUTTON},
    {-1, ControlKind::Static, L"R, \u00b5", 7, 137, 22, 8, 0},
    {kRadiusEdit, ControlKind::Edit, L"", 31, 134, 40, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP},
    {kFirst, ControlKind::Button, L"First", 7, 152, 56, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kPrev, ControlKind::Button, L"Prev", 67, 152, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
    {kNext, ControlKind::Button, L"Next", 127, 152, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
    {kLoop, ControlKind::Button, L"Loop", 7, 170, 56, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kStop, ControlKind::Button, L"Stop", 67, 170, 56, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
    {kLaserCheck, ControlKind::Button, L" Laser on", 7, 189, 56, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {kAodsCheck, ControlKind::Button, L" AODs on", 67, 189, 56, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {kLadsCheck, ControlKind::Button, L" LADs on", 127, 189, 56, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"Zoom", 7, 207, 24, 8, 0},
    {kZoomOut, ControlKind::Button, L"-", 33, 204, 20, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kZoomIn, ControlKind::Button, L"+", 56, 204, 20, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Button, L" X deflector ", 7, 222, 176, 58, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Central frequency, Hz", 12, 236, 76, 8, 0},
    {kXCentral, ControlKind::Edit, L"", 89, 234, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {4117, ControlKind::Button, L"<", 140, 234, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {4118, ControlKind::Button, L">", 161, 234, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {-1, ControlKind::Static, L"Hz per 1 \u00b5", 12, 251, 76, 8, 0},
    {kXScale, ControlKind::Edit, L"", 89, 249, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {4121, ControlKind::Button, L"< >", 140, 249, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {4122, ControlKind::Button, L"> <", 161, 249, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {-1, ControlKind::Static, L"Rms , %", 12, 266, 76, 8, 0},
    {kXRms, ControlKind::Edit, L"", 89, 264, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {-1, ControlKind::Button, L" Y deflector ", 7, 284, 176, 58, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Central frequency, Hz", 12, 298, 76, 8, 0},
    {kYCentral, ControlKind::Edit, L"", 89, 296, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {4119, ControlKind::Button, L"/\\", 140, 296, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {4120, ControlKind::Button, L"\\/", 161, 296, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {-1, ControlKind::Static, L"Hz per 1 \u00b5", 12, 313, 76, 8, 0},
    {kYScale, ControlKind::Edit, L"", 89, 311, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {4123, ControlKind::Button, L"< >", 140, 311, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {4124, ControlKind::Button, L"> <", 161, 311, 19, 13, BS_PUSHBUTTON | WS_DISABLED},
    {-1, ControlKind::Static, L"Rms , %", 12, 328, 76, 8, 0},
    {kYRms, ControlKind::Edit, L"", 89, 326, 48, 13, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {kXText, ControlKind::Static, L"X", 7, 348, 86, 10, 0},
    {kYText, ControlKind::Static, L"Y", 97, 348, 86, 10, 0},
    {kSaveIntoEeprom, ControlKind::Button, L"Save into EEPROM", 7, 364, 86, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 459, 395, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 513, 395, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CAODToolDlg::IDD, L"AODs Tool", L"MS Shell Dlg", 8, 570, 416, DS_MODALFRAME,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};

DWORD PointThreadEntry(void* dialog)
{
  static_cast<CAODToolDlg*>(dialog)->RunPointThread();
  return 0;
}

}  // namespace

CAODToolDlg::CAODToolDlg(CHardware* hardware, CWnd* parent) : CDialog(kTemplate, parent), m_hardware(hardware) {}

CAODToolDlg::~CAODToolDlg()
{
  // Closing is refused while the thread runs; should the dialog still go, the thread ends first.
  if (m_pointThread) {
    m_stopRequest = 1;
    WaitForSingleObject(m_pointThread, INFINITE);
    CloseHandle(m_pointThread);
    m_pointThread = nullptr;
  }
}

void CAODToolDlg::DoDataExchange(CDataExchange* dx)
{
  DDX_Control(dx, kRadiusEdit, m_radiusEdit);
  // The boxes are bound in id order: X central, scale, RMS, then Y. This is not the order of
  // m_saved and ValueOf, where index 1 is the Y central frequency; kValueBoxes translates between
  // the two.
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kXCentral + i, m_valueEdits[i]);
  for (int i = 0; i < 10; ++i) DDX_Control(dx, kFirstPattern + i, m_patternRadios[i]);
  DDX_Control(dx, kFirst, m_firstButton);
  DDX_Control(dx, kPrev, m_prevButton);
  DDX_Control(dx, kNext, m_nextButton);
  DDX_Control(dx, kLoop, m_loopButton);
  DDX_Control(dx, kStop, m_stopButton);
  for (int i = 0; i < 8; ++i) DDX_Control(dx, kFirstTrim + i, m_trimButtons[i]);
  for (int i = 0; i < 3; ++i) DDX_Control(dx, kPowerChecks[i], m_powerChecks[i]);
}

bool CAODToolDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CAODToolDlg> map{
      MapCommandRange(kFirstPattern, kLastPattern, &CAODToolDlg::OnPattern),
      MapCommand(kFirst, &CAODToolDlg::OnFirst),
      MapCommand(kPrev, &CAODToolDlg::OnPrev),
      MapCommand(kNext, &CAODToolDlg::OnNext),
      MapCommand(kLoop, &CAODToolDlg::OnLoop),
      MapCommand(kStop, &CAODToolDlg::OnStop),
      MapCommandRange(kFirstTrim, kLastTrim, &CAODToolDlg::OnTrim),
      MapCommand(kZoomOut, &CAODToolDlg::OnZoomOut),
      MapCommand(kZoomIn, &CAODToolDlg::OnZoomIn),
      MapCommand(kSaveIntoEeprom, &CAODToolDlg::OnSaveIntoEeprom),
      MapMessage(WM_ACQ_FRAME_READY, &CAODToolDlg::OnFrameReady),
      MapMessage(WM_ACQ_FINISHED, &CAODToolDlg::OnFinished),
      MapMessage(WM_AOD_READ_CHECK, &CAODToolDlg::OnReadCheck),
      MapMessage(WM_AOD_READ_RMS, &CAODToolDlg::OnReadRmsBoxes),
      MapMessage(WM_AOD_SHOW_POINT, &CAODToolDlg::OnShowPointTexts),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// Gives a pointer into the working calibration, so writing through it changes what the hardware
// object holds at once. The index is not checked and must be 0 to 5; 3, for example, is the Y
// scale.
int* CAODToolDlg::ValueOf(int index) const
{
  CCalibration& c = m_hardware->m_calibration;
  int32_t* values[6] = {&c.aodXCentralFrequency, &c.aodYCentralFrequency, &c.aodXHzPerMicron,
                        &c.aodYHzPerMicron,      &c.aodXRmsPercent,       &c.aodYRmsPercent};
  return values[index];
}

BOOL CAODToolDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  for (int i = 0; i < 6; ++i) m_saved[i] = *ValueOf(i);
  m_zoom = 2;

  m_grid.Create(CRect(90, 10, 271, 191), this);
  m_xPlot.Create(CRect(280, 10, 845, 290), this);
  m_yPlot.Create(CRect(280, 300, 845, 580), this);
  m_xPlot.Repaint();
  m_yPlot.Repaint();

  // The radius text and the ticked pattern have to be in place before ChoosePattern below, which
  // reads both from the controls.
  m_radiusEdit.SetWindowText(L"3000");
  for (int i = 0; i < 6; ++i) ShowIntInBox(this, kValueBoxes[i], *ValueOf(i));

  for (CButton& check : m_powerChecks) check.SetCheck(BST_CHECKED);
  CheckRadioButton(kFirstPattern, kLastPattern, kScanPattern);
  ChoosePattern();
  SetDlgItemText(kXText, L"");
  SetDlgItemText(kYText, L"");
  return TRUE;
}

void CAODToolDlg::OnPattern(UINT) { ChoosePattern(); }

// Builds the grid's points from the ticked pattern and the radius, held to 500 to 4000. A value
// outside is also rewritten in the box, so that it shows what was used: 200 becomes 500 and 9000
// becomes 4000.
void CAODToolDlg::ChoosePattern()
{
  int R = ReadDecimalBox(this, kRadiusEdit);
  if (R < 500) {
    R = 500;
    m_radiusEdit.SetWindowText(L"500");
  } else if (R > 4000) {
    R = 4000;
    m_radiusEdit.SetWindowText(L"4000");
  }
  using Generator = void (CGridWnd::*)(double);
  // In the order of the radio buttons, so that button 4101 + i picks entry i; id 4105 gives index
  // 4, the circle.
  static constexpr Generator kGenerators[10] = {
      &CGridWnd::SetVerticalLine, &CGridWnd::SetHorizontalLine, &CGridWnd::SetBackslashLine, &CGridWnd::SetSlashLine,
      &CGridWnd::SetCirclePattern, &CGridWnd::SetCrossPattern,  &CGridWnd::SetLetterPattern, &CGridWnd::SetSquarePattern,
      &CGridWnd::SetProbePattern, &CGridWnd::SetScanPattern};
  for (int i = 0; i < 10; ++i)
    if (m_patternRadios[i].GetCheck() == BST_CHECKED) {
      (m_grid.*kGenerators[i])((double)R);
      break;
    }
  m_grid.Repaint();
}

// First and Loop are switched together with the pattern controls, so that neither run can be
// started during the other and the pattern cannot be changed while it is in use.
void CAODToolDlg::EnablePatternChoice(BOOL enable)
{
  m_radiusEdit.EnableWindow(enable);
  for (CButton& radio : m_patternRadios) radio.EnableWindow(enable);
  m_firstButton.EnableWindow(enable);
  m_loopButton.EnableWindow(enable);
}

void CAODToolDlg::OnFirst()
{
  // The index is 0 before the thread starts, so its first pass finds a point to move to. The
  // pattern is built again because no command is mapped for an edit of the radius box.
  m_grid.m_current = 0;
  ChoosePattern();
  EnablePatternChoice(FALSE);
  m_prevButton.EnableWindow(TRUE);
  m_nextButton.EnableWindow(TRUE);
  m_stopButton.EnableWindow(TRUE);
  // Cleared before the thread exists: the 1 left by an earlier Stop would end the new loop before
  // its first pass.
  m_stopRequest = 0;
  m_pointThread = CreateThread(PointThreadEntry, this, 0, nullptr);
  if (m_pointThread) {
    SetThreadPriority(m_pointThread, THREAD_PRIORITY_NORMAL);
    return;
  }
  // Without a thread nothing steps: the controls go back as its end would put them.
  SetIdleControls();
  m_grid.m_current = -1;
  m_grid.Repaint();
}

// Each pass applies changed power boxes, moves the deflectors if the current point changed, reads
// and analyses both detectors, has the plots redrawn and sleeps 10 ms. The messages inside the
// loop are sent, not posted, so the thread does not write the sample buffers again until
// OnFrameReady has returned.
void CAODToolDlg::RunPointThread()
{
  CHardware& hw = *m_hardware;
  SendMessage(WM_AOD_READ_RMS);
  // Starting from 0 makes a box that is ticked count as a change on the first pass, which switches
  // its part on if the library is loaded; later the power is set only when a box changes.
  int ticked[3] = {0, 0, 0};
  int shown = -1;
  while (!m_stopRequest) {
    for (int i = 0; i < 3; ++i) {
      const int now = SendMessage(WM_AOD_READ_CHECK, (WPARAM)kPowerChecks[i]) ? 1 : 0;
      if (now != ticked[i] && hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(now ? -1 : 0, kPowerMasks[i]);
      ticked[i] = now;
    }
    // Read once per pass, so that the range check, the move and the shown index agree even if Prev
    // or Next is pressed meanwhile. Two steps within one pass give a single move to the last
    // point.
    const int current = m_grid.m_current;
    if (current != shown) {
      if (current >= 0 && current < m_grid.GetCount()) hw.SetAODPosition(m_grid.m_x[current], m_grid.m_y[current]);
      SendMessage(WM_AOD_SHOW_POINT, 1);
      shown = current;
    }
    hw.ReadLADSignals(reinterpret_cast<short*>(m_xPlot.m_signal.m_samples),
                      reinterpret_cast<short*>(m_yPlot.m_signal.m_samples));
    m_xPlot.m_signal.Analyze();
    m_yPlot.m_signal.Analyze();
    SendMessage(WM_ACQ_FRAME_READY);
    Sleep(10);
  }
  if (hw.IsLibraryLoaded())
    for (int mask : kPowerMasks) hw.Sarnel_SetPowerState(0, mask);
  SendMessage(WM_AOD_SHOW_POINT, 0);
  // Posted, unlike the others: OnFinished waits for this thread to end, and a thread waiting in
  // SendMessage for that handler would never end.
  PostMessage(WM_ACQ_FINISHED);
}

LRESULT CAODToolDlg::OnReadCheck(WPARAM id, LPARAM) { return IsDlgButtonChecked((int)id) == BST_CHECKED ? 1 : 0; }

LRESULT CAODToolDlg::OnReadRmsBoxes(WPARAM, LPARAM)
{
  ReadRmsBoxes();
  return 0;
}

LRESULT CAODToolDlg::OnShowPointTexts(WPARAM show, LPARAM)
{
  CString x, y;
  if (show) {
    x.Format(L"X = %i Hz", m_hardware->m_aodFrequency[0]);
    y.Format(L"Y = %i Hz", m_hardware->m_aodFrequency[1]);
  }
  SetDlgItemText(kXText, x);
  SetDlgItemText(kYText, y);
  return 0;
}

LRESULT CAODToolDlg::OnFrameReady(WPARAM, LPARAM)
{
  m_xPlot.m_zoom = m_zoom;
  m_yPlot.m_zoom = m_zoom;
  m_xPlot.Repaint();
  m_yPlot.Repaint();
  return 0;
}

// The last step of a stepped run. Stop stays enabled until here, so OK and Cancel are refused
// between the request and the end of the thread; the cleared handle lets OnStop tell a later
// continuous scan from a stepped run.
LRESULT CAODToolDlg::OnFinished(WPARAM, LPARAM)
{
  if (m_pointThread) {
    WaitForSingleObject(m_pointThread, INFINITE);
    CloseHandle(m_pointThread);
    m_pointThread = nullptr;
  }
  SetIdleControls();
  m_grid.m_current = -1;
  m_grid.Repaint();
  return 0;
}

void CAODToolDlg::SetIdleControls()
{
  EnablePatternChoice(TRUE);
  m_nextButton.EnableWindow(FALSE);
  m_prevButton.EnableWindow(FALSE);
  m_stopButton.EnableWindow(FALSE);
}

// Steps around the pattern in a circle. The remainder of a negative number is negative in C++,
// hence the added n: with 5 points, a step of -1 from point 0 gives -1, then 4, and +1 from point
// 4 gives 0. An empty pattern returns first, as a remainder by 0 is undefined. The point thread
// notices the new index on its next pass.
void CAODToolDlg::MovePoint(int step)
{
  const int n = m_grid.GetCount();
  if (n < 1) return;
  m_grid.m_current = ((m_grid.m_current + step) % n + n) % n;
  m_grid.Repaint();
}

void CAODToolDlg::OnPrev() { MovePoint(-1); }
void CAODToolDlg::OnNext() { MovePoint(1); }

void CAODToolDlg::ReadRmsBoxes()
{
  m_hardware->m_calibration.aodXRmsPercent = ReadDecimalBox(this, kXRms);
  m_hardware->m_calibration.aodYRmsPercent = ReadDecimalBox(this, kYRms);
}

// No point thread runs in this mode, so nothing would act on the power boxes; they are disabled,
// while the trim buttons are enabled. The RMS values are read into the calibration before the scan
// starts.
void CAODToolDlg::OnLoop()
{
  m_grid.m_pointColor = RGB(255, 0, 0);
  m_grid.Repaint();
  EnablePatternChoice(FALSE);
  m_stopButton.EnableWindow(TRUE);
  for (CButton& trim : m_trimButtons) trim.EnableWindow(TRUE);
  for (CButton& check : m_powerChecks) check.EnableWindow(FALSE);
  ReadRmsBoxes();
  m_hardware->StartContinuousScan(m_grid.GetCount(), m_grid.m_x.data, m_grid.m_y.data);
}

void CAODToolDlg::OnStop()
{
  // A stepped run is only asked to stop; its controls come back in OnFinished, once the thread has
  // gone. The rest of the method is for the continuous scan, which ends right here.
  if (m_pointThread) {
    m_stopRequest = 1;
    return;
  }
  if (m_hardware->IsLibraryLoaded()) m_hardware->Sarnel_StopContinuousScanning();
  m_grid.m_pointColor = RGB(0, 255, 0);
  m_grid.Repaint();
  EnablePatternChoice(TRUE);
  m_stopButton.EnableWindow(FALSE);
  for (CButton& trim : m_trimButtons) trim.EnableWindow(FALSE);
  for (CButton& check : m_powerChecks) check.EnableWindow(TRUE);
}

// Changes one calibration value by one step and restarts the scan with it. Id 4122 is entry 5, {2,
// -5}: the X scale drops by 5 and the box kXScale shows the result. The old scan is stopped after
// the value is written, and the new one is given the grid's points again.
void CAODToolDlg::OnTrim(UINT id)
{
  const auto& trim = kTrims[id - kFirstTrim];
  int* value = ValueOf(trim.value);
  *value += trim.step;
  ShowIntInBox(this, kValueBoxes[trim.value], *value);
  ReadRmsBoxes();
  if (m_hardware->IsLibraryLoaded()) m_hardware->Sarnel_StopContinuousScanning();
  m_hardware->StartContinuousScan(m_grid.GetCount(), m_grid.m_x.data, m_grid.m_y.data);
}

void CAODToolDlg::OnZoomOut() { m_zoom = std::max(2, m_zoom - 1); }
void CAODToolDlg::OnZoomIn() { m_zoom = std::min(8, m_zoom + 1); }

void CAODToolDlg::OnSaveIntoEeprom()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ReadRmsBoxes();
  m_hardware->SaveChangedConfigToEeprom();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

BOOL CAODToolDlg::PreTranslateMessage(MSG* msg)
{
  // A letter's virtual key code is its capital ASCII code, so F, L and S match on key-down with or
  // without Shift. F and L obey the state of their buttons and are swallowed even when these are
  // disabled. The range includes key-up, which starts no second run because the running one has
  // disabled both buttons.
  if (msg->message >= WM_KEYDOWN && msg->message <= kLastKeyMessage) {
    switch (msg->wParam) {
    case 'F':
      if (m_firstButton.IsWindowEnabled()) OnFirst();
      return TRUE;
    case 'L':
      if (m_loopButton.IsWindowEnabled()) OnLoop();
      return TRUE;
    case 'S':
      OnStop();
      return TRUE;
    default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

// The Stop button is the busy flag of both kinds of run, so code that enables or disables it also
// decides whether the dialog may close.
bool CAODToolDlg::IsBusy() const { return m_stopButton.IsWindowEnabled(); }

void CAODToolDlg::OnOK()
{
  if (IsBusy()) return;
  CDialog::OnOK();
}

void CAODToolDlg::OnCancel()
{
  if (IsBusy()) return;
  for (int i = 0; i < 6; ++i) *ValueOf(i) = m_saved[i];
  CDialog::OnCancel();
}
