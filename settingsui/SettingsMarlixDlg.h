// The settings dialog of the combined wavefront-and-topography edition and the editions built on
// it: every button labelled by a static text to its right.
#pragma once

#include "settingsui/SettingsDlgBase.h"

class CSettingsMarlixDlg : public CSettingsDlgBase {
public:
  explicit CSettingsMarlixDlg(CWnd* parent);
};

const DialogTemplate& SettingsMarlixTemplate();
