/*
 * Moves values between the panel's controls and two stores: the hardware object's calibration
 * record, reached through m_record, and the global settings. Opening the dialog runs Fill, which
 * reads both; Apply writes the record, while OnOK writes the acquisition options into g_Settings
 * and leaves closing to CloseIfSaved of the base. Fill and Apply walk the same field table, so a
 * record control is bound to its member in one place for both directions. Button commands pass
 * through a message map that falls back on the base's. The camera alignment runs wavefront
 * acquisitions in a loop and hands each processed exam to the registered display, whose answer
 * decides whether another pass follows.
 */
#include "device/AlignmentDlg.h"

#include "device/Hardware.h"
#include "device/ServiceToolText.h"
#include "device/WFAcquisitionDlg.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

using korvane::ui::MapCommand;
using korvane::ui::MessageMap;

namespace {

// Ids that the code addresses by name. The other record controls appear as plain numbers in the
// field tables and again in kItems, so renumbering one means changing it in each of these places.
enum : int {
  kLoadEeprom = 4006, kSaveEeprom = 4005, kLoadFile = 4008, kSaveFile = 4007, kFirmware = 4004, kAods = 4017,
  kWFCal = 4011, kRings = 4076, kMonoVideo = 8436, kColorVideo = 414, kCameraAlignment = 4015,
  kOptometer = 413, kOptometerState = 8300, kAutofixation = 5008, kFogging = 5007, kFixationLight = 7131,
  kFixationTime = 8362, kManualScan = 5009, kAutoScan = 5011,
};

// The record controls in the order Apply reads them.
const CalFieldControl kFields[] = {
    CAL_FIELD(3999, Guid, id),
    CAL_FIELD(4000, Serial, serialNumber),
    CAL_FIELD(4002, Date, saveTime),
    CAL_FIELD(4003, Time, saveTime),
    CAL_FIELD(4026, Flip, aodXDirection),
    CAL_FIELD(4018, Int, aodXCentralFrequency),
    CAL_FIELD(4012, Int, aodXHzPerMicron),
    CAL_FIELD(4013, Int, aodXRmsPercent),
    CAL_FIELD(4025, Flip, aodYDirection),
    CAL_FIELD(4014, Int, aodYCentralFrequency),
    CAL_FIELD(8440, Int, aodYHzPerMicron),
    CAL_FIELD(4016, Int, aodYRmsPercent),
    CAL_FIELD(4019, Int, ladExposureTime),
    CAL_FIELD(4020, Check, ladSwapXY),
    CAL_FIELD(4021, Flip, ladXOrder),
    CAL_FIELD(4023, Fixed0, ladXFocalDistance),
    CAL_FIELD(4022, Flip, ladYOrder),
    CAL_FIELD(4024, Fixed0, ladYFocalDistance),
    CAL_FIELD(kOptometer, CheckOne, optometerEnabled),
    CAL_FIELD(4060, Fixed3, zernikeC3),
    CAL_FIELD(4061, Fixed3, zernikeC4),
    CAL_FIELD(4062, Fixed3, zernikeC5),
};
// The controls of the ten values the quick wavefront test proposes.
const CalFieldControl kDetectorFields[] = {
    CAL_FIELD(4060, Fixed3, zernikeC3),       CAL_FIELD(4061, Fixed3, zernikeC4),
    CAL_FIELD(4062, Fixed3, zernikeC5),       CAL_FIELD(4019, Int, ladExposureTime),
    CAL_FIELD(4020, Check, ladSwapXY),        CAL_FIELD(4021, Flip, ladXOrder),
    CAL_FIELD(4023, Fixed0, ladXFocalDistance), CAL_FIELD(4022, Flip, ladYOrder),
    CAL_FIELD(4024, Fixed0, ladYFocalDistance), CAL_FIELD(kOptometer, CheckOne, optometerEnabled),
};

// Boxes that must accept a decimal point or a minus sign, such as the Zernike terms and scan
// diameters, use this style; ES_NUMBER in kDigits would keep both from being typed.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kDigits = kEdit | ES_NUMBER;
// Without WS_TABSTOP the Tab key passes over the identity, date and time boxes, which the user
// cannot edit.
constexpr DWORD kReadOnly = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;

// Labels and group boxes carry -1 because no code looks them up. The edit boxes start empty and
// get their text from Fill.
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"GUID", 7, 9, 48, 8, 0},
    {3999, ControlKind::Edit, L"", 58, 7, 187, 13, kReadOnly},
    {-1, ControlKind::Static, L"Serial number", 7, 25, 48, 8, 0},
    {4000, ControlKind::Edit, L"", 58, 23, 110, 13, kEdit},
    {-1, ControlKind::Static, L"Date", 7, 41, 48, 8, 0},
    {4002, ControlKind::Edit, L"", 58, 39, 60, 13, kReadOnly},
    {-1, ControlKind::Static, L"Time", 128, 41, 20, 8, 0},
    {4003, ControlKind::Edit, L"", 150, 39, 40, 13, kReadOnly},

    {-1, ControlKind::Button, L"Acousto-optical deflectors ", 7, 58, 238, 84, BS_GROUPBOX},
    {-1, ControlKind::Button, L" X ", 12, 68, 113, 70, BS_GROUPBOX},
    {4026, ControlKind::Button, L" Flip", 18, 79, 50, 10, kCheck},
    {-1, ControlKind::Static, L"Central freq, Hz", 18, 95, 56, 8, 0},
    {4018, ControlKind::Edit, L"", 75, 93, 45, 13, kDigits},
    {-1, ControlKind::Static, L"Hz per 1 \u00b5", 18, 110, 56, 8, 0},
    {4012, ControlKind::Edit, L"", 75, 108, 45, 13, kDigits},
    {-1, ControlKind::Static, L"RMS, %", 18, 125, 56, 8, 0},
    {4013, ControlKind::Edit, L"", 75, 123, 45, 13, kDigits},
    {-1, ControlKind::Button, L" Y ", 128, 68, 113, 70, BS_GROUPBOX},
    {4025, ControlKind::Button, L" Flip", 134, 79, 50, 10, kCheck},
    {-1, ControlKind::Static, L"Central freq, Hz", 134, 95, 56, 8, 0},
    {4014, ControlKind::Edit, L"", 191, 93, 45, 13, kDigits},
    {-1, ControlKind::Static, L"Hz per 1 \u00b5", 134, 110, 56, 8, 0},
    {8440, ControlKind::Edit, L"", 191, 108, 45, 13, kDigits},
    {-1, ControlKind::Static, L"RMS, %", 134, 125, 56, 8, 0},
    {4016, ControlKind::Edit, L"", 191, 123, 45, 13, kDigits},

    {-1, ControlKind::Button, L"Linear-array detectors ", 7, 148, 238, 102, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Exposure time, \u00b5s", 14, 162, 68, 8, 0},
    {4019, ControlKind::Edit, L"", 85, 160, 45, 13, kDigits},
    {4020, ControlKind::Button, L" Swap X and Y detectors", 14, 178, 150, 10, kCheck},
    {-1, ControlKind::Button, L" X ", 12, 192, 113, 52, BS_GROUPBOX},
    {4021, ControlKind::Button, L" Flip", 18, 203, 50, 10, kCheck},
    {-1, ControlKind::Static, L"Focal distance, \u00b5", 18, 220, 58, 8, 0},
    {4023, ControlKind::Edit, L"", 77, 218, 43, 13, kDigits},
    {-1, ControlKind::Button, L" Y ", 128, 192, 113, 52, BS_GROUPBOX},
    {4022, ControlKind::Button, L" Flip", 134, 203, 50, 10, kCheck},
    {-1, ControlKind::Static, L"Focal distance, \u00b5", 134, 220, 58, 8, 0},
    {4024, ControlKind::Edit, L"", 193, 218, 43, 13, kDigits},

    {kOptometer, ControlKind::Button, L" Optometer", 12, 258, 60, 10, kCheck},
    {kOptometerState, ControlKind::Static, L"Enabled", 78, 259, 60, 8, 0},

    {-1, ControlKind::Button, L" Zernike ", 7, 274, 238, 32, BS_GROUPBOX},
    {-1, ControlKind::Static, L"C3, D", 14, 288, 22, 8, 0},
    {4060, ControlKind::Edit, L"", 37, 286, 40, 13, kEdit},
    {-1, ControlKind::Static, L"C4, D", 90, 288, 22, 8, 0},
    {4061, ControlKind::Edit, L"", 113, 286, 40, 13, kEdit},
    {-1, ControlKind::Static, L"C5, D", 166, 288, 22, 8, 0},
    {4062, ControlKind::Edit, L"", 189, 286, 40, 13, kEdit},

    {-1, ControlKind::Button, L"WF exam acquisition", 255, 7, 239, 142, BS_GROUPBOX},
    {kAutofixation, ControlKind::Button, L" Enable autofixation", 263, 20, 120, 10, kCheck},
    {kFogging, ControlKind::Button, L" Enable fogging", 263, 34, 120, 10, kCheck},
    {kFixationLight, ControlKind::Button, L" Fixation light on", 263, 48, 100, 10, kCheck},
    {kFixationTime, ControlKind::Edit, L"", 263, 62, 30, 13, kEdit},
    {8363, ControlKind::Static, L"seconds (0 s - 60 s)", 298, 64, 100, 8, 0},
    {-1, ControlKind::Button, L" Scan diameter, mm (2 mm - 8 mm)", 263, 82, 223, 60, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Maximum manual-acquisition", 270, 98, 110, 8, 0},
    {kManualScan, ControlKind::Edit, L"", 385, 96, 40, 13, kEdit},
    {-1, ControlKind::Static, L"Maximum auto-acquisition", 270, 120, 110, 8, 0},
    {kAutoScan, ControlKind::Edit, L"", 385, 118, 40, 13, kEdit},

    {kLoadEeprom, ControlKind::Button, L"Load from EEPROM", 255, 158, 115, 15, kPush},
    {kSaveEeprom, ControlKind::Button, L"Save into EEPROM", 379, 158, 115, 15, kPush},
    {kLoadFile, ControlKind::Button, L"Load from file", 255, 177, 115, 15, kPush},
    {kSaveFile, ControlKind::Button, L"Save into file", 379, 177, 115, 15, kPush},
    {kFirmware, ControlKind::Button, L"Firmware tool", 255, 196, 115, 15, kPush},
    {kAods, ControlKind::Button, L"AODs Tool", 379, 196, 115, 15, kPush},
    {kWFCal, ControlKind::Button, L"WF Cal", 255, 215, 115, 15, kPush},
    {kRings, ControlKind::Button, L"Rings Tool", 379, 215, 115, 15, kPush},
    {kMonoVideo, ControlKind::Button, L"Mono Video", 255, 234, 115, 15, kPush},
    {kColorVideo, ControlKind::Button, L"Color Video", 379, 234, 115, 15, kPush},
    {kCameraAlignment, ControlKind::Button, L"Camera Alignment", 255, 253, 115, 15, kPush},

    {IDOK, ControlKind::Button, L"OK", 385, 356, 52, 15, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 442, 356, 52, 15, kPush},
};
// The item count is computed from the array, so a row added to kItems needs no change here.
const DialogTemplate kTemplate = {CAlignmentDlg::IDD, L"", L"MS Shell Dlg", 8, 501, 378, DS_MODALFRAME | DS_CENTER,
                                  kItems, (int)(sizeof kItems / sizeof kItems[0])};

// A static inside a function is built on first use, so a display registered from another file's
// static initialiser already finds the hook constructed.
WFVerificationTestHook& VerificationHook()
{
  static WFVerificationTestHook hook;
  return hook;
}

}  // namespace

