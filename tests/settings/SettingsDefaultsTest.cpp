/*
 * Checks the defaults that LoadDefaults writes in g_Settings and g_NewSettings against tables of
 * expected rows. A row describes a display map record in a small text notation, which CheckRecord
 * unpacks and compares member by member. Further tests copy a record, change its type as the
 * operator's menu would, and look at the colour scale it then draws with; others cover
 * ResetFixedDisplayMaps and the masks of FillFixedMask. The fixture fills both records with 0x5C
 * before LoadDefaults, so the tests depend on that one call for the values they read.
 */
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// CheckRecord walks this whole list, so a flag that a row doesn't name is checked as well, as 0
// (or as 1 in a row that starts with '!'). A new flag member is checked only once it is listed
// here. The words large, centroid and conic are not flags of this list and have their own lines in
// CheckRecord.
const std::pair<const char*, int32_t CMapSettings::*> kFlags[] = {
    {"view3d", &CMapSettings::view3d}, {"showEyeImage", &CMapSettings::showEyeImage},
    {"showPupil", &CMapSettings::showPupil}, {"showVertex", &CMapSettings::showVertex},
    {"showLimbus", &CMapSettings::showLimbus}, {"showRings", &CMapSettings::showRings},
    {"showSolid", &CMapSettings::showSolid}, {"showMesh", &CMapSettings::showMesh},
    {"showEnergyCircle", &CMapSettings::showEnergyCircle},
    {"showRadialAverage", &CMapSettings::showRadialAverage}, {"splitView", &CMapSettings::splitView},
    {"translucent", &CMapSettings::translucent}, {"unitsMm", &CMapSettings::unitsMm},
    {"showMap", &CMapSettings::showMap}, {"showNumbers", &CMapSettings::showNumbers},
    {"showKeratometry", &CMapSettings::showKeratometry}, {"showSimKAxes", &CMapSettings::showSimKAxes},
    {"showAstigAxes", &CMapSettings::showAstigAxes}, {"showAngleScale", &CMapSettings::showAngleScale},
    {"showCaliper", &CMapSettings::showCaliper},
};

// One row of the defaults tables, written as the tables read: flag names set (or "all except"
// a list when the text starts with '!'), "large", and the scale as middle/step ("auto" or a
// number), empty for records without a colour map.
struct Expected {
  int index;
  int type;
  // Compared with zoneRadius; a negative value skips the check, while 0 is a real expected radius,
  // as in row 24.
  int zone;
  int mask;  // -1: not set by the table
  const char* flags;
  const char* scale;
  int piston;
  int letterSize;
};

bool Named(const std::string& list, const std::string& name)
{
  std::istringstream in(list);
  std::string word;
  while (in >> word)
    if (word == name) return true;
  return false;
}

// Compares one record with its row. The colour scale comes last, because a row with an empty scale
// returns before that part; a check meant for records without a colour map too has to stand above
// that return. The trace adds the group name and index to a failure, since the same lines run for
// all rows.
void CheckRecord(CMapSettings& m, const Expected& e, const std::string& where)
{
  SCOPED_TRACE(where + " " + std::to_string(e.index));
  EXPECT_EQ(m.type, e.type);
  if (e.zone >= 0) {
    EXPECT_EQ(m.zoneRadius, e.zone);
  }
  if (e.mask >= 0) {
    int32_t mask[kZernikeTerms];
    FillFixedMask(mask, e.mask);
    EXPECT_EQ(std::memcmp(mask, m.mask, sizeof(mask)), 0);
  }
  std::string flags = e.flags;
  const bool except = !flags.empty() && flags[0] == '!';
  if (except) flags = flags.substr(1);
  for (const auto& [name, member] : kFlags)
    EXPECT_EQ(m.*member, (Named(flags, name) != except) ? 1 : 0) << name;
  // The record stores the opposite of the word: "large" expects normalSize 0. The word keeps its
  // plain sense in a '!' list too, so row 24 expects a large map.
  EXPECT_EQ(m.normalSize, Named(flags, "large") ? 0 : 1);
  EXPECT_EQ(m.energyCircleAt, Named(flags, "centroid") ? 1 : 0);
  EXPECT_EQ(m.pistonFlag, e.piston);
  EXPECT_EQ(m.tiltFlag, e.piston);
  EXPECT_EQ(m.letterSize, e.letterSize);
  if (Named(flags, "conic")) {
    EXPECT_EQ(m.refSurface, 2);
    EXPECT_DOUBLE_EQ(m.refRadius, 7800.0);
    EXPECT_DOUBLE_EQ(m.refQ, 0.0);
  } else {
    EXPECT_EQ(m.refSurface, 0);
  }
  const std::string scale = e.scale;
  if (scale.empty()) return;
  // "auto/0.5" gives middle "auto" and step "0.5". The text must hold a slash, since without one
  // both parts would be the whole text.
  const std::string middle = scale.substr(0, scale.find('/'));
  const std::string step = scale.substr(scale.find('/') + 1);
  EXPECT_TRUE(m.IsDefaultPalette(1));
  const CColorScale& s = m.GetColorScale();
  EXPECT_EQ(s.autoMiddle, middle == "auto" ? 1 : 0);
  if (middle != "auto") {
    EXPECT_DOUBLE_EQ(s.middle, std::stod(middle));
  }
  // rfind with position 0 tests only the start of the text, so "auto" and "auto0" both count as
  // automatic.
  EXPECT_EQ(s.autoStep, step.rfind("auto", 0) == 0 ? 1 : 0);
  // An automatic step still has a stored number: "auto" expects 0.5, "auto0" expects 0.0, and a
  // plain "0.5" expects 0.5 with autoStep 0.
  const double stored = step == "auto" ? 0.5 : step == "auto0" ? 0.0 : std::stod(step);
  EXPECT_DOUBLE_EQ(s.step, stored);
}

