/*
 * Builds and runs one edition's settings dialog: a template laid out in code, controls filled from
 * the global records g_Settings and g_NewSettings, and the records filled back from the controls.
 * Opening goes through OnInitDialog, which fills the lists and then calls ShowFields;
 * RefreshControls repeats that work on controls already in use. Click handlers keep dependent
 * controls in step, and ApplySettings copies the screen into the records. Three-exam averaging
 * cuts across this: while it is on, the alignment mode is held at the IR dots, so its rule has to
 * run after ShowFields.
 */
#include "settingsui/SettingsQuenbyDlg.h"

#include "foundation/Helpers.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settingsui/SettingsFields.h"
#include "settingsui/TemplateBuilder.h"

namespace {

constexpr int kPlusCylinder = 8269, kVertex = 8270, kZones[3] = {8271, 8272, 8273};
constexpr int kEighth = 8274, kHundredth = 8275;
constexpr int kAutofixation = 8291, kFogging = 8290, kFixationLight = 8289;
constexpr int kLightSeconds = 8362, kLightSecondsLabel = 8363;
constexpr int kPupilAlignment = 8292, kIrDotsAlignment = 8293, kThreeExams = 7143;
constexpr int kManualDiameter = 8288, kAutoDiameter = 8287, kAnimatedScan = 8286;
// A radio's index is the dateFormat value it stands for: 0, 1 or 2.
constexpr int kDateRadios[3] = {8276, 8277, 8278};
constexpr int kLumora = 8279, kSendArKr = 8280;
// The default-screen radios by the code they store: points, refraction, aberration, VFA.
constexpr int kScreenRadios[4] = {8285, 8284, 8283, 8282};

// Every pointer is null, so the base class gets no control tables from this dialog; the functions
// below fill and read the controls by id.
const SettingsDlgLayout kLayout{
    {nullptr, 0, -1}, {nullptr, 0, -1}, {nullptr, 0, -1}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, nullptr, 0, 0, 1,
};

// The first radio of a set is added with true and the rest with false, so a radio put at the head
// of a set has to take over the true.
TemplateBuilder BuildTemplate()
{
  TemplateBuilder b;
  b.Group(-1, L" Refraction ", 6, 4, 192, 122);
  b.Box(kPlusCylinder, L" Plus cylinder", 14, 18, 80);
  b.Static(-1, L"Vertex, mm", 104, 19, 44);
  b.List(kVertex, 150, 17, 40);
  b.Static(-1, L"Zone 1, mm", 14, 36, 42);
  b.List(kZones[0], 58, 34, 40);
  b.Static(-1, L"Zone 2, mm", 104, 36, 44);
  b.List(kZones[1], 150, 34, 40);
  b.Static(-1, L"Zone 3, mm", 14, 53, 42);
  b.List(kZones[2], 58, 51, 40);
  b.Group(-1, L" Halden refraction ", 12, 72, 180, 46);
  b.Radio(kEighth, L" Round to the nearest 1/8th of a diopter", 18, 86, 170, true);
  b.Radio(kHundredth, L" Round to the nearest 1/100th of a diopter", 18, 101, 170, false);

  b.Group(-1, L" WF exam acquisition ", 204, 4, 196, 160);
  b.Box(kThreeExams, L" 3 X averaged exams", 212, 18, 88);
  b.Box(kAutofixation, L" Enable autofixation", 304, 18, 98);
  b.Radio(kPupilAlignment, L" Pupil alignment", 212, 34, 88, true);
  b.Box(kFogging, L" Enable fogging", 304, 34, 98);
  b.Radio(kIrDotsAlignment, L" 4 IR dots alignment", 212, 50, 88, false);
  b.Box(kFixationLight, L" Fixation light on", 304, 50, 72);
  b.Edit(kLightSeconds, 374, 49, 20, 12);
  b.Static(kLightSecondsLabel, L"seconds (0 s - 60 s)", 316, 64, 80);
  b.Group(-1, L" Scan diameter, mm (2 mm - 8 mm)", 210, 80, 184, 50);
  b.Static(-1, L"Maximum manual-acquisition", 216, 96, 110);
  b.Edit(kManualDiameter, 330, 94, 40);
  b.Static(-1, L"Maximum auto-acquisition", 216, 113, 110);
  b.Edit(kAutoDiameter, 330, 111, 40);
  b.Box(kAnimatedScan, L" Show animated scanning after new exam is taken", 210, 144, 188);

  b.Group(-1, L" Date format ", 406, 4, 74, 62);
  b.Radio(kDateRadios[0], L" MM-DD-YYYY", 412, 18, 66, true);
  b.Radio(kDateRadios[1], L" DD-MM-YYYY", 412, 33, 66, false);
  b.Radio(kDateRadios[2], L" YYYY-MM-DD", 412, 48, 66, false);
  b.Group(7124, L"Default screens", 486, 4, 92, 76);
  b.Radio(kScreenRadios[0], L"   Points", 490, 18, 86, true);
  b.Radio(kScreenRadios[1], L"   Refraction Analysis", 490, 32, 86, false);
  b.Radio(kScreenRadios[2], L"   Aberration Analysis", 490, 46, 86, false);
  b.Radio(kScreenRadios[3], L"   VFA", 490, 60, 86, false);
  b.Box(kLumora, L" Enable Lumora functionality", 406, 88, 160);
  b.Box(kSendArKr, L" Show 'Send AR/KR' button", 406, 103, 160);

  // Placed from the screen size when the dialog opens.
  b.Push(IDOK, L"OK", 296, 240, 60, 16, BS_DEFPUSHBUTTON);
  b.Push(IDCANCEL, L"Cancel", 226, 240, 60, 16);
  b.Push(3, L"Default", 470, 240, 50);
  b.Push(6, L"Load", 470, 220, 50);
  b.Push(5, L"Backup", 470, 200, 50);
  return b;
}

}  // namespace