// Replaces the display registered before. An empty function removes it, and a camera alignment
// then ends after one pass.
void SetWFVerificationTestHook(WFVerificationTestHook hook) { VerificationHook() = std::move(hook); }

CAlignmentDlg::CAlignmentDlg(CWnd* parent) : CServiceCalibrationDlg(kTemplate, parent) {}

// Defined here and not in the header because the header only forward-declares CWFExam, and
// m_alignmentExam needs the complete type to delete its exam.
CAlignmentDlg::~CAlignmentDlg() = default;

bool CAlignmentDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using D = CAlignmentDlg;
  // Built once, on the first message. It holds member pointers and no object, so one map serves
  // every instance. Fogging has no entry: its box is simply read on OK.
  static const MessageMap<D> map{
      MapCommand<D>(kLoadEeprom, &D::OnLoadFromEeprom), MapCommand<D>(kSaveEeprom, &D::OnSaveIntoEeprom),
      MapCommand<D>(kLoadFile, &D::OnLoadFromFile),     MapCommand<D>(kSaveFile, &D::OnSaveIntoFile),
      MapCommand<D>(kFirmware, &D::OnFirmwareTool),     MapCommand<D>(kAods, &D::OnAodTool),
      MapCommand<D>(kWFCal, &D::OnWFCal),               MapCommand<D>(kRings, &D::OnRingsTool),
      MapCommand<D>(kMonoVideo, &D::OnMonoVideoTool),   MapCommand<D>(kColorVideo, &D::OnColorVideoTool),
      MapCommand<D>(kCameraAlignment, &D::OnCameraAlignment), MapCommand<D>(kAutofixation, &D::OnAutofixation),
      MapCommand<D>(kFixationLight, &D::OnFixationLight), MapCommand<D>(kOptometer, &D::OnOptometer),
  };
  // The panel's own commands are tried first; whatever they do not handle goes to the base.
  return map.Dispatch(this, msg, wParam, lParam, result) ||
         CServiceCalibrationDlg::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CAlignmentDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // This points at the hardware object's own record, not at a copy, so what Apply writes lands
  // there directly. It must be set before Fill, which dereferences it.
  m_record = &m_hardware->m_calibration;
  Fill();
  GotoDlgCtrl(GetDlgItem(IDOK));
  // FALSE tells the dialog manager that the focus has been placed already; TRUE would let it move
  // the focus away from OK.
  return FALSE;
}