// Mask types as FillFixedMask takes them, kept short for the tables. ZernikeMaskFill shows their
// effect: AS switches on terms 3 and 5, LO terms 3, 4 and 5.
constexpr int T = 0, LO = 1, AS = 3, HO = 4, TND = 9;

// Flag lists shared by several rows. They are pointers, not literals, so a row can't add a word by
// writing another string beside them; row 41, which is kTopoRings with unitsMm, is therefore
// written out in full.
const char* const kDorvy = "showSolid showMesh showRadialAverage splitView showMap";
const char* const kTopo = "showEyeImage showSolid showMesh splitView showMap";
const char* const kTopoRings = "showEyeImage showRings showSolid showMesh splitView showMap";
const char* const kRingsMm = "showRings showSolid showMesh splitView unitsMm showMap";
const char* const k3d = "view3d showRings showSolid showMesh splitView showMap";

// "auto0" = automatic step stored as 0.
const Expected kSettingsMaps[] = {
    {0, 1, -1, -1, "showEyeImage showPupil showVertex showLimbus", "", 1, 40},
    {1, 4, -1, -1, "showRings showSolid showMesh showEnergyCircle showRadialAverage splitView unitsMm showMap showNumbers", "", 1, 40},
    {2, 3, -1, -1, "!view3d showEyeImage showVertex showRings showSolid", "", 0, 40},
    {3, 3, -1, -1, "showRings showSolid showMesh showEnergyCircle showRadialAverage splitView showSimKAxes showAngleScale showCaliper", "", 0, 40},
    {4, 11, 5000, T, "showRings showSolid showMesh showRadialAverage splitView showMap showCaliper", "auto/0.5", 1, 40},
    {5, 11, 5000, HO, "showSolid showMesh showRadialAverage splitView unitsMm showMap showSimKAxes showAstigAxes showAngleScale showCaliper", "0/0.5", 0, 40},
    {6, 14, 5000, T, "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper", "", 1, 70},
    {7, 14, 5000, HO, "showSolid showMesh showRadialAverage splitView showMap", "", 0, 70},
    {8, 10, 5000, T, "showRings showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale", "0/auto", 1, 40},
    {9, 10, 5000, HO, "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper", "auto/auto", 0, 40},
    {10, 10, 5000, LO, "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry", "auto/auto", 0, 40},
    {11, 16, 5000, T, "showSolid showMesh showRadialAverage showMap", "", 1, 40},
    {12, 1, -1, -1, "showEyeImage showPupil showVertex showLimbus showSolid showMesh showRadialAverage splitView showMap large", "", 1, 40},
    {13, 1, -1, -1, "showEyeImage showPupil showVertex showLimbus showSolid showMesh showRadialAverage splitView showMap", "", 0, 40},
    {14, 1, -1, -1, "showEyeImage showPupil showVertex showLimbus showSolid showMesh showRadialAverage splitView showMap", "", 1, 40},
    {15, 1, -1, -1, "!view3d showRings showEnergyCircle translucent showNumbers", "", 0, 40},
    {16, 15, 5000, T, "showRings showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper", "", 1, 40},
    {17, 15, 5000, HO, "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper", "", 0, 40},
    {18, 12, 5000, T, "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes centroid", "", 1, 40},
    {19, 12, 5000, HO, "showSolid showMesh showRadialAverage splitView unitsMm showMap centroid", "", 0, 40},
    {20, 11, 5000, T, "showSolid showMesh showRadialAverage splitView showMap", "auto/0.5", 0, 70},
    {21, 11, 5000, HO, "!view3d translucent unitsMm showSimKAxes showAstigAxes showAngleScale showCaliper", "auto/0.5", 0, 40},
    {22, 12, 5000, HO, "!view3d centroid", "", 0, 70},
    {23, 14, 5000, HO, "!view3d splitView unitsMm showMap showNumbers", "", 0, 70},
    {24, 11, 0, HO, "!view3d showEnergyCircle showRadialAverage splitView large", "auto/0.5", 0, 40},
    {25, 11, 5000, HO, "translucent unitsMm showMap showNumbers showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper", "auto/0.5", 0, 70},
    {26, 30, -1, -1, "showEyeImage showRings large", "", 0, 70},
    {27, 31, -1, -1, kTopo, "auto/0.5", 1, 40},
    {28, 34, -1, -1, kTopo, "0/auto", 1, 100},
    {29, 32, -1, -1, "showEyeImage showSolid showMesh splitView unitsMm showMap", "auto/auto", 1, 40},
    {30, 33, -1, -1, kTopo, "auto/0.5", 1, 40},
    {31, 51, -1, -1, "showRings showSolid showMesh splitView unitsMm showMap large", "auto/0.5", 1, 40},
    {32, 32, -1, -1, kRingsMm, "auto/auto0", 1, 40},
    {33, 32, -1, -1, kRingsMm, "auto/auto0", 1, 40},
    {34, 32, -1, -1, kRingsMm, "auto/auto0", 1, 40},
    {35, 34, -1, -1, "view3d showRings showSolid showMesh splitView showMap large", "0/auto", 1, 40},
    {36, 34, -1, -1, k3d, "0/auto0", 1, 40},
    {37, 34, -1, -1, k3d, "0/auto0", 1, 40},
    {38, 34, -1, -1, k3d, "0/auto0", 1, 40},
    {39, 31, -1, -1, kTopoRings, "auto/0.5", 1, 40},
    {40, 34, -1, -1, kTopoRings, "0/auto", 1, 40},
    {41, 32, -1, -1, "showEyeImage showRings showSolid showMesh splitView unitsMm showMap", "auto/auto", 1, 40},
    {42, 33, -1, -1, kTopoRings, "auto/0.5", 1, 40},
    {43, 31, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap large conic", "auto/0.5", 1, 40},
    {44, 31, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap large conic", "auto/0.5", 1, 40},
    {45, 32, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap large conic", "auto/0.5", 1, 40},
    {46, 41, 5000, TND, kDorvy, "", 1, 40},
    {47, 36, 5000, TND, kDorvy, "", 1, 40},
    {48, 16, 5000, TND, kDorvy, "", 1, 40},
    {49, 31, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap showKeratometry showSimKAxes", "auto/0.5", 0, 40},
    {50, 40, 5000, TND, kDorvy, "0/auto0", 1, 40},
    {51, 36, 5000, TND, kDorvy, "", 1, 40},
    {52, 16, 5000, TND, kDorvy, "", 1, 40},
    {53, 31, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap showKeratometry", "auto/0.5", 0, 40},
    {54, 44, 5000, HO, kDorvy, "", 1, 70},
    {55, 39, 5000, HO, kDorvy, "", 1, 40},
    {56, 15, 5000, HO, kDorvy, "", 1, 40},
    {57, 31, -1, -1, "showRings showSolid showMesh splitView showMap showKeratometry", "auto/0.5", 0, 40},
    {58, 40, 5000, TND, kDorvy, "0/auto0", 1, 40},
    {59, 36, 5000, TND, kDorvy, "", 1, 40},
    {60, 16, 5000, TND, kDorvy, "", 1, 40},
    {61, 31, -1, -1, "showEyeImage showRings showSolid showMesh splitView showMap showKeratometry", "auto/0.5", 0, 40},
    {62, 1, -1, -1, "showPupil showVertex showLimbus", "", 0, 0},
    {63, 10, 5000, T, "showEyeImage", "0/auto0", 0, 0},
    {64, 31, -1, -1, "showEyeImage", "auto/0.5", 0, 0},
    {65, 0, -1, -1, "showEyeImage large", "", 0, 0},
};

class SettingsDefaultsTest : public ::testing::Test {
protected:
  // 0x5C in every byte makes an int that is neither 0 nor 1, so a flag that LoadDefaults leaves
  // unwritten fails its check. Only g_Settings.LoadDefaults is called, yet the tests also read
  // defaults from g_NewSettings: this one call has to fill both records.
  void SetUp() override
  {
    std::memset(&g_Settings, 0x5C, sizeof(g_Settings));
    std::memset(&g_NewSettings, 0x5C, sizeof(g_NewSettings));
    g_Settings.LoadDefaults();
  }
};

TEST_F(SettingsDefaultsTest, AllDisplayRecordsOfTheFirstRecord)
{
  // Compares only the number of rows. A record added to the maps needs a new row, and the indexes
  // must still name each record once.
  ASSERT_EQ(sizeof(kSettingsMaps) / sizeof(kSettingsMaps[0]), (size_t)kDisplayMapCount);
  for (const Expected& e : kSettingsMaps) {
    CMapSettings& m = g_Settings.maps[e.index];
    CheckRecord(m, e, "maps");
    EXPECT_EQ(m.rmsMode, 1);
    EXPECT_EQ(m.hideDetails, 1);
    EXPECT_EQ(m.hideDetails2, 1);
  }
}

TEST_F(SettingsDefaultsTest, DisplayRecordGroupsOfTheSecondRecord)
{
  // The four lists serve the depth-of-focus group and its comparison group, whose rows differ only
  // in type, 61 against 62. dof2 is dof1 with showKeratometry added.
  const char* const dof0 = "showRings showSolid showMesh showRadialAverage splitView showMap showCaliper large";
  const char* const dof1 = "showSolid showMesh showRadialAverage splitView unitsMm showMap showSimKAxes showAstigAxes showAngleScale showCaliper large";
  const char* const dof2 = "showSolid showMesh showRadialAverage splitView unitsMm showMap showKeratometry showSimKAxes showAstigAxes showAngleScale showCaliper large";
  const char* const dof3 = "showSolid showMesh showRadialAverage splitView showMap large";
  const char* const orlithAxial = "showEyeImage showSolid showMesh showMap showKeratometry showSimKAxes showAstigAxes";
  struct Group {
    const char* name;
    CMapSettings* maps;
    std::vector<Expected> rows;
  };
  CNewSettings& n = g_NewSettings;
  // Each group pairs an array of g_NewSettings with its rows, and the index starts again at 0. The
  // length of these arrays isn't compared with the rows, so a record without a row goes unchecked
  // here. A scale of "0/0" is a fixed middle and step of 0, with both automatic flags off.
  const Group groups[] = {
      {"overview", n.overviewMaps,
       {{0, 31, -1, -1, "showEyeImage showSolid showMesh showMap large", "0/0.5", 0, 0},
        {1, 11, 5000, HO, "large", "0/0", 0, 0},
        {2, 0, -1, -1, "large", "", 0, 70},
        {3, 0, -1, -1, "large", "", 0, 0}}},
      {"Quenby refraction", n.quenbyRefractionMaps,
       {{0, 14, 5000, T, "showSolid showMesh showMap", "", 0, 70},
        {1, 14, 5000, HO, "showSolid showMesh showMap", "", 0, 70},
        {2, 14, 5000, T, "showSolid showMesh showMap", "", 0, 70},
        {3, 14, 5000, HO, "showSolid showMesh showMap", "", 0, 70}}},
      {"Quenby aberration", n.quenbyAberrationMaps,
       {{0, 10, 5000, T, "showSolid showMesh showMap", "0/0.5", 0, 70},
        {1, 10, 5000, HO, "showSolid showMesh showMap", "0/0.5", 0, 70},
        {2, 16, 5000, T, "showSolid showMesh showMap", "", 0, 0},
        {3, 16, 5000, HO, "showSolid showMesh splitView showMap", "", 0, 0}}},
      {"lens selection", n.iolSelectionMaps,
       {{0, 31, -1, -1, "showEyeImage showSolid showMesh showMap large", "0/0.5", 0, 0},
        {1, 11, 5000, HO, "large", "0/0", 0, 0},
        {2, 0, -1, -1, "large", "", 0, 70},
        {3, 41, 5000, HO, "showSolid showMesh splitView", "", 1, 0},
        {4, 41, 5000, HO, "showSolid showMesh splitView", "", 1, 0},
        {5, 41, 5000, HO, "showSolid showMesh splitView", "", 1, 0}}},
      {"combined summary", n.wfCtSummaryMaps,
       {{0, 15, 5000, AS, "showSolid showMesh showRadialAverage splitView showMap", "", 1, 40},
        {1, 0, -1, -1, "", "", 0, 0},
        {2, 0, -1, -1, "", "", 0, 0},
        {3, 31, -1, -1, "showRings showSolid showMesh splitView showMap showKeratometry", "auto/0.5", 0, 40}}},
      {"Orlith analysis", n.orlithAnalysisMaps,
       {{0, 44, 5000, HO, "showSolid showMesh showRadialAverage showMap", "", 1, 70},
        {1, 45, 5000, HO, "showSolid showMesh showMap", "", 1, 70},
        {2, 5, -1, -1, "showSolid showMesh showMap", "auto/0.5", 1, 70},
        {3, 31, -1, -1, orlithAxial, "auto/0.5", 1, 70}}},
      {"Orlith patient", n.orlithPatientMaps,
       {{0, 50, 5000, HO, "showSolid showMesh showMap", "", 1, 70},
        {1, 45, 5000, HO, "showSolid showMesh showMap", "", 1, 70},
        {2, 14, 5000, HO, "showSolid showMesh showMap", "", 1, 70},
        {3, 31, -1, -1, orlithAxial, "auto/0.5", 1, 70},
        {4, 5, -1, -1, "showEyeImage showVertex showLimbus showSolid showMesh showMap", "auto/0.5", 1, 70}}},
      {"depth of focus", n.dofMaps,
       {{0, 61, 5000, T, dof0, "", 1, 40},
        {1, 61, 5000, HO, dof1, "", 0, 40},
        {2, 61, 5000, T, dof2, "", 1, 70},
        {3, 61, 5000, HO, dof3, "", 0, 70}}},
      {"depth-of-focus comparison", n.dofComparisonMaps,
       {{0, 62, 5000, T, dof0, "", 1, 40},
        {1, 62, 5000, HO, dof1, "", 0, 40},
        {2, 62, 5000, T, dof2, "", 1, 70},
        {3, 62, 5000, HO, dof3, "", 0, 70}}},
  };
  for (const Group& g : groups)
    for (const Expected& e : g.rows) CheckRecord(g.maps[e.index], e, g.name);
  // The opacity maps carry the ramp.
  EXPECT_EQ(n.orlithAnalysisMaps[2].GetColorScale().count, 11);
  // Entry 10 is the last of the 11 colours. A COLORREF holds blue in its third byte, so 0x640000
  // is blue 100 with no green or red.
  EXPECT_EQ(n.orlithAnalysisMaps[2].GetColorScale().colors[10], 0x640000u);
}

// A letter cell switched to a wavefront or refraction map draws with that map type's scale:
// on default settings it must hold the colours of "Colors 2", not fifteen blacks.
TEST_F(SettingsDefaultsTest, LetterRecordsCarryTheScalesOfTheMapsTheyMaySwitchTo)
{
  int letters = 0;
  for (CMapSettings& m : g_Settings.maps) {
    if (m.type != MAP_ACUITY) continue;
    ++letters;
    for (int type : {(int)MAP_WAVEFRONT, (int)MAP_REFRACTION}) {
      // Works on a copy, so the switch can't disturb the record itself. The scale is picked from
      // the copy's own scales by its type, so a record must already hold good entries for types
      // that it doesn't draw with yet.
      CMapSettings switched = m;
      switched.type = type;
      const CColorScale scale = switched.GetColorScale();
      EXPECT_TRUE(switched.IsDefaultPalette(1)) << type;
      EXPECT_EQ(scale.count, 15) << type;
      // Both scales are shared with curvature kinds of another range: the data choose.
      EXPECT_EQ(scale.autoMiddle, 1) << type;
      // With autoMiddle and autoStep on, the stored numbers are still fixed at 0 and 0.5, which is
      // "auto/auto" in the tables' notation.
      EXPECT_EQ(scale.middle, 0.0) << type;
      EXPECT_EQ(scale.step, 0.5) << type;
      EXPECT_EQ(scale.autoStep, 1) << type;
    }
  }
  EXPECT_GE(letters, 2);
  // Switching back leaves the letter's own type and record as they were.
  EXPECT_EQ(g_Settings.maps[6].type, (int)MAP_ACUITY);
  EXPECT_EQ(g_Settings.maps[7].type, (int)MAP_ACUITY);
}

// Every cell the operator may turn into a wavefront or refraction map, of the eye, the cornea or
// the internal optics, draws it in colours: an RMS cell of a combined screen, a topography cell.
TEST_F(SettingsDefaultsTest, EveryCellSwitchedToAMapDrawsInColours)
{
  struct Group {
    const char* name;
    CMapSettings* maps;
    int count;
  } groups[] = {{"maps", g_Settings.maps, kDisplayMapCount},
                {"combined summary", g_NewSettings.wfCtSummaryMaps, 4},
                {"lens selection", g_NewSettings.iolSelectionMaps, 6},
                {"Quenby aberration", g_NewSettings.quenbyAberrationMaps, 4}};
  for (const Group& g : groups)
    for (int i = 0; i < g.count; ++i) {
      for (int type : {(int)MAP_WAVEFRONT, (int)MAP_REFRACTION, (int)MAP_CORNEA_WAVEFRONT, (int)MAP_INTERNAL_WAVEFRONT}) {
        CMapSettings switched = g.maps[i];
        switched.type = type;
        const CColorScale& scale = switched.GetColorScale();
        std::vector<COLORREF> colours(scale.colors, scale.colors + scale.count);
        // std::unique drops only equal neighbours, so the colours are sorted first. A scale of
        // fifteen blacks leaves 1 distinct colour and an empty one 0; both fall below 10.
        std::sort(colours.begin(), colours.end());
        const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
        EXPECT_GE(distinct, 10) << g.name << " " << i << " as type " << type;
      }
    }
  // The Dorvy screen's three RMS cells, each turned into its group's wavefront map.
  CMapSettings internal = g_Settings.maps[46], cornea = g_Settings.maps[47], total = g_Settings.maps[48];
  // The three records have types 41, 36 and 16 in the table, for the internal optics, the cornea
  // and the whole eye, and each copy changes to the wavefront type of its own group. The check
  // that follows is stricter than the loop above: the palette must be the default one, not just
  // varied.
  internal.type = MAP_INTERNAL_WAVEFRONT;
  cornea.type = MAP_CORNEA_WAVEFRONT;
  total.type = MAP_WAVEFRONT;
  for (CMapSettings* m : {&internal, &cornea, &total}) EXPECT_TRUE(m->IsDefaultPalette(1)) << m->type;
}

TEST_F(SettingsDefaultsTest, MembersOfBothRecords)
{
  const CSettings& s = g_Settings;
  EXPECT_EQ(s.plusCylinder, 0);
  EXPECT_EQ(s.vertexDistance, 12000);
  EXPECT_EQ(s.zoneDiameter[0], 2000);
  EXPECT_EQ(s.zoneDiameter[2], 5000);
  EXPECT_EQ(s.maxManualScanDiameter, 6000);
  EXPECT_EQ(s.patientSortAscending, 1);
  EXPECT_EQ(s.defaultWfDisplay, 11);
  EXPECT_EQ(s.defaultCtDisplay, 11);
  EXPECT_EQ(s.defaultWfCtDisplay, 0);
  EXPECT_EQ(s.maxAutoScanDiameter, 6500);
  EXPECT_EQ(s.fixationLightTime, 60);
  EXPECT_EQ(s.showSimK, 0);
  EXPECT_EQ(s.irDotsAlignment, 1);
  EXPECT_EQ(s.captureColorImage, 0);
  EXPECT_EQ(s.colorImageAuto, 1);
  EXPECT_EQ(std::string(s.excelWfColumns, 53), std::string(53, '0'));
  EXPECT_EQ(std::string(s.excelCtColumns, 68), std::string(68, '0'));
  EXPECT_EQ(std::string(s.excelWfCtColumns, 89), "3" + std::string(88, '0'));

  const CNewSettings& n = g_NewSettings;
  EXPECT_DOUBLE_EQ(n.columnWidths[1][4], 0.05);
  EXPECT_DOUBLE_EQ(n.columnWidths[1][10], 0.25);
  EXPECT_DOUBLE_EQ(n.columnWidths[3][4], 0.002);
  EXPECT_DOUBLE_EQ(n.columnWidths[3][10], 0.3);
  EXPECT_EQ(n.ctIrisView[3], 0);
  EXPECT_EQ(n.quenbyDisplay, 1);
  EXPECT_DOUBLE_EQ(n.iolThresholds[0], 0.65);
  EXPECT_DOUBLE_EQ(n.iolThresholds[7], 0.3);
  EXPECT_DOUBLE_EQ(n.iolThreshold9, 0.2);
  EXPECT_EQ(n.excelWfExtraColumns[0], '0');
  EXPECT_EQ(n.excelWfCtExtraColumns[1], '0');
  // GetDofComparisonName gives this same name for a zero-filled record, so the check doesn't tell
  // a stored name from the built-in one.
  EXPECT_EQ(n.GetDofComparisonName(), L"Depth of Focus Comparison");
}

TEST_F(SettingsDefaultsTest, StoredDisplayNames)
{
  // nullptr marks a slot with no stored name, for which the marker must not start with 'O'. The
  // fill byte 0x5C isn't 'O', so a slot that LoadDefaults never touches passes as not stored.
  const wchar_t* const expected[3][8] = {
      {L"Visual Acuity", L"WF/RMS", L"Angle K/A", L"Custom", nullptr, nullptr, nullptr, nullptr},
      {L"CT Summary", L"Keratometry", L"3D Z-Elevation", L"Custom", L"Brenn Iris Imaging", nullptr, nullptr, nullptr},
      {L"Dorvy Analysis", L"Summary", L"M T F", L"Custom", L"Astigmatism Source", nullptr, nullptr, L"Angle K/A"},
  };
  for (int group = 0; group < 3; ++group)
    for (int slot = 0; slot < 8; ++slot) {
      // Slots 0 to 4 lie five to a group in displayNamesA and slots 5 to 7 three to a group in
      // displayNamesB. Group 1 slot 4 is entry 4 + 5 = 9 of the first, group 2 slot 7 is entry 7 +
      // 6 - 5 = 8 of the second.
      const bool stored = slot <= 4 ? g_Settings.displayNamesA[slot + 5 * group].marker[0] == 'O'
                                    : g_Settings.displayNamesB[slot + 3 * group - 5].marker[0] == 'O';
      EXPECT_EQ(stored, expected[group][slot] != nullptr) << group << "/" << slot;
      if (expected[group][slot]) {
        EXPECT_EQ(g_Settings.GetDisplayName(group, slot), expected[group][slot]) << group << "/" << slot;
      }
    }
  EXPECT_EQ(g_Settings.GetDisplayName(0, 4), L"Depth of Focus");
  // 18 characters fill the field with no terminator.
  EXPECT_EQ(std::memcmp(g_Settings.displayNamesA[9].name, "Brenn Iris Imaging", 18), 0);
}

TEST_F(SettingsDefaultsTest, ResetFixedDisplayMaps)
{
  // Spoils the records to be checked with marks such as type 99 and zone 1234, so that afterwards
  // a member which was reset can be told from one left alone.
  for (int i : {0, 1, 2, 3, 25, 46, 47, 48, 49, 62, 63, 64}) {
    CMapSettings& m = g_Settings.maps[i];
    m.type = 99;
    m.view3d = 1;
    m.normalSize = 0;
    m.zoneRadius = 1234;
    m.showEyeImage = m.showMap = m.showKeratometry = m.showSimKAxes = 0;
    m.pistonFlag = m.tiltFlag = 0;
    std::memset(m.mask, 0, sizeof(m.mask));
  }
  g_Settings.ResetFixedDisplayMaps();
  // The result is not the same as after LoadDefaults. A zone of 1234 is the mark set above and
  // means that the radius is left alone. Record 25 gets mask T and piston 1, where LoadDefaults
  // gives it HO and 0; record 46 keeps the cleared piston 0, where LoadDefaults gives 1.
  const struct {
    int index, type, zone, mask, piston;
  } rows[] = {
      {0, 1, 1234, -1, 0},  {1, 4, 1234, -1, 0},  {2, 3, 1234, -1, 0},  {3, 3, 1234, -1, 0},
      {25, 11, 5000, T, 1}, {46, 41, 5000, TND, 0}, {47, 36, 5000, TND, 0}, {48, 16, 5000, TND, 0},
      {49, 31, 1234, -1, 0}, {62, 1, 1234, -1, 0}, {63, 10, 5000, T, 0}, {64, 31, 1234, -1, 0},
  };
  for (const auto& r : rows) {
    const CMapSettings& m = g_Settings.maps[r.index];
    EXPECT_EQ(m.type, r.type) << r.index;
    EXPECT_EQ(m.view3d, 0) << r.index;
    EXPECT_EQ(m.normalSize, 1) << r.index;
    EXPECT_EQ(m.zoneRadius, r.zone) << r.index;
    EXPECT_EQ(m.pistonFlag, r.piston) << r.index;
    EXPECT_EQ(m.tiltFlag, r.piston) << r.index;
    if (r.mask >= 0) {
      int32_t mask[kZernikeTerms];
      FillFixedMask(mask, r.mask);
      EXPECT_EQ(std::memcmp(mask, m.mask, sizeof(mask)), 0) << r.index;
    }
  }
  const CMapSettings& axial = g_Settings.maps[49];
  // The four flags were cleared above, so a sum of 4 means that the reset switched them on again.
  EXPECT_EQ(axial.showEyeImage + axial.showMap + axial.showKeratometry + axial.showSimKAxes, 4);
}

TEST(ZernikeMaskFill, FixedTypesSetTheirTerms)
{
  // Type 20 switches on nothing and yet returns 1: an empty mask is a valid result, unlike the 0
  // that the last line expects for type 21.
  const struct {
    int type;
    std::vector<int> on;
  } rows[] = {
      {AS, {3, 5}}, {LO, {3, 4, 5}}, {2, {4}}, {5, {7, 8}}, {6, {6, 9}}, {7, {12}}, {8, {11, 13}}, {20, {}},
  };
  for (const auto& r : rows) {
    int32_t mask[kZernikeTerms];
    // With 0x11 in each byte a term that isn't written is neither 0 nor 1, so leaving a term alone
    // fails as much as setting a wrong one.
    std::memset(mask, 0x11, sizeof(mask));
    EXPECT_EQ(FillFixedMask(mask, r.type), 1);
    for (int t = 0; t < kZernikeTerms; ++t) {
      const bool on = std::find(r.on.begin(), r.on.end(), t) != r.on.end();
      EXPECT_EQ(mask[t], on ? 1 : 0) << r.type << " term " << t;
    }
  }
  int32_t mask[kZernikeTerms];
  FillFixedMask(mask, T);
  // The long masks are sampled by sums: with T, term 2 off and terms 3 and 44 on make 2.
  EXPECT_EQ(mask[2] + mask[3] + mask[44], 2);
  FillFixedMask(mask, TND);
  EXPECT_EQ(mask[3] + mask[4] + mask[5] + mask[6], 3);
  FillFixedMask(mask, HO);
  EXPECT_EQ(mask[5] + mask[6], 1);
  EXPECT_EQ(FillFixedMask(mask, 21), 0);
}

}  // namespace

namespace {

// A topography cell switched by its menu to each kind of colour map: the kind's own colours in
// its own order, a middle that suits its units (a power or radius from the data, 0 for a height
// or a wavefront), and a zone for the cornea's wavefront.
TEST_F(SettingsDefaultsTest, TopographyCellsStartEveryColourMapTheyReachInColoursCentredOnTheirUnits)
{
  // mm goes to unitsMm, so one type can appear twice with different scales. curvature tells which
  // middle is expected: taken from the data when true, a fixed 0 when false.
  struct Kind {
    int type, mm;
    bool curvature;
  };
  const Kind kinds[] = {{MAP_AXIAL, 0, true},      {MAP_AXIAL, 1, true},        {MAP_LOCAL_ROC, 0, true},
                        {MAP_LOCAL_ROC, 1, true},  {MAP_REFRACTIVE, 0, true},   {MAP_Z_ELEVATION, 0, false},
                        {MAP_CORNEA_WAVEFRONT, 0, false}};
  std::vector<std::pair<std::string, CMapSettings*>> cells;
  for (int i = 26; i <= 45; ++i) cells.push_back({"maps " + std::to_string(i), &g_Settings.maps[i]});
  for (int i : {49, 53, 57, 61, 64}) cells.push_back({"maps " + std::to_string(i), &g_Settings.maps[i]});
  cells.push_back({"combined summary 3", &g_NewSettings.wfCtSummaryMaps[3]});
  cells.push_back({"Orlith analysis 3", &g_NewSettings.orlithAnalysisMaps[3]});
  cells.push_back({"Orlith patient 3", &g_NewSettings.orlithPatientMaps[3]});
  for (auto& [name, record] : cells) {
    SCOPED_TRACE(name);
    // The table above leaves the zone of these maps unchecked with -1; it is checked here because
    // the cornea's wavefront needs a zone once a cell is switched to it.
    EXPECT_EQ(record->zoneRadius, 5000);
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::to_string(k.type) + (k.mm ? " mm" : ""));
      CMapSettings switched = *record;
      switched.type = k.type;
      switched.unitsMm = k.mm;
      EXPECT_TRUE(switched.IsDefaultPalette(1));
      const CColorScale& s = switched.GetColorScale();
      // The scale of the record's own kind keeps what the defaults table gives it.
      CMapSettings unswitched = *record;
      // The two scales sit in different copies, so their addresses can't be compared; the distance
      // from the start of each copy's scales gives an index that can. Equal indexes mean that the
      // switched kind draws with the scale the cell already used, so the general rule for middle
      // and step is not applied. The palette is checked before this line and so covers the skipped
      // kinds too.
      if (&s - switched.scales == &unswitched.GetColorScale() - unswitched.scales) continue;
      if (k.curvature) {
        EXPECT_EQ(s.autoMiddle, 1);
      } else {
        EXPECT_EQ(s.autoMiddle, 0);
        EXPECT_EQ(s.middle, 0.0);
        EXPECT_EQ(s.autoStep, 1);
      }
    }
  }
}

}  // namespace
