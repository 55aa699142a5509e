// The first settings record, stored byte for byte in "\settings620" and its older versions.
#pragma once

#include "settings/MapSettings.h"
#include "settings/StoredName.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

// A stored user name of a display slot: "OK" when set, then 18 characters, NUL-padded and
// not terminated when full.
struct DisplayNameEntry {
  char marker[2];
  char name[18];
};
static_assert(sizeof(DisplayNameEntry) == 20);

constexpr int kDisplayMapCount = 66;
constexpr int kDisplayNameWidth = 18;
constexpr int kNameCodesWidth = 200;
// Display groups and slots of the stored names.
constexpr int kDisplayGroups = 3;  // 0 wavefront, 1 topography, 2 combined
constexpr int kDisplaySlots = 8;

struct CSettings {
  int32_t plusCylinder;
  int32_t vertexDistance;  // micrometres
  int32_t zoneDiameter[3];  // micrometres
  int32_t autofixation;
  int32_t fogging;
  int32_t maxManualScanDiameter;  // micrometres
  int32_t showAnimatedScan;
  int32_t patientSortColumn;
  int32_t patientSortAscending;
  BYTE dateFormat;  // 0 MM-DD-YYYY, 1 DD-MM-YYYY, 2 YYYY-MM-DD
  BYTE spare45[3];
  int32_t irDotsAlignment;
  int32_t lumoraEnabled;
  int32_t fixationLightOff;
  int32_t showSendArKr;
  int32_t exportJpg;
  int32_t exportLads;
  int32_t spare72;
  BYTE defaultWfDisplay;
  BYTE defaultCtDisplay;
  BYTE defaultWfCtDisplay;
  BYTE spare79;
  int32_t spare80;
  int32_t databaseReadOnly;
  BYTE spare88[88];
  CMapSettings maps[kDisplayMapCount];

  // Tail; the record of older versions ends at maxAutoScanDiameter.
  int32_t fixationLightTime;  // seconds
  int32_t showSimK;
  DisplayNameEntry displayNamesB[9];  // entries 5 to 13 (slots 5 to 7), at [entry - 5]
  BYTE spare86428[352];
  int32_t roundToHundredth;
  DisplayNameEntry displayNamesA[15];  // slots 0 to 4, at slot + 5 x group
  GUID lastOperatorId;
  GUID lastPhysicianId;
  GUID lastClinicId;
  int32_t captureColorImage;
  int32_t colorImageAuto;
  char excelWfColumns[53];
  char excelCtColumns[68];
  char excelWfCtColumns[89];
  BYTE spare87350[2];
  int32_t autoExcelRecord;
  int32_t maxAutoScanDiameter;  // micrometres
  BYTE spare87360[2];
  char displayNameCodesA[15][kNameCodesWidth];
  // Code lists of displayNamesB, 200 bytes each; the last one is cut to 198 by the record's end.
  char displayNameCodesB[9 * kNameCodesWidth - 2];

  // Code list field of table B entry 5 to 13 and its width (198 for entry 13).
  char* GetDisplayNameCodesB(int entry, int& width);
  const char* GetDisplayNameCodesB(int entry, int& width) const;

  // Unpacks a settings file of this or any older, shorter version into the start of the record.
  int LoadFile(const CString& path);
  // The built-in defaults, with the newer members of both records.
  void LoadDefaults();
  // The display records of the fixed-layout screens, before a display opens.
  void ResetFixedDisplayMaps();

  void SetDisplayName(int group, int slot, const CString& name);
  CString GetDisplayName(int group, int slot) const;
  // Whether SetDisplayName keeps the whole name in that slot.
  SettingsNameFit CheckDisplayName(int group, int slot, const CString& name, wchar_t* lost = nullptr) const;
};

static_assert(sizeof(CSettings) == 92160);
static_assert(offsetof(CSettings, plusCylinder) == 0);
static_assert(offsetof(CSettings, vertexDistance) == 4);
static_assert(offsetof(CSettings, zoneDiameter) == 8);
static_assert(offsetof(CSettings, autofixation) == 20);
static_assert(offsetof(CSettings, fogging) == 24);
static_assert(offsetof(CSettings, maxManualScanDiameter) == 28);
static_assert(offsetof(CSettings, showAnimatedScan) == 32);
static_assert(offsetof(CSettings, patientSortColumn) == 36);
static_assert(offsetof(CSettings, patientSortAscending) == 40);
static_assert(offsetof(CSettings, dateFormat) == 44);
static_assert(offsetof(CSettings, irDotsAlignment) == 48);
static_assert(offsetof(CSettings, lumoraEnabled) == 52);
static_assert(offsetof(CSettings, fixationLightOff) == 56);
static_assert(offsetof(CSettings, showSendArKr) == 60);
static_assert(offsetof(CSettings, exportJpg) == 64);
static_assert(offsetof(CSettings, exportLads) == 68);
static_assert(offsetof(CSettings, spare72) == 72);
static_assert(offsetof(CSettings, defaultWfDisplay) == 76);
static_assert(offsetof(CSettings, defaultCtDisplay) == 77);
static_assert(offsetof(CSettings, defaultWfCtDisplay) == 78);
static_assert(offsetof(CSettings, spare80) == 80);
static_assert(offsetof(CSettings, databaseReadOnly) == 84);
static_assert(offsetof(CSettings, spare88) == 88);
static_assert(offsetof(CSettings, maps) == 176);
static_assert(offsetof(CSettings, fixationLightTime) == 86240);
static_assert(offsetof(CSettings, showSimK) == 86244);
static_assert(offsetof(CSettings, displayNamesB) == 86248);
static_assert(offsetof(CSettings, spare86428) == 86428);
static_assert(offsetof(CSettings, roundToHundredth) == 86780);
static_assert(offsetof(CSettings, displayNamesA) == 86784);
static_assert(offsetof(CSettings, lastOperatorId) == 87084);
static_assert(offsetof(CSettings, lastPhysicianId) == 87100);
static_assert(offsetof(CSettings, lastClinicId) == 87116);
static_assert(offsetof(CSettings, captureColorImage) == 87132);
static_assert(offsetof(CSettings, colorImageAuto) == 87136);
static_assert(offsetof(CSettings, excelWfColumns) == 87140);
static_assert(offsetof(CSettings, excelCtColumns) == 87193);
static_assert(offsetof(CSettings, excelWfCtColumns) == 87261);
static_assert(offsetof(CSettings, spare87350) == 87350);
static_assert(offsetof(CSettings, autoExcelRecord) == 87352);
static_assert(offsetof(CSettings, maxAutoScanDiameter) == 87356);
static_assert(offsetof(CSettings, spare87360) == 87360);
static_assert(offsetof(CSettings, displayNameCodesA) == 87362);
static_assert(offsetof(CSettings, displayNameCodesB) == 90362);

// Unpacked length of the older layout, which the built-in defaults also use.
constexpr int kOldSettingsSize = 87360;
constexpr int kSettingsSize = (int)sizeof(CSettings);

extern CSettings g_Settings;

// The spreadsheet column choices of both records as never made: every flag "0" and the first
// combined flag "3", which makes the next combined export ask for the choices first.
void ResetSpreadsheetColumnFlags();

// Packs all of g_Settings into the file; 1 when it was written, 0 when it could not be created.
int SaveSettingsFile(const CString& path);
