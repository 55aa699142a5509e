/*
 * Writes factory values into display records and tasks. Most functions copy whole records out of
 * g_Settings.maps into g_NewSettings and then override single fields, so g_Settings has to be
 * filled beforehand and whatever is not overridden follows it. SetDefaultDisplays620 is the
 * exception that changes g_Settings itself. Within a record, type and unitsMm must be set before
 * the half step or the palette, because those two choose which of the eight colour scales is
 * written.
 */
#include "settings/DefaultTasks.h"

#include "platform/base/CodePage.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace SettingsMask;

// Replaces the record's fixed mask; FillFixedMask also clears terms 0 to 2.
void SetMaskType(CMapSettings& r, int type) { FillFixedMask(r.mask, type); }


void SetCompactPanels(CMapSettings& r)
{
  r.rmsMode = 1;
  r.hideDetails = 1;
  r.hideDetails2 = 1;
}


// Fills only the scale that the current type and units select, so a later change of either can
// leave the record showing another scale.
void SetPalette1(CMapSettings& r) { r.SetDefaultColors(1); }

// The axial-map record that closes the visual-acuity and Dorvy presets.
void SetAxialKeratometryRecord(CMapSettings& r)
{
  r.type = MAP_AXIAL;
  SetSolidViewFlags(r);
  r.showEyeImage = 1;
  SetNoEyeOverlays(r);
  r.unitsMm = 0;
  r.showMap = 1;
  r.showNumbers = 0;
  r.translucent = 0;
  r.showKeratometry = 1;
}

// Copies complete records, scales included, to consecutive places from records[0] on. The target
// must have room for as many records as there are indices.
void CopyMaps(CMapSettings* records, std::initializer_list<int> indices)
{
  int i = 0;
  for (int index : indices) records[i++] = g_Settings.maps[index];
}

// Builds four topography records from four consecutive maps starting at firstMap. Only the first
// type varies between callers; the other three are elevation, local radius and refractive.
void SetTopographyPreset(CMapSettings* r, int firstMap, int firstType)
{
  CopyMaps(r, {firstMap, firstMap + 1, firstMap + 2, firstMap + 3});
  const int types[4] = {firstType, MAP_Z_ELEVATION, MAP_LOCAL_ROC, MAP_REFRACTIVE};
  for (int i = 0; i < 4; ++i) r[i].type = types[i];
  // Units come before the palette in the loop below. Local radius in mm uses scale 3 with reversed
  // colours, while in dioptres it would use scale 2 in normal order. Record 3 keeps the units of
  // its source map.
  r[0].unitsMm = 0;
  r[2].unitsMm = 1;
  r[1].refSurface = 0;
  for (int i = 0; i < 4; ++i) {
    SetSolidViewFlags(r[i]);
    r[i].showMap = 1;
    r[i].showEyeImage = 1;
    r[i].showNumbers = 0;
    SetNoEyeOverlays(r[i]);
    r[i].translucent = 0;
    // The reset touches all eight scales but no colours; the palette then recolours just the scale
    // in use.
    r[i].ResetColorScales();
    SetPalette1(r[i]);
  }
}

// Ties a task slot to the shared display it normally shows. If that display no longer carries the
// expected name, preset fills the slot's own four records instead.
struct PresetCheck {
  int taskSlot;
  int group;  // 0 wavefront, 1 topography, 2 combined
  int displaySlot;
  const wchar_t* name;
  void (*preset)(CMapSettings*);
};

// One task's factory content: codes fill the slots in order, and their number becomes the task's
// display count.
struct TaskDefault {
  const wchar_t* name;
  std::vector<int> codes;
  std::vector<PresetCheck> presets;
};