const DialogTemplate& SettingsQuenbyTemplate()
{
  // Both objects are built on the first call and live until the program ends, so the returned
  // reference stays valid and the builder outlives the template made from it.
  static TemplateBuilder builder = BuildTemplate();
  static const DialogTemplate dialog = builder.Make(353, L"Settings", 8, 583, 262);
  return dialog;
}

CSettingsQuenbyDlg::CSettingsQuenbyDlg(CWnd* parent) : CSettingsDlgBase(SettingsQuenbyTemplate(), kLayout, parent)
{
  const int validated[4] = {kFixationLight, kLightSeconds, kManualDiameter, kAutoDiameter};
  // The bound repeats the size of the array, so adding an id means changing both.
  for (int k = 0; k < 4; ++k) m_ValidatedIds[k] = validated[k];
}

bool CSettingsQuenbyDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using Q = CSettingsQuenbyDlg;
  // Ahead of the shared map, which gives 7143 and 3 the other dialogs' handlers.
  static const korvane::ui::MessageMap<Q> map{
      korvane::ui::MapCommand(kAutofixation, &Q::OnAutofixation),
      korvane::ui::MapCommand(3, &Q::OnDefault),
      korvane::ui::MapCommand(kFixationLight, &Q::OnFixationLight),
      korvane::ui::MapCommand(kThreeExams, &Q::OnThreeExamAveraging),
  };
  // The base map sees only what this map leaves unhandled, so a click on Default runs one handler,
  // not two.
  return map.Dispatch(this, msg, wParam, lParam, result) ||
         CSettingsDlgBase::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSettingsQuenbyDlg::OnInitDialog()
{
  // The shared opening fills the other dialogs' controls; this one has its own.
  CDialog::OnInitDialog();
  TranslateKeyReleases();
  m_RelayoutOnOk = m_ResetControlsChosen = m_ResetDisplaysChosen = m_ResetSpreadsheetChosen = 0;
  // The lists must hold their entries before ShowFields selects among them: vertex from 0 to 20 mm
  // in steps of 0.5, zones from 2 to 8 mm in steps of 0.1.
  FillList(Combo(kVertex), 0.0, 20.0, 0.5);
  for (int id : kZones) FillList(Combo(id), 2.0, 8.0, 0.1);
  ShowFields();
  CenterWindow();
  PlaceButtons();
  // Taken before ApplyThreeExamRule, which overwrites the record's field. OnThreeExamAveraging
  // needs the earlier mode when the box is unticked.
  m_SavedAlignmentMode = g_Settings.irDotsAlignment;
  Check(kThreeExams, g_NewSettings.averageThreeExams != 0);
  if (g_NewSettings.averageThreeExams) ApplyThreeExamRule();
  return TRUE;
}

// Sizes come from the screen and positions from the client area, in pixels, replacing the places
// given in the template.
void CSettingsQuenbyDlg::PlaceButtons()
{
  const int X = GetSystemMetrics(SM_CXSCREEN), Y = GetSystemMetrics(SM_CYSCREEN);
  CRect client;
  GetClientRect(&client);
  const double W = client.Width(), H = client.Height();
  // On a 1920 by 1080 screen the margin m is 10, w is 125 and h is 36. Cancel then starts 130 left
  // of the middle and OK 5 right of it, which leaves a gap of exactly m between them.
  const int m = RoundToInt(X * 0.005), w = RoundToInt(X * 0.065), h = RoundToInt(Y * 0.033);
  const int top = (int)H - h - m;
  Control(IDCANCEL)->MoveWindow(RoundToInt(W * 0.5 - (w + m * 0.5)), top, w, h);
  Control(IDOK)->MoveWindow(RoundToInt(W * 0.5 + m * 0.5), top, w, h);
  const int left = RoundToInt(W * 0.8 + m * 0.5);
  Control(3)->MoveWindow(left, top, w - 30, h - 5);
  // Rows are 0.9 h apart while the buttons are h - 5 high. With h at 36 that is a step of about 32
  // for a height of 31, so the stacked buttons do not overlap.
  Control(6)->MoveWindow(left, RoundToInt(H - m - h * 1.9), w - 30, h - 5);
  Control(5)->MoveWindow(left, RoundToInt(H - m - h * 2.8), w - 30, h - 5);
}

