#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

#include <cmath>

namespace {

using namespace eyetest;

class Limbus : public DetectorTest {
protected:
  // Dark iris inside radius around (cx, cy), bright sclera outside.
  static CEyeImage IrisPicture(double cx, double cy, double radius)
  {
    CEyeImage image = MakePicture(200);
    DrawDisc(image, cx, cy, radius, 60);
    return image;
  }

  static bool OnHorizontalSectors(int m) { return (m >= 160 && m <= 200) || m >= 340 || m <= 20; }
};

TEST_F(Limbus, IrisStepGivesTheLimbusRadius)
{
  CEyeImage image = IrisPicture(300.0, -200.0, 5500.0);
  image.FindLimbus();
  ASSERT_EQ(image.m_limbusFound, 1);
  EXPECT_NEAR(image.m_limbusMeanR, 5500.0, 20.0);
  EXPECT_EQ(image.m_limbusMinR, image.m_limbusMeanR);
  EXPECT_EQ(image.m_limbusMaxR, image.m_limbusMeanR);
  EXPECT_NEAR(image.m_limbusX, 300.0, 30.0);
  for (int m = 0; m < EYE_MERIDIANS; ++m)
    EXPECT_EQ(image.m_limbusR[m], OnHorizontalSectors(m) ? image.m_limbusMeanR : EYE_UNSET) << m;
}

TEST_F(Limbus, SearchNearAKnownCircleKeepsEveryMeridian)
{
  CEyeImage image = IrisPicture(0.0, 0.0, 5500.0);
  image.FindLimbusNear(0.0, 0.0, 5300.0);
  ASSERT_EQ(image.m_limbusFound, 1);
  EXPECT_NEAR(image.m_limbusMeanR, 5500.0, 20.0);
  for (int m = 0; m < EYE_MERIDIANS; ++m) EXPECT_NEAR(image.m_limbusR[m], 5500.0, 30.0) << m;
}

TEST_F(Limbus, NothingToSearchLeavesTheLimbusUnset)
{
  // An empty picture, and one without a field of view, where no sample can be taken at all.
  CEyeImage empty;
  CEyeImage noField = IrisPicture(0.0, 0.0, 5500.0);
  noField.m_fovW = noField.m_fovH = 0.0;
  for (CEyeImage* image : {&empty, &noField}) {
    image->m_limbusFound = 1;
    image->m_limbusX = 12.0;
    image->FindLimbus();
    EXPECT_EQ(image->m_limbusFound, 0);
    EXPECT_EQ(image->m_limbusX, 0.0);
    EXPECT_EQ(image->m_limbusR[0], EYE_UNSET);
    image->m_limbusFound = 1;
    image->FindLimbusNear(0.0, 0.0, 5500.0);
    EXPECT_EQ(image->m_limbusFound, 0);
    EXPECT_EQ(image->m_limbusMeanR, 0.0);
  }
}

TEST_F(Limbus, ContrastIsStretchedPerBlockAndLimited)
{
  // Block (0, 0) uniform, block (1, 0) half 100 / half 200, block (2, 0) half 0 / half 250.
  CEyeImage image = MakePicture(90, kWidth, kHeight);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 48; ++x) {
      const bool low = (x % 16) < 8;
      SetGrey(image, x, y, x < 32 ? (low ? 100 : 200) : (low ? 0 : 250));
    }
  SetGrey(image, 610, 5, 77);  // right of the processed area
  image.EnhanceContrast();
  EXPECT_EQ(Red(image, 3, 3), 90);
  EXPECT_EQ(Red(image, 16, 0), 25);   // 150 + floor(-125 + 0.5)
  EXPECT_EQ(Red(image, 31, 0), 250);  // 275 limited to 250
  EXPECT_EQ(Red(image, 32, 0), 0);    // -187 limited to 0
  EXPECT_EQ(Red(image, 47, 15), 250);
  EXPECT_EQ(image.GetB(16, 0), 25);  // all three bytes become grey
  EXPECT_EQ(Red(image, 610, 5), 77);
}

TEST_F(Limbus, ContrastOfASmallPictureStaysInside)
{
  // 100 × 70: six by four whole blocks; the last columns and rows keep their values.
  CEyeImage picture = MakePicture(90, 100, 70);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) SetGrey(picture, x, y, (x + y) % 2 ? 80 : 100);
  for (bool atEnd : {false, true}) {
    GuardedFrame frame(picture, atEnd);
    CEyeImage& image = frame.Image();
    image.EnhanceContrast();
    EXPECT_EQ(Red(image, 0, 0), 115);  // 90 + floor(10 * 2.5 + 0.5)
    EXPECT_EQ(Red(image, 95, 63), 115);
    EXPECT_EQ(Red(image, 96, 0), 100);  // beyond the last whole block
    EXPECT_EQ(Red(image, 0, 64), 100);
  }
}

}  // namespace
