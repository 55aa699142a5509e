// How the settings dialogs read and show the stored numbers: lists of millimetres, scan
// diameters and whole numbers typed into edits, always in the C locale.
#pragma once

#include "platform/ui/Controls.h"

#include <cstdint>

double ReadSettingsDouble(const CString& text);
int ReadSettingsInt(const CString& text);
CString TrimWhiteSpace(CString text);
// Millimetres from a drop-down list times 1000; a list without a selection keeps the stored value.
void StoreListMicrometres(const CComboBox& list, int32_t& field);
// Typed millimetres to µm in steps of 100, limited to 2 to 8 mm.
int32_t ScanDiameter(const CString& text);
void FillList(CComboBox& list, double first, double last, double step);
// The first entry that begins with the value in millimetres; none when no entry does.
void SelectMicrometres(CComboBox& list, int32_t um);