// Returns five tasks in task-number order. Topography changes the codes of the first and the codes
// and name of the last.
std::vector<TaskDefault> TaskDefaults(bool topography)
{
  // One entry serves both variants because code 9 stands at slot 1 in either code list.
  const PresetCheck dorvy = {1, 2, 0, L"Dorvy Analysis", SetDefaultDorvyAnalysisDisplay};
  TaskDefault task0 = topography ? TaskDefault{L"Cataract Evaluation", {30, 9, 11, 32, 12}, {dorvy}}
                                 : TaskDefault{L"Cataract Evaluation", {10, 9, 12}, {dorvy}};
  TaskDefault task4 = topography ? TaskDefault{L"Accomm and DOF Analysis", {13, 31}, {}}
                                 : TaskDefault{L"Accommdation Analysis", {13}, {}};
  return {
      task0,
      {L"Vision Diagnostics",
       {2, 3, 4, 5, 6, 7},
       {{3, 2, 2, L"Visual Acuity", SetDefaultVisualAcuityDisplay},
        {4, 1, 0, L"CT Summary", SetDefaultCtSummaryDisplay}}},
      {L"Corneal Diagnostics",
       {6, 8, 5, 9},
       {{0, 1, 0, L"CT Summary", SetDefaultCtSummaryDisplay},
        {1, 1, 1, L"Keratometry", SetDefaultKeratometryDisplay},
        {2, 2, 2, L"Visual Acuity", SetDefaultVisualAcuityDisplay},
        {3, 2, 0, L"Dorvy Analysis", SetDefaultDorvyAnalysisDisplay}}},
      {L"Toric Planner", {12}, {}},
      task4,
  };
}

}  // namespace

void SetSolidViewFlags(CMapSettings& r)
{
  r.view3d = 0;
  r.showSolid = 1;
  r.showMesh = 1;
  r.normalSize = 1;
}

void SetNoEyeOverlays(CMapSettings& r)
{
  r.showPupil = 0;
  r.showVertex = 0;
  r.showLimbus = 0;
}

// Writes through GetColorScale, so it also brings that scale's count into range.
void SetHalfStep(CMapSettings& r) { r.GetColorScale().step = 0.5; }

// Rewrites every task from the table. It reads the shared display names, so those must be in place
// before it runs.
void SetDefaultTasks()
{
  g_NewSettings.taskShortcuts = 1;
  std::vector<TaskDefault> defaults = TaskDefaults(g_HasTopography == 1);
  // The table is indexed by task number, so kTaskCount must not exceed its five entries.
  for (int i = 0; i < kTaskCount; ++i) {
    CTask& task = g_NewSettings.tasks[i];
    const TaskDefault& def = defaults[i];
    task.active = i == 0 ? 1 : 0;
    task.currentSlot = 0;
    for (int& own : task.ownDefinition) own = 0;
    // Discards a stored code list, so the plain name below is the one read back.
    std::memset(task.nameCodes, 0, 8);
    // Slots past the end of the code list get 0, which GetDisplayTypeName shows as an empty name.
    for (int slot = 0; slot < kTaskSlots; ++slot)
      task.displayCode[slot] = slot < (int)def.codes.size() ? def.codes[slot] : 0;
    for (const PresetCheck& check : def.presets) {
      // SetDefaultDisplays620 names group 2, slot 2 "M T F", for example. That differs from
      // "Visual Acuity", so the task gets its own records and ownDefinition is set. When the name
      // matches, the slot's records are left untouched and the flag stays 0.
      if (g_Settings.GetDisplayName(check.group, check.displaySlot) != check.name) {
        check.preset(task.maps[check.taskSlot]);
        task.ownDefinition[check.taskSlot] = 1;
      }
    }
    // Cut at the field's width with no terminator when full, as the task names are stored.
    std::string name = WideToAnsi(def.name);
    // Zeroing first ends a shorter name with zeros and leaves nothing of a longer old one behind.
    std::memset(task.name, 0, sizeof task.name);
    std::memcpy(task.name, name.data(), std::min(name.size(), sizeof task.name));
    task.displayCount = (int)def.codes.size();
  }
}

// Starts from maps 54 to 57. Record 0 is turned into internal acuity, records 1 and 2 keep their
// copied types, and record 3 becomes the axial map.
void SetDefaultVisualAcuityDisplay(CMapSettings* r)
{
  CopyMaps(r, {54, 55, 56, 57});
  r[0].type = MAP_INTERNAL_ACUITY;
  SetSolidViewFlags(r[0]);
  r[0].zoneRadius = 5000;
  SetMaskType(r[0], TotalNoDefocus);
  r[0].pistonFlag = 1;
  r[0].tiltFlag = 1;
  r[0].letterSize = 70;
  r[0].letterRotation = 0;
  for (int i = 0; i < 3; ++i) {
    r[i].normalSize = 1;
    r[i].showEyeImage = 0;
    r[i].letterType = 0;
    SetCompactPanels(r[i]);
    SetPalette1(r[i]);
  }
  SetAxialKeratometryRecord(r[3]);
  // Only the scale settings are reset here; the colours remain those copied from map 57.
  r[3].ResetColorScales();
}