// Every control from the records, as the dialog opens and after a Load.
void CSettingsQuenbyDlg::ShowFields()
{
  // The three-exam box is not set here. Both callers set it afterwards and then apply its rule,
  // because the alignment radios below are written from the stored mode alone.
  const CSettings& s = g_Settings;
  Check(kPlusCylinder, s.plusCylinder != 0);
  SelectMicrometres(Combo(kVertex), s.vertexDistance);
  for (int z = 0; z < 3; ++z) SelectMicrometres(Combo(kZones[z]), s.zoneDiameter[z]);
  Check(kAutofixation, s.autofixation != 0);
  // Fogging depends on autofixation: a stored fogging flag shows as unticked and greyed while
  // autofixation is off.
  Check(kFogging, s.autofixation != 0 && s.fogging != 0);
  Enable(kFogging, s.autofixation != 0);
  CString text;
  // The records hold micrometres and the boxes show millimetres, so 6500 appears as 6.5.
  text.Format(L"%.1f", s.maxManualScanDiameter * 0.001);
  SetDlgItemText(kManualDiameter, text);
  text.Format(L"%.1f", s.maxAutoScanDiameter * 0.001);
  SetDlgItemText(kAutoDiameter, text);
  Check(kHundredth, s.roundToHundredth != 0);
  Check(kEighth, s.roundToHundredth == 0);
  Check(kAnimatedScan, s.showAnimatedScan != 0);
  Check(kDateRadios[1], s.dateFormat == 1);
  Check(kDateRadios[2], s.dateFormat == 2);
  // The first format also stands for any stored value other than 1 or 2, so one radio is always
  // ticked.
  Check(kDateRadios[0], s.dateFormat != 1 && s.dateFormat != 2);
  Check(kPupilAlignment, s.irDotsAlignment == 0);
  Check(kIrDotsAlignment, s.irDotsAlignment != 0);
  for (int code = 0; code < 4; ++code) Check(kScreenRadios[code], g_NewSettings.quenbyDisplay == code);
  Check(kLumora, s.lumoraEnabled != 0);
  const int lightOn = s.fixationLightOff == 0;
  Check(kFixationLight, lightOn);
  Show(kLightSeconds, lightOn);
  Show(kLightSecondsLabel, lightOn);
  if (lightOn) {
    text.Format(L"%i", s.fixationLightTime);
    SetDlgItemText(kLightSeconds, text);
  }
  Check(kSendArKr, s.showSendArKr != 0);
}

// Forces the IR dots mode and locks both radios. Unlike the click handler it also writes the
// record at once, without waiting for ApplySettings.
void CSettingsQuenbyDlg::ApplyThreeExamRule()
{
  Check(kIrDotsAlignment, 1);
  Check(kPupilAlignment, 0);
  Enable(kPupilAlignment, 0);
  Enable(kIrDotsAlignment, 0);
  g_Settings.irDotsAlignment = 1;
}

void CSettingsQuenbyDlg::RefreshControls()
{
  // Clears what an earlier fill or the user left ticked before the records are shown again.
  for (int id : {kPlusCylinder, kEighth, kHundredth, kAutofixation, kFogging, kFixationLight, kPupilAlignment,
                 kIrDotsAlignment, kThreeExams, kAnimatedScan, kDateRadios[0], kDateRadios[1], kDateRadios[2], kLumora,
                 kSendArKr})
    Check(id, 0);
  Enable(kFogging, 0);
  ShowFields();
  Check(kThreeExams, g_NewSettings.averageThreeExams != 0);
  if (g_NewSettings.averageThreeExams) {
    ApplyThreeExamRule();
  } else {
    // The radios may still be locked by a rule that applied before the refresh, so the other
    // branch has to unlock them.
    Enable(kPupilAlignment, 1);
    Enable(kIrDotsAlignment, 1);
  }
}

void CSettingsQuenbyDlg::OnAutofixation()
{
  const int on = Checked(kAutofixation);
  // Turning autofixation off drops the fogging tick, and turning it on again does not bring the
  // tick back.
  Check(kFogging, on && Checked(kFogging));
  Enable(kFogging, on);
}