void CAlignmentDlg::Fill()
{
  FillCalibrationControls(this, *m_record, kFields, (int)(sizeof kFields / sizeof kFields[0]));
  // Must follow the filling of the controls, because the text is taken from the optometer check
  // box.
  ShowOptometerState();
  const CSettings& s = g_Settings;
  CheckDlgButton(kAutofixation, s.autofixation ? BST_CHECKED : BST_UNCHECKED);
  // Fogging depends on autofixation: a stored fogging of 1 with autofixation 0 is shown unticked
  // and disabled, and OK then stores 0.
  CheckDlgButton(kFogging, s.autofixation && s.fogging ? BST_CHECKED : BST_UNCHECKED);
  GetDlgItem(kFogging)->EnableWindow(s.autofixation ? TRUE : FALSE);
  // The setting records the light as off while the box says on, so the value is inverted here and
  // again in OnOK.
  CheckDlgButton(kFixationLight, s.fixationLightOff ? BST_UNCHECKED : BST_CHECKED);
  ShowIntInBox(this, kFixationTime, s.fixationLightTime);
  GetDlgItem(kFixationTime)->ShowWindow(s.fixationLightOff ? SW_HIDE : SW_SHOW);
  // Diameters are stored in thousandths of a millimetre: 3500 is shown as 3.5. With one decimal
  // 3520 shows as 3.5 too, and OnOK reads the text in the box, not the stored number.
  ShowDoubleInBox(this, kManualScan, L"%.1f", s.maxManualScanDiameter / 1000.0);
  ShowDoubleInBox(this, kAutoScan, L"%.1f", s.maxAutoScanDiameter / 1000.0);
}

