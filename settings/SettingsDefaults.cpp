// The built-in defaults of both settings records and the reset of the fixed-layout displays.
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsStartup.h"

#include "foundation/PackedRecord.h"

#include "platform/base/Assert.h"

#include <cstring>
#include <vector>

namespace {

// Flag members of a display record, in the order the default tables list them.
enum : uint32_t {
  // Bit i stands for kFlagMembers[i], so the two lists must keep the same order: bit 15, KER, sets
  // showKeratometry. ALL is the lowest 20 bits, 0xFFFFF, and rows with many flags are written as
  // ALL less the ones that stay off.
  V3D = 1u << 0, EYE = 1u << 1, PUP = 1u << 2, VTX = 1u << 3, LIM = 1u << 4, RNG = 1u << 5,
  SOL = 1u << 6, MSH = 1u << 7, ENC = 1u << 8, RAD = 1u << 9, SPL = 1u << 10, TRN = 1u << 11,
  MM = 1u << 12, MAP = 1u << 13, NUM = 1u << 14, KER = 1u << 15, SIMK = 1u << 16, AST = 1u << 17,
  ANG = 1u << 18, CAL = 1u << 19, ALL = (1u << 20) - 1,
};

// Pointers to members let ApplyMapDefault write the 20 switches in one loop. A further flag needs
// a bit above and an entry here, and the count of 20 raised in this array, in that loop and in
// ALL.
int32_t CMapSettings::* const kFlagMembers[20] = {
    &CMapSettings::view3d, &CMapSettings::showEyeImage, &CMapSettings::showPupil,
    &CMapSettings::showVertex, &CMapSettings::showLimbus, &CMapSettings::showRings,
    &CMapSettings::showSolid, &CMapSettings::showMesh, &CMapSettings::showEnergyCircle,
    &CMapSettings::showRadialAverage, &CMapSettings::splitView, &CMapSettings::translucent,
    &CMapSettings::unitsMm, &CMapSettings::showMap, &CMapSettings::showNumbers,
    &CMapSettings::showKeratometry, &CMapSettings::showSimKAxes, &CMapSettings::showAstigAxes,
    &CMapSettings::showAngleScale, &CMapSettings::showCaliper,
};

// Middle / step of the record's own colour scale, always with the palette "Colors 2".
enum ScaleKind { NO_SCALE, AUTO_F05, F0_F05, F0_AUTO, AUTO_AUTO, F0_F0 };
// Bits that may be combined. LARGE clears normalSize, CENTROID sets energyCircleAt, USER_CONIC
// fills the reference surface members, and STEP_ZERO has an effect only where the scale kind has
// an automatic step.
enum Extra { NONE = 0, LARGE = 1, CENTROID = 2, USER_CONIC = 4, STEP_ZERO = 8 };

// Makes ApplyMapDefault choose the mask by map type instead of taking it from the row.
constexpr int NO_MASK = -1;
// Has the same value as NO_MASK but belongs to the zone column. ApplyMapDefault turns it into 0;
// stored unchanged, it would be a radius of -1.
constexpr int ZONE_0 = -1;  // a zone of 0 that the table gives, unlike one it leaves open
constexpr int kSwitchedZoneRadius = 5000;
constexpr int T = SettingsMask::Total;
constexpr int HO = SettingsMask::HoTotal;
constexpr int LO = SettingsMask::LoTotal;
constexpr int AS = SettingsMask::Astigmatism;
constexpr int TND = SettingsMask::TotalNoDefocus;

// Rows are filled by position, and six of the eight members are plain int, so swapping two of
// those still compiles and gives the tables below another meaning.
struct MapDefault {
  int type;
  int zone;
  int mask;
  uint32_t flags;
  int extra;
  ScaleKind scale;
  int piston;  // pistonFlag and tiltFlag
  int letterSize;
};

// The row number is the index in CSettings::maps, on which the stored record and
// ResetFixedDisplayMaps rely, so rows must not be inserted or moved. The declared size rejects a
// surplus row, but a dropped one would compile, shift the rows behind it and leave a zeroed row at
// the end.
const MapDefault kSettingsMaps[kDisplayMapCount] = {
    /* 0 */ {1, 0, NO_MASK, EYE | PUP | VTX | LIM, NONE, NO_SCALE, 1, 40},
    /* 1 */ {4, 0, NO_MASK, RNG | SOL | MSH | ENC | RAD | SPL | MM | MAP | NUM, NONE, NO_SCALE, 1, 40},
    /* 2 */ {3, 0, NO_MASK, ALL & ~(V3D | EYE | VTX | RNG | SOL), NONE, NO_SCALE, 0, 40},
    /* 3 */ {3, 0, NO_MASK, RNG | SOL | MSH | ENC | RAD | SPL | SIMK | ANG | CAL, NONE, NO_SCALE, 0, 40},
    /* 4 */ {11, 5000, T, RNG | SOL | MSH | RAD | SPL | MAP | CAL, NONE, AUTO_F05, 1, 40},
    /* 5 */ {11, 5000, HO, SOL | MSH | RAD | SPL | MM | MAP | SIMK | AST | ANG | CAL, NONE, F0_F05, 0, 40},
    /* 6 */ {14, 5000, T, SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG | CAL, NONE, NO_SCALE, 1, 70},
    /* 7 */ {14, 5000, HO, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 0, 70},
    /* 8 */ {10, 5000, T, RNG | SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG, NONE, F0_AUTO, 1, 40},
    /* 9 */ {10, 5000, HO, SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG | CAL, NONE, AUTO_AUTO, 0, 40},
    /* 10 */ {10, 5000, LO, SOL | MSH | RAD | SPL | MM | MAP | KER, NONE, AUTO_AUTO, 0, 40},
    /* 11 */ {16, 5000, T, SOL | MSH | RAD | MAP, NONE, NO_SCALE, 1, 40},
    /* 12 */ {1, 0, NO_MASK, EYE | PUP | VTX | LIM | SOL | MSH | RAD | SPL | MAP, LARGE, NO_SCALE, 1, 40},
    /* 13 */ {1, 0, NO_MASK, EYE | PUP | VTX | LIM | SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 0, 40},
    /* 14 */ {1, 0, NO_MASK, EYE | PUP | VTX | LIM | SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 15 */ {1, 0, NO_MASK, ALL & ~(V3D | RNG | ENC | TRN | NUM), NONE, NO_SCALE, 0, 40},
    /* 16 */ {15, 5000, T, RNG | SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG | CAL, NONE, NO_SCALE, 1, 40},
    /* 17 */ {15, 5000, HO, SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG | CAL, NONE, NO_SCALE, 0, 40},
    /* 18 */ {12, 5000, T, SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST, CENTROID, NO_SCALE, 1, 40},
    /* 19 */ {12, 5000, HO, SOL | MSH | RAD | SPL | MM | MAP, CENTROID, NO_SCALE, 0, 40},
    /* 20 */ {11, 5000, T, SOL | MSH | RAD | SPL | MAP, NONE, AUTO_F05, 0, 70},
    /* 21 */ {11, 5000, HO, ALL & ~(V3D | TRN | MM | SIMK | AST | ANG | CAL), NONE, AUTO_F05, 0, 40},
    /* 22 */ {12, 5000, HO, ALL & ~V3D, CENTROID, NO_SCALE, 0, 70},
    /* 23 */ {14, 5000, HO, ALL & ~(V3D | SPL | MM | MAP | NUM), NONE, NO_SCALE, 0, 70},
    /* 24 */ {11, ZONE_0, HO, ALL & ~(V3D | ENC | RAD | SPL), LARGE, AUTO_F05, 0, 40},
    /* 25 */ {11, 5000, HO, TRN | MM | MAP | NUM | KER | SIMK | AST | ANG | CAL, NONE, AUTO_F05, 0, 70},
    /* 26 */ {30, 0, NO_MASK, EYE | RNG, LARGE, NO_SCALE, 0, 70},
    /* 27 */ {31, 0, NO_MASK, EYE | SOL | MSH | SPL | MAP, NONE, AUTO_F05, 1, 40},
    /* 28 */ {34, 0, NO_MASK, EYE | SOL | MSH | SPL | MAP, NONE, F0_AUTO, 1, 100},
    /* 29 */ {32, 0, NO_MASK, EYE | SOL | MSH | SPL | MM | MAP, NONE, AUTO_AUTO, 1, 40},
    /* 30 */ {33, 0, NO_MASK, EYE | SOL | MSH | SPL | MAP, NONE, AUTO_F05, 1, 40},
    /* 31 */ {51, 0, NO_MASK, RNG | SOL | MSH | SPL | MM | MAP, LARGE, AUTO_F05, 1, 40},
    /* 32 */ {32, 0, NO_MASK, RNG | SOL | MSH | SPL | MM | MAP, STEP_ZERO, AUTO_AUTO, 1, 40},
    /* 33 */ {32, 0, NO_MASK, RNG | SOL | MSH | SPL | MM | MAP, STEP_ZERO, AUTO_AUTO, 1, 40},
    /* 34 */ {32, 0, NO_MASK, RNG | SOL | MSH | SPL | MM | MAP, STEP_ZERO, AUTO_AUTO, 1, 40},
    /* 35 */ {34, 0, NO_MASK, V3D | RNG | SOL | MSH | SPL | MAP, LARGE, F0_AUTO, 1, 40},
    /* 36 */ {34, 0, NO_MASK, V3D | RNG | SOL | MSH | SPL | MAP, STEP_ZERO, F0_AUTO, 1, 40},
    /* 37 */ {34, 0, NO_MASK, V3D | RNG | SOL | MSH | SPL | MAP, STEP_ZERO, F0_AUTO, 1, 40},
    /* 38 */ {34, 0, NO_MASK, V3D | RNG | SOL | MSH | SPL | MAP, STEP_ZERO, F0_AUTO, 1, 40},
    /* 39 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, NONE, AUTO_F05, 1, 40},
    /* 40 */ {34, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, NONE, F0_AUTO, 1, 40},
    /* 41 */ {32, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MM | MAP, NONE, AUTO_AUTO, 1, 40},
    /* 42 */ {33, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, NONE, AUTO_F05, 1, 40},
    /* 43 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, LARGE | USER_CONIC, AUTO_F05, 1, 40},
    /* 44 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, LARGE | USER_CONIC, AUTO_F05, 1, 40},
    /* 45 */ {32, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP, LARGE | USER_CONIC, AUTO_F05, 1, 40},
    /* 46 */ {41, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 47 */ {36, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 48 */ {16, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 49 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP | KER | SIMK, NONE, AUTO_F05, 0, 40},
    /* 50 */ {40, 5000, TND, SOL | MSH | RAD | SPL | MAP, STEP_ZERO, F0_AUTO, 1, 40},
    /* 51 */ {36, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 52 */ {16, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 53 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP | KER, NONE, AUTO_F05, 0, 40},
    /* 54 */ {44, 5000, HO, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 70},
    /* 55 */ {39, 5000, HO, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 56 */ {15, 5000, HO, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 57 */ {31, 0, NO_MASK, RNG | SOL | MSH | SPL | MAP | KER, NONE, AUTO_F05, 0, 40},
    /* 58 */ {40, 5000, TND, SOL | MSH | RAD | SPL | MAP, STEP_ZERO, F0_AUTO, 1, 40},
    /* 59 */ {36, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 60 */ {16, 5000, TND, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    /* 61 */ {31, 0, NO_MASK, EYE | RNG | SOL | MSH | SPL | MAP | KER, NONE, AUTO_F05, 0, 40},
    /* 62 */ {1, 0, NO_MASK, PUP | VTX | LIM, NONE, NO_SCALE, 0, 0},
    /* 63 */ {10, 5000, T, EYE, STEP_ZERO, F0_AUTO, 0, 0},
    /* 64 */ {31, 0, NO_MASK, EYE, NONE, AUTO_F05, 0, 0},
    /* 65 */ {0, 0, NO_MASK, EYE, LARGE, NO_SCALE, 0, 0},
};

// DOF0 to DOF3 equal the flags of rows 4 to 7 of kSettingsMaps. Both kDofMaps and
// kDofComparisonMaps use them, so a change here reaches both displays.
constexpr uint32_t DOF0 = RNG | SOL | MSH | RAD | SPL | MAP | CAL;
constexpr uint32_t DOF1 = SOL | MSH | RAD | SPL | MM | MAP | SIMK | AST | ANG | CAL;
constexpr uint32_t DOF2 = SOL | MSH | RAD | SPL | MM | MAP | KER | SIMK | AST | ANG | CAL;
constexpr uint32_t DOF3 = SOL | MSH | RAD | SPL | MAP;
// Shared by the type 31 rows of kOrlithAnalysisMaps and kOrlithPatientMaps.
constexpr uint32_t ORLITH_AXIAL = EYE | SOL | MSH | MAP | KER | SIMK | AST;

// These rows 0 to 2 are repeated at the start of kIolSelectionMaps. A row of type 0 still passes
// through ApplyMapDefault, so its record gets its colour scales filled like the others.
const MapDefault kOverviewMaps[4] = {
    {31, 0, NO_MASK, EYE | SOL | MSH | MAP, LARGE, F0_F05, 0, 0},
    {11, 5000, HO, 0, LARGE, F0_F0, 0, 0},
    {0, 0, NO_MASK, 0, LARGE, NO_SCALE, 0, 70},
    {0, 0, NO_MASK, 0, LARGE, NO_SCALE, 0, 0},
};
// Rows 2 and 3 repeat rows 0 and 1, so the masks alternate between T and HO.
const MapDefault kQuenbyRefractionMaps[4] = {
    {14, 5000, T, SOL | MSH | MAP, NONE, NO_SCALE, 0, 70},
    {14, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 0, 70},
    {14, 5000, T, SOL | MSH | MAP, NONE, NO_SCALE, 0, 70},
    {14, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 0, 70},
};
const MapDefault kQuenbyAberrationMaps[4] = {
    {10, 5000, T, SOL | MSH | MAP, NONE, F0_F05, 0, 70},
    {10, 5000, HO, SOL | MSH | MAP, NONE, F0_F05, 0, 70},
    {16, 5000, T, SOL | MSH | MAP, NONE, NO_SCALE, 0, 0},
    {16, 5000, HO, SOL | MSH | SPL | MAP, NONE, NO_SCALE, 0, 0},
};
const MapDefault kIolSelectionMaps[6] = {
    {31, 0, NO_MASK, EYE | SOL | MSH | MAP, LARGE, F0_F05, 0, 0},
    {11, 5000, HO, 0, LARGE, F0_F0, 0, 0},
    {0, 0, NO_MASK, 0, LARGE, NO_SCALE, 0, 70},
    {41, 5000, HO, SOL | MSH | SPL, NONE, NO_SCALE, 1, 0},
    {41, 5000, HO, SOL | MSH | SPL, NONE, NO_SCALE, 1, 0},
    {41, 5000, HO, SOL | MSH | SPL, NONE, NO_SCALE, 1, 0},
};
// The two middle rows have type 0 and no flags; the outer two name a map type.
const MapDefault kWfCtSummaryMaps[4] = {
    {15, 5000, AS, SOL | MSH | RAD | SPL | MAP, NONE, NO_SCALE, 1, 40},
    {0, 0, NO_MASK, 0, NONE, NO_SCALE, 0, 0},
    {0, 0, NO_MASK, 0, NONE, NO_SCALE, 0, 0},
    {31, 0, NO_MASK, RNG | SOL | MSH | SPL | MAP | KER, NONE, AUTO_F05, 0, 40},
};
const MapDefault kOrlithAnalysisMaps[4] = {
    {44, 5000, HO, SOL | MSH | RAD | MAP, NONE, NO_SCALE, 1, 70},
    {45, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 1, 70},
    {5, 0, NO_MASK, SOL | MSH | MAP, NONE, AUTO_F05, 1, 70},
    {31, 0, NO_MASK, ORLITH_AXIAL, NONE, AUTO_F05, 1, 70},
};
const MapDefault kOrlithPatientMaps[5] = {
    {50, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 1, 70},
    {45, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 1, 70},
    {14, 5000, HO, SOL | MSH | MAP, NONE, NO_SCALE, 1, 70},
    {31, 0, NO_MASK, ORLITH_AXIAL, NONE, AUTO_F05, 1, 70},
    {5, 0, NO_MASK, EYE | VTX | LIM | SOL | MSH | MAP, NONE, AUTO_F05, 1, 70},
};
const MapDefault kDofMaps[4] = {
    {61, 5000, T, DOF0, LARGE, NO_SCALE, 1, 40},
    {61, 5000, HO, DOF1, LARGE, NO_SCALE, 0, 40},
    {61, 5000, T, DOF2, LARGE, NO_SCALE, 1, 70},
    {61, 5000, HO, DOF3, LARGE, NO_SCALE, 0, 70},
};
// Differs from kDofMaps only in the type, 62 in place of 61.
const MapDefault kDofComparisonMaps[4] = {
    {62, 5000, T, DOF0, LARGE, NO_SCALE, 1, 40},
    {62, 5000, HO, DOF1, LARGE, NO_SCALE, 0, 40},
    {62, 5000, T, DOF2, LARGE, NO_SCALE, 1, 70},
    {62, 5000, HO, DOF3, LARGE, NO_SCALE, 0, 70},
};

// Rebuilds one display record from a table row. The record is cleared first, so values that the
// row does not cover have to be set after this call, as SetDefaultSettingsMaps does.
void ApplyMapDefault(CMapSettings& map, const MapDefault& d)
{
  std::memset(&map, 0, sizeof(map));
  map.type = d.type;
  // A topography cell's menu may switch it to the cornea's wavefront, RMS or letter, which need a
  // zone; the table gives topography records none.
  const bool topography = (d.type >= MAP_CT_EYE_IMAGE && d.type <= MAP_CORNEA_RMS) || d.type == MAP_KERATOMETRY;
  // A zone of 5000 is kept, ZONE_0 becomes 0, and a plain 0 becomes 5000 for a topography type but
  // stays 0 for the others.
  map.zoneRadius = d.zone == ZONE_0 ? 0 : d.zone == 0 && topography ? kSwitchedZoneRadius : d.zone;
  // The cornea's wavefront and RMS draw only the terms of the mask: a topography cell carries the
  // mask of the cornea's own RMS records, else they would show nothing.
  const int mask = d.mask != NO_MASK ? d.mask : topography ? TND : (int)SettingsMask::None;
  FillFixedMask(map.mask, mask);
  // Row 0 of kSettingsMaps has bits 1 to 4 set, 0x1E, so showEyeImage, showPupil, showVertex and
  // showLimbus become 1 and the other 16 switches 0.
  for (int i = 0; i < 20; ++i) map.*kFlagMembers[i] = (d.flags >> i) & 1u;
  map.normalSize = (d.extra & LARGE) ? 0 : 1;
  map.energyCircleAt = (d.extra & CENTROID) ? 1 : 0;
  if (d.extra & USER_CONIC) {
    map.refSurface = 2;
    map.refRadius = 7800.0;
    map.refQ = 0.0;
  }
  // One table value drives both flags, so a row cannot set piston and tilt apart.
  map.pistonFlag = d.piston;
  map.tiltFlag = d.piston;
  map.letterSize = d.letterSize;
  map.ResetColorScales();
  if (d.scale != NO_SCALE) {
    map.SetDefaultColors(1);
    CColorScale& scale = map.GetColorScale();
    // The kind names the middle first and the step second: AUTO_F05 has an automatic middle and a
    // fixed step of 0.5, F0_AUTO a middle fixed at 0 and an automatic step.
    const bool autoMiddle = d.scale == AUTO_F05 || d.scale == AUTO_AUTO;
    const bool autoStep = d.scale == F0_AUTO || d.scale == AUTO_AUTO;
    scale.autoMiddle = autoMiddle ? 1 : 0;
    scale.middle = 0.0;
    scale.autoStep = autoStep ? 1 : 0;
    // The step is stored even when it is automatic. Row 32 of kSettingsMaps, AUTO_AUTO with
    // STEP_ZERO, stores 0.0, while row 29, AUTO_AUTO without it, stores 0.5. F0_F0 stores 0.0 as a
    // fixed step and needs no STEP_ZERO.
    if (d.scale == F0_F0 || (autoStep && (d.extra & STEP_ZERO))) scale.step = 0.0;
    else scale.step = 0.5;
  }
  // Any cell's menu may switch it to a map of another scale: every other scale gets the colours,
  // middle and step such a map starts with, else the switched map would be all black.
  map.FillUnsetColorScales();
}

// N is deduced from both arrays, so a table whose length differs from that of the record's array
// does not compile.
template <int N>
void ApplyMapDefaults(CMapSettings (&maps)[N], const MapDefault (&table)[N])
{
  for (int i = 0; i < N; ++i) ApplyMapDefault(maps[i], table[i]);
}

void SetDefaultSettingsMaps(CSettings& s)
{
  for (int i = 0; i < kDisplayMapCount; ++i) {
    CMapSettings& map = s.maps[i];
    ApplyMapDefault(map, kSettingsMaps[i]);
    // These follow ApplyMapDefault because it clears the whole record. The map arrays of the
    // second record are filled through ApplyMapDefaults and do not get these three values there.
    map.rmsMode = 1;
    map.hideDetails = 1;
    map.hideDetails2 = 1;
  }
}

// Writes the character '0', not a zero byte, and no terminator, so the field is not a C string.
// With width 89 and first '3' it holds one '3' and 88 times '0'. The width must be at least 1.
void FillColumns(char* field, int width, char first)
{
  std::memset(field, '0', (size_t)width);
  field[0] = first;
}

// The older 87,360-byte layout of the first record, as the program ships it.
void BuildDefaultsBlock(CSettings& s)
{
  // Clears the full record, not just the older layout, so the bytes that are packed do not depend
  // on what the memory held before.
  std::memset(&s, 0, sizeof(s));
  s.vertexDistance = 12000;
  s.zoneDiameter[0] = 2000;
  s.zoneDiameter[1] = 3000;
  s.zoneDiameter[2] = 5000;
  s.autofixation = 1;
  s.fogging = 1;
  s.maxManualScanDiameter = 6000;
  s.patientSortAscending = 1;
  s.irDotsAlignment = 1;
  s.spare72 = 1;
  s.defaultWfDisplay = 11;
  s.defaultCtDisplay = 11;
  s.defaultWfCtDisplay = 0;
  SetDefaultSettingsMaps(s);
  s.fixationLightTime = 60;
  // A slot not named here keeps a zero marker, and GetDisplayName then gives its built-in name, as
  // for group 0, slot 4, "Depth of Focus".
  s.SetDisplayName(0, 0, L"Visual Acuity");
  s.SetDisplayName(0, 1, L"WF/RMS");
  s.SetDisplayName(0, 2, L"Angle K/A");
  s.SetDisplayName(0, 3, L"Custom");
  s.SetDisplayName(1, 1, L"Keratometry");
  s.SetDisplayName(2, 3, L"Custom");
  s.colorImageAuto = 1;
  FillColumns(s.excelWfColumns, (int)sizeof(s.excelWfColumns), '0');
  FillColumns(s.excelCtColumns, (int)sizeof(s.excelCtColumns), '0');
  FillColumns(s.excelWfCtColumns, (int)sizeof(s.excelWfCtColumns), '3');
  s.maxAutoScanDiameter = 6500;
}

// The "Settings" resource 136, packed on first use by whichever thread comes first and kept,
// unchanged, for the rest of the run; empty when it did not pack.
const std::vector<BYTE>& DefaultsResource()
{
  static const std::vector<BYTE> resource = [] {
    // The block has the full 92,160 bytes although only the first 87,360 are packed:
    // SetDisplayName also writes the code lists, which start at offset 87,362 and would run past a
    // block of the older size.
    std::vector<BYTE> block(sizeof(CSettings));
    CSettings& s = *reinterpret_cast<CSettings*>(block.data());
    BuildDefaultsBlock(s);
    // Leaves room for data that packing makes longer: 87,360 + 1,365 + 4,096 = 92,821 bytes.
    const int capacity = kOldSettingsSize + kOldSettingsSize / 64 + 4096;
    std::vector<BYTE> packed((size_t)capacity);
    int packedSize = 0;
    // An empty vector is the sign of failure that FindDefaultsResource tests. The static is
    // initialised once, so a failed result is kept as well and packing is not tried again.
    if (PackData(block.data(), kOldSettingsSize, packed.data(), capacity, packedSize) && packedSize > 0)
      packed.resize((size_t)packedSize);
    else
      packed.clear();
    return packed;
  }();
  return resource;
}

bool FindDefaultsResource(const BYTE*& data, int& size)
{
  const std::vector<BYTE>& resource = DefaultsResource();
  // The pointer leads into the static vector, so it stays valid for the rest of the run and the
  // caller must not free it.
  data = resource.data();
  size = (int)resource.size();
  return !resource.empty();
}

// The built-in defaults only ever fill the live second record.
void SetNewSettingsDefaults(CNewSettings& n)
{
  // SetDefaultExamListColumnWidths below takes no record, so n has to be the live one. The record
  // is not cleared as a whole: members without a line here, such as the tasks, keep what they
  // held, and a new member needs its own default.
  ASSERT(&n == &g_NewSettings);
  n.siaIncision[0] = n.siaIncision[1] = 0;
  n.siaCylinder[0] = n.siaCylinder[1] = 0.0;
  n.serviceAcquisition = 0;
  n.colorCapturePhase = 0;
  SetDefaultExamListColumnWidths();
  std::memset(n.ctIrisView, 0, sizeof(n.ctIrisView));
  ApplyMapDefaults(n.overviewMaps, kOverviewMaps);
  n.screenshotFormat = 0;
  ApplyMapDefaults(n.quenbyRefractionMaps, kQuenbyRefractionMaps);
  ApplyMapDefaults(n.quenbyAberrationMaps, kQuenbyAberrationMaps);
  n.quenbyDisplay = 1;
  ApplyMapDefaults(n.iolSelectionMaps, kIolSelectionMaps);
  // These eight fill the 64 bytes before wfCtSummaryMaps exactly, which is why the ninth threshold
  // is a separate member, set further down.
  const double thresholds[8] = {0.65, 0.5, 0.2, 1.0, 0.14, 0.2, 0.25, 0.3};
  std::memcpy(n.iolThresholds, thresholds, sizeof(thresholds));
  ApplyMapDefaults(n.wfCtSummaryMaps, kWfCtSummaryMaps);
  n.vessantZoneOu = 0;
  n.vessantZoneCompare = 0;
  std::memset(n.vessantZoneSingle, 0, sizeof(n.vessantZoneSingle));
  std::memset(n.vessantZoneSingle2, 0, sizeof(n.vessantZoneSingle2));
  n.taskShortcuts = 0;
  n.iolThreshold9 = 0.2;
  n.averageThreeExams = 0;
  ApplyMapDefaults(n.orlithAnalysisMaps, kOrlithAnalysisMaps);
  std::memset(n.wfDisplaySelection, 0, sizeof(n.wfDisplaySelection));
  std::memset(n.ctDisplaySelection, 0, sizeof(n.ctDisplaySelection));
  std::memset(n.wfCtDisplaySelection, 0, sizeof(n.wfCtDisplaySelection));
  ApplyMapDefaults(n.orlithPatientMaps, kOrlithPatientMaps);
  ApplyMapDefaults(n.dofMaps, kDofMaps);
  // Clearing the two marker bytes is enough to unset the name; the text behind them stays in the
  // record.
  n.dofName[0] = n.dofName[1] = 0;
  std::memset(n.wfDisplaySelection2, 0, sizeof(n.wfDisplaySelection2));
  ApplyMapDefaults(n.dofComparisonMaps, kDofComparisonMaps);
  // Only the leading flags of these 30-byte fields are set, one in the first and two in the
  // second; the bytes after them stay as they were.
  n.excelWfExtraColumns[0] = '0';
  n.excelWfCtExtraColumns[0] = '0';
  n.excelWfCtExtraColumns[1] = '0';
  std::memset(n.wfCtDisplaySelection2, 0, sizeof(n.wfCtDisplaySelection2));
}

}  // namespace

// Copies the packed older layout over the start of the record, then sets selected members
// directly, and ends with the display records and the second settings record. The direct settings
// must come after the copy, which would otherwise overwrite them.
void CSettings::LoadDefaults()
{
  const BYTE* resource = nullptr;
  int resourceSize = 0;
  // The unpacked length is checked before unpacking, so a block of another layout is not copied
  // over the members.
  if (FindDefaultsResource(resource, resourceSize) &&
      GetUnpackedSize(resource, resourceSize) == kOldSettingsSize) {
    // Unpacking goes to a separate block, so a failure part way leaves the record untouched.
    // Members that are not set further down then keep their earlier values.
    std::vector<BYTE> block((size_t)kOldSettingsSize);
    if (UnpackData(resource, resourceSize, block.data(), kOldSettingsSize))
      std::memcpy(this, block.data(), block.size());
  }

  // Set again here although the block carries them too, so these values hold even when the block
  // could not be used.
  maxAutoScanDiameter = 6500;
  fixationLightTime = 60;
  showSimK = 0;
  irDotsAlignment = 1;
  captureColorImage = 0;
  colorImageAuto = 1;

  // The names lie inside the copied 87,360 bytes but their code lists lie behind them, so each
  // call here writes a name together with its matching list. Group 2, slot 7 is entry 13, whose
  // list has 198 bytes.
  SetDisplayName(1, 0, L"CT Summary");
  SetDisplayName(1, 2, L"3D Z-Elevation");
  SetDisplayName(1, 4, L"Brenn Iris Imaging");
  SetDisplayName(1, 3, L"Custom");
  SetDisplayName(2, 0, L"Dorvy Analysis");
  SetDisplayName(2, 1, L"Summary");
  SetDisplayName(2, 2, L"M T F");
  SetDisplayName(2, 7, L"Angle K/A");
  SetDisplayName(2, 4, L"Astigmatism Source");

  FillColumns(excelWfColumns, (int)sizeof(excelWfColumns), '0');
  FillColumns(excelCtColumns, (int)sizeof(excelCtColumns), '0');
  FillColumns(excelWfCtColumns, (int)sizeof(excelWfCtColumns), '3');

  // Builds the 66 display records directly from kSettingsMaps, so they do not depend on the block
  // having been unpacked.
  SetDefaultSettingsMaps(*this);
  // The target is the global record whichever CSettings object this runs on, so loading defaults
  // into a temporary object also resets the live second record.
  SetNewSettingsDefaults(g_NewSettings);
}

// Puts back the members that the fixed screens depend on and leaves the rest of each record, such
// as its colour scales, as the user or the file set it. The indices are rows of kSettingsMaps, so
// both places must agree on what a record is for.
void CSettings::ResetFixedDisplayMaps()
{
  // The listed records are shown flat and at normal size, whatever was stored. The blocks below
  // then restore the type of each of them, and for some also the zone, mask or switches.
  static const int kFixed[] = {0, 1, 2, 3, 25, 46, 47, 48, 49, 62, 63, 64};
  for (int index : kFixed) {
    maps[index].view3d = 0;
    maps[index].normalSize = 1;
  }
  maps[0].type = MAP_WF_EYE_IMAGE;
  maps[1].type = MAP_SPOT_DIAGRAM;
  maps[2].type = MAP_POINT_PROFILE;
  maps[3].type = MAP_POINT_PROFILE;

  // This differs from the default table on purpose of the screen: row 25 there has the mask HO and
  // a piston value of 0, while here the record gets the mask Total and both flags 1.
  CMapSettings& multi = maps[25];
  multi.type = MAP_REFRACTION;
  multi.zoneRadius = 5000;
  FillFixedMask(multi.mask, SettingsMask::Total);
  multi.pistonFlag = 1;
  multi.tiltFlag = 1;

  // The order of the types fixes their cells: record 46 gets MAP_INTERNAL_RMS, 47 MAP_CORNEA_RMS
  // and 48 MAP_RMS.
  const int dorvyTypes[3] = {MAP_INTERNAL_RMS, MAP_CORNEA_RMS, MAP_RMS};
  for (int i = 0; i < 3; ++i) {
    CMapSettings& map = maps[46 + i];
    map.type = dorvyTypes[i];
    map.zoneRadius = 5000;
    FillFixedMask(map.mask, SettingsMask::TotalNoDefocus);
  }

  // Turns these four switches on without clearing others. Row 49 of kSettingsMaps already has them
  // on, so this matters for a record that was loaded or changed since.
  CMapSettings& axial = maps[49];
  axial.type = MAP_AXIAL;
  axial.showEyeImage = 1;
  axial.showMap = 1;
  axial.showKeratometry = 1;
  axial.showSimKAxes = 1;

  // Only record 63 also needs a zone and a mask here; 62 and 64 get their type alone.
  maps[62].type = MAP_WF_EYE_IMAGE;
  maps[63].type = MAP_WAVEFRONT;
  maps[63].zoneRadius = 5000;
  FillFixedMask(maps[63].mask, SettingsMask::Total);
  maps[64].type = MAP_AXIAL;
}

// Works on the two global records and gives the columns the same values as LoadDefaults, without
// touching other settings.
void ResetSpreadsheetColumnFlags()
{
  CSettings& s = g_Settings;
  std::memset(s.excelWfColumns, '0', sizeof s.excelWfColumns);
  std::memset(s.excelCtColumns, '0', sizeof s.excelCtColumns);
  std::memset(s.excelWfCtColumns, '0', sizeof s.excelWfCtColumns);
  // Must follow the fill above, which sets this flag to '0' as well.
  s.excelWfCtColumns[0] = '3';
  g_NewSettings.excelWfExtraColumns[0] = '0';
  g_NewSettings.excelWfCtExtraColumns[0] = '0';
  g_NewSettings.excelWfCtExtraColumns[1] = '0';
}
