// The combined edition's custom task dialog: four more displays, names of any script, its own
// presets and layout.
#pragma once

#include "settingsui/TaskSettinigDlg.h"

class CTaskSettinigMarlixDlg : public CTaskSettinigDlg {
public:
  CTaskSettinigMarlixDlg(CWnd* parent, const CTask& task, int taskIndex);
};

const DialogTemplate& TaskSettinigMarlixTemplate();
