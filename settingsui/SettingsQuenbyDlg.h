// The settings dialog of the simplified wavefront edition: a subset of the settings, its four
// default screens, and the Default, Backup and Load buttons of the other settings dialogs.
#pragma once

#include "settingsui/SettingsDlgBase.h"

class CSettingsQuenbyDlg : public CSettingsDlgBase {
public:
  explicit CSettingsQuenbyDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void ApplySettings() override;
  void RefreshControls() override;

  void OnAutofixation();
  void OnFixationLight();
  void OnThreeExamAveraging();
  void OnDefault();

private:
  void ShowFields();
  void ApplyThreeExamRule();
  void PlaceButtons();
};

const DialogTemplate& SettingsQuenbyTemplate();
