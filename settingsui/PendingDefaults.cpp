// The display and spreadsheet defaults that the Default button only marks, carried out at OK.
#include "settingsui/SettingsDlgBase.h"

#include "settings/DefaultTasks.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsStartup.h"

namespace {

using namespace SettingsMask;
using M = CMapSettings;

// The blocks the layout tables share.
void Base(M& r) { SetSolidViewFlags(r); }
void Overlays(M& r)  // the map alone, without eye overlays or numbers
{
  SetNoEyeOverlays(r);
  r.translucent = 0;
  r.showMap = 1;
  r.showNumbers = 0;
}
void Letters(M& r)
{
  r.letterSize = 70;
  r.letterType = 0;
  r.letterRotation = 0;
}
void Mask(M& r, int type) { FillFixedMask(r.mask, type); }
// Piston and tilt share one switch here, so a single 0 or 1 sets both flags.
void PistonTilt(M& r, int on) { r.pistonFlag = r.tiltFlag = on; }
void Step(M& r) { SetHalfStep(r); }
void Palette(M& r) { r.SetDefaultColors(1); }
// Set r.type first: the colours belong to the record's current map type, which is why the corneal
// analysis record below is run through here once for each of two further types.
void StepPalette(M& r)
{
  Step(r);
  Palette(r);
}
// The reset of the scales goes first, so that the half step and the palette set after it have the
// last word.
void AllColours(M& r)
{
  r.ResetColorScales();
  StepPalette(r);
}

// Writes the type, and the other three only when asked: a zone of 0 and a mask or pistonTilt of -1
// leave the field as it is. For record 55 the call with 0, HoTotal and -1 therefore changes the
// type and the mask and keeps its zone, piston and tilt.
void SetSummaryMap(M& r, int type, int zone, int mask, int pistonTilt)
{
  r.type = type;
  if (zone) r.zoneRadius = zone;
  if (mask >= 0) Mask(r, mask);
  if (pistonTilt >= 0) PistonTilt(r, pistonTilt);
}

// The simplified edition's layout leaves some switches and the corneal-MTF records as they are.
void ResetSettingsMaps(bool combined, bool simplified)
{
  // The records are edited in place, so a field that no block below touches keeps the user's
  // value.
  M* m = g_Settings.maps;
  if (!simplified)
    for (int i = 0; i < kDisplayMapCount; ++i) m[i].rmsMode = m[i].hideDetails = m[i].hideDetails2 = 1;

  m[0].normalSize = 1;
  m[0].showPupil = m[0].showVertex = m[0].showLimbus = m[0].showScanPoints = 1;

  // Refraction, acuity and wavefront maps of the WF summaries.
  const struct { int index, type, mask, pistonTilt; bool overlays, letters, colours; } wf[] = {
      {4, MAP_REFRACTION, Total, 1, true, false, true},   {5, MAP_REFRACTION, HoTotal, 0, true, false, true},
      {6, MAP_ACUITY, Total, 1, false, true, false},      {7, MAP_ACUITY, HoTotal, 0, false, true, false},
      {8, MAP_WAVEFRONT, Total, 1, true, false, true},    {9, MAP_WAVEFRONT, HoTotal, 0, true, false, true},
      {10, MAP_WAVEFRONT, LoTotal, 0, true, false, true},
  };
  // Rows 4, 5, 8, 9 and 10 get bare maps with fresh colours, while the acuity rows 6 and 7 get
  // letters instead.
  for (const auto& w : wf) {
    M& r = m[w.index];
    SetSummaryMap(r, w.type, 5000, w.mask, w.pistonTilt);
    Base(r);
    if (w.overlays) {
      Overlays(r);
      r.showEyeImage = 0;
    }
    if (w.letters) Letters(r);
    if (w.index <= 7 && !simplified) r.viewChoice = 0;
    if (w.colours) StepPalette(r);
  }
  SetSummaryMap(m[11], MAP_RMS, 5000, Total, 1);
  m[11].normalSize = 1;
  m[11].splitView = 0;
  m[12].type = MAP_WF_EYE_IMAGE;
  m[12].normalSize = 0;
  m[12].showPupil = m[12].showVertex = m[12].showLimbus = 1;
  // The comparison i == 16 doubles as the piston and tilt value: record 16 gets the Total mask
  // with both on, record 17 the HoTotal mask with both off. Records 18 and 19 follow the same
  // pattern.
  for (int i : {16, 17}) {
    SetSummaryMap(m[i], MAP_MTF, 5000, i == 16 ? Total : HoTotal, i == 16);
    Base(m[i]);
    m[i].showRadialAverage = 1;
    m[i].mtfMeridian = 0;
  }
  for (int i : {18, 19}) {
    SetSummaryMap(m[i], MAP_PSF, 5000, i == 18 ? Total : HoTotal, i == 18);
    Base(m[i]);
    m[i].showEnergyCircle = 0;
  }
  SetSummaryMap(m[20], MAP_REFRACTION, 5000, Total, 0);
  Overlays(m[20]);
  Letters(m[20]);
  m[20].view3d = 0;
  m[20].showEyeImage = 0;
  m[20].showSolid = m[20].showMesh = 1;
  StepPalette(m[20]);
  for (int i : {21, 24}) {
    SetSummaryMap(m[i], MAP_REFRACTION, 0, HoTotal, 0);
    StepPalette(m[i]);
  }
  for (int i : {22, 23, 25, 26}) {
    Mask(m[i], HoTotal);
    Letters(m[i]);
    PistonTilt(m[i], 0);
  }
  m[26].showPupil = m[26].showLimbus = 0;
  m[26].showRings = 1;

  // The CT summary.
  if (combined) {
    // Indexed by i - 27, so record 27 is axial and record 30 the eye image; the other branch uses
    // the same records for four topography maps.
    const int types[4] = {MAP_AXIAL, MAP_ACUITY, MAP_CORNEA_RMS, MAP_CT_EYE_IMAGE};
    for (int i = 27; i <= 30; ++i) {
      m[i].type = types[i - 27];
      Base(m[i]);
      Overlays(m[i]);
      m[i].showEyeImage = 1;
      m[i].showRings = 0;
    }
    // The settings of single records come after the shared loop, so nothing in the loop can
    // overwrite them.
    Mask(m[27], HoTotal);
    m[27].unitsMm = 0;
    m[27].showKeratometry = 1;
    m[28].zoneRadius = 2000;
    Mask(m[28], HoTotal);
    m[28].letterSize = 100;
    m[28].refSurface = 0;
    m[29].zoneRadius = 2000;
    m[29].unitsMm = 1;
  } else {
    const int types[4] = {MAP_AXIAL, MAP_Z_ELEVATION, MAP_LOCAL_ROC, MAP_REFRACTIVE};
    for (int i = 27; i <= 30; ++i) {
      m[i].type = types[i - 27];
      Base(m[i]);
      Overlays(m[i]);
      m[i].showEyeImage = 1;
      if (!simplified) m[i].showKeratometry = 0;
    }
    m[27].unitsMm = 0;
    m[28].refSurface = 0;
    m[29].unitsMm = 1;
  }
  for (int i = 27; i <= 30; ++i) StepPalette(m[i]);

  m[31].type = MAP_KERATOMETRY;
  m[31].normalSize = 0;
  m[35].type = MAP_Z_ELEVATION;
  m[35].view3d = 1;
  m[35].normalSize = 0;
  m[35].showSolid = m[35].showMesh = 1;
  m[35].refSurface = 0;
  StepPalette(m[35]);

  // Topography maps of the CT comparisons.
  const int ctTypes[4] = {MAP_AXIAL, MAP_Z_ELEVATION, MAP_LOCAL_ROC, MAP_REFRACTIVE};
  for (int i = 39; i <= 42; ++i) {
    m[i].type = ctTypes[i - 39];
    Base(m[i]);
    Overlays(m[i]);
    m[i].showEyeImage = 1;
    if (!simplified) m[i].showKeratometry = 0;
  }
  m[39].unitsMm = 0;
  m[40].refSurface = 0;
  m[41].unitsMm = 1;
  // Records 43 and 44 are axial, 45 is the local ROC; unlike 39 to 42 they do without Base and are
  // set here to view3d off with solid and mesh both on.
  for (int i = 43; i <= 45; ++i) {
    m[i].type = i == 45 ? MAP_LOCAL_ROC : MAP_AXIAL;
    Overlays(m[i]);
    m[i].view3d = 0;
    m[i].showEyeImage = 1;
    m[i].showSolid = m[i].showMesh = 1;
    m[i].unitsMm = 0;
    if (!simplified) m[i].showKeratometry = 0;
  }
  for (int i = 39; i <= 45; ++i) StepPalette(m[i]);

  // The combined summaries.
  SetSummaryMap(m[46], MAP_INTERNAL_RMS, 5000, TotalNoDefocus, 1);
  Base(m[46]);
  m[46].showEyeImage = 0;
  m[46].splitView = 1;
  m[47].showEyeImage = m[48].showEyeImage = 0;
  for (int i : {49, 53, 57, 61}) {
    m[i].type = MAP_AXIAL;
    Base(m[i]);
    Overlays(m[i]);
    m[i].showEyeImage = 1;
    m[i].unitsMm = 0;
    m[i].showKeratometry = 1;
    StepPalette(m[i]);
  }
  for (int i : {50, 58}) {
    SetSummaryMap(m[i], MAP_INTERNAL_WAVEFRONT, 5000, TotalNoDefocus, 1);
    Base(m[i]);
    Overlays(m[i]);
    m[i].showEyeImage = 0;
    m[i].showKeratometry = 0;
    m[i].showAstigAxes = 0;
    Palette(m[i]);
  }
  m[51].type = MAP_CORNEA_RMS;
  m[51].showEyeImage = 0;
  m[52].type = MAP_RMS;
  m[52].showEyeImage = 0;
  SetSummaryMap(m[54], simplified ? MAP_INTERNAL_ACUITY : MAP_INTERNAL_MTF, 5000, HoTotal, 1);
  // Added after SetSummaryMap has filled the mask, since a later fill would write these two flags
  // again.
  if (simplified) m[54].mask[3] = m[54].mask[5] = 1;
  Base(m[54]);
  Letters(m[54]);
  m[54].showEyeImage = 0;
  for (int i : {55, 56}) {
    // In the simplified edition the type and mask of both records stay; the eye image and letter
    // type below are reset either way.
    if (!simplified) SetSummaryMap(m[i], i == 55 ? MAP_CORNEA_MTF : MAP_MTF, 0, HoTotal, -1);
    m[i].showEyeImage = 0;
    m[i].letterType = 0;
  }
  m[59].type = MAP_CORNEA_RMS;
  m[60].type = MAP_RMS;
  m[65].showEyeImage = 1;
}

// The overview and lens-selection record of the corneal map.
void SetCornealOverviewMap(M& r)
{
  r.type = MAP_AXIAL;
  Mask(r, HoTotal);
  r.view3d = 0;
  PistonTilt(r, 0);
  r.showEyeImage = 1;
  r.showSolid = r.showMesh = 1;
  Overlays(r);
  r.unitsMm = 0;
  r.showKeratometry = 0;
  StepPalette(r);
}

void SetRefractionOverviewMap(M& r)
{
  SetSummaryMap(r, MAP_REFRACTION, 5000, HoTotal, 0);
  Palette(r);
}

void SetOrlithMap(M& r, int type, int mask)
{
  SetSummaryMap(r, type, 5000, mask, 1);
  Base(r);
  Overlays(r);
  Letters(r);
}

void ResetNewSettingsMaps(bool combined)
{
  CNewSettings& ns = g_NewSettings;
  SetCornealOverviewMap(ns.overviewMaps[0]);
  SetRefractionOverviewMap(ns.overviewMaps[1]);
  Letters(ns.overviewMaps[2]);

  for (int i = 0; i < 4; ++i) {
    M& r = ns.quenbyRefractionMaps[i];
    SetSummaryMap(r, MAP_ACUITY, 5000, i % 2 == 0 ? Total : HoTotal, 0);
    Base(r);
    Overlays(r);
    Letters(r);
    r.showEyeImage = 0;
    r.unitsMm = 0;
    r.showKeratometry = 0;
    StepPalette(r);
  }
  M* a = ns.quenbyAberrationMaps;
  SetSummaryMap(a[0], MAP_WAVEFRONT, 5000, Total, 0);
  Base(a[0]);
  Letters(a[0]);
  a[0].showEyeImage = a[0].showPupil = a[0].showVertex = a[0].showLimbus = 0;
  // The other dialog's layout also leaves the map opaque.
  if (!combined) a[0].translucent = 0;
  a[0].unitsMm = 0;
  a[0].showMap = 1;
  a[0].showNumbers = 0;
  a[0].showKeratometry = 0;
  StepPalette(a[0]);
  SetSummaryMap(a[1], MAP_WAVEFRONT, 5000, HoTotal, 0);
  Base(a[1]);
  Overlays(a[1]);
  Letters(a[1]);
  a[1].showEyeImage = 0;
  a[1].unitsMm = 0;
  a[1].showKeratometry = 0;
  StepPalette(a[1]);
  for (int i : {2, 3}) {
    SetSummaryMap(a[i], MAP_RMS, 5000, i == 2 ? Total : HoTotal, 0);
    Base(a[i]);
    Overlays(a[i]);
    a[i].showEyeImage = 0;
    a[i].splitView = i == 3;
    a[i].unitsMm = 0;
    a[i].showKeratometry = 0;
  }

  M* l = ns.iolSelectionMaps;
  SetCornealOverviewMap(l[0]);
  SetRefractionOverviewMap(l[1]);
  Letters(l[2]);
  for (int i = 3; i < 6; ++i) {
    SetSummaryMap(l[i], MAP_INTERNAL_RMS, 5000, HoTotal, 1);
    Base(l[i]);
    l[i].splitView = 1;
  }

  M* w = ns.wfCtSummaryMaps;
  // Copies of records that ResetSettingsMaps has just set. Records 1 and 2 are not copied; they
  // keep their stored fields apart from the mask, size and RMS mode below.
  w[0] = g_Settings.maps[56];
  w[3] = g_Settings.maps[57];
  for (int i = 0; i < 4; ++i) {
    // Record 3 is left out because it keeps the mask that came with map 57.
    if (i < 3) Mask(w[i], Astigmatism);
    w[i].normalSize = 1;
    w[i].rmsMode = 1;
  }

  M* o = ns.orlithAnalysisMaps;
  SetOrlithMap(o[0], MAP_INTERNAL_MTF, HoTotal);
  o[0].showEyeImage = 0;
  o[0].showRadialAverage = 1;
  o[0].showKeratometry = 0;
  o[0].showAstigAxes = 0;
  o[0].hideDetails = o[0].hideDetails2 = 1;
  AllColours(o[0]);
  SetOrlithMap(o[1], MAP_INTERNAL_ACUITY, HoTotal);
  o[1].showEyeImage = 0;
  o[1].showKeratometry = 0;
  o[1].showAstigAxes = 0;
  o[1].splitView = 0;
  o[1].rmsMode = 1;
  AllColours(o[1]);
  SetOrlithMap(o[2], MAP_OPACITY, TotalNoDefocus);
  o[2].showEyeImage = 0;
  o[2].showKeratometry = 0;
  o[2].showAstigAxes = 0;
  AllColours(o[2]);
  SetOrlithMap(o[3], MAP_AXIAL, TotalNoDefocus);
  o[3].showEyeImage = 1;
  o[3].showKeratometry = o[3].showSimKAxes = o[3].showAstigAxes = 1;
  AllColours(o[3]);
  // The scales of all four corneal map types, so that switching the map keeps its colours.
  for (int type : {MAP_LOCAL_ROC, MAP_REFRACTIVE}) {
    o[3].type = type;
    StepPalette(o[3]);
  }
  // Z-elevation gets the palette without the half step. The axial type goes back last, since it is
  // the type the record opens with and the one copied to the patient map below.
  o[3].type = MAP_Z_ELEVATION;
  Palette(o[3]);
  o[3].type = MAP_AXIAL;

  M* p = ns.orlithPatientMaps;
  // Copied once o is finished, so its colours and switches come along. Afterwards p[0] differs by
  // its type and hideDetails and p[2] by its type, while p[1], p[3] and p[4] stay plain copies.
  p[0] = o[1];
  p[0].type = MAP_CORNEA_ACUITY;
  p[0].hideDetails = 1;
  p[1] = o[1];
  p[2] = o[1];
  p[2].type = MAP_ACUITY;
  p[3] = o[3];
  p[4] = o[2];

  SetDefaultDofMaps();
}

// The simplified edition's exam lists: the same widths in all four.
void SetQuenbyExamListColumnWidths()
{
  // Fractions of the screen width, which ApplyExamListWidths multiplies out: on a screen 1000
  // pixels wide 0.058 gives a column of 58.
  const double widths[11] = {0.03, 0.058, 0.046, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.002, 0.3};
  for (auto& list : g_NewSettings.columnWidths)
    for (int column = 0; column < 11; ++column) list[column] = widths[column];
}

void ResetScreenOffers(bool combined)
{
  CNewSettings& ns = g_NewSettings;
  if (!combined) {
    // Without combined the first eight entries of all three lists are offered, whatever was
    // unticked before.
    for (int k = 0; k < 8; ++k) ns.wfDisplaySelection[k] = ns.ctDisplaySelection[k] = ns.wfCtDisplaySelection[k] = 1;
    return;
  }
  // A 1 offers the entry: wf offers 0, 1, 2 and 6, ct offers 2, 3, 4 and 6, and wfct, which has a
  // ninth entry, offers 0, 1, 3 and 6.
  const int wf[8] = {1, 1, 1, 0, 0, 0, 1, 0};
  const int ct[8] = {0, 0, 1, 1, 1, 0, 1, 0};
  const int wfct[9] = {1, 1, 0, 1, 0, 0, 1, 0, 0};
  for (int k = 0; k < 8; ++k) {
    ns.wfDisplaySelection[k] = wf[k];
    ns.ctDisplaySelection[k] = ct[k];
  }
  for (int k = 0; k < 9; ++k) ns.wfCtDisplaySelection[k] = wfct[k];
  ns.wfDisplaySelection2[0] = 1;  // depth-of-focus comparison
  ns.wfCtDisplaySelection2[0] = 1;  // angle K/A
  ns.wfCtDisplaySelection2[1] = 1;  // toric check
}

}  // namespace

