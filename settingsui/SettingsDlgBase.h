// What the two large settings dialogs share: the working copies and marks the dialog keeps while
// open, the typed-number checks of OK, the write-back of every control into the two settings
// records, the toggles and key filter of the numeric edits, the folder and spreadsheet buttons,
// and the Default button. Each dialog describes its own rows (which radio, name edit and box
// stands for which stored field) in a SettingsDlgLayout; the code below walks those tables.
#pragma once

#include "platform/ui/Dialog.h"
#include "settings/Task.h"

#include <cstddef>
#include <map>
#include <memory>

// One row of a summary-screen list: its default radio, its name edit or fixed label, its box.
struct ScreenEntry {
  int radio;
  int edit;   // 0: a fixed label (or the radio's own text)
  int label;  // the fixed label's static, 0 when none
  int box;    // 0: always offered
  int group, slot;  // name slot shown in the edit; slot -1 is the depth-of-focus comparison name
  int code;         // default-display code stored for the radio, -1 when it stores none
  size_t offered;   // byte position of the offered flag in the second record
};

struct ScreenList {
  const ScreenEntry* entries;
  int count;
  int fallback;  // stored when no radio is checked; -1 keeps the stored code
};

// The summary-screen rows after the control reset: offered flags per entry, the default entry
// and the names written into the name edits.
struct ScreenReset {
  const int* offered;  // one per entry of the list
  int defaultEntry;
};

struct ResetName {
  int edit;
  const wchar_t* name;
};

struct SettingsDlgLayout {
  ScreenList wf, ct, wfct;
  ScreenReset wfReset, ctReset, wfctReset;
  const ResetName* resetNames;
  int resetNameCount;
  // 1 for the combined edition's dialog: labels beside the buttons, the fall-back export
  // folders, the hidden WF row, the counters, the task reset rules and its own apply steps.
  int combined;
  // 1 for the simplified edition's dialog: its display reset differs and always brings the
  // spreadsheet defaults with it.
  int simplified;
};

class CSettingsDlgBase : public CDialog {
public:
  CSettingsDlgBase(const DialogTemplate& dialogTemplate, const SettingsDlgLayout& layout, CWnd* parent);
  ~CSettingsDlgBase() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Moves every control into the records; runs without validation too (Backup), never fails.
  virtual void ApplySettings();
  // Brings every control back to the records without rebuilding the lists (after a Load).
  virtual void RefreshControls();

  // The typed-number checks; on refusal the message was shown and the focus moved. 1 = fine.
  int ValidateInputs();
  // The display and task names: each must come back whole from the records.
  int ValidateNames();
  // Carries out the display and spreadsheet defaults that the Default button marked.
  void ApplyPendingDefaults();
  // Gives task slots of renamed summary displays their own copy of the kind's preset layout.
  void ApplyTaskDisplayPresets();

  // Command handlers.
  void OnAutofixation();
  void OnFixationLight();
  void OnCaptureColor();
  void OnCaptureAuto();
  void OnCaptureManual();
  void OnTaskShortcut();
  void OnThreeExamAveraging();
  void OnBrowseExportFolder();
  void OnBrowseExcelFolder();
  void OnSpreadsheetSettings();
  void OnDefault();
  void OnOptionClicked();
  void OnBackup();
  void OnLensSelection();
  void OnAdvancedSetting();
  void OnLoad();
  // The summary-screen boxes and default radios, by entry number of their list.
  void OnWFScreenBox(int entry);
  void OnCTScreenBox(int entry);
  void OnWFCTScreenBox(int entry);
  void OnWFCTDefaultRadio(int entry);
  void OnTaskShortcutRadio(int task);
  void OnTaskShortcutBox(int task);

  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnLButtonDown(UINT flags, CPoint point) override;

  void ShowTaskShortcutControls();
  void HideTaskShortcutControls();

  // The control of an id, or null; the typed forms assert the kind.
  CWnd* Control(int id) const;
  CButton& Button(int id) const;
  CEdit& Edit(int id) const;
  CComboBox& Combo(int id) const;
  int Checked(int id) const;
  void Check(int id, int on);
  void Show(int id, int show);
  void Enable(int id, int enable);
  CString Text(int id) const;

  CTask m_TaskCopies[5];
  int m_TaskChanged[5] = {};
  double m_LensThresholdCopy[9] = {};
  int m_ShortcutTaskIndex = 0;
  int m_RelayoutOnOk = 0;
  int m_ResetControlsChosen = 0;
  int m_ResetDisplaysChosen = 0;
  int m_ResetSpreadsheetChosen = 0;
  int m_SavedAlignmentMode = 0;

  const SettingsDlgLayout& m_layout;
  // The controls the checks of OK and the key filter read: the light box, its seconds, the
  // manual and the automatic scan diameter. The simplified edition's dialog names its own.
  int m_ValidatedIds[4] = {7131, 8362, 5009, 5011};

protected:
  // The opening and refresh steps both dialogs run, with the refresh's differences.
  void ShowRecords(bool opening);
  void ShowCaptureColor();
  void ShowExportFolders(bool fallBack);
  void ShowTaskRows();
  void ShowScreenLists(bool opening);
  void SetCounters();
  void ResetControls();
  // Asks which groups the Default button resets and keeps the choices.
  void ChooseDefaults();
  void StoreScreenLists();
  void Repaint();
  // Unchecks the list's default radios but the one named, and checks that one.
  void SelectDefault(const ScreenList& list, int radio);
  // A box of a lens of the summary lists; the kinds' own limits and fall-backs follow.
  void OnScreenBox(const ScreenList& list, int entry, int counter, const wchar_t* limitMessage);

private:
  std::map<int, std::unique_ptr<CWnd>> m_controls;
};

// The nine lens-selection thresholds in the dialog's order, and their built-in values.
double& LensThreshold(int index);
extern const double kBuiltInLensThresholds[9];
