#include "PlacidoPictures.h"
#include "tests/common/ExpectedAsserts.h"

using namespace eyetest;
using namespace placido;

namespace {

class RingsTest : public DetectorTest {
protected:
  void SetUp() override { m_asserts.Install(); }
  void TearDown() override { m_asserts.Remove(); }

  // None of these pictures may make a report: any fails its test.
  korvane::test::ExpectedAsserts m_asserts;
};

TEST_F(RingsTest, AnUnexpectedReportFailsTheTest) { korvane::test::ProbeFixtureHandler(m_asserts); }

bool TableCleared(const CEyeImage& image)
{
  for (const auto& ring : image.m_rings)
    for (double v : ring)
      if (v != EYE_UNSET) return false;
  return true;
}

TEST_F(RingsTest, FindsOffsetConcentricRings)
{
  const double vx = 250.0, vy = -150.0;
  CEyeImage image = RingPicture(vx, vy, Sphere(7800.0));
  image.FindRings();
  ASSERT_EQ(image.m_vertexFound, 1);
  ASSERT_EQ(image.m_ringsFound, 1);
  const double pixel = kFovW / kWidth;
  EXPECT_NEAR(image.m_vertexX, vx, pixel);
  EXPECT_NEAR(image.m_vertexY, vy, pixel);
  for (int m = 0; m < EYE_MERIDIANS; ++m) EXPECT_NEAR(image.m_rings[0][m], EdgeRadius(7800, 0), 10.0) << m;
  // Every inner ring goes round; the two outermost may have been left empty at the gaps.
  for (int i = 1; i < kRingCount - 2; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      ASSERT_NE(image.m_rings[i][m], EYE_UNSET) << i << " " << m;
      EXPECT_NEAR(image.m_rings[i][m], EdgeRadius(7800, i), 25.0) << i << " " << m;
    }
  for (int i = kRingCount; i < EYE_MAX_RINGS; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) EXPECT_EQ(image.m_rings[i][m], EYE_UNSET);
  for (int i = kRingCount - 2; i < kRingCount; ++i)
    for (int m : {350, 0, 5, 10, 170, 180, 190}) {
      const double v = image.m_rings[i][m];
      if (v != EYE_UNSET) {
        EXPECT_NEAR(v, EdgeRadius(7800, i), 25.0) << i << " " << m;
      }
    }
}

// Edges fall between the profile's samples (10.2 µm apart): a sphere 30 µm larger moves every
// ring outward by its share (0.38 %, 3 … 14 µm here), not by a whole sample or not at all.
TEST_F(RingsTest, RingsMoveWithTheCorneaBetweenSamples)
{
  auto meanRadius = [](const CEyeImage& image, int i) {
    double sum = 0.0;
    for (int m = 0; m < EYE_MERIDIANS; ++m) sum += image.m_rings[i][m];
    return sum / EYE_MERIDIANS;
  };
  CEyeImage smaller = RingPicture(0.0, 0.0, Sphere(7800.0)), larger = RingPicture(0.0, 0.0, Sphere(7830.0));
  smaller.FindRings();
  larger.FindRings();
  ASSERT_EQ(smaller.m_ringsFound, 1);
  ASSERT_EQ(larger.m_ringsFound, 1);
  for (int i = 1; i < kRingCount - 2; ++i) {
    SCOPED_TRACE(i);
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      ASSERT_NE(smaller.m_rings[i][m], EYE_UNSET) << m;
      ASSERT_NE(larger.m_rings[i][m], EYE_UNSET) << m;
    }
    EXPECT_NEAR(meanRadius(larger, i) - meanRadius(smaller, i), EdgeRadius(7830.0, i) - EdgeRadius(7800.0, i), 1.5);
  }
}

TEST_F(RingsTest, PictureWithoutRingsFindsNothing)
{
  CEyeImage image = MakePicture(120);
  image.m_ringCount = kRingCount;
  image.m_vertexFound = 1;
  image.m_rings[3][7] = 1234.0;
  image.FindRings();
  EXPECT_EQ(image.m_vertexFound, 0);
  EXPECT_EQ(image.m_ringsFound, 0);
  EXPECT_TRUE(TableCleared(image));
}

// The centre search reads single pixels out to 1.2 mm around a moving centre; pictures that
// cannot hold that search, and patterns pushed to the edge, must neither read outside the
// pixels nor claim rings.
TEST_F(RingsTest, SearchStaysInsideAnyPicture)
{
  struct Case {
    int width, height;
    double fovW, fovH, vx, vy;
    bool found;
  } cases[] = {
      {1, 1, kFovW, kFovH, 0, 0, false},
      {2, 3, kFovW, kFovH, 0, 0, false},
      {40, 30, 2000.0, 1500.0, 0, 0, false},      // the search circle is larger than the picture
      {kWidth, kHeight, kFovW, kFovH, 7300, 5500, false},  // pattern in a corner
      {kWidth, 8, kFovW, kFovH, 0, 0, false},
      {kWidth, kHeight, 0.0, 0.0, 0, 0, false},  // no field of view copied yet
      {kWidth, kHeight, kFovW, kFovH, 0, 0, true},
  };
  for (const Case& c : cases) {
    CEyeImage drawn = MakePicture(kDark, c.width, c.height, kFovW, kFovH);
    if (c.fovW > 0.0) {
      drawn.m_fovW = c.fovW;
      drawn.m_fovH = c.fovH;
    }
    DrawRings(drawn, c.vx, c.vy, Sphere(7800.0));
    drawn.m_fovW = c.fovW;
    drawn.m_fovH = c.fovH;
    for (bool atEnd : {false, true}) {
      // A report the search makes fails the test under this case's name.
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (atEnd ? " at the end" : ""));
      GuardedFrame frame(drawn, atEnd);
      CEyeImage& image = frame.Image();
      image.m_ringCount = kRingCount;
      image.FindRings();
      EXPECT_EQ(image.m_ringsFound, c.found ? 1 : 0) << c.width << "x" << c.height;
      EXPECT_EQ(image.m_vertexFound, c.found ? 1 : 0) << c.width << "x" << c.height;
      if (!c.found) {
        EXPECT_TRUE(TableCleared(image));
      }
    }
  }
}

TEST_F(RingsTest, WithoutPixelsOnlyClears)
{
  CEyeImage image;
  image.m_ringCount = kRingCount;
  image.m_vertexFound = 1;
  image.m_vertexX = 5.0;
  image.m_ringsFound = 1;
  image.m_rings[0][0] = 700.0;
  image.FindRings();
  EXPECT_EQ(image.m_vertexFound, 0);
  EXPECT_EQ(image.m_vertexX, 0.0);
  EXPECT_EQ(image.m_ringsFound, 0);
  EXPECT_TRUE(TableCleared(image));
}

}  // namespace