void CSettingsQuenbyDlg::OnFixationLight()
{
  const int on = Checked(kFixationLight);
  Show(kLightSeconds, on);
  Show(kLightSecondsLabel, on);
  if (on) {
    CString text;
    // The box is refilled from the record each time the light is ticked, so a number typed before
    // unticking it is not kept.
    text.Format(L"%i", g_Settings.fixationLightTime);
    SetDlgItemText(kLightSeconds, text);
  }
}

void CSettingsQuenbyDlg::OnThreeExamAveraging()
{
  const int on = Checked(kThreeExams);
  Enable(kPupilAlignment, !on);
  Enable(kIrDotsAlignment, !on);
  // Ticking selects the IR dots; unticking goes back to the mode saved at opening. With a saved
  // mode of 0, a tick and an untick end on pupil alignment.
  const int irDots = on || m_SavedAlignmentMode == 1;
  Check(kIrDotsAlignment, irDots);
  Check(kPupilAlignment, !irDots);
}

void CSettingsQuenbyDlg::OnDefault()
{
  ChooseDefaults();
  // Only the controls change in this block; the values reach the records through ApplySettings.
  if (m_ResetControlsChosen) {
    Check(kPlusCylinder, 0);
    // A search from -1 starts at the top of the list and matches the beginning of an entry, so the
    // text needs the same one-decimal form as the list.
    Combo(kVertex).SelectString(-1, L"12.0");
    const wchar_t* zones[3] = {L"2.0", L"3.0", L"5.0"};
    for (int z = 0; z < 3; ++z) Combo(kZones[z]).SelectString(-1, zones[z]);
    Check(kEighth, 1);
    Check(kHundredth, 0);
    Check(kAutofixation, 1);
    Check(kFogging, 1);
    Enable(kFogging, 1);
    Check(kFixationLight, 1);
    Show(kLightSeconds, 1);
    Show(kLightSecondsLabel, 1);
    SetDlgItemText(kLightSeconds, L"60");
    SetDlgItemText(kManualDiameter, L"3.0");
    SetDlgItemText(kAutoDiameter, L"6.5");
    Check(kAnimatedScan, 0);
    for (int k = 0; k < 3; ++k) Check(kDateRadios[k], k == 0);
    Check(kPupilAlignment, 1);
    Check(kIrDotsAlignment, 0);
    // Averaging is switched off just below, so the radios it may have locked are released here.
    Enable(kPupilAlignment, 1);
    Enable(kIrDotsAlignment, 1);
    Check(kThreeExams, 0);
    Check(kLumora, 0);
    Check(kSendArKr, 0);
    for (int code = 0; code < 4; ++code) Check(kScreenRadios[code], code == 1);
  }
  // The display reset is only noted here; ApplySettings carries it out.
  if (m_ResetDisplaysChosen) m_RelayoutOnOk = 1;
}

void CSettingsQuenbyDlg::ApplySettings()
{
  CSettings& s = g_Settings;
  CNewSettings& ns = g_NewSettings;
  s.plusCylinder = Checked(kPlusCylinder);
  StoreListMicrometres(Combo(kVertex), s.vertexDistance);
  for (int z = 0; z < 3; ++z) StoreListMicrometres(Combo(kZones[z]), s.zoneDiameter[z]);
  // This edition always captures the colour image, automatically.
  s.captureColorImage = 1;
  s.colorImageAuto = 1;
  s.autofixation = Checked(kAutofixation);
  // Fogging is stored as on only together with autofixation, the same rule ShowFields applies when
  // reading.
  s.fogging = Checked(kAutofixation) && Checked(kFogging);
  s.maxManualScanDiameter = ScanDiameter(Text(kManualDiameter));
  s.maxAutoScanDiameter = ScanDiameter(Text(kAutoDiameter));
  s.showAnimatedScan = Checked(kAnimatedScan);
  s.dateFormat = Checked(kDateRadios[1]) ? 1 : Checked(kDateRadios[2]) ? 2 : 0;
  // Averaging needs no case of its own: its rule has ticked the IR dots radio, which gives 1 here.
  s.irDotsAlignment = Checked(kPupilAlignment) ? 0 : 1;
  s.lumoraEnabled = Checked(kLumora);
  s.fixationLightOff = Checked(kFixationLight) ? 0 : 1;
  s.fixationLightTime = ReadSettingsInt(Text(kLightSeconds));
  s.showSendArKr = Checked(kSendArKr);
  ns.averageThreeExams = Checked(kThreeExams);
  s.roundToHundredth = Checked(kEighth) ? 0 : 1;
  // If no screen radio is ticked, as after showing a stored code above 3, the stored code stays
  // unchanged.
  for (int code = 0; code < 4; ++code)
    if (Checked(kScreenRadios[code])) {
      ns.quenbyDisplay = (BYTE)code;
      break;
    }
  if (m_RelayoutOnOk) ApplyPendingDefaults();
}
