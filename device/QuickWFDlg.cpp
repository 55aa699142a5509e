/*
 * Runs trial wavefront exams under settings typed into a dialog and keeps each saved result beside
 * the settings that gave it. OnQuickWF copies the controls into g_Settings and the calibration
 * record, runs a modal acquisition, and leaves its text as a pending result. OnSave turns that
 * pending text into a list row and fills parallel arrays under the same index, which delete,
 * recall and print then use. The exam settings in g_Settings are borrowed: both OK and Cancel put
 * back the values found at opening. The calibration record is kept or given up separately, by the
 * way the dialog is closed.
 */
#include "device/QuickWFDlg.h"

#include "device/Hardware.h"
#include "device/ServiceToolText.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/Refraction.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Numbers.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <cstring>
#include <memory>
#include <string>

using korvane::ui::MapCommand;
using korvane::ui::MapMessage;
using korvane::ui::MapNotify;
using korvane::ui::MessageMap;

namespace {

// IDOK (1) and IDCANCEL (2) are in the same template, so a new id must stay clear of those two as
// well as of the values here. kList has no entry in kItems, because its control is created in
// OnInitDialog.
enum : int {
  kQuickWF = 4, kSave = 5, kDelete = 6, kPrint = 3, kResults = 8299, kVertex = 5002, kZone = 5003,
  kEighth = 7316, kHundredth = 7317, kScanDiameter = 8298, kC3 = 5010, kC4 = 5011, kC5 = 5012,
  kExposure = 4019, kSwap = 4020, kFlipX = 4021, kFlipY = 4022, kFocalX = 4023, kFocalY = 4024,
  kOptometer = 4025, kOptometerState = 8300, kSaveIntoEeprom = 4005, kList = 360,
};

// Posted by a key-down in a number edit; handled once the key has reached the edit.
constexpr UINT WM_QUICKWF_TRIM = WM_APP + 0x140;

// The order of the items is also the tab order. WS_GROUP on kEighth starts the radio group and
// kHundredth follows without it, so the two exclude each other. Items with id -1 are captions and
// frames that the code never addresses. The empty area between the result text and the bottom
// buttons is filled by the list control at run time.
const DialogItem kItems[] = {
    {kResults, ControlKind::Static, L"WF Results", 10, 8, 430, 56, SS_LEFT},
    {kQuickWF, ControlKind::Button, L"Quick WF", 14, 327, 60, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {kSave, ControlKind::Button, L"Save", 80, 327, 60, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {kDelete, ControlKind::Button, L"Delete", 146, 327, 60, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {kPrint, ControlKind::Button, L"Print", 212, 327, 60, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Button, L" Refraction ", 452, 4, 228, 344, BS_GROUPBOX},
    {-1, ControlKind::Static, L"Vertex, mm", 462, 20, 64, 8, 0},
    {kVertex, ControlKind::ComboBox, L"", 530, 18, 60, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"Zone, mm", 462, 37, 64, 8, 0},
    {kZone, ControlKind::ComboBox, L"", 530, 35, 60, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Button, L" Halden refraction ", 460, 54, 212, 38, BS_GROUPBOX},
    {kEighth, ControlKind::Button, L" Round to the nearest 1/8th of a diopter", 468, 65, 200, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {kHundredth, ControlKind::Button, L" Round to the nearest 1/100th of a diopter", 468, 78, 200, 10, BS_AUTORADIOBUTTON},
    {-1, ControlKind::Static, L"Scan Diameter,mm", 462, 101, 66, 8, 0},
    {kScanDiameter, ControlKind::Edit, L"", 530, 99, 60, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Button, L"Zernike", 460, 118, 212, 32, BS_GROUPBOX},
    {-1, ControlKind::Static, L"C3, D", 466, 132, 22, 8, 0},
    {kC3, ControlKind::Edit, L"", 489, 130, 42, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static, L"C4, D", 535, 132, 22, 8, 0},
    {kC4, ControlKind::Edit, L"", 558, 130, 42, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static, L"C5, D", 604, 132, 22, 8, 0},
    {kC5, ControlKind::Edit, L"", 627, 130, 42, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Static, L"Exposure time, \u00b5s", 462, 161, 66, 8, 0},
    {kExposure, ControlKind::Edit, L"", 530, 159, 60, 13, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {kSwap, ControlKind::Button, L" Swap X and Y detectors", 462, 178, 150, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Button, L" X ", 460, 193, 104, 50, BS_GROUPBOX},
    {kFlipX, ControlKind::Button, L" Flip", 468, 205, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"Focal distance, \u00b5", 468, 220, 60, 8, 0},
    {kFocalX, ControlKind::Edit, L"", 468, 229, 50, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {-1, ControlKind::Button, L" Y ", 568, 193, 104, 50, BS_GROUPBOX},
    {kFlipY, ControlKind::Button, L" Flip", 576, 205, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {-1, ControlKind::Static, L"Focal distance, \u00b5", 576, 220, 60, 8, 0},
    {kFocalY, ControlKind::Edit, L"", 576, 229, 50, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {kOptometer, ControlKind::Button, L" Optometer", 462, 253, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {kOptometerState, ControlKind::Static, L"Enabled", 530, 254, 60, 8, 0},
    {kSaveIntoEeprom, ControlKind::Button, L"Save into EEPROM", 462, 272, 100, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 560, 327, 52, 16, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 620, 327, 52, 16, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CQuickWFDlg::IDD, L"Quick WF Dialog", L"MS Shell Dlg", 8, 687, 353,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// One decimal is the common text form of the combo entries: 12.5 gives "12.5" and 4 gives "4.0".
// OnListDoubleClick finds entries by this text, so the lists and the lookup must go on using the
// same format.
CString Tenths(double value)
{
  CString text;
  text.Format(L"%.1f", value);
  return text;
}

// Reads the number back from the text of the selected entry, not from its index, so the start and
// step of a list can change without touching this function. With nothing selected, ParseDouble
// receives the empty text.
double SelectedNumber(const CComboBox& list)
{
  CString text;
  const int index = list.GetCurSel();
  if (index >= 0) list.GetLBText(index, text);
  return ParseDouble(text.GetString());
}

}  // namespace

// The record is held by pointer, not copied, so it must outlive the dialog. Cancel, and a refused
// change in OnOK, assign to theHardware.m_calibration; they undo edits made through this pointer
// only when the caller passed that same object.
CQuickWFDlg::CQuickWFDlg(CCalibration* record, CWnd* parent)
    : CDialog(kTemplate, parent), m_hardware(&theHardware), m_calibration(record)
{
}

// Ties the two combo members to their controls. This must have happened before OnInitDialog adds
// the first entry.
void CQuickWFDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kVertex, m_vertexList);
  DDX_Control(dx, kZone, m_zoneList);
}

// The dialog's own map is tried first and the base class gets what it does not handle. OK and
// Cancel have no entry here, so they take the base route.
bool CQuickWFDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CQuickWFDlg> map{
      MapCommand(kQuickWF, &CQuickWFDlg::OnQuickWF),
      MapCommand(kSave, &CQuickWFDlg::OnSave),
      MapCommand(kDelete, &CQuickWFDlg::OnDelete),
      MapCommand(kPrint, &CQuickWFDlg::OnPrint),
      MapCommand(kOptometer, &CQuickWFDlg::OnOptometer),
      MapCommand(kSaveIntoEeprom, &CQuickWFDlg::OnSaveIntoEeprom),
      MapNotify(kList, NM_DBLCLK, &CQuickWFDlg::OnListDoubleClick),
      MapMessage(WM_QUICKWF_TRIM, &CQuickWFDlg::OnTrimNumberEdit),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

// Fills the controls from the record, builds the result list, then remembers the opening values.
// The base call comes first because the combo boxes must be attached before they are filled.
BOOL CQuickWFDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_testTaken = 0;
  CRect client;
  GetClientRect(&client);
  m_clientWidth = client.Width();
  m_clientHeight = client.Height();

  // 41 entries, "0.0" to "20.0" in steps of 0.5. The combo boxes have no CBS_SORT style, so
  // entries stay in the order added and an index maps straight to a value.
  for (int i = 0; i <= 40; ++i) m_vertexList.AddString(Tenths(i * 0.5));
  m_vertexList.SetCurSel(0);
  // 61 entries, "2.0" to "8.0" in steps of 0.1; index 20 is therefore (20 + 20) / 10 = "4.0", the
  // preselected zone.
  for (int i = 20; i <= 80; ++i) m_zoneList.AddString(Tenths(i / 10.0));
  m_zoneList.SetCurSel(20);
  CheckRadioButton(kEighth, kHundredth, kHundredth);
  SetDlgItemText(kScanDiameter, L"6.0");
  const CCalibration& c = *m_calibration;
  ShowDoubleInBox(this, kC3, L"%.3f", c.zernikeC3);
  ShowDoubleInBox(this, kC4, L"%.3f", c.zernikeC4);
  ShowDoubleInBox(this, kC5, L"%.3f", c.zernikeC5);
  ShowIntInBox(this, kExposure, c.ladExposureTime);
  CheckDlgButton(kSwap, c.ladSwapXY ? BST_CHECKED : BST_UNCHECKED);
  // The tick is the inverse of the stored order: order 0 shows as flipped, any other value as not
  // flipped. ApplyDetectorSettings and OnListDoubleClick keep the same convention for both axes.
  CheckDlgButton(kFlipX, c.ladXOrder == 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowDoubleInBox(this, kFocalX, L"%.0f", c.ladXFocalDistance);
  CheckDlgButton(kFlipY, c.ladYOrder == 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowDoubleInBox(this, kFocalY, L"%.0f", c.ladYFocalDistance);
  CheckDlgButton(kOptometer, c.optometerEnabled == 1 ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(kResults, L"");

  // The list is placed by fractions of the client area in pixels, since the template's dialog
  // units scale with the font and a fixed pixel position would not follow them.
  const CRect listRect(20, RoundToInt(0.2 * m_clientHeight), RoundToInt(0.65 * m_clientWidth),
                       RoundToInt(0.9 * m_clientHeight));
  m_resultList.m_pFont = &m_listFont;
  m_resultList.m_Header.m_pFont = &m_listFont;
  m_resultList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL |
                          LVS_SHOWSELALWAYS,
                      listRect, this, kList);
  m_resultList.SetFont(&m_listFont);
  m_resultList.SetExtendedStyle((DWORD)LVS_EX_GRIDLINES);
  // In milliseconds, so 400 seconds: resting the mouse on a row does not select it in ordinary
  // use.
  m_resultList.SetHoverTime(400000);
  // A COLORREF holds blue, green, red from the high byte down: blue F0, green F6, red F6.
  m_resultList.SetBkColor(0xF0F6F6);
  // The columns share slightly less than the list's width. With a client 1000 pixels wide the list
  // spans 20 to 650, w is 620, and the columns get 31 and 589.
  const double w = 0.65 * m_clientWidth - 30;
  m_resultList.InsertColumn(0, L"#", RoundToInt(0.05 * w));
  m_resultList.InsertColumn(1, L"Res", RoundToInt(0.95 * w));
  m_testCount = 0;

  // Two groups with different uses: the g_Settings values are what RestoreSettings writes back,
  // while the values from the record serve only as the reference for CalibrationChanged. The
  // record itself is put back from the hardware's saved copy, not from these fields.
  m_openVertexDistance = g_Settings.vertexDistance;
  for (int i = 0; i < 3; ++i) m_openZoneDiameters[i] = g_Settings.zoneDiameter[i];
  m_openDioptreRounding = g_Settings.roundToHundredth;
  m_openMaxAutoScanDiameter = g_Settings.maxAutoScanDiameter;
  m_openMaxManualScanDiameter = g_Settings.maxManualScanDiameter;
  m_openC3 = c.zernikeC3;
  m_openC4 = c.zernikeC4;
  m_openC5 = c.zernikeC5;
  m_openExposureTime = c.ladExposureTime;
  m_openSwapXY = c.ladSwapXY;
  m_openFlipX = c.ladXOrder == 0 ? 1 : 0;
  m_openXFocalDistance = c.ladXFocalDistance;
  m_openFlipY = c.ladYOrder == 0 ? 1 : 0;
  m_openYFocalDistance = c.ladYFocalDistance;
  m_openOptometerEnabled = c.optometerEnabled;
  return TRUE;
}

// The letter shortcuts compare virtual key codes, so Shift and Caps Lock make no difference. A
// shortcut does not consume the message; it still goes on to the base class afterwards.
BOOL CQuickWFDlg::PreTranslateMessage(MSG* msg)
{
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
    case 'Q': OnQuickWF(); break;
    case 'S': OnSave(); break;
    case 'D': OnDelete(); break;
    case 'P': OnPrint(); break;
    default: break;
    }
    // Windows gives the edit the character before the key comes up; here the key is still on
    // its way to the edit, so the check waits in the queue until the edit has it.
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    // Only the four edits that take a decimal point are checked. The exposure and focal distance
    // edits carry ES_NUMBER, so Windows itself refuses typed characters other than digits.
    const int id = target ? target->GetDlgCtrlID() : 0;
    if (target && target->GetParent() == this && (id == kScanDiameter || id == kC3 || id == kC4 || id == kC5))
      PostMessage(WM_QUICKWF_TRIM, (WPARAM)id);
  }
  return CDialog::PreTranslateMessage(msg);
}

// Cuts a single character from the end when the text is not a number, so "6.0x" becomes "6.0". An
// empty edit is left alone, which lets the user clear it before typing a new value.
LRESULT CQuickWFDlg::OnTrimNumberEdit(WPARAM id, LPARAM)
{
  CString text;
  GetDlgItemText((int)id, text);
  if (!IsNumberString(text) && text.GetLength() > 0) SetDlgItemText((int)id, text.Left(text.GetLength() - 1));
  return 0;
}

// The one place where the controls reach the calibration record; Quick WF, the EEPROM button and
// OK all go through it. Vertex, zone, rounding and scan diameter are not part of the record and
// are handled by OnQuickWF.
void CQuickWFDlg::ApplyDetectorSettings()
{
  CCalibration& c = *m_calibration;
  c.zernikeC3 = ReadDoubleBox(this, kC3);
  c.zernikeC4 = ReadDoubleBox(this, kC4);
  c.zernikeC5 = ReadDoubleBox(this, kC5);
  c.ladExposureTime = ReadDecimalBox(this, kExposure);
  c.ladSwapXY = IsDlgButtonChecked(kSwap) == BST_CHECKED ? 1 : 0;
  c.ladXOrder = IsDlgButtonChecked(kFlipX) == BST_CHECKED ? 0 : 1;
  c.ladXFocalDistance = ReadDoubleBox(this, kFocalX);
  c.ladYOrder = IsDlgButtonChecked(kFlipY) == BST_CHECKED ? 0 : 1;
  c.ladYFocalDistance = ReadDoubleBox(this, kFocalY);
  c.optometerEnabled = IsDlgButtonChecked(kOptometer) == BST_CHECKED ? 1 : 0;
}

// Looks only at controls backed by the record, so a different vertex, zone, rounding or scan
// diameter does not count as a change. Flags are reduced to 0 or 1 on both sides: a stored swap
// value of 2 equals a ticked box, and an optometer value other than 1 equals an unticked one.
bool CQuickWFDlg::CalibrationChanged() const
{
  auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; };
  return ReadDoubleBox(this, kC3) != m_openC3 || ReadDoubleBox(this, kC4) != m_openC4 ||
         ReadDoubleBox(this, kC5) != m_openC5 || ReadDoubleBox(this, kFocalX) != m_openXFocalDistance ||
         ReadDoubleBox(this, kFocalY) != m_openYFocalDistance || ReadDecimalBox(this, kExposure) != m_openExposureTime ||
         checked(kSwap) != (m_openSwapXY ? 1 : 0) || checked(kFlipX) != m_openFlipX || checked(kFlipY) != m_openFlipY ||
         checked(kOptometer) != (m_openOptometerEnabled == 1 ? 1 : 0);
}

void CQuickWFDlg::OnQuickWF()
{
  // Set before the acquisition starts, so an exam that the user cancels also counts as taken when
  // OnOK decides whether to ask.
  m_testTaken = 1;
  // The lists are in millimetres and g_Settings holds thousandths: "12.5" is stored as 12500. The
  // zone below is converted the same way and written to all three zone diameters.
  g_Settings.vertexDistance = (int)(SelectedNumber(m_vertexList) * 1000.0);
  const int zone = (int)(SelectedNumber(m_zoneList) * 1000.0);
  for (int& z : g_Settings.zoneDiameter) z = zone;
  g_Settings.roundToHundredth = IsDlgButtonChecked(kEighth) == BST_CHECKED ? 0 : 1;
  // One entered diameter goes to both the manual and the automatic limit, so the trial uses the
  // same scan size in either mode.
  const int diameter = ScanDiameterFromMillimetres(ReadDoubleBox(this, kScanDiameter));
  g_Settings.maxManualScanDiameter = diameter;
  g_Settings.maxAutoScanDiameter = diameter;
  ApplyDetectorSettings();

  // Averaging is switched off for this acquisition only. The old value is put back at the end of
  // the function, so a return added in between would have to restore it too.
  const int averaging = g_NewSettings.averageThreeExams;
  g_NewSettings.averageThreeExams = 0;
  auto worker = std::make_unique<CWFAcquisition>(m_hardware, &g_Settings);
  auto dialog = std::make_unique<CWFAcquisitionDlg>(this, worker.get(), 1);
  // Any other answer leaves the earlier pending result and the shown text as they were.
  if (dialog->DoModal() == IDOK) {
    auto exam = std::make_unique<CWFExam>(worker->m_exam);
    exam->Process();
    const CZernikeSurface& surface = exam->m_wavefront;
    CString terms;
    terms.Format(L"C3:  %6.10f    C4:  %6.10f    C5:  %6.10f\n\n", surface.GetCoefficient(3), surface.GetCoefficient(4),
                 surface.GetCoefficient(5));
    // Rescaling changes the coefficients, so it is done on a copy; the C3 to C5 terms above come
    // from the surface as processed.
    CZernikeSurface small = surface;
    small.RescaleToRadius(2000.0);
    double se = 0, sphere = 0, cylinder = 0;
    int axis = 0;
    ZernikeToRefraction(0, small, g_Settings.plusCylinder, se, sphere, cylinder, axis);
    CString text;
    text.Format(L"Value of sphere @ %.1f mm zone:  %.2f    ", g_Settings.zoneDiameter[0] / 1000.0, sphere);
    // Written to the pending slot just past the saved tests. A second exam without a Save in
    // between replaces the first.
    m_resultTexts[m_testCount] = text + terms;
    SetDlgItemText(kResults, m_resultTexts[m_testCount]);
  }
  // The dialog was given a raw pointer to the worker, so it is destroyed first.
  dialog.reset();
  worker.reset();
  g_NewSettings.averageThreeExams = averaging;
}

// Turns the pending text into a saved test by storing its settings and raising m_testCount. The
// slot after it is empty, so pressing Save again without a new exam returns at the first check.
void CQuickWFDlg::OnSave()
{
  SetDlgItemText(kResults, L"");
  if (m_resultTexts[m_testCount].IsEmpty()) return;
  // Comes after the empty check, so a full list matters only when there is a new result to store.
  // The dialog then closes by way of Cancel, which also puts back the saved calibration.
  if (m_testCount >= kMaxTests) {
    InfoBox(L"The saved wf tests are 300.");
    OnCancel();
    return;
  }
  const int i = m_testCount;
  CString number;
  number.Format(L"%i", i + 1);
  m_resultList.InsertItem(i, number);
  m_resultList.SetItemText(i, 1, m_resultTexts[i]);
  // The settings come from g_Settings and the record, where OnQuickWF put them, not from the
  // controls; merely editing a box after the exam does not change what is stored with the result.
  const CCalibration& c = *m_calibration;
  m_testVertexDistance[i] = g_Settings.vertexDistance;
  m_testZoneDiameter[i] = g_Settings.zoneDiameter[0];
  m_testDioptreRounding[i] = g_Settings.roundToHundredth;
  m_testScanDiameter[i] = g_Settings.maxAutoScanDiameter;
  m_testC3[i] = c.zernikeC3;
  m_testC4[i] = c.zernikeC4;
  m_testC5[i] = c.zernikeC5;
  m_testExposureTime[i] = c.ladExposureTime;
  m_testSwapXY[i] = c.ladSwapXY;
  m_testXOrder[i] = c.ladXOrder;
  m_testXFocalDistance[i] = c.ladXFocalDistance;
  m_testYOrder[i] = c.ladYOrder;
  m_testYFocalDistance[i] = c.ladYFocalDistance;
  m_testOptometerEnabled[i] = c.optometerEnabled;
  ++m_testCount;
}

void CQuickWFDlg::OnDelete()
{
  // Both checks are needed: the selection mark can still name a row after the selection is gone,
  // and it is -1 when there has been none.
  if (m_testCount <= 0 || m_resultList.GetSelectedCount() <= 0) return;
  const int row = m_resultList.GetSelectionMark();
  if (row < 0 || row >= m_testCount) return;
  // The pending result (entry m_testCount) moves up with the saved ones.
  for (int i = row; i < m_testCount; ++i) m_resultTexts[i] = m_resultTexts[i + 1];
  // Example with three saved tests and a pending one at index 3: deleting row 1 moves texts 2 and
  // 3 to 1 and 2, blanks slot 3, and the count drops to 2, so the pending text is again at index
  // m_testCount.
  m_resultTexts[m_testCount] = L"";
  // This loop stops one entry earlier than the one for the texts, since a pending result has no
  // stored settings yet and these arrays have no spare entry. A new per-test array must be shifted
  // here too.
  for (int i = row; i + 1 < m_testCount; ++i) {
    m_testVertexDistance[i] = m_testVertexDistance[i + 1];
    m_testZoneDiameter[i] = m_testZoneDiameter[i + 1];
    m_testDioptreRounding[i] = m_testDioptreRounding[i + 1];
    m_testScanDiameter[i] = m_testScanDiameter[i + 1];
    m_testC3[i] = m_testC3[i + 1];
    m_testC4[i] = m_testC4[i + 1];
    m_testC5[i] = m_testC5[i + 1];
    m_testExposureTime[i] = m_testExposureTime[i + 1];
    m_testSwapXY[i] = m_testSwapXY[i + 1];
    m_testXOrder[i] = m_testXOrder[i + 1];
    m_testXFocalDistance[i] = m_testXFocalDistance[i + 1];
    m_testYOrder[i] = m_testYOrder[i + 1];
    m_testYFocalDistance[i] = m_testYFocalDistance[i + 1];
    m_testOptometerEnabled[i] = m_testOptometerEnabled[i + 1];
  }
  --m_testCount;
  RebuildList();
}

// Refills the whole list so that the numbers run from 1 without gaps after a deletion. A row index
// must equal the test index, because delete and recall use the row directly as an array index.
void CQuickWFDlg::RebuildList()
{
  m_resultList.DeleteAllItems();
  CString number;
  for (int i = 0; i < m_testCount; ++i) {
    number.Format(L"%i", i + 1);
    m_resultList.InsertItem(i, number);
    m_resultList.SetItemText(i, 1, m_resultTexts[i]);
  }
}

// Recalls a test into the controls only. Neither g_Settings nor the record changes until a later
// action applies the controls.
void CQuickWFDlg::OnListDoubleClick(NMHDR*, LRESULT*)
{
  const int i = m_resultList.GetSelectionMark();
  if (i < 0 || i >= m_testCount) return;
  // SelectString matches by prefix. The fixed decimal keeps the match exact: 2000 becomes "2.0",
  // which is not a prefix of "20.0".
  m_vertexList.SelectString(-1, Tenths(m_testVertexDistance[i] / 1000.0));
  m_zoneList.SelectString(-1, Tenths(m_testZoneDiameter[i] / 1000.0));
  CheckRadioButton(kEighth, kHundredth, m_testDioptreRounding[i] == 0 ? kEighth : kHundredth);
  SetDlgItemText(kScanDiameter, Tenths(m_testScanDiameter[i] / 1000.0));
  ShowDoubleInBox(this, kC3, L"%.3f", m_testC3[i]);
  ShowDoubleInBox(this, kC4, L"%.3f", m_testC4[i]);
  ShowDoubleInBox(this, kC5, L"%.3f", m_testC5[i]);
  ShowIntInBox(this, kExposure, m_testExposureTime[i]);
  CheckDlgButton(kSwap, m_testSwapXY[i] ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kFlipX, m_testXOrder[i] == 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowDoubleInBox(this, kFocalX, L"%.0f", m_testXFocalDistance[i]);
  CheckDlgButton(kFlipY, m_testYOrder[i] == 0 ? BST_CHECKED : BST_UNCHECKED);
  ShowDoubleInBox(this, kFocalY, L"%.0f", m_testYFocalDistance[i]);
  CheckDlgButton(kOptometer, m_testOptometerEnabled[i] == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CQuickWFDlg::OnPrint()
{
  if (m_testCount == 0) {
    InfoBox(L"No saved exam result in the list.");
    return;
  }
  // Read once, before the file dialog, so the proposed file name and the time inside the file
  // agree however long the user takes to choose.
  SYSTEMTIME t{};
  GetLocalTime(&t);
  CString name;
  name.Format(L"QuickWF-%02i-%02i-%04i-%02i-%02i-%02i", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
  CFileDialog dialog(FALSE, L"txt", name, OFN_OVERWRITEPROMPT, L"TXT (*.txt)|*.txt||", this);
  dialog.m_initialDir = L"C:\\";
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();

  CString text;
  text.Format(L"Generation time:  %02i-%02i-%04i   %02i:%02i:%02i", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
              t.wSecond);
  text += t.wHour >= 12 ? L" PM" : L" AM";
  text += L"\n\n";
  // One byte longer than the serial field and zeroed, so the text is terminated even when the
  // serial fills its field completely.
  char serial[sizeof m_calibration->serialNumber + 1] = {};
  std::memcpy(serial, m_calibration->serialNumber, sizeof m_calibration->serialNumber);
  CString line;
  line.Format(L"Machine Serial:  %s\n\n", CString(AnsiToWide(serial).c_str()).GetString());
  text += line;
  // Only saved tests are written; a pending result is left out. Each text already ends in two line
  // feeds, so the one added here leaves two blank lines between entries.
  for (int i = 1; i <= m_testCount; ++i) {
    line.Format(L"%i.   ", i);
    text += line + m_resultTexts[i - 1] + L"\n";
  }
  // The text is built with bare line feeds; each is expanded to carriage return and line feed
  // here, after the conversion to ANSI.
  std::string bytes;
  for (char ch : WideToAnsi(text.GetString())) {
    if (ch == '\n') bytes += '\r';
    bytes += ch;
  }
  // The file is written whole through a temporary, so a failure leaves nothing half-written.
  if (!WriteWholeFile(path, bytes.data(), bytes.size())) {
    ErrorBox(CString(L"Failed to print the exam results to ") + path);
    return;
  }
  InfoBox(CString(L"The exam results have been printed to ") + path);
}

// Changes only the label. The record takes the new state when ApplyDetectorSettings next runs.
void CQuickWFDlg::OnOptometer()
{
  SetDlgItemText(kOptometerState, IsDlgButtonChecked(kOptometer) == BST_CHECKED ? L"Enabled" : L"Disabled");
}

// The controls are applied first, because values still only in the boxes would otherwise not be in
// the record when the hardware saves its configuration.
void CQuickWFDlg::OnSaveIntoEeprom()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ApplyDetectorSettings();
  m_hardware->SaveChangedConfigToEeprom();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// Covers exactly the g_Settings values that OnQuickWF overwrites. A further setting changed there
// needs its opening value kept in OnInitDialog and put back here.
void CQuickWFDlg::RestoreSettings()
{
  g_Settings.vertexDistance = m_openVertexDistance;
  for (int i = 0; i < 3; ++i) g_Settings.zoneDiameter[i] = m_openZoneDiameters[i];
  g_Settings.roundToHundredth = m_openDioptreRounding;
  g_Settings.maxAutoScanDiameter = m_openMaxAutoScanDiameter;
  g_Settings.maxManualScanDiameter = m_openMaxManualScanDiameter;
}

// Asks only when the calibration controls differ and no exam was started; after an exam the values
// are taken without a question. Restoring g_Settings first does not disturb the comparison, which
// reads the controls and the opening values.
void CQuickWFDlg::OnOK()
{
  RestoreSettings();
  if (CalibrationChanged() && m_testTaken == 0) {
    if (AskYesNo(L"Calibration settings have been changed.\nYou did not take any wf test. Do you want to change these values?",
                 TRUE, FALSE))
      ApplyDetectorSettings();
    else
      m_hardware->m_calibration = m_hardware->m_savedCalibration;
  } else {
    ApplyDetectorSettings();
  }
  CDialog::OnOK();
}

// Gives up the whole calibration, not just the fields this dialog edits, by copying the hardware's
// saved record over the current one.
void CQuickWFDlg::OnCancel()
{
  RestoreSettings();
  m_hardware->m_calibration = m_hardware->m_savedCalibration;
  CDialog::OnCancel();
}
