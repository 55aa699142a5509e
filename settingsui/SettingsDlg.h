// The settings dialog of the editions without topography but the simplified one: every button
// carries its own text.
#pragma once

#include "settingsui/SettingsDlgBase.h"

class CSettingsDlg : public CSettingsDlgBase {
public:
  explicit CSettingsDlg(CWnd* parent);
};

const DialogTemplate& SettingsDlgTemplate();