// Called from ApplySettings when a display or spreadsheet reset is pending, after the dialog's own
// offers were stored, so the offers written here win. It edits g_Settings and g_NewSettings
// directly and does not touch the controls.
void CSettingsDlgBase::ApplyPendingDefaults()
{
  const bool combined = m_layout.combined != 0;
  const bool simplified = m_layout.simplified != 0;
  // The simplified edition has no spreadsheet choice, so its spreadsheet columns go back together
  // with its displays.
  if (m_ResetSpreadsheetChosen || simplified) ResetSpreadsheetColumnFlags();
  // With just the spreadsheet chosen the work ends here and the display records stay.
  if (!m_ResetDisplaysChosen && !simplified) return;

  ResetSettingsMaps(combined, simplified);
  ResetNewSettingsMaps(combined);

  CNewSettings& ns = g_NewSettings;
  ns.siaIncision[0] = ns.siaIncision[1] = 0;
  ns.siaCylinder[0] = ns.siaCylinder[1] = 0.0;
  for (int i = 0; i < 4; ++i) ns.ctIrisView[i] = 0;
  if (combined) ns.ctIrisView[3] = 1;  // the CT summary opens on the iris view
  ns.screenshotFormat = 0;
  ClearScreenFlags();
  ns.quenbyDisplay = 1;
  if (simplified) SetQuenbyExamListColumnWidths();
  else SetDefaultExamListColumnWidths();
  ResetScreenOffers(combined);
}
