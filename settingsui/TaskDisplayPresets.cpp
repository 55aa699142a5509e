/*
 * Gives task slots a fixed four-record layout when the summary display behind their kind has been
 * renamed. ApplyTaskDisplayPresets looks up each slot's kind in kPresets, compares the current
 * display name with the standard one and, if they differ, runs the row's preset on the slot's
 * records and marks them as its own. The presets defined here start by copying four template
 * records from g_Settings.maps, then overwrite selected fields; whatever they do not set keeps the
 * template's value.
 */
#include "settingsui/TaskDisplayPresets.h"

#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"

namespace {

using namespace SettingsMask;

// Copies records first to first + 3, so 27 takes 27 to 30. Whole records are replaced, so this has
// to come before any field is set, and r must have room for four.
void CopyTemplate(CMapSettings* r, int first)
{
  for (int i = 0; i < 4; ++i) r[i] = g_Settings.maps[first + i];
}

void ResetAndPalette(CMapSettings& r)
{
  r.ResetColorScales();
  r.SetDefaultColors(1);
}

void SurfaceOnly(CMapSettings& r)
{
  r.showSolid = 1;
  r.showMesh = 1;
}

// Group and slot locate the display whose current name is compared; the two names are the standard
// ones of the two editions.
struct KindPreset {
  int kind;
  int group, slot;
  const wchar_t* combinedName;
  const wchar_t* otherName;  // null: the other dialog has no row for the kind
  void (*preset)(CMapSettings*);
};

// A kind may appear once only, since the search stops at its first row. Kinds 5 and 14 can share
// the name Visual Acuity because the name is looked up by position.
const KindPreset kPresets[] = {
    {5, 2, 2, L"M T F", L"Visual Acuity", SetDefaultVisualAcuityDisplay},
    {6, 1, 0, L"CT Summary", L"CT Summary", SetTaskCtSummaryDisplay},
    {8, 1, 1, L"Keratometry", L"Keratometry", SetDefaultKeratometryDisplay},
    {9, 2, 0, L"Dorvy Analysis", L"Dorvy Analysis", SetDefaultDorvyAnalysisDisplay},
    {11, 0, 2, L"Angle K/A", L"Angle K/A", SetTaskAngleDisplay},
    {14, 0, 0, L"Visual Acuity", L"Visual Acuity", SetTaskVisualAcuityDisplay},
    {15, 0, 1, L"WF/RMS", L"WF/RMS", SetTaskWfRmsDisplay},
    {17, 1, 2, L"3D Z-Elevation", L"3D Z-Elevation", SetTaskZElevationDisplay},
    {18, 2, 1, L"Summary", L"Summary", SetTaskWfCtSummaryDisplay},
    {29, 2, 4, L"Astigmatism Source", L"Astigmatism Source", SetTaskAstigmatismSourceDisplay},
    {31, 0, 4, L"Depth of Focus", nullptr, SetTaskDepthOfFocusDisplay},
};

}  // namespace

void SetTaskCtSummaryDisplay(CMapSettings* r)
{
  CopyTemplate(r, 27);
  const int types[4] = {MAP_AXIAL, MAP_Z_ELEVATION, MAP_LOCAL_ROC, MAP_REFRACTIVE};
  for (int i = 0; i < 4; ++i) {
    r[i].type = types[i];
    r[i].view3d = 0;
    r[i].normalSize = 1;
    r[i].showEyeImage = 1;
    SetNoEyeOverlays(r[i]);
    SurfaceOnly(r[i]);
    r[i].translucent = 0;
    r[i].showMap = 1;
    r[i].showNumbers = 0;
    r[i].showKeratometry = 0;
  }
  r[0].unitsMm = 0;
  r[1].refSurface = 0;
  r[2].unitsMm = 1;
  // Run after the types, units and reference surface have been set on all the records.
  for (int i = 0; i < 4; ++i) ResetAndPalette(r[i]);
}

void SetTaskAngleDisplay(CMapSettings* r)
{
  CopyTemplate(r, 12);
  for (int i = 0; i < 4; ++i) {
    r[i].type = MAP_WF_EYE_IMAGE;
    // Only the first record gets a normalSize of 0.
    r[i].normalSize = i == 0 ? 0 : 1;
    r[i].showPupil = 1;
    r[i].showVertex = 1;
    r[i].showLimbus = 1;
  }
}

