// The second settings record, stored byte for byte in "\newsettings620" and its older versions.
#pragma once

#include "settings/MapSettings.h"
#include "settings/Task.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

constexpr int kTaskCount = 5;
constexpr int kDofNameWidth = 30;

struct CNewSettings {
  int32_t siaIncision[2];  // degrees; set 1 uses element 0, set 0 element 1
  double siaCylinder[2];  // dioptres
  int32_t serviceAcquisition;  // run-time flag
  int32_t colorCapturePhase;  // run-time flag
  double columnWidths[4][11];  // fractions of the screen width
  int32_t ctIrisView[4];
  CMapSettings overviewMaps[4];
  int32_t screenshotFormat;  // 0 JPEG, 1 PNG, 2 BMP, 3 DICOM
  int32_t spare5620;
  CMapSettings quenbyRefractionMaps[4];
  CMapSettings quenbyAberrationMaps[4];
  BYTE quenbyDisplay;
  BYTE spare16057[7];
  CMapSettings iolSelectionMaps[6];
  double iolThresholds[8];  // the ninth is iolThreshold9
  CMapSettings wfCtSummaryMaps[4];
  CTask tasks[kTaskCount];
  // Vessant zone flags of the wavefront screens, copied into their sub-displays on opening.
  int32_t vessantZoneOu;
  int32_t vessantZoneCompare;
  int32_t vessantZoneSingle[4];
  int32_t vessantZoneSingle2[4];
  int32_t taskShortcuts;
  int32_t spare239372;
  double iolThreshold9;
  int32_t averageThreeExams;
  int32_t spare239388;
  CMapSettings orlithAnalysisMaps[4];
  int32_t wfDisplaySelection[8];
  int32_t ctDisplaySelection[8];
  int32_t wfCtDisplaySelection[9];
  int32_t spare244708;
  CMapSettings orlithPatientMaps[5];
  CMapSettings dofMaps[4];
  char dofName[2 + kDofNameWidth];  // marker "OK", then the name
  BYTE spare256480[268];
  int32_t wfDisplaySelection2[2];
  BYTE spare256756[28];
  CMapSettings dofComparisonMaps[4];
  char excelWfExtraColumns[30];
  char excelWfCtExtraColumns[30];
  int32_t wfCtDisplaySelection2[2];
  BYTE spare262068[24];
  char dofNameCodes[200];
  BYTE spare262292[202804];

  // Accepts only a member of exactly the size of this record.
  int LoadFile(const CString& path);

  void SetTaskName(int task, const CString& name);
  CString GetTaskName(int task) const;
  void SetDofComparisonName(const CString& name);
  CString GetDofComparisonName() const;
  // Whether SetDofComparisonName keeps the whole name.
  SettingsNameFit CheckDofComparisonName(const CString& name, wchar_t* lost = nullptr) const;
};

static_assert(sizeof(CNewSettings) == 465096);
static_assert(offsetof(CNewSettings, siaIncision) == 0);
static_assert(offsetof(CNewSettings, siaCylinder) == 8);
static_assert(offsetof(CNewSettings, serviceAcquisition) == 24);
static_assert(offsetof(CNewSettings, colorCapturePhase) == 28);
static_assert(offsetof(CNewSettings, columnWidths) == 32);
static_assert(offsetof(CNewSettings, ctIrisView) == 384);
static_assert(offsetof(CNewSettings, overviewMaps) == 400);
static_assert(offsetof(CNewSettings, screenshotFormat) == 5616);
static_assert(offsetof(CNewSettings, spare5620) == 5620);
static_assert(offsetof(CNewSettings, quenbyRefractionMaps) == 5624);
static_assert(offsetof(CNewSettings, quenbyAberrationMaps) == 10840);
static_assert(offsetof(CNewSettings, quenbyDisplay) == 16056);
static_assert(offsetof(CNewSettings, iolSelectionMaps) == 16064);
static_assert(offsetof(CNewSettings, iolThresholds) == 23888);
static_assert(offsetof(CNewSettings, wfCtSummaryMaps) == 23952);
static_assert(offsetof(CNewSettings, tasks) == 29168);
static_assert(offsetof(CNewSettings, vessantZoneOu) == 239328);
static_assert(offsetof(CNewSettings, vessantZoneCompare) == 239332);
static_assert(offsetof(CNewSettings, vessantZoneSingle) == 239336);
static_assert(offsetof(CNewSettings, vessantZoneSingle2) == 239352);
static_assert(offsetof(CNewSettings, taskShortcuts) == 239368);
static_assert(offsetof(CNewSettings, spare239372) == 239372);
static_assert(offsetof(CNewSettings, iolThreshold9) == 239376);
static_assert(offsetof(CNewSettings, averageThreeExams) == 239384);
static_assert(offsetof(CNewSettings, spare239388) == 239388);
static_assert(offsetof(CNewSettings, orlithAnalysisMaps) == 239392);
static_assert(offsetof(CNewSettings, wfDisplaySelection) == 244608);
static_assert(offsetof(CNewSettings, ctDisplaySelection) == 244640);
static_assert(offsetof(CNewSettings, wfCtDisplaySelection) == 244672);
static_assert(offsetof(CNewSettings, spare244708) == 244708);
static_assert(offsetof(CNewSettings, orlithPatientMaps) == 244712);
static_assert(offsetof(CNewSettings, dofMaps) == 251232);
static_assert(offsetof(CNewSettings, dofName) == 256448);
static_assert(offsetof(CNewSettings, spare256480) == 256480);
static_assert(offsetof(CNewSettings, wfDisplaySelection2) == 256748);
static_assert(offsetof(CNewSettings, spare256756) == 256756);
static_assert(offsetof(CNewSettings, dofComparisonMaps) == 256784);
static_assert(offsetof(CNewSettings, excelWfExtraColumns) == 262000);
static_assert(offsetof(CNewSettings, excelWfCtExtraColumns) == 262030);
static_assert(offsetof(CNewSettings, wfCtDisplaySelection2) == 262060);
static_assert(offsetof(CNewSettings, spare262068) == 262068);
static_assert(offsetof(CNewSettings, dofNameCodes) == 262092);
static_assert(offsetof(CNewSettings, spare262292) == 262292);

constexpr int kNewSettingsSize = (int)sizeof(CNewSettings);
// Unpacked lengths of the older layouts: 6.0.0 shares the first 256,448 bytes; 5.3.1 the first
// 197,296 (four tasks) and the members from 239,328 to 239,387.
constexpr int kNewSettings600Size = 456448;
constexpr int kNewSettings531Size = 249384;
constexpr int kNewSettings600SharedSize = 256448;
constexpr int kNewSettings531SharedSize = 197296;

extern CNewSettings g_NewSettings;
// The older second records, held while the start-up converts them.
extern BYTE g_NewSettings600[kNewSettings600Size];
extern BYTE g_NewSettings531[kNewSettings531Size];

// The same for g_NewSettings.
int SaveNewSettingsFile(const CString& path);
int LoadNewSettings600File(BYTE* buffer, const CString& path);
int LoadNewSettings531File(const CString& path);

// The name of the display code in a task slot.
CString GetDisplayTypeName(const CNewSettings& settings, int task, int slot);
