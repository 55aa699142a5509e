/*
 * Tests the colour scales inside a map settings record and the palette files they are saved to.
 * Map type and unit choose one of the record's scales, and the palette calls then work on that
 * scale. The remaining tests cover the limits on the colour count, what a reset leaves alone, and
 * the rule that a bad palette file changes nothing. Many checks compare whole structures byte by
 * byte, so the structures are zeroed first.
 */
#include "settings/MapSettings.h"

#include "platform/base/File.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Zeroing gives the colours and the other fields known values; the reset then turns on the
// automatic middle and sets 15 colours and a step of 0.5.
CMapSettings MakeRecord(int type, int unitsMm = 0)
{
  CMapSettings m;
  std::memset(&m, 0, sizeof(m));
  m.type = type;
  m.unitsMm = unitsMm;
  m.ResetColorScales();
  return m;
}

TEST(ColorScale, OpacityRampRunsFromWhiteToDarkBlue)
{
  // A COLORREF holds blue in the high byte and red in the low one, so 0x640000 is a dark blue. Red
  // and green fall by 25.5 a step and blue by 15.5, with fractions cut off: step 1 has 229.5 and
  // 239.5, giving 0xEFE5E5.
  const COLORREF expected[11] = {0xFFFFFF, 0xEFE5E5, 0xE0CCCC, 0xD0B2B2, 0xC19999, 0xB17F7F,
                                 0xA26666, 0x924C4C, 0x833333, 0x731919, 0x640000};
  CMapSettings m = MakeRecord(MAP_OPACITY);
  m.SetDefaultColors(0);
  const CColorScale& scale = m.GetColorScale();
  // The reset had set 15, so the ramp must also change the count.
  ASSERT_EQ(scale.count, 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(GetOpacityRampColor(i), expected[i]) << i;
    EXPECT_EQ(scale.colors[i], expected[i]) << i;
  }
  // The ramp ignores the palette, so it counts as both built-in palettes.
  EXPECT_TRUE(m.IsDefaultPalette(0));
  EXPECT_TRUE(m.IsDefaultPalette(1));
}

TEST(ColorScale, TypeChoosesScaleStepsAndColourOrder)
{
  struct Row {
    // The scale member is an index into the record's scales. The unit can change the scale, the
    // step limits and the colour order: axial maps go from scale 0 to the reversed scale 1 in
    // millimetres. Refractive maps keep scale 4 and change only steps and order, and wavefront
    // maps ignore the unit.
    int type, unitsMm, scale;
    double minStep, maxStep;
    bool reversed;
  } rows[] = {
      {MAP_WAVEFRONT, 0, 1, 0.1, 1.0, false},      {MAP_REFRACTION, 0, 2, 0.25, 2.0, true},
      {MAP_AXIAL, 0, 0, 0.25, 2.0, false},         {MAP_AXIAL, 1, 1, 0.01, 0.5, true},
      {MAP_LOCAL_ROC, 0, 2, 0.25, 2.0, false},     {MAP_LOCAL_ROC, 1, 3, 0.01, 0.5, true},
      {MAP_REFRACTIVE, 0, 4, 0.25, 2.0, false},    {MAP_REFRACTIVE, 1, 4, 0.01, 0.5, true},
      {MAP_Z_ELEVATION, 1, 6, 0.1, 10.0, false},   {MAP_CORNEA_WAVEFRONT, 0, 7, 0.1, 10.0, false},
      {MAP_INTERNAL_WAVEFRONT, 0, 0, 0.1, 10.0, false}, {MAP_COMBINED_REFRACTION, 0, 1, 0.25, 2.0, true},
      {MAP_ACUITY, 1, 0, 0.0, 0.0, false},         {MAP_WAVEFRONT, 1, 1, 0.1, 1.0, false},
  };
  for (const Row& r : rows) {
    CMapSettings m = MakeRecord(r.type, r.unitsMm);
    // Comparing addresses shows that the record's own scale is returned and not a copy.
    EXPECT_EQ(&m.GetColorScale(), &m.scales[r.scale]) << r.type << "/" << r.unitsMm;
    EXPECT_DOUBLE_EQ(m.GetMinStep(), r.minStep) << r.type << "/" << r.unitsMm;
    EXPECT_DOUBLE_EQ(m.GetMaxStep(), r.maxStep) << r.type << "/" << r.unitsMm;
    m.SetDefaultColors(1);
    const CColorScale& s = m.scales[r.scale];
    EXPECT_EQ(s.count, 15);
    // A reversed scale has the same end colours, swapped.
    EXPECT_EQ(s.colors[0], r.reversed ? 0x0000AAu : 0x7D0052u) << r.type << "/" << r.unitsMm;
    EXPECT_EQ(s.colors[14], r.reversed ? 0x7D0052u : 0x0000AAu) << r.type << "/" << r.unitsMm;
    EXPECT_TRUE(m.IsDefaultPalette(1));
    EXPECT_FALSE(m.IsDefaultPalette(0));
    EXPECT_TRUE(m.HasDefaultPalette());
  }
}

