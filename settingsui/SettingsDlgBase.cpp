/*
 * Runs the settings dialogs from a layout table. The constructor makes a control object for each
 * template id, opening fills them from g_Settings, g_NewSettings and the system ini, and the click
 * handlers keep radios, boxes and edits in step. OK validates and then stores through
 * ApplySettings; Backup stores the same way and then writes two files, and Load replaces the
 * records and refreshes the controls. Default changes the controls at once but only marks a
 * display or spreadsheet reset, which ApplySettings hands to ApplyPendingDefaults. Edited task
 * definitions wait in m_TaskCopies, marked by m_TaskChanged, until that store.
 */
#include "settingsui/SettingsDlgBase.h"

#include "export/excel/ExcelSettingsDlg.h"
#include "foundation/FolderBrowser.h"
#include "foundation/Helpers.h"
#include "platform/base/Assert.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "settingsui/SettingsDefaultDlg.h"
#include "settingsui/SettingsFields.h"
#include "settingsui/SettingsIOLSelDlg.h"
#include "settingsui/TaskDisplayPresets.h"
#include "settingsui/TaskPresets.h"
#include "settingsui/TaskSettinigMarlixDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

namespace {

// The three arrays run in step: index t is the radio, the name edit and the box of
// g_NewSettings.tasks[t].
constexpr int kTaskRadios[5] = {7292, 7293, 7294, 7295, 7296};
constexpr int kTaskEdits[5] = {7123, 7129, 7130, 7140, 7141};
constexpr int kTaskBoxes[5] = {8421, 8422, 8423, 8424, 8425};
constexpr int kAdvancedSetting = 8364;
const wchar_t* const kBrowseTitle = L"Select an existing or create a new folder for data export";

// Reaches an offer flag by the byte offset in its ScreenEntry, so one loop can serve flags from
// different arrays. The offset must be that of a 32-bit integer field of CNewSettings.
int32_t& NewSettingsInt(size_t offset)
{
  return *reinterpret_cast<int32_t*>(reinterpret_cast<BYTE*>(&g_NewSettings) + offset);
}

std::string Ansi(const CString& text) { return WideToAnsi(text.str()); }

// A negative slot marks the depth-of-focus comparison, whose name is kept apart from the display
// names of the groups.
CString EntryName(const ScreenEntry& e)
{
  return e.slot < 0 ? g_NewSettings.GetDofComparisonName() : g_Settings.GetDisplayName(e.group, e.slot);
}

// The text read as the C library reads numbers, in the C locale whatever the user's is.
double ReadDouble(const CString& text) { return ParseDouble(Ansi(text).c_str()); }
int ReadInt(const CString& text) { return std::atoi(Ansi(text).c_str()); }

}  // namespace

double ReadSettingsDouble(const CString& text) { return ReadDouble(text); }
int ReadSettingsInt(const CString& text) { return ReadInt(text); }

CString TrimWhiteSpace(CString text)
{
  // text is the function's own copy, so the caller's string stays as it was; a text of blanks
  // alone comes back empty.
  std::wstring& s = text.str();
  while (!s.empty() && std::iswspace(s.back())) s.pop_back();
  size_t first = 0;
  while (first < s.size() && std::iswspace(s[first])) ++first;
  s.erase(0, first);
  return text;
}

// Turns the selected entry into thousandths, so 12.5 becomes 12500. With nothing selected the
// field keeps its value, which preserves a stored number that SelectMicrometres could not find in
// the list.
void StoreListMicrometres(const CComboBox& list, int32_t& field)
{
  const int index = list.GetCurSel();
  if (index < 0) return;
  CString text;
  list.GetLBText(index, text);
  field = (int32_t)(ReadDouble(text) * 1000.0);
}

// Rounds to steps of 100 and then clamps: 9.0 gives 9000 and is cut to 8000, 1.5 gives 1500 and is
// raised to 2000. Backup stores without ValidateInputs, so the limits have to hold here as well.
int32_t ScanDiameter(const CString& text)
{
  int32_t um = (int32_t)RoundToStep(ReadDouble(text) * 1000.0, 100.0);
  if (um < 2000) um = 2000;
  if (um > 8000) um = 8000;
  return um;
}

// The added 0.001 keeps the last entry in the list when the repeated addition of step ends a hair
// above it. From 2.0 to 8.0 by 0.1 that makes 61 entries.
void FillList(CComboBox& list, double first, double last, double step)
{
  list.ResetContent();
  for (double v = first; v < last + 0.001; v += step) {
    CString text;
    text.Format(L"%.1f", v);
    list.AddString(text);
  }
}

// Compares text, not numbers: 12000 is looked up as 12.0, in the format FillList wrote. No match
// clears the selection, and StoreListMicrometres then leaves the field alone.
void SelectMicrometres(CComboBox& list, int32_t um)
{
  CString wanted;
  wanted.Format(L"%.1f", um * 0.001);
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetLBText(i, text);
    if (text.Left(wanted.GetLength()) == wanted) {
      list.SetCurSel(i);
      return;
    }
  }
  list.SetCurSel(-1);
}

// In the index order of LensThreshold; ApplySettings stores these when a control reset is pending.
const double kBuiltInLensThresholds[9] = {0.65, 0.5, 0.2, 0.2, 1.0, 0.14, 0.2, 0.25, 0.3};

// Nine thresholds lie in two fields: index 3 is iolThreshold9, and the later ones move down by
// one, so index 4 is iolThresholds[3] and index 8 is iolThresholds[7]. Use this function instead
// of the array wherever all nine are walked.
double& LensThreshold(int index)
{
  if (index == 3) return g_NewSettings.iolThreshold9;
  return g_NewSettings.iolThresholds[index < 3 ? index : index - 1];
}

CSettingsDlgBase::CSettingsDlgBase(const DialogTemplate& dialogTemplate, const SettingsDlgLayout& layout, CWnd* parent)
    : CDialog(dialogTemplate, parent), m_layout(layout)
{
  std::memset(m_TaskCopies, 0, sizeof m_TaskCopies);
  for (int i = 0; i < dialogTemplate.count; ++i) {
    const DialogItem& item = dialogTemplate.items[i];
    // Items with an id of 0 or below, such as a plain group box with -1, get no object, and a
    // repeated id keeps the first one. Since 0 is not in the map, a 0 in a layout table reads as a
    // missing control.
    if (item.id <= 0 || m_controls.count(item.id)) continue;
    std::unique_ptr<CWnd> control;
    switch (item.kind) {
    case ControlKind::Button: control = std::make_unique<CButton>(); break;
    case ControlKind::Edit: control = std::make_unique<CEdit>(); break;
    case ControlKind::ComboBox: control = std::make_unique<CComboBox>(); break;
    default: control = std::make_unique<CStatic>(); break;
    }
    m_controls[item.id] = std::move(control);
  }
}

CSettingsDlgBase::~CSettingsDlgBase() = default;

void CSettingsDlgBase::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  // The map was built from the same template, so each id in it has a window to attach.
  for (auto& [id, control] : m_controls) DDX_Control(dx, id, *control);
}

// Null for an id that this edition's template lacks. Checked, Check, Show, Enable and Text accept
// that quietly, so shared code may name controls of other editions; Button, Edit and Combo assert
// instead.
CWnd* CSettingsDlgBase::Control(int id) const
{
  auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second.get();
}

CButton& CSettingsDlgBase::Button(int id) const
{
  static CButton spare;  // a missing id is a template fault: reported, and nothing happens
  auto* b = dynamic_cast<CButton*>(Control(id));
  ASSERT(b);
  return b ? *b : spare;
}

CEdit& CSettingsDlgBase::Edit(int id) const
{
  static CEdit spare;
  auto* e = dynamic_cast<CEdit*>(Control(id));
  ASSERT(e);
  return e ? *e : spare;
}