void SetTaskVisualAcuityDisplay(CMapSettings* r)
{
  CopyTemplate(r, 4);
  // The top-level pairing is by index: records 0 and 1 are refraction and 2 and 3 acuity, while
  // even ones use the Total mask and odd ones HoTotal. Piston and tilt are on for the even ones.
  const int types[4] = {MAP_REFRACTION, MAP_REFRACTION, MAP_ACUITY, MAP_ACUITY};
  const int masks[4] = {Total, HoTotal, Total, HoTotal};
  for (int i = 0; i < 4; ++i) {
    r[i].type = types[i];
    FillFixedMask(r[i].mask, masks[i]);
    r[i].pistonFlag = r[i].tiltFlag = i % 2 == 0 ? 1 : 0;
    r[i].zoneRadius = 5000;
    r[i].view3d = 0;
    r[i].normalSize = 1;
    SurfaceOnly(r[i]);
    r[i].viewChoice = 0;
    // The first two records are maps and take overlay and surface fields; the last two take letter
    // settings instead.
    if (i < 2) {
      r[i].showEyeImage = 0;
      SetNoEyeOverlays(r[i]);
      r[i].translucent = 0;
      r[i].showMap = 1;
      r[i].showNumbers = 0;
    } else {
      r[i].letterSize = 70;
      r[i].letterType = 0;
      r[i].letterRotation = 0;
    }
    ResetAndPalette(r[i]);
  }
}

void SetTaskWfRmsDisplay(CMapSettings* r)
{
  CopyTemplate(r, 8);
  const int types[4] = {MAP_WAVEFRONT, MAP_WAVEFRONT, MAP_WAVEFRONT, MAP_RMS};
  const int masks[4] = {Total, HoTotal, LoTotal, Total};
  const int pistonTilt[4] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    r[i].type = types[i];
    FillFixedMask(r[i].mask, masks[i]);
    r[i].pistonFlag = r[i].tiltFlag = pistonTilt[i];
    r[i].zoneRadius = 5000;
    r[i].normalSize = 1;
    // The fourth record is the RMS display, so it skips the map fields and gets splitView after
    // the loop.
    if (i < 3) {
      r[i].view3d = 0;
      r[i].showEyeImage = 0;
      SetNoEyeOverlays(r[i]);
      SurfaceOnly(r[i]);
      r[i].translucent = 0;
      r[i].showMap = 1;
      r[i].showNumbers = 0;
      ResetAndPalette(r[i]);
    }
  }
  r[3].splitView = 0;
}

void SetTaskZElevationDisplay(CMapSettings* r)
{
  CopyTemplate(r, 35);
  // Only the first record is changed; the other three stay as copied from templates 36 to 38.
  r[0].type = MAP_Z_ELEVATION;
  r[0].view3d = 1;
  r[0].normalSize = 0;
  SurfaceOnly(r[0]);
  r[0].refSurface = 0;
  ResetAndPalette(r[0]);
}

void SetTaskWfCtSummaryDisplay(CMapSettings* r)
{
  CopyTemplate(r, 46);
  CMapSettings& a = r[0];
  a.type = MAP_INTERNAL_WAVEFRONT;
  FillFixedMask(a.mask, TotalNoDefocus);
  a.view3d = 0;
  a.normalSize = 1;
  a.zoneRadius = 5000;
  a.pistonFlag = a.tiltFlag = 1;
  a.showEyeImage = 0;
  SetNoEyeOverlays(a);
  SurfaceOnly(a);
  a.translucent = 0;
  a.showMap = 1;
  a.showNumbers = 0;
  a.showKeratometry = 0;
  a.showAstigAxes = 0;
  ResetAndPalette(a);
  // These two get a new type only; their other fields come from templates 47 and 48.
  r[1].type = MAP_CORNEA_RMS;
  r[2].type = MAP_RMS;
  CMapSettings& d = r[3];
  d.type = MAP_AXIAL;
  d.view3d = 0;
  d.normalSize = 1;
  d.showEyeImage = 1;
  SetNoEyeOverlays(d);
  SurfaceOnly(d);
  d.translucent = 0;
  d.unitsMm = 0;
  d.showMap = 1;
  d.showNumbers = 0;
  d.showKeratometry = 1;
}

void SetTaskAstigmatismSourceDisplay(CMapSettings* r)
{
  CopyTemplate(r, 54);
  for (int i = 0; i < 4; ++i) {
    r[i].normalSize = 1;
    r[i].rmsMode = 1;
    // The types come from the templates, and the fourth record keeps the template's mask too.
    if (i < 3) FillFixedMask(r[i].mask, Astigmatism);
  }
}

void SetTaskDepthOfFocusDisplay(CMapSettings* r)
{
  CopyTemplate(r, 4);
  for (int i = 0; i < 4; ++i) {
    r[i].type = MAP_DEPTH_OF_FOCUS;
    r[i].normalSize = 0;
  }
}

void ApplyTaskDisplayPresets(bool combined)
{
  // All kTaskSlots slots are visited whatever the task's display count is; a code with no row in
  // the table matches nothing.
  for (CTask& task : g_NewSettings.tasks)
    for (int slot = 0; slot < kTaskSlots; ++slot) {
      for (const KindPreset& p : kPresets) {
        if (p.kind != task.displayCode[slot]) continue;
        const wchar_t* standard = combined ? p.combinedName : p.otherName;
        // A null name skips the kind, as for 31 outside the combined edition. An unchanged name
        // leaves the slot's records and flag alone.
        if (standard && g_Settings.GetDisplayName(p.group, p.slot) != standard) {
          p.preset(task.maps[slot]);
          task.ownDefinition[slot] = 1;
        }
        break;
      }
    }
}