TEST(ColorScale, PaletteCheckLeavesTheRecordAsItWas)
{
  CMapSettings m = MakeRecord(MAP_AXIAL);
  m.SetDefaultColors(0);
  // One differing colour is enough for the palette to count as changed.
  m.scales[0].colors[7] = 0x123456;
  CMapSettings before = m;
  EXPECT_FALSE(m.HasDefaultPalette());
  EXPECT_EQ(std::memcmp(&before, &m, sizeof(m)), 0);
}

TEST(ColorScale, StoredCountIsBroughtIntoRangeOnLookUp)
{
  // Pairs of stored and expected count: values below 10, negative ones included, become 10, and
  // values above 21 become 21.
  const int cases[][2] = {{5, 10}, {10, 10}, {21, 21}, {40, 21}, {-3, 10}};
  for (const auto& c : cases) {
    CMapSettings m = MakeRecord(MAP_WAVEFRONT);
    m.scales[1].count = c[0];
    EXPECT_EQ(m.GetColorScale().count, c[1]) << c[0];
  }
}

TEST(ColorScale, ResetTouchesOnlyMiddleModeCountAndStep)
{
  CMapSettings m = MakeRecord(MAP_WAVEFRONT);
  // Every field gets a value other than the reset one or the zero from MakeRecord, so both a
  // missed and an unwanted change would show.
  for (CColorScale& s : m.scales) {
    s.autoMiddle = 0;
    s.middle = 1.25;
    s.autoStep = 1;
    s.step = 3.0;
    s.count = 12;
    s.colors[3] = 0xABCDEF;
  }
  m.ResetColorScales();
  for (const CColorScale& s : m.scales) {
    EXPECT_EQ(s.autoMiddle, 1);
    EXPECT_EQ(s.count, 15);
    EXPECT_DOUBLE_EQ(s.step, 0.5);
    EXPECT_DOUBLE_EQ(s.middle, 1.25);
    EXPECT_EQ(s.autoStep, 1);
    EXPECT_EQ(s.colors[3], 0xABCDEFu);
  }
}

class PaletteFileTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Palettes"));
    std::memset(&m_scale, 0, sizeof(m_scale));
    m_scale.count = 15;
    // All 21 entries are filled, also those beyond the count of 15, so that a load writing too far
    // would be noticed.
    for (int i = 0; i < 21; ++i) m_scale.colors[i] = 0x010101u * (COLORREF)i;
  }
  void WriteText(const std::string& text) { ASSERT_TRUE(WriteWholeFile(m_path, text.data(), text.size())); }
  CString m_path = L"C:\\Halden\\Palettes\\mine.pal";
  CColorScale m_scale;
};

TEST_F(PaletteFileTest, ElevenColoursRoundTrip)
{
  CColorScale saved = m_scale;
  saved.count = 11;
  for (int i = 0; i < 11; ++i) saved.colors[i] = 0x0A0B0Cu + 0x111111u * (COLORREF)i;
  saved.SaveToFile(m_path);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(m_path, bytes));
  // The file starts with the count on its own line, followed by one colour a line as six
  // lower-case hex digits of the COLORREF value, blue first.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "11\n0a0b0c\n");

  m_scale.LoadFromFile(m_path);
  // The saved scale began as a copy of m_scale, so entries 11 to 20 are equal in both. The
  // comparison holds only if loading replaces the count and the first 11 colours and leaves the
  // rest.
  EXPECT_EQ(std::memcmp(&m_scale, &saved, sizeof(saved)), 0);
}

TEST_F(PaletteFileTest, MalformedFilesLeaveTheScaleUnchanged)
{
  // The stated count and the number of colour lines are separate, so a file can promise more than
  // it holds.
  auto lines = [](int count, int colours) {
    std::string t = std::to_string(count) + "\n";
    for (int i = 0; i < colours; ++i) t += "00ff00\n";
    return t;
  };
  // Several cases begin with good lines and go wrong later, so colours must not be taken over
  // before the whole file has been read. In the "eleven" case substr(3) drops "11" and its line
  // break, which leaves the count as the only error.
  const std::string cases[] = {
      lines(10, 10),                      // too few colours for a palette
      lines(22, 22),                      // more than a scale holds
      lines(12, 5),                       // short file
      lines(11, 10) + "zz00ff\n",         // garbled colour line
      lines(11, 10) + "12345g\n",         // digits then rubbish
      "eleven\n" + lines(11, 11).substr(3),
      "",
  };
  for (const std::string& text : cases) {
    WriteText(text);
    const CColorScale before = m_scale;
    m_scale.LoadFromFile(m_path);
    EXPECT_EQ(std::memcmp(&m_scale, &before, sizeof(before)), 0) << text;
  }
  const CColorScale before = m_scale;
  m_scale.LoadFromFile(L"C:\\Halden\\Palettes\\missing.pal");
  EXPECT_EQ(std::memcmp(&m_scale, &before, sizeof(before)), 0);
}

}  // namespace