CComboBox& CSettingsDlgBase::Combo(int id) const
{
  static CComboBox spare;
  auto* c = dynamic_cast<CComboBox*>(Control(id));
  ASSERT(c);
  return c ? *c : spare;
}

int CSettingsDlgBase::Checked(int id) const
{
  auto* b = dynamic_cast<CButton*>(Control(id));
  return b && b->GetCheck() == BST_CHECKED ? 1 : 0;
}

void CSettingsDlgBase::Check(int id, int on)
{
  if (auto* b = dynamic_cast<CButton*>(Control(id))) b->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void CSettingsDlgBase::Show(int id, int show)
{
  if (CWnd* w = Control(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSettingsDlgBase::Enable(int id, int enable)
{
  if (CWnd* w = Control(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

CString CSettingsDlgBase::Text(int id) const
{
  CWnd* w = Control(id);
  return w ? w->GetWindowText() : CString();
}

// Commands go through four stages: the fixed map, the layout's boxes and radios, the combined
// edition's plain options, and last CDialog. The first stage that takes a click ends the search.
bool CSettingsDlgBase::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using B = CSettingsDlgBase;
  static const korvane::ui::MessageMap<B> map{
      korvane::ui::MapCommand(5008, &B::OnAutofixation),
      korvane::ui::MapCommand(7131, &B::OnFixationLight),
      korvane::ui::MapCommand(7135, &B::OnCaptureColor),
      korvane::ui::MapCommand(7079, &B::OnCaptureAuto),
      korvane::ui::MapCommand(7080, &B::OnCaptureManual),
      korvane::ui::MapCommand(7142, &B::OnTaskShortcut),
      korvane::ui::MapCommand(7143, &B::OnThreeExamAveraging),
      korvane::ui::MapCommand(7072, &B::OnBrowseExportFolder),
      korvane::ui::MapCommand(7075, &B::OnBrowseExcelFolder),
      korvane::ui::MapCommand(7073, &B::OnSpreadsheetSettings),
      korvane::ui::MapCommand(3, &B::OnDefault),
      korvane::ui::MapCommand(5, &B::OnBackup),
      korvane::ui::MapCommand(8, &B::OnLensSelection),
      korvane::ui::MapCommand(kAdvancedSetting, &B::OnAdvancedSetting),
      korvane::ui::MapCommand(6, &B::OnLoad),
  };
  if (map.Dispatch(this, msg, wParam, lParam, result)) return true;
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    bool taken = false;
    // The ids of these rows come from the layout tables and so cannot sit in the static map; the
    // comma expression calls the handler and sets taken, which stops the later loops.
    for (int e = 0; e < m_layout.wf.count && !taken; ++e)
      if (m_layout.wf.entries[e].box == id) taken = (OnWFScreenBox(e), true);
    for (int e = 0; e < m_layout.ct.count && !taken; ++e)
      if (m_layout.ct.entries[e].box == id) taken = (OnCTScreenBox(e), true);
    for (int e = 0; e < m_layout.wfct.count && !taken; ++e) {
      if (m_layout.wfct.entries[e].box == id) taken = (OnWFCTScreenBox(e), true);
      // The combined dialog's radios are one automatic group; the other's are split by tab order.
      else if (!m_layout.combined && m_layout.wfct.entries[e].radio == id) taken = (OnWFCTDefaultRadio(e), true);
    }
    for (int t = 0; t < 5 && !taken; ++t) {
      if (kTaskBoxes[t] == id) taken = (OnTaskShortcutBox(t), true);
      else if (kTaskRadios[t] == id) taken = (OnTaskShortcutRadio(t), true);
    }
    if (taken) {
      result = 0;
      return true;
    }
  }
  if (m_layout.combined && msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // Controls with no handler of their own: their state changes by itself, but the coloured
    // labels beside them have to be redrawn.
    static const int kOptions[] = {5001, 5007, 5010, 7076, 7077, 7078, 7082, 7083, 7127,
                                   7132, 7133, 7134, 7136, 7139, 7314, 7315, 7316, 7317};
    for (int id : kOptions)
      if (id == (int)LOWORD(wParam)) {
        OnOptionClicked();
        result = 0;
        return true;
      }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CSettingsDlgBase::Repaint()
{
  // Colouring by state is done for the combined dialog alone; see OnCtlColor.
  if (!m_layout.combined) return;
  Invalidate(FALSE);
  ApplyControlColors();
}

// ---- opening and refresh --------------------------------------------------------------------

BOOL CSettingsDlgBase::OnInitDialog()
{
  CDialog::OnInitDialog();
  TranslateKeyReleases();
  for (int t = 0; t < 5; ++t) {
    m_TaskChanged[t] = 0;
    Edit(kTaskEdits[t]).SetLimitText(kTaskNameChars);
  }
  // Display names stop at their fields; what a code list cannot hold is refused at OK.
  for (const ScreenList* list : {&m_layout.wf, &m_layout.ct, &m_layout.wfct})
    for (int e = 0; e < list->count; ++e)
      if (const ScreenEntry& entry = list->entries[e]; entry.edit)
        Edit(entry.edit).SetLimitText(entry.slot < 0 ? kDofNameWidth : kDisplayNameWidth);
  // Each opening starts with no reset pending, so OK without Default applies none.
  m_RelayoutOnOk = m_ResetControlsChosen = m_ResetDisplaysChosen = m_ResetSpreadsheetChosen = 0;

  CSettings& s = g_Settings;
  // Anything but 0 and 1 counts as on; ShowCaptureColor tests for exactly 1, so the value is
  // normalised before the call.
  if (s.captureColorImage != 0 && s.captureColorImage != 1) s.captureColorImage = 1;
  ShowCaptureColor();
  ShowTaskRows();
  ShowScreenLists(true);

  FillList(Combo(5002), 0.0, 20.0, 0.5);
  const bool inlay = m_layout.combined && g_IsVessantEdition;
  if (m_layout.combined && !inlay) {
    // A zone below 2 µm (a record that never had zones) opens on the usual three.
    const int32_t zoneDefaults[3] = {2000, 3000, 5000};
    for (int z = 0; z < 3; ++z)
      if (s.zoneDiameter[z] < 2) s.zoneDiameter[z] = zoneDefaults[z];
  }
  // The lists must be filled before ShowRecords, which selects the stored values among their
  // entries. The inlay case starts at 1.3 instead of 2.0.
  for (int id : {5003, 5004, 5005}) FillList(Combo(id), inlay ? 1.3 : 2.0, 8.0, 0.1);

  ShowRecords(true);
  CenterWindow();

  // The lens dialog works on this copy, so its changes reach the records at the next store and not
  // before.
  for (int i = 0; i < 9; ++i) m_LensThresholdCopy[i] = LensThreshold(i);

  // Taken before averaging forces the mode below, so that unticking the averaging box can bring
  // the user's own mode back.
  m_SavedAlignmentMode = s.irDotsAlignment;
  Check(7143, g_NewSettings.averageThreeExams != 0);
  // Averaging fixes the alignment to the 4 IR dots, so that radio is selected and both are locked.
  if (g_NewSettings.averageThreeExams) {
    Check(7315, 1);
    Check(7314, 0);
    Enable(7314, 0);
    Enable(7315, 0);
    s.irDotsAlignment = 1;
  }
  if (m_layout.combined) SetCounters();
  return TRUE;
}

void CSettingsDlgBase::RefreshControls()
{
  for (int id : {5001, 5008, 5007, 5010, 7076, 7077, 7078, 7314, 7315, 7133, 7134, 7136, 7127, 7131, 7132, 7316, 7317})
    Check(id, 0);
  Enable(5007, 0);
  // ShowScreenLists checks the radio of the stored code but clears none, so the old choice has to
  // go first.
  for (const ScreenList* list : {&m_layout.wf, &m_layout.ct, &m_layout.wfct})
    for (int e = 0; e < list->count; ++e) Check(list->entries[e].radio, 0);

  ShowCaptureColor();
  ShowRecords(false);
  for (int i = 0; i < 9; ++i) m_LensThresholdCopy[i] = LensThreshold(i);
  ShowTaskRows();

  Check(7143, g_NewSettings.averageThreeExams != 0);
  const int averaging = g_NewSettings.averageThreeExams != 0;
  if (averaging) {
    Check(7315, 1);
    Check(7314, 0);
    g_Settings.irDotsAlignment = 1;
  }
  Enable(7314, !averaging);
  Enable(7315, !averaging);
  ShowScreenLists(false);
}

void CSettingsDlgBase::ShowCaptureColor()
{
  const CSettings& s = g_Settings;
  Check(7135, s.captureColorImage == 1);
  // The radios and their labels appear while capture is on; 8482 and 8483 are labels of the
  // combined dialog, and Show skips them where they do not exist.
  const int show = s.captureColorImage == 1;
  for (int id : {7079, 7080, 8482, 8483}) Show(id, show);
  if (show) {
    Check(7079, s.colorImageAuto != 0);
    Check(7080, s.colorImageAuto == 0);
  }
}

// Opening steps 5 to 17 but the lists' entries; the refresh runs them too.
void CSettingsDlgBase::ShowRecords(bool opening)
{
  const CSettings& s = g_Settings;
  Check(5001, s.plusCylinder != 0);
  SelectMicrometres(Combo(5002), s.vertexDistance);
  SelectMicrometres(Combo(5003), s.zoneDiameter[0]);
  SelectMicrometres(Combo(5004), s.zoneDiameter[1]);
  SelectMicrometres(Combo(5005), s.zoneDiameter[2]);

  Check(5008, s.autofixation != 0);
  // Fogging counts while autofixation is on, so its box is cleared and locked without it.
  Check(5007, s.autofixation != 0 && s.fogging != 0);
  Enable(5007, s.autofixation != 0);

  CString text;
  text.Format(L"%.1f", s.maxManualScanDiameter * 0.001);
  SetDlgItemText(5009, text);
  text.Format(L"%.1f", s.maxAutoScanDiameter * 0.001);
  SetDlgItemText(5011, text);
  Check(5010, s.showAnimatedScan != 0);

  Check(7077, s.dateFormat == 1);
  Check(7078, s.dateFormat == 2);
  // Any other stored number shows as the first format, which ApplySettings then stores as 0.
  Check(7076, s.dateFormat != 1 && s.dateFormat != 2);
  Check(7314, s.irDotsAlignment == 0);
  Check(7315, s.irDotsAlignment != 0);

  Check(7127, s.lumoraEnabled != 0);
  const int lightOn = s.fixationLightOff == 0;
  Check(7131, lightOn);
  Show(8362, lightOn);
  Show(8363, lightOn);
  // The seconds are filled in just while the light is on; OnFixationLight fills them when it is
  // switched on later.
  if (lightOn) {
    text.Format(L"%i", s.fixationLightTime);
    SetDlgItemText(8362, text);
  }

  Check(7082, s.showSimK == 1);
  Check(7083, s.showSimK != 1);

  Check(7132, s.showSendArKr != 0);
  Check(7133, s.exportJpg != 0);
  Check(7134, s.exportJpg == 0);
  Check(7136, s.exportLads != 0);

  // Missing folders are replaced at the opening of the combined dialog alone; a refresh shows what
  // the ini holds.
  ShowExportFolders(opening && m_layout.combined);
  Check(7317, s.roundToHundredth != 0);
  Check(7316, s.roundToHundredth == 0);
  Check(7139, s.autoExcelRecord != 0);
}

void CSettingsDlgBase::ShowExportFolders(bool fallBack)
{
  struct Folder {
    int edit;
    const wchar_t* key;
    const wchar_t* fallBackName;
  } folders[2] = {{7071, L"Export Folder", L"\\Export Data"}, {7074, L"Export Excel Folder", L"\\Export Excel Data"}};
  for (const Folder& f : folders) {
    CString folder = ReadIniString(g_SystemIniSection, f.key, g_SystemIniPath);
    // A folder that does not exist is replaced by one under the main folder, and the ini is
    // updated too, so that the stored path and the one shown agree.
    if (fallBack && !FolderExists(folder)) {
      folder = g_MainFolder + f.fallBackName;
      WriteIniString(g_SystemIniSection, f.key, folder, g_SystemIniPath);
      CreateDirectory(folder);
    }
    SetDlgItemText(f.edit, folder);
  }
}

void CSettingsDlgBase::ShowTaskRows()
{
  const CNewSettings& ns = g_NewSettings;
  Check(7142, ns.taskShortcuts != 0);
  if (ns.taskShortcuts) ShowTaskShortcutControls();
  else HideTaskShortcutControls();
  // Becomes the first active task, whose radio is checked at the end; with none active it stays -1
  // and the advanced button is disabled.
  int first = -1;
  for (int t = 0; t < 5; ++t) {
    const CTask& task = ns.tasks[t];
    CString name;
    // The combined dialog can show names held as a code list, the other one reads the bare name.
    // The fifth task's name is worded differently in the two, so the other edition's wording is
    // replaced for display.
    if (m_layout.combined) {
      name = ns.GetTaskName(t);
      if (t == 4 && name == L"Accommdation Analysis") name = L"Accomm and DOF Analysis";
    } else {
      name = AnsiTaskName(task);
      if (t == 4 && name == L"Accomm and DOF Analysis") name = L"Accommdation Analysis";
    }
    SetDlgItemText(kTaskEdits[t], name);
    const int enabled = task.active != 0;
    Check(kTaskBoxes[t], enabled);
    Enable(kTaskEdits[t], enabled);
    Enable(kTaskRadios[t], enabled);
    Check(kTaskRadios[t], 0);
    // Just the flag is copied, because OnTaskShortcutBox looks for the first enabled task among
    // the copies. The rest of a copy is filled once the task changes.
    m_TaskCopies[t].active = task.active;
    if (enabled && first < 0) first = t;
  }
  if (first >= 0) {
    Check(kTaskRadios[first], 1);
    m_ShortcutTaskIndex = first;
  }
  Enable(kAdvancedSetting, first >= 0);
}

void CSettingsDlgBase::ShowScreenLists(bool opening)
{
  const CSettings& s = g_Settings;
  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  const int codes[3] = {s.defaultWfDisplay, s.defaultCtDisplay, s.defaultWfCtDisplay};
  for (int l = 0; l < 3; ++l) {
    const ScreenList& list = *lists[l];
    for (int e = 0; e < list.count; ++e) {
      const ScreenEntry& entry = list.entries[e];
      if (entry.code < 0) {
        // The combined edition's hidden WF row: cleared once, then kept out of sight.
        if (opening) {
          NewSettingsInt(entry.offered) = 0;
          Check(entry.box, 0);
        } else {
          Check(entry.box, NewSettingsInt(entry.offered) != 0);
        }
        for (int id : {entry.radio, entry.edit, entry.box}) {
          Show(id, 0);
          Enable(id, 0);
        }
        // OK and Backup store every name edit, this one's too: it must hold the stored name.
        if (entry.edit) SetDlgItemText(entry.edit, EntryName(entry));
        continue;
      }
      // A row without a box cannot be withdrawn, so it counts as offered.
      int offered = 1;
      if (entry.box) {
        offered = NewSettingsInt(entry.offered) != 0;
        Check(entry.box, offered);
      }
      Enable(entry.radio, offered);
      if (entry.edit) {
        Enable(entry.edit, offered);
        CString name = EntryName(entry);
        // At the opening this name of the second WF display is replaced in the edit alone; the
        // record follows when the edit is stored.
        if (opening && entry.group == 0 && entry.slot == 1 && name == L"Angle K/A") name = L"WF/RMS";
        SetDlgItemText(entry.edit, name);
      }
      int shown = codes[l] == entry.code;
      // The combined edition shows the old Ref/WF code on the VFA row, as it shows VFA's own.
      if (m_layout.combined && l == 0 && entry.code == 10 && codes[l] == 2) shown = 1;
      if (shown) Check(entry.radio, 1);
    }
  }
}

void CSettingsDlgBase::SetCounters()
{
  const int counters[3] = {8498, 8490, 8499};
  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  for (int l = 0; l < 3; ++l) {
    // The WF and CT lists begin with an entry that has no box and is offered at all times, so
    // their count starts at 1: three ticked boxes show 4.
    int count = l < 2 ? 1 : 0;
    for (int e = 0; e < lists[l]->count; ++e)
      if (lists[l]->entries[e].box && Checked(lists[l]->entries[e].box)) ++count;
    CString text;
    text.Format(L"%i", count);
    SetDlgItemText(counters[l], text);
  }
}

// ---- toggles and key filter -----------------------------------------------------------------

void CSettingsDlgBase::OnAutofixation()
{
  const int on = Checked(5008);
  // Fogging goes off with autofixation; switching autofixation on again unlocks the box but does
  // not tick it.
  Check(5007, Checked(5007) && on);
  Enable(5007, on);
  Repaint();
}

void CSettingsDlgBase::OnFixationLight()
{
  const int on = Checked(7131);
  Show(8362, on);
  Show(8363, on);
  // Filled in again from the record, because the edit is still empty if the dialog opened with the
  // light off.
  if (on) {
    CString text;
    text.Format(L"%i", g_Settings.fixationLightTime);
    SetDlgItemText(8362, text);
  }
  Repaint();
}

void CSettingsDlgBase::OnCaptureColor()
{
  const int on = Checked(7135);
  for (int id : {7079, 7080, 8482, 8483}) Show(id, on);
  if (on) {
    Check(7079, g_Settings.colorImageAuto != 0);
    Check(7080, g_Settings.colorImageAuto == 0);
  }
  Repaint();
}

void CSettingsDlgBase::OnCaptureAuto()
{
  // The pair is not an automatic group, so each handler sets the other radio to the opposite.
  Check(7080, !Checked(7079));
  Repaint();
}

void CSettingsDlgBase::OnCaptureManual()
{
  Check(7079, !Checked(7080));
  Repaint();
}

void CSettingsDlgBase::OnTaskShortcut()
{
  if (Checked(7142)) ShowTaskShortcutControls();
  else HideTaskShortcutControls();
  Repaint();
}

void CSettingsDlgBase::ShowTaskShortcutControls()
{
  for (int t = 0; t < 5; ++t)
    for (int id : {kTaskRadios[t], kTaskEdits[t], kTaskBoxes[t]}) Show(id, 1);
  Show(kAdvancedSetting, 1);
}

void CSettingsDlgBase::HideTaskShortcutControls()
{
  for (int t = 0; t < 5; ++t)
    for (int id : {kTaskRadios[t], kTaskEdits[t], kTaskBoxes[t]}) Show(id, 0);
  Show(kAdvancedSetting, 0);
}

void CSettingsDlgBase::OnThreeExamAveraging()
{
  if (Checked(7143)) {
    Check(7315, 1);
    Check(7314, 0);
    Enable(7314, 0);
    Enable(7315, 0);
  } else {
    // Gives back the mode saved at the opening, before averaging forced the dots.
    Enable(7314, 1);
    Enable(7315, 1);
    const int irDots = m_SavedAlignmentMode == 1;
    Check(7315, irDots);
    Check(7314, !irDots);
  }
  Repaint();
}

void CSettingsDlgBase::OnOptionClicked() { Repaint(); }

BOOL CSettingsDlgBase::PreTranslateMessage(MSG* msg)
{
  // Filters typing after the fact: once a key is released, an edit whose text no longer fits loses
  // its last character and the caret goes to the end. The seconds must end with a digit, the two
  // diameters must form a number; typing 12a leaves 12.
  if (msg->message == WM_KEYUP) {
    // Entry 0 is the fixation light's box, not an edit, so the loop starts at 1.
    for (int k = 1; k < 4; ++k) {
      const int id = m_ValidatedIds[k];
      CWnd* edit = Control(id);
      if (!edit || !edit->m_hWnd || msg->hwnd != edit->m_hWnd) continue;
      CString text = edit->GetWindowText();
      const BOOL fine = k == 1 ? EndsWithDigit(text) : IsNumberString(text);
      if (!fine && !text.IsEmpty()) {
        text = text.Left(text.GetLength() - 1);
        edit->SetWindowText(text);
        Edit(id).SetSel(text.GetLength(), text.GetLength());
      }
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

// ---- buttons that open other dialogs --------------------------------------------------------

void CSettingsDlgBase::OnBrowseExportFolder()
{
  g_BrowseStartFolder = Text(7071);
  CFolderBrowser browser(this, kBrowseTitle);
  if (browser.Browse()) SetDlgItemText(7071, browser.GetFolder());
}

void CSettingsDlgBase::OnBrowseExcelFolder()
{
  g_BrowseStartFolder = Text(7074);
  CFolderBrowser browser(this, kBrowseTitle);
  if (browser.Browse()) SetDlgItemText(7074, browser.GetFolder());
}

void CSettingsDlgBase::OnLensSelection()
{
  // The dialog edits the copy in place and is told whether a control reset is pending. Any result
  // but 1 leaves that reset in force.
  if (RunIolThresholdsDialog(this, m_ResetControlsChosen, m_LensThresholdCopy) != 1) return;
  // OK stores what was confirmed here rather than the built-in thresholds of a Default.
  m_ResetControlsChosen = 0;
}

void CSettingsDlgBase::OnAdvancedSetting()
{
  // The button acts on the task whose radio is checked; with none checked t ends at 5 and nothing
  // opens.
  int t = 0;
  while (t < 5 && !Checked(kTaskRadios[t])) ++t;
  if (t == 5) return;
  const bool combined = m_layout.combined != 0;
  // The other edition hands the name over in the bare field, which must keep every letter.
  wchar_t lost = 0;
  const CString name = TrimWhiteSpace(Text(kTaskEdits[t]));
  const SettingsNameFit fit = CTask::CheckName(name, &lost, !combined);
  if (!CheckStoredSettingsName(this, kTaskEdits[t], L"Task name \"" + name + L"\"", fit, lost)) return;
  // Builds on an earlier change from this session if there is one, otherwise on the stored task,
  // and takes the name as it stands in the edit now.
  CTask copy = m_TaskChanged[t] ? m_TaskCopies[t] : g_NewSettings.tasks[t];
  if (combined) copy.SetName(TrimWhiteSpace(Text(kTaskEdits[t])));
  else SetAnsiTaskName(copy, Text(kTaskEdits[t]));
  std::unique_ptr<CTaskSettinigDlg> dlg;
  if (combined) dlg = std::make_unique<CTaskSettinigMarlixDlg>(this, copy, t);
  else dlg = std::make_unique<CTaskSettinigDlg>(this, copy, t);
  if (dlg->DoModal() != IDOK) return;
  const CTask& result = dlg->ResultTask;
  SetDlgItemText(kTaskEdits[t], combined ? result.GetName() : AnsiTaskName(result));
  // Kept as a pending copy; ApplySettings moves it into the record.
  m_TaskChanged[t] = 1;
  m_TaskCopies[t] = result;
  Enable(kTaskRadios[t], result.active != 0);
  Enable(kTaskEdits[t], result.active != 0);
}

void CSettingsDlgBase::OnSpreadsheetSettings()
{
  CExcelSettingsDlg2 dlg(this, m_layout.combined ? m_ResetSpreadsheetChosen : 0);
  dlg.DoModal();
}

// ---- summary-screen lists and task shortcuts -------------------------------------------------

void CSettingsDlgBase::SelectDefault(const ScreenList& list, int radio)
{
  // Clears the others by hand, as setting a radio from code does not clear the rest of its group.
  for (int e = 0; e < list.count; ++e)
    if (list.entries[e].radio != radio) Check(list.entries[e].radio, 0);
  Check(radio, 1);
}

void CSettingsDlgBase::OnScreenBox(const ScreenList& list, int entry, int counter, const wchar_t* limitMessage)
{
  const ScreenEntry& clicked = list.entries[entry];
  const int on = Checked(clicked.box);
  // Counts the ticked boxes with the click already in effect, since the box has switched itself by
  // then.
  auto countChecked = [&] {
    int n = 0;
    for (int e = 0; e < list.count; ++e)
      if (list.entries[e].box && Checked(list.entries[e].box)) ++n;
    return n;
  };
  if (m_layout.combined) {
    // With the first entry always offered, six boxes make the seven displays allowed.
    if (on && countChecked() >= 7) {
      // Seven ticked boxes and the fixed first entry would make eight, so the click is taken back.
      Check(clicked.box, 0);
      InfoBox(limitMessage);
      return;
    }
    CString text;
    text.Format(L"%i", countChecked() + 1);
    SetDlgItemText(counter, text);
  }
  // The default display must be one that is offered; entry 0 has no box and so can take over.
  if (!on && Checked(clicked.radio)) {
    Check(clicked.radio, 0);
    Check(list.entries[0].radio, 1);
  }
  Enable(clicked.radio, on);
  if (clicked.edit) Enable(clicked.edit, on);
  else Repaint();
}

void CSettingsDlgBase::OnWFScreenBox(int entry)
{
  OnScreenBox(m_layout.wf, entry, 8498, L"The maxmum WF displays is 7.");
}

void CSettingsDlgBase::OnCTScreenBox(int entry)
{
  OnScreenBox(m_layout.ct, entry, 8490, L"The maxmum CT displays is 7.");
}

void CSettingsDlgBase::OnWFCTScreenBox(int entry)
{
  const ScreenList& list = m_layout.wfct;
  const ScreenEntry& clicked = list.entries[entry];
  const int on = Checked(clicked.box);
  int count = 0, replacement = 0;
  // Walking down leaves replacement at the lowest ticked row other than the clicked one: with rows
  // 0, 3 and 5 ticked and 3 just cleared, count is 2 and replacement is 0.
  for (int e = list.count - 1; e >= 0; --e)
    if (Checked(list.entries[e].box)) {
      ++count;
      if (e != entry) replacement = e;
    }
  // Unlike the other two lists this one has no fixed entry, so the last tick cannot be taken away.
  if (!on && count == 0) {
    Check(clicked.box, 1);
    InfoBox(L"There must be at lease one WF&CT summary display selected.");
    return;
  }
  if (m_layout.combined) {
    // count already includes the new tick, and nothing is added for a fixed entry, so 8 is the
    // first number too many.
    if (on && count == 8) {
      Check(clicked.box, 0);
      InfoBox(L"The maxmum WF&CT displays is 7.");
      return;
    }
    CString text;
    text.Format(L"%i", count);
    SetDlgItemText(8499, text);
  }
  if (!on && Checked(clicked.radio)) {
    Check(list.entries[replacement].radio, 1);
    Check(clicked.radio, 0);
  }
  Enable(clicked.radio, on);
  if (clicked.edit) Enable(clicked.edit, on);
  else Repaint();
}

void CSettingsDlgBase::OnWFCTDefaultRadio(int entry) { SelectDefault(m_layout.wfct, m_layout.wfct.entries[entry].radio); }

void CSettingsDlgBase::OnTaskShortcutRadio(int task)
{
  // A task that is not offered cannot be selected: the radio goes back to the last selected task,
  // or to the first ticked one if that has been withdrawn as well.
  if (Checked(kTaskBoxes[task])) {
    m_ShortcutTaskIndex = task;
    return;
  }
  Check(kTaskRadios[task], 0);
  if (Checked(kTaskBoxes[m_ShortcutTaskIndex])) {
    Check(kTaskRadios[m_ShortcutTaskIndex], 1);
    return;
  }
  for (int t = 0; t < 5; ++t)
    if (Checked(kTaskBoxes[t])) {
      Check(kTaskRadios[t], 1);
      m_ShortcutTaskIndex = t;
      return;
    }
}

void CSettingsDlgBase::OnTaskShortcutBox(int task)
{
  const int on = Checked(kTaskBoxes[task]);
  Enable(kTaskEdits[task], on);
  Enable(kTaskRadios[task], on);
  // After a Default with the control group the preset copies stay the ones to store.
  if (!m_layout.combined || !m_ResetControlsChosen) m_TaskCopies[task] = g_NewSettings.tasks[task];
  // Marked as changed so that the new flag, with the rest of the copy, is stored by ApplySettings.
  m_TaskChanged[task] = 1;
  m_TaskCopies[task].active = on;
  g_NewSettings.tasks[task].active = on;

  auto firstEnabled = [&] {
    for (int t = 0; t < 5; ++t)
      if (m_TaskCopies[t].active) return t;
    return -1;
  };
  // When the selected task is the one just switched off, the choice moves to the first enabled
  // task.
  for (int t = 0; t < 5; ++t)
    if (Checked(kTaskRadios[t]) && !m_TaskCopies[t].active) {
      for (int r : kTaskRadios) Check(r, 0);
      if (firstEnabled() >= 0) Check(kTaskRadios[firstEnabled()], 1);
      break;
    }
  // A radio that is still checked settles the matter; the code after the loop handles the case in
  // which none is, as when a task is switched on after all were off.
  for (int t = 0; t < 5; ++t)
    if (Checked(kTaskRadios[t])) {
      m_ShortcutTaskIndex = t;
      Enable(kAdvancedSetting, 1);
      return;
    }
  const int first = firstEnabled();
  if (first >= 0) {
    Check(kTaskRadios[first], 1);
    m_ShortcutTaskIndex = first;
  }
  Enable(kAdvancedSetting, first >= 0);
}

// ---- labels of the combined dialog -----------------------------------------------------------

namespace {

enum class LabelAction { Toggle, Select };
// The values from 0 up index the array of the three lists in OnLButtonDown.
enum LabelList { kNoList = -1, kWfList, kCtList, kWfCtList };

// A label beside a text-less button: what colours it and what a click on it does.
struct LabelRule {
  int label;
  int control;
  LabelAction action;
  void (CSettingsDlgBase::*asClick)();  // the control's own handler, null: repaint instead
  int onlyWhileOn;   // a box that must be checked for the click and for blue, 0 for none
  int onlyWhileOff;  // a box that must be unchecked, 0 for none
  int list;          // a summary list whose default radios the label selects
  bool blueWithGuardOnly;  // blue by the guard box alone (the summary rows)
};

using B = CSettingsDlgBase;
// Searched by label id for the colour and by position for a click, and the first match ends the
// search. The two alignment rows name the averaging box 7143 as onlyWhileOff, so their labels go
// grey and ignore clicks while averaging holds the mode.
const LabelRule kLabelRules[] = {
    {8464, 5001, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8465, 7316, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8466, 7317, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8468, 5008, LabelAction::Toggle, &B::OnAutofixation, 0, 0, kNoList, false},
    {8469, 5007, LabelAction::Toggle, nullptr, 5008, 0, kNoList, false},
    {8470, 7131, LabelAction::Toggle, &B::OnFixationLight, 0, 0, kNoList, false},
    {8467, 7143, LabelAction::Toggle, &B::OnThreeExamAveraging, 0, 0, kNoList, false},
    {8472, 7314, LabelAction::Select, nullptr, 0, 7143, kNoList, false},
    {8473, 7315, LabelAction::Select, nullptr, 0, 7143, kNoList, false},
    {8471, 5010, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8474, 7076, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8475, 7077, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8476, 7078, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8478, 7082, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8477, 7083, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8479, 7127, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8480, 7132, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8481, 7135, LabelAction::Toggle, &B::OnCaptureColor, 0, 0, kNoList, false},
    {8482, 7079, LabelAction::Select, &B::OnCaptureAuto, 0, 0, kNoList, false},
    {8483, 7080, LabelAction::Select, &B::OnCaptureManual, 0, 0, kNoList, false},
    {8484, 7133, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8485, 7134, LabelAction::Select, nullptr, 0, 0, kNoList, false},
    {8486, 7136, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8487, 7139, LabelAction::Toggle, nullptr, 0, 0, kNoList, false},
    {8488, 7142, LabelAction::Toggle, &B::OnTaskShortcut, 0, 0, kNoList, false},
    {8453, 7280, LabelAction::Select, nullptr, 0, 0, kWfList, true},
    {8454, 7281, LabelAction::Select, nullptr, 8427, 0, kWfList, true},
    {8455, 7297, LabelAction::Select, nullptr, 8428, 0, kWfList, true},
    {8491, 7302, LabelAction::Select, nullptr, 8489, 0, kWfList, true},
    {8456, 7286, LabelAction::Select, nullptr, 0, 0, kCtList, true},
    {8457, 7287, LabelAction::Select, nullptr, 8434, 0, kCtList, true},
    {8458, 7298, LabelAction::Select, nullptr, 8435, 0, kCtList, true},
    {8459, 7313, LabelAction::Select, nullptr, 8443, 0, kWfCtList, true},
    {8460, 7320, LabelAction::Select, nullptr, 8444, 0, kWfCtList, true},
    {8461, 7318, LabelAction::Select, nullptr, 8445, 0, kWfCtList, true},
    {8462, 7319, LabelAction::Select, nullptr, 8446, 0, kWfCtList, true},
    {8463, 7324, LabelAction::Select, nullptr, 8452, 0, kWfCtList, true},
};

// The radios that exclude each other outside the summary lists.
const int kRadioGroups[][3] = {{7316, 7317, 0}, {7314, 7315, 0}, {7076, 7077, 7078},
                               {7082, 7083, 0}, {7079, 7080, 0}, {7133, 7134, 0}};

// Name edits coloured by the box that offers their row.
const int kNameEditBoxes[][2] = {
    {7123, 8421}, {7129, 8422}, {7130, 8423}, {7140, 8424}, {7141, 8425}, {7110, 8429}, {7111, 8430},
    {7145, 8432}, {7113, 8433}, {7146, 8450}, {7114, 8436}, {7115, 8437}, {7116, 8438}, {7117, 8439},
    {7122, 8447}, {7118, 8440}, {7119, 8441}, {7120, 8442}, {7147, 8451}, {7121, 8448}, {7144, 8449},
};

const COLORREF kOnColor = RGB(0, 0, 255);
const COLORREF kOffColor = RGB(64, 64, 64);
const COLORREF kCounterColor = RGB(255, 0, 0);

}  // namespace

HBRUSH CSettingsDlgBase::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (!m_layout.combined || !wnd) return brush;
  const int id = wnd->GetDlgCtrlID();
  for (int counter : {8490, 8498, 8499, 8492, 8495, 8496})
    if (id == counter) {
      dc->SetTextColor(kCounterColor);
      return brush;
    }
  for (const LabelRule& rule : kLabelRules) {
    if (rule.label != id) continue;
    // A summary label shows whether its row is offered, so its colour follows the guard box, with
    // guard 0 counting as offered; other labels follow their own control.
    bool on = rule.blueWithGuardOnly ? (!rule.onlyWhileOn || Checked(rule.onlyWhileOn)) : Checked(rule.control) != 0;
    if (rule.onlyWhileOff && Checked(rule.onlyWhileOff)) on = false;
    dc->SetTextColor(on ? kOnColor : kOffColor);
    return brush;
  }
  for (const auto& pair : kNameEditBoxes)
    if (pair[0] == id) {
      dc->SetTextColor(Checked(pair[1]) ? kOnColor : kOffColor);
      return brush;
    }
  return brush;
}

void CSettingsDlgBase::OnLButtonDown(UINT flags, CPoint point)
{
  CDialog::OnLButtonDown(flags, point);
  if (!m_layout.combined) return;
  // Where the pointer is now, as the labels were laid out; the message's point is not used.
  CPoint cursor;
  GetCursorPos(&cursor);
  for (const LabelRule& rule : kLabelRules) {
    CWnd* label = Control(rule.label);
    if (!label || !label->m_hWnd || !label->IsWindowVisible()) continue;
    CPoint at = cursor;
    label->ScreenToClient(&at);
    CRect r;
    label->GetClientRect(&r);
    // A little more than the label's own area takes the click: 5 pixels on the left and 3 on the
    // right.
    r.left -= 5;
    r.right += 3;
    if (!r.PtInRect(at)) continue;
    // The label has been found, so a locked option ends the search without any change.
    if (rule.onlyWhileOn && !Checked(rule.onlyWhileOn)) return;
    if (rule.onlyWhileOff && Checked(rule.onlyWhileOff)) return;
    if (rule.action == LabelAction::Toggle) {
      // The button itself got no click, so its state is changed here, and the handler called below
      // reads the new state.
      Check(rule.control, !Checked(rule.control));
    } else {
      // A radio that is already selected stays so; a second click does not switch it off.
      if (Checked(rule.control)) return;
      if (rule.list != kNoList) {
        const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
        SelectDefault(*lists[rule.list], rule.control);
        return;
      }
      // The whole group that holds the radio is set, one on and the others off; the zeros merely
      // fill up pairs to three.
      for (const auto& group : kRadioGroups)
        for (int member : group)
          if (member == rule.control)
            for (int other : group)
              if (other) Check(other, other == rule.control);
    }
    if (rule.asClick) (this->*rule.asClick)();
    else Repaint();
    return;
  }
}

// ---- Backup and Load -----------------------------------------------------------------------

namespace {

const wchar_t* const kSettingsFilter = L"setting files (*.set)|*.set||";
const wchar_t* const kSettingsFolderKey = L"Settings Folder";

// The chosen file's folder, ending with its separator.
CString FolderOf(const CString& path)
{
  const int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return path.Left(cut + 1);
}

}  // namespace

void CSettingsDlgBase::OnBackup()
{
  // Stored first, so that the files hold what the dialog shows; the records keep these values even
  // if no file is chosen afterwards.
  ApplySettings();
  for (;;) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString name;
    // Suggests month, day, year, hour and minute joined by hyphens, since a colon is not allowed
    // in a Windows file name.
    name.Format(L"%02i-%02i-%04i-%02i-%02i", (int)now.wMonth, (int)now.wDay, (int)now.wYear, (int)now.wHour,
                (int)now.wMinute);
    CFileDialog dlg(FALSE, L"set", name, OFN_OVERWRITEPROMPT, kSettingsFilter, this);
    dlg.m_title = L"Save Setting file";
    dlg.m_initialDir = ReadIniString(g_SystemIniSection, kSettingsFolderKey, g_SystemIniPath);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    // The one case that asks again. The comparison is exact, so an ending in capitals is refused
    // too.
    if (path.Right(3) != L"set") {
      InfoBox(L"Please use the '.set' as file format.");
      continue;
    }
    WriteIniString(g_SystemIniSection, kSettingsFolderKey, FolderOf(path), g_SystemIniPath);
    // Both files are tried, so a failure of the first does not leave an old companion beside it.
    const int settingsSaved = SaveSettingsFile(path);
    // The companion lies beside the file with an n added: a.set and a.setn.
    const int newSettingsSaved = SaveNewSettingsFile(path + L"n");
    if (settingsSaved && newSettingsSaved) InfoBox(L"Setting file '" + path + L"' saved successfully.");
    else InfoBox(L"Setting file '" + path + L"' could not be saved.");
    return;
  }
}

void CSettingsDlgBase::OnLoad()
{
  CFileDialog dlg(TRUE, L"set", L"", OFN_HIDEREADONLY, kSettingsFilter, this);
  dlg.m_title = L"Load Setting file";
  dlg.m_initialDir = ReadIniString(g_SystemIniSection, kSettingsFolderKey, g_SystemIniPath);
  if (dlg.DoModal() != IDOK) return;
  const CString path = dlg.GetPathName();
  // A pair loads whole or not at all: a settings file without its companion must not leave the
  // first record replaced beside the old second one, to be saved so at exit.
  std::vector<BYTE> before(kSettingsSize);
  std::memcpy(before.data(), &g_Settings, kSettingsSize);
  // The second file is not read if the first fails. On a failure of either the saved bytes put the
  // first record back.
  if (g_Settings.LoadFile(path) && g_NewSettings.LoadFile(path + L"n")) {
    WriteIniString(g_SystemIniSection, kSettingsFolderKey, FolderOf(path), g_SystemIniPath);
  } else {
    std::memcpy(&g_Settings, before.data(), kSettingsSize);
    InfoBox(L"Loaded Setting file failed.");
  }
  // Drops a pending display reset, which would otherwise overwrite the displays just loaded at the
  // next store.
  m_RelayoutOnOk = 0;
  // Runs after a failure too, so the controls then return to the stored records.
  RefreshControls();
  if (m_layout.combined) SetCounters();
  Repaint();
}

// ---- OK --------------------------------------------------------------------------------------

int CSettingsDlgBase::ValidateInputs()
{
  const int lightBox = m_ValidatedIds[0], secondsEdit = m_ValidatedIds[1];
  // With the light off the seconds do not matter, so a text that passes the checks takes their
  // place.
  const CString seconds = Checked(lightBox) ? Text(secondsEdit) : CString(L"60");
  const wchar_t* refusal = nullptr;
  // The order matters, because the range test needs a text that reads as a number; 60 itself
  // passes.
  if (seconds.IsEmpty()) refusal = L"Fixation light last time can not be empty.";
  else if (IsInvalidInteger(seconds)) refusal = L"Fixation light last time must be integer.";
  else if (ReadInt(seconds) > 60) refusal = L"Fixation light last time must be less than 60s.";
  if (refusal) {
    InfoBox(refusal);
    GotoDlgCtrl(Control(secondsEdit));
    return 0;
  }
  struct Diameter {
    int edit;
    const wchar_t *empty, *notReal, *range;
  } diameters[2] = {
      {m_ValidatedIds[2], L"Manual scan diameter can not be empty.", L"Manual scan diameter must be real.",
       L"Manual scan diameter range is 2mm - 8mm."},
      {m_ValidatedIds[3], L"Auto scan diameter can not be empty.", L"Auto scan diameter must be real.",
       L"Auto scan diameter range is 2mm - 8mm."},
  };
  // Both limits are allowed, so 2.0 and 8.0 pass. The first refusal returns at once, with the
  // focus in the edit concerned.
  for (const Diameter& d : diameters) {
    const CString text = Text(d.edit);
    if (text.IsEmpty()) refusal = d.empty;
    else if (IsInvalidDecimal(text)) refusal = d.notReal;
    else if (ReadDouble(text) < 2.0 || ReadDouble(text) > 8.0) refusal = d.range;
    if (refusal) {
      InfoBox(refusal);
      GotoDlgCtrl(Control(d.edit));
      return 0;
    }
  }
  return ValidateNames();
}

int CSettingsDlgBase::ValidateNames()
{
  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  const wchar_t* const titles[3] = {L"WF summary screens", L"CT summary screens", L"WF & CT summary screens"};
  wchar_t lost = 0;
  for (int l = 0; l < 3; ++l)
    for (int e = 0; e < lists[l]->count; ++e) {
      const ScreenEntry& entry = lists[l]->entries[e];
      if (!entry.edit) continue;
      const CString name = Text(entry.edit);
      // Checked against the store the name will go to. The message names the list, as the same
      // name, such as Custom, can occur in more than one.
      const SettingsNameFit fit = entry.slot < 0 ? g_NewSettings.CheckDofComparisonName(name, &lost)
                                                 : g_Settings.CheckDisplayName(entry.group, entry.slot, name, &lost);
      const CString what = L"Display name \"" + name + L"\" (" + titles[l] + L")";
      if (!CheckStoredSettingsName(this, entry.edit, what, fit, lost)) return 0;
    }
  // The other edition shows its task names from the bare field, so they must keep to it.
  for (int t = 0; t < 5; ++t) {
    const CString name = TrimWhiteSpace(Text(kTaskEdits[t]));
    const SettingsNameFit fit = CTask::CheckName(name, &lost, !m_layout.combined);
    if (!CheckStoredSettingsName(this, kTaskEdits[t], L"Task name \"" + name + L"\"", fit, lost)) return 0;
  }
  return 1;
}

void CSettingsDlgBase::OnOK()
{
  // A refusal returns before CDialog::OnOK, so the dialog stays open and nothing is stored.
  if (!ValidateInputs()) return;
  ApplySettings();
  CDialog::OnOK();
}

void CSettingsDlgBase::StoreScreenLists()
{
  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  for (const ScreenList* list : lists)
    for (int e = 0; e < list->count; ++e)
      if (list->entries[e].box) NewSettingsInt(list->entries[e].offered) = Checked(list->entries[e].box);
}

void CSettingsDlgBase::ApplySettings()
{
  CSettings& s = g_Settings;
  CNewSettings& ns = g_NewSettings;
  const bool combined = m_layout.combined != 0;

  s.plusCylinder = Checked(5001);
  StoreListMicrometres(Combo(5002), s.vertexDistance);
  StoreListMicrometres(Combo(5003), s.zoneDiameter[0]);
  StoreListMicrometres(Combo(5004), s.zoneDiameter[1]);
  StoreListMicrometres(Combo(5005), s.zoneDiameter[2]);
  s.captureColorImage = Checked(7135);
  s.colorImageAuto = Checked(7079);
  s.autofixation = Checked(5008);
  // Stored as on only together with autofixation, the same rule the box follows.
  s.fogging = Checked(5008) && Checked(5007);
  s.maxManualScanDiameter = ScanDiameter(Text(5009));
  s.maxAutoScanDiameter = ScanDiameter(Text(5011));
  s.showAnimatedScan = Checked(5010);
  s.dateFormat = Checked(7077) ? 1 : Checked(7078) ? 2 : 0;
  s.irDotsAlignment = Checked(7314) ? 0 : 1;

  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  for (const ScreenList* list : lists)
    for (int e = 0; e < list->count; ++e) {
      const ScreenEntry& entry = list->entries[e];
      if (!entry.edit) continue;
      if (entry.slot < 0) ns.SetDofComparisonName(Text(entry.edit));
      else s.SetDisplayName(entry.group, entry.slot, Text(entry.edit));
    }

  BYTE* defaults[3] = {&s.defaultWfDisplay, &s.defaultCtDisplay, &s.defaultWfCtDisplay};
  for (int l = 0; l < 3; ++l) {
    // Holds when no radio is checked; below 0 the stored default stays.
    int code = lists[l]->fallback;
    for (int e = 0; e < lists[l]->count; ++e) {
      const ScreenEntry& entry = lists[l]->entries[e];
      // Hidden rows have a negative code and are passed over even if their radio is checked.
      if (entry.code >= 0 && Checked(entry.radio)) {
        code = entry.code;
        break;
      }
    }
    if (code >= 0) *defaults[l] = (BYTE)code;
    // The combined edition's iris-imaging row also opens the CT summary on that view.
    if (combined && l == 1 && code >= 0 && Checked(7291)) ns.ctIrisView[3] = 1;
  }

  s.lumoraEnabled = Checked(7127);
  s.fixationLightOff = Checked(7131) ? 0 : 1;
  s.fixationLightTime = ReadInt(Text(8362));
  s.showSimK = Checked(7082);
  ns.taskShortcuts = Checked(7142);
  ns.averageThreeExams = Checked(7143);

  // Both the stored task and the pending copy take the name, because a changed copy replaces the
  // whole task further down and would bring an earlier name back.
  for (int t = 0; t < 5; ++t) {
    const CString name = TrimWhiteSpace(Text(kTaskEdits[t]));
    ns.SetTaskName(t, name);
    m_TaskCopies[t].SetName(name);
  }

  s.showSendArKr = Checked(7132);
  s.exportJpg = Checked(7133);
  s.exportLads = Checked(7136);
  WriteIniString(g_SystemIniSection, L"Export Folder", Text(7071), g_SystemIniPath);
  s.roundToHundredth = Checked(7316) ? 0 : 1;
  s.autoExcelRecord = Checked(7139);
  WriteIniString(g_SystemIniSection, L"Export Excel Folder", Text(7074), g_SystemIniPath);
  ns.quenbyDisplay = 1;

  // After a Default the built-in values win, unless the lens dialog was confirmed since, which
  // clears the flag.
  for (int i = 0; i < 9; ++i)
    LensThreshold(i) = m_ResetControlsChosen ? kBuiltInLensThresholds[i] : m_LensThresholdCopy[i];

  // The offers go in before the pending display defaults, which bring their own offers.
  StoreScreenLists();
  if (m_RelayoutOnOk) ApplyPendingDefaults();

  // Whole copies go in first; the combined dialog then sets each flag from its box, so the box has
  // the last word.
  for (int t = 0; t < 5; ++t) {
    if (m_TaskChanged[t]) ns.tasks[t] = m_TaskCopies[t];
    if (combined) ns.tasks[t].active = Checked(kTaskBoxes[t]);
  }
  ApplyTaskDisplayPresets();
}

void CSettingsDlgBase::ApplyTaskDisplayPresets() { ::ApplyTaskDisplayPresets(m_layout.combined != 0); }

// ---- Default ---------------------------------------------------------------------------------

void CSettingsDlgBase::ChooseDefaults()
{
  CSettingsDefaultDlg dlg(this);
  if (dlg.DoModal() == IDOK) {
    m_ResetControlsChosen = dlg.m_ResetControls;
    m_ResetDisplaysChosen = dlg.m_ResetDisplays;
    // The simplified edition offers no spreadsheet choice; its display reset brings one.
    m_ResetSpreadsheetChosen = m_layout.simplified ? 0 : dlg.m_ResetSpreadsheet;
  } else {
    m_ResetControlsChosen = m_ResetDisplaysChosen = m_ResetSpreadsheetChosen = 0;
  }
}

void CSettingsDlgBase::OnDefault()
{
  ChooseDefaults();
  if (m_ResetControlsChosen) {
    ResetControls();
    for (int t = 0; t < 5; ++t) {
      // The presets wait as changed copies, so the stored tasks are replaced at the next store and
      // not yet.
      m_TaskCopies[t] = MakeTaskPreset(t, m_layout.combined != 0);
      m_TaskChanged[t] = 1;
    }
  }
  // Nothing is reset yet; ApplySettings sees the mark and calls ApplyPendingDefaults.
  if (m_ResetDisplaysChosen || m_ResetSpreadsheetChosen) m_RelayoutOnOk = 1;
  Repaint();
}

// Puts the built-in values into the controls and not into the records; those follow when
// ApplySettings reads the controls.
void CSettingsDlgBase::ResetControls()
{
  const bool combined = m_layout.combined != 0;
  Check(5001, 0);
  Combo(5002).SelectString(-1, L"12.0");
  Combo(5003).SelectString(-1, L"2.0");
  Combo(5004).SelectString(-1, L"3.0");
  Combo(5005).SelectString(-1, L"5.0");
  Check(7316, 1);
  Check(7317, 0);
  Check(5008, 1);
  Check(5007, 1);
  Enable(5007, 1);
  Check(7131, 1);
  Show(8362, 1);
  Show(8363, 1);
  SetDlgItemText(8362, L"60");
  SetDlgItemText(5009, L"3.0");
  SetDlgItemText(5011, L"6.5");
  Check(5010, 0);
  Check(7076, 1);
  Check(7077, 0);
  Check(7078, 0);
  Check(7314, 1);
  Check(7315, 0);
  Enable(7314, 1);
  Enable(7315, 1);
  Check(7143, 0);
  Check(7127, 0);
  Check(7132, 0);

  Check(7083, 1);
  Check(7082, 0);
  Check(7134, 1);
  Check(7133, 0);
  Check(7136, 0);
  SetDlgItemText(7071, L"C:\\Halden\\Export Data");
  Check(7139, 0);
  SetDlgItemText(7074, L"C:\\Halden\\Export Excel Data");
  Check(7135, 0);
  for (int id : {7079, 7080, 8482, 8483}) Show(id, 0);

  Check(7142, 1);
  ShowTaskShortcutControls();
  Enable(kAdvancedSetting, 1);
  for (int t = 0; t < 5; ++t) {
    Check(kTaskRadios[t], t == 0);
    SetDlgItemText(kTaskEdits[t], MakeTaskPreset(t, combined).GetName());
    // The combined edition starts with the first task alone, the other with all five; the first is
    // selected in both.
    const int enabled = combined ? t == 0 : 1;
    Check(kTaskBoxes[t], enabled);
    Enable(kTaskEdits[t], enabled);
    Enable(kTaskRadios[t], enabled);
  }
  m_ShortcutTaskIndex = 0;

  const ScreenList* lists[3] = {&m_layout.wf, &m_layout.ct, &m_layout.wfct};
  const ScreenReset* resets[3] = {&m_layout.wfReset, &m_layout.ctReset, &m_layout.wfctReset};
  for (int l = 0; l < 3; ++l) {
    const ScreenList& list = *lists[l];
    for (int e = 0; e < list.count; ++e) {
      const ScreenEntry& entry = list.entries[e];
      if (entry.code < 0) continue;  // the hidden row stays as it is
      // A row without a box is offered whatever the table says.
      const int offered = entry.box ? resets[l]->offered[e] : 1;
      if (entry.box) Check(entry.box, offered != 0);
      // 2: offered, with the radio's enabled state left as it was.
      if (offered != 2) Enable(entry.radio, offered != 0);
      if (entry.edit) Enable(entry.edit, offered != 0);
    }
    Check(list.entries[resets[l]->defaultEntry].radio, 1);
  }
  for (int n = 0; n < m_layout.resetNameCount; ++n)
    SetDlgItemText(m_layout.resetNames[n].edit, m_layout.resetNames[n].name);
  // Counted from the boxes, so it follows the loop that sets them.
  if (combined) SetCounters();
}