// Covers the calibration record alone; the wavefront acquisition options are not part of kFields
// and are written in OnOK.
void CAlignmentDlg::Apply()
{
  ApplyCalibrationControls(this, *m_record, kFields, (int)(sizeof kFields / sizeof kFields[0]));
}

// Follows the check box, not the record, so it also shows a choice not yet applied. Code that sets
// the box itself must call this afterwards.
void CAlignmentDlg::ShowOptometerState()
{
  SetDlgItemText(kOptometerState, IsDlgButtonChecked(kOptometer) == BST_CHECKED ? L"Enabled" : L"Disabled");
}

// The automatic check box has already changed its own state when the command arrives, so only the
// text has to follow.
void CAlignmentDlg::OnOptometer() { ShowOptometerState(); }

// Switching autofixation off also clears fogging. Switching it on again enables the fogging box
// but leaves it unticked, so fogging has to be chosen anew.
void CAlignmentDlg::OnAutofixation()
{
  const bool autofixation = IsDlgButtonChecked(kAutofixation) == BST_CHECKED;
  if (!autofixation) CheckDlgButton(kFogging, BST_UNCHECKED);
  GetDlgItem(kFogging)->EnableWindow(autofixation ? TRUE : FALSE);
}

void CAlignmentDlg::OnFixationLight()
{
  const bool on = IsDlgButtonChecked(kFixationLight) == BST_CHECKED;
  // Turning the light on reloads the stored time: with 10 stored and 20 typed, switching off and
  // on shows 10 again.
  if (on) ShowIntInBox(this, kFixationTime, g_Settings.fixationLightTime);
  GetDlgItem(kFixationTime)->ShowWindow(on ? SW_SHOW : SW_HIDE);
  GetDlgItem(8363)->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CAlignmentDlg::OnWFCal()
{
  RunQuickWF(kDetectorFields, (int)(sizeof kDetectorFields / sizeof kDetectorFields[0]));
  // The optometer box is among the controls handed to the test, and setting a box from code sends
  // no click command, so the text is refreshed by hand.
  ShowOptometerState();
}

void CAlignmentDlg::OnRingsTool() { RunRingsToolFor(0); }

void CAlignmentDlg::OnCameraAlignment()
{
  for (;;) {
    const int averaging = g_NewSettings.averageThreeExams;
    // Averaging is off just while the acquisition dialog runs; the former value is put back before
    // the result is looked at, so each way out of the loop leaves it restored.
    g_NewSettings.averageThreeExams = 0;
    // The worker is created first because the dialog is given its raw pointer; for the same reason
    // the dialog is destroyed first below.
    auto worker = std::make_unique<CWFAcquisition>(m_hardware, &g_Settings);
    auto dialog = std::make_unique<CWFAcquisitionDlg>(this, worker.get(), 0);
    const INT_PTR result = dialog->DoModal();
    g_NewSettings.averageThreeExams = averaging;
    // The exam is a member of the worker, which is about to be deleted, so it is copied out. A new
    // pass replaces the exam of the one before.
    if (result == IDOK) m_alignmentExam = std::make_unique<CWFExam>(worker->m_exam);
    dialog.reset();
    worker.reset();
    // A cancelled pass leaves the loop with the exam of the previous successful pass still in
    // m_alignmentExam.
    if (result != IDOK) return;
    m_alignmentExam->Process();
    // Without a registered display the pass ends with the processed exam.
    const WFVerificationTestHook& review = VerificationHook();
    if (!review || review(this, m_alignmentExam.get()) != IDOK) return;
  }
}

void CAlignmentDlg::OnOK()
{
  CSettings& s = g_Settings;
  const bool autofixation = IsDlgButtonChecked(kAutofixation) == BST_CHECKED;
  s.autofixation = autofixation ? 1 : 0;
  // Repeats the dependency on autofixation, so fogging is never stored as 1 without it.
  s.fogging = autofixation && IsDlgButtonChecked(kFogging) == BST_CHECKED ? 1 : 0;
  s.fixationLightOff = IsDlgButtonChecked(kFixationLight) == BST_CHECKED ? 0 : 1;
  // The time is read even while the box is hidden, so switching the light off still stores the
  // number the box holds.
  s.fixationLightTime = ReadDecimalBox(this, kFixationTime);
  s.maxManualScanDiameter = ScanDiameterFromMillimetres(ReadDoubleBox(this, kManualScan));
  s.maxAutoScanDiameter = ScanDiameterFromMillimetres(ReadDoubleBox(this, kAutoScan));
  // By this point g_Settings in memory holds the new values, whatever this call then decides about
  // closing.
  CloseIfSaved();
}