void SetDefaultCtSummaryDisplay(CMapSettings* r) { SetTopographyPreset(r, 27, MAP_AXIAL); }

// Takes maps 31 to 34. The enlargement must follow the shared preset, which sets normalSize to 1
// in all four records.
void SetDefaultKeratometryDisplay(CMapSettings* r)
{
  SetTopographyPreset(r, 31, MAP_KERATOMETRY);
  r[0].normalSize = 0;  // shown enlarged
}

// Starts from maps 46 to 49. Records 1 and 2 keep their copied types and colours and change only
// in size and panels.
void SetDefaultDorvyAnalysisDisplay(CMapSettings* r)
{
  CopyMaps(r, {46, 47, 48, 49});
  r[0].type = MAP_INTERNAL_RMS;
  SetSolidViewFlags(r[0]);
  r[0].zoneRadius = 5000;
  SetMaskType(r[0], TotalNoDefocus);
  r[0].pistonFlag = 1;
  r[0].tiltFlag = 1;
  r[0].splitView = 1;
  for (int i = 0; i < 4; ++i) {
    r[i].normalSize = 1;
    SetCompactPanels(r[i]);
  }
  // Reset before palette: both write the colour count, and the palette's must be the one that
  // stays.
  r[0].ResetColorScales();
  SetPalette1(r[0]);
  SetAxialKeratometryRecord(r[3]);
  r[3].ResetColorScales();
  SetPalette1(r[3]);
}

void SetDefaultOuOverviewMaps()
{
  CMapSettings* r = g_NewSettings.overviewMaps;
  CopyMaps(r, {27, 4, 6});
  r[2].letterSize = 70;
}

// Fills six records, the first three from the same maps as the OU overview, and then the nine lens
// limits.
void SetDefaultIolSelectionMaps()
{
  CMapSettings* r = g_NewSettings.iolSelectionMaps;
  CopyMaps(r, {27, 4, 6, 46, 47, 48});
  r[2].letterSize = 70;
  for (int i = 3; i < 6; ++i) {
    r[i].view3d = 0;
    r[i].letterSize = 70;
  }
  // In the order of the IolSelectionThresholds accessors: 0.65 and 0.5 mm for the upper and lower
  // alpha, 0.2 µm corneal, 1.0 D astigmatism, then the four SA limits. The ninth limit has a field
  // of its own.
  const double thresholds[8] = {0.65, 0.5, 0.2, 1.0, 0.14, 0.2, 0.25, 0.3};
  for (int i = 0; i < 8; ++i) g_NewSettings.iolThresholds[i] = thresholds[i];
  g_NewSettings.iolThreshold9 = 0.2;
}

void SetDefaultWfCtSummaryMaps()
{
  CMapSettings* r = g_NewSettings.wfCtSummaryMaps;
  CopyMaps(r, {54, 55, 56, 57});
  for (int i = 0; i < 4; ++i) {
    r[i].normalSize = 1;
    r[i].rmsMode = 1;
  }
  // Leaves just terms 3 and 5 on in the first three records; the fourth keeps its copied mask.
  for (int i = 0; i < 3; ++i) SetMaskType(r[i], Astigmatism);
}

