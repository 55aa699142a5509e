// The colour a label takes on its ground, and a text colour brought up to a legible contrast.
// The expected ratios are worked by hand from the sRGB luminance formula.
#include "foundation/Contrast.h"
#include "settings/ColorScale.h"

#include <gtest/gtest.h>

namespace {

TEST(ContrastTest, RatiosOfKnownColours)
{
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  const struct {
    COLORREF a, b;
    double ratio;
  } cases[] = {
      {black, white, 21.0},
      {white, white, 1.0},
      {RGB(0, 190, 0), black, 8.36},  // the "0.00" band of the refraction maps
      {RGB(0, 190, 0), white, 2.51},
      {RGB(0, 159, 255), black, 7.40},
      {RGB(0, 159, 255), white, 2.84},
      {RGB(0, 0, 255), black, 2.44},  // pure blue on the screens' black
      {RGB(255, 0, 0), black, 5.25},
      {RGB(64, 64, 64), black, 2.03},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01) << "either way round";
  }
}

// Black on the green and light-blue bands, where a rule of luma above 127 gave white.
TEST(ContrastTest, LabelOnEveryBandOfEveryPaletteReads)
{
  EXPECT_EQ(BlackOrWhiteOn(RGB(0, 190, 0)), RGB(0, 0, 0));
  EXPECT_EQ(BlackOrWhiteOn(RGB(0, 159, 255)), RGB(0, 0, 0));
  EXPECT_EQ(BlackOrWhiteOn(RGB(0, 0, 255)), RGB(255, 255, 255));
  EXPECT_EQ(BlackOrWhiteOn(RGB(255, 255, 0)), RGB(0, 0, 0));
  for (int palette : {0, 1})
    for (int band = 0; band < kPaletteColors; ++band) {
      const COLORREF c = GetPaletteColor(palette, band);
      EXPECT_GE(ContrastRatio(BlackOrWhiteOn(c), c), kLegibleContrast) << "palette " << palette << " band " << band;
    }
  for (int band = 0; band < kOpacityRampColors; ++band)
    EXPECT_GE(ContrastRatio(BlackOrWhiteOn(GetOpacityRampColor(band)), GetOpacityRampColor(band)), kLegibleContrast) << band;
  // Any colour at all: the worse of the two choices is at its best on a mid ground, at 4.58.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) ASSERT_GE(ContrastRatio(BlackOrWhiteOn(RGB(r, g, b)), RGB(r, g, b)), 4.58);
}

// A colour too dark for its ground keeps its hue and is lightened just to the contrast; one that
// reads already is left alone; on a light ground (print) it is darkened instead.
TEST(ContrastTest, ColourLightenedToTheLegibleContrast)
{
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  for (COLORREF c : {RGB(0, 0, 255), RGB(47, 47, 255), RGB(64, 64, 64)}) {
    const COLORREF l = LegibleOn(c, black);
    const double ratio = ContrastRatio(l, black);
    EXPECT_GE(ratio, 4.5) << std::hex << c;
    EXPECT_LT(ratio, 4.65) << "no lighter than it needs: " << std::hex << l;
    // Mixed with white: blue stays the largest channel, red and green stay equal.
    EXPECT_EQ(GetRValue(l), GetGValue(l)) << std::hex << l;
    EXPECT_GE(GetBValue(l), GetRValue(l));
  }
  // Pure blue comes out as (95, 95, 255) or so: the luminance 0.175 that 4.5:1 on black needs.
  EXPECT_NEAR(GetRValue(LegibleOn(RGB(0, 0, 255), black)), 95, 2);
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0), RGB(255, 0, 255), white})
    EXPECT_EQ(LegibleOn(c, black), c) << std::hex << c;
  const COLORREF yellow = RGB(255, 255, 0), darker = LegibleOn(yellow, white);
  EXPECT_GE(ContrastRatio(darker, white), 4.5);
  EXPECT_EQ(GetRValue(darker), GetGValue(darker));
  EXPECT_EQ(GetBValue(darker), 0);
}

}  // namespace
