/*
 * Opens the settings dialog that fits the edition and brings the main window up to date after OK.
 * OnSettings picks the class; by the time DoModal returns IDOK the dialog has stored the settings,
 * so the column widths and the patient list are redone from the records. ApplyExamListWidths turns
 * the stored fractions of the screen width into pixels for the four exam lists.
 */
#include "settingsui/SettingsCommand.h"

#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "foundation/Helpers.h"
#include "screens/combined/WFCTIolWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settingsui/SettingsDlg.h"
#include "settingsui/SettingsIOLSelDlg.h"
#include "settingsui/SettingsMarlixDlg.h"
#include "settingsui/SettingsQuenbyDlg.h"

#include <algorithm>
#include <memory>

namespace {

void OnSettings(CMainWnd& wnd, UINT)
{
  // Copied before the dialog runs, because OK overwrites the record that it is compared with.
  const BYTE dateFormat = g_Settings.dateFormat;
  std::unique_ptr<CSettingsDlgBase> dlg;
  if (g_IsQuenbyEdition) dlg = std::make_unique<CSettingsQuenbyDlg>(&wnd);
  else if (g_HasTopography) dlg = std::make_unique<CSettingsMarlixDlg>(&wnd);
  else dlg = std::make_unique<CSettingsDlg>(&wnd);
  if (dlg->DoModal() == IDOK) {
    ApplyExamListWidths(wnd);
    if (g_Settings.dateFormat != dateFormat) wnd.FillPatientList();
    wnd.Invalidate(FALSE);
  }
  dlg.reset();
  wnd.m_PatientList.SetFocus();
}

// The lens screen's "Setting" opens on the stored limits.
int IolThresholdsFromScreen(CWnd* owner, double limits[9]) { return RunIolThresholdsDialog(owner, 0, limits); }

}  // namespace

void RegisterSettingsCommand()
{
  SetMainWndCommandHook(1008, &OnSettings);
  SetIolThresholdsDialogHook(&IolThresholdsFromScreen);
}

void ApplyExamListWidths(CMainWnd& wnd)
{
  const double w = GetSystemMetrics(SM_CXSCREEN);
  const double* f = g_NewSettings.columnWidths[0];
  for (int k = 0; k < 4; ++k) {
    CXPListCtrl& list = wnd.m_ExamLists[k];
    const bool wavefront = k < 2;
    for (int c = 0; c < (wavefront ? 10 : 11); ++c) {
      int width = RoundToInt(w * f[c]);
      // The version column keeps the room for a version text that it got when it was made.
      if (c == 3) width = std::max(width, list.GetColumnWidth(3));
      list.SetColumnWidth(c, width);
    }
    if (wavefront) {
      // The wavefront lists split stored column 10 in two: with w = 1000, f[2] = 0.046 and f[10] =
      // 0.3 these get 56 and 239 pixels.
      list.SetColumnWidth(10, RoundToInt(w * f[2] + 10));
      list.SetColumnWidth(11, RoundToInt(w * f[10] - w * f[2] - 15));
    }
  }
}