// Records 0 to 2 are set field by field, not copied, so fields not named here keep their earlier
// values. Record 3 is a copy of map 49. The patient records are then derived from these four.
void SetDefaultOrlithAndDofMaps()
{
  CNewSettings& ns = g_NewSettings;
  CMapSettings* r = ns.orlithAnalysisMaps;
  r[0].type = MAP_INTERNAL_MTF;
  r[1].type = MAP_INTERNAL_ACUITY;
  r[2].type = MAP_OPACITY;
  r[3] = g_Settings.maps[49];
  for (int i = 0; i < 3; ++i) {
    SetSolidViewFlags(r[i]);
    r[i].zoneRadius = 5000;
    r[i].pistonFlag = 1;
    r[i].tiltFlag = 1;
    r[i].showEyeImage = 0;
    SetNoEyeOverlays(r[i]);
    r[i].translucent = 0;
    r[i].showMap = 1;
    r[i].showNumbers = 0;
    r[i].showKeratometry = 0;
    r[i].showAstigAxes = 0;
    // The MTF and acuity records take terms 6 and up; the opacity record also takes the
    // astigmatism terms 3 and 5.
    SetMaskType(r[i], i < 2 ? HoTotal : TotalNoDefocus);
    r[i].ResetColorScales();
    SetHalfStep(r[i]);
    // Must follow the reset: the opacity ramp sets its count to 11, which the reset would turn
    // back into 15.
    SetPalette1(r[i]);
  }
  for (int i = 0; i < 4; ++i) {
    r[i].letterType = 0;
    r[i].letterSize = 70;
    r[i].letterRotation = 0;
  }
  r[0].showRadialAverage = 1;
  r[0].hideDetails = 1;
  r[0].hideDetails2 = 1;
  r[1].splitView = 0;
  r[1].rmsMode = 1;
  r[3].showEyeImage = 1;
  r[3].showKeratometry = 1;
  r[3].showSimKAxes = 1;
  r[3].showAstigAxes = 1;

  // From the records just set, so that running this twice gives the same result.
  CMapSettings* p = ns.orlithPatientMaps;
  p[0] = r[1];
  // Corneal, internal and total acuity all use scale 0, so the colours copied from r[1] still
  // apply after the type changes.
  p[0].type = MAP_CORNEA_ACUITY;
  p[0].hideDetails = 1;
  p[1] = r[1];
  p[2] = r[1];
  p[2].type = MAP_ACUITY;
  p[3] = r[3];
  p[4] = r[2];
  p[4].showEyeImage = 1;
  p[4].showVertex = 1;
  p[4].showLimbus = 1;

  SetDefaultDofMaps();
}

// Both sets are fresh copies of the refraction records, so a later change to those does not reach
// them until this runs again.
void SetDefaultDofMaps()
{
  CNewSettings& ns = g_NewSettings;
  for (int i = 0; i < 4; ++i) {
    ns.dofMaps[i] = g_Settings.maps[4 + i];
    ns.dofMaps[i].type = MAP_DEPTH_OF_FOCUS;
    ns.dofMaps[i].normalSize = 0;
    ns.dofComparisonMaps[i] = g_Settings.maps[4 + i];
    ns.dofComparisonMaps[i].type = MAP_THROUGH_FOCUS;
    ns.dofComparisonMaps[i].normalSize = 0;
  }
}

void ClearScreenFlags()
{
  CNewSettings& ns = g_NewSettings;
  ns.vessantZoneOu = 0;
  ns.vessantZoneCompare = 0;
  for (int i = 0; i < 4; ++i) {
    ns.vessantZoneSingle[i] = 0;
    ns.vessantZoneSingle2[i] = 0;
  }
}

void SetDefaultQuenbyMaps()
{
  CNewSettings& ns = g_NewSettings;
  ns.quenbyDisplay = 1;
  // Pointers to both arrays let one loop set them: 0 to 3 are the refraction records, 4 to 7 the
  // aberration records.
  CMapSettings* all[8];
  for (int i = 0; i < 4; ++i) {
    all[i] = &ns.quenbyRefractionMaps[i];
    all[4 + i] = &ns.quenbyAberrationMaps[i];
  }
  for (int i = 0; i < 8; ++i) {
    CMapSettings& m = *all[i];
    // Entries 4 and 5 become wavefront maps, 6 and 7 RMS. In each pair the even entry takes terms
    // from 3 up and the odd one from 6 up.
    m.type = i < 4 ? MAP_ACUITY : (i < 6 ? MAP_WAVEFRONT : MAP_RMS);
    SetMaskType(m, i % 2 == 0 ? Total : HoTotal);
    SetSolidViewFlags(m);
    m.zoneRadius = 5000;
    m.pistonFlag = 0;
    m.tiltFlag = 0;
    m.showEyeImage = 0;
    SetNoEyeOverlays(m);
    m.translucent = 0;
    m.unitsMm = 0;
    m.showMap = 1;
    m.showNumbers = 0;
    m.showKeratometry = 0;
    if (i < 6) {
      m.letterSize = 70;
      m.letterType = 0;
      m.letterRotation = 0;
      // The RMS records keep their own colours.
      SetHalfStep(m);
      SetPalette1(m);
    }
  }
  // These two are the RMS records, entries 6 and 7 of the loop above.
  ns.quenbyAberrationMaps[2].splitView = 0;
  ns.quenbyAberrationMaps[3].splitView = 1;
}

void SetDefaultDisplays620()
{
  CSettings& s = g_Settings;
  struct Name {
    int group, slot;
    const wchar_t* name;
  } names[] = {
      {0, 0, L"Visual Acuity"}, {0, 1, L"WF/RMS"},         {0, 2, L"Angle K/A"},          {0, 3, L"Custom"},
      {0, 4, L"Depth of Focus"}, {1, 0, L"CT Summary"},    {1, 1, L"Keratometry"},        {1, 2, L"3D Z-Elevation"},
      {1, 4, L"Brenn Iris Imaging"}, {1, 3, L"Custom"},    {2, 0, L"Dorvy Analysis"},     {2, 1, L"Summary"},
      {2, 2, L"M T F"},          {2, 4, L"Astigmatism Source"}, {2, 3, L"Custom"},        {2, 7, L"Angle K/A"},
  };
  for (const Name& n : names) {
    s.SetDisplayName(n.group, n.slot, n.name);
    // The comparison name lives in the second settings record, so it is set along with its partner
    // here.
    if (n.group == 0 && n.slot == 4) g_NewSettings.SetDofComparisonName(L"Depth of Focus Comparison");
  }

  CMapSettings* m = s.maps;
  m[54].type = MAP_INTERNAL_MTF;
  m[54].view3d = 0;
  m[54].normalSize = 1;
  m[54].zoneRadius = 5000;
  SetMaskType(m[54], HoTotal);
  m[54].pistonFlag = 1;
  m[54].tiltFlag = 1;
  m[54].showSolid = 1;
  m[54].showMesh = 1;
  m[54].letterSize = 70;
  m[54].letterRotation = 0;
  // Maps 55 and 56 change only in type, mask and letter type; their other fields stay as they
  // were.
  m[55].type = MAP_CORNEA_MTF;
  m[56].type = MAP_MTF;
  SetMaskType(m[55], HoTotal);
  SetMaskType(m[56], HoTotal);
  for (int i = 54; i <= 56; ++i) m[i].letterType = 0;
  // Sets type and units first, so the half step and palette below land on scale 0, the axial scale
  // in dioptres.
  SetAxialKeratometryRecord(m[57]);
  SetHalfStep(m[57]);
  SetPalette1(m[57]);

  const int types[4] = {MAP_AXIAL, MAP_ACUITY, MAP_CORNEA_RMS, MAP_CT_EYE_IMAGE};
  for (int i = 0; i < 4; ++i) m[27 + i].type = types[i];
  SetMaskType(m[27], HoTotal);
  SetMaskType(m[28], HoTotal);
  m[28].zoneRadius = 2000;
  m[29].zoneRadius = 2000;
  // Units are settled before the loop colours the records: with unitsMm at 1, map 27 would be
  // given scale 1 and reversed colours.
  m[27].unitsMm = 0;
  m[27].showKeratometry = 1;
  m[28].letterSize = 100;
  m[28].refSurface = 0;
  m[29].unitsMm = 1;
  for (int i = 27; i <= 30; ++i) {
    SetSolidViewFlags(m[i]);
    m[i].showMap = 1;
    m[i].showEyeImage = 1;
    m[i].showNumbers = 0;
    SetNoEyeOverlays(m[i]);
    m[i].showRings = 0;
    m[i].translucent = 0;
    SetHalfStep(m[i]);
    SetPalette1(m[i]);
  }

  s.defaultWfDisplay = 11;
  s.defaultCtDisplay = 11;
  s.defaultWfCtDisplay = 6;
}
