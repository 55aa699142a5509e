// The pupil search by circle voting on colour eye pictures.
#include "screens/topography/PupilByHough.h"
#include "tests/exam/EyePictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace eyetest;

namespace {

class PupilByHoughTest : public DetectorTest {
protected:
  // What every caller does before the search.
  static void ClearPupil(CEyeImage& image)
  {
    image.m_pupilFound = 0;
    image.m_pupilX = image.m_pupilY = 0.0;
    std::fill(std::begin(image.m_pupilR), std::end(image.m_pupilR), EYE_UNSET);
    image.m_pupilMinR = image.m_pupilMaxR = image.m_pupilMeanR = 0.0;
  }
};

TEST_F(PupilByHoughTest, FindsADarkDiscOnABrighterIris)
{
  const struct {
    double cx, cy, radius;  // µm
  } cases[] = {{0.0, 0.0, 1500.0}, {600.0, -400.0, 1300.0}, {-500.0, 300.0, 2000.0}};
  for (const auto& c : cases) {
    CEyeImage image = MakePicture(170);
    DrawDisc(image, c.cx, c.cy, c.radius, 35);
    ClearPupil(image);
    ASSERT_EQ(FindPupilByHough(&image), 1) << c.cx << " " << c.cy;
    const double pixel = kFovW / kWidth;
    EXPECT_EQ(image.m_pupilFound, 1);
    EXPECT_NEAR(image.m_pupilX, c.cx, 2.5 * pixel);
    EXPECT_NEAR(image.m_pupilY, c.cy, 2.5 * pixel);
    EXPECT_NEAR(image.m_pupilMeanR, c.radius, 2.5 * pixel);
    // One whole-µm radius for every direction.
    EXPECT_EQ(image.m_pupilMeanR, std::floor(image.m_pupilMeanR));
    EXPECT_EQ(image.m_pupilMinR, image.m_pupilMeanR);
    EXPECT_EQ(image.m_pupilMaxR, image.m_pupilMeanR);
    for (double r : image.m_pupilR) ASSERT_EQ(r, image.m_pupilMeanR);
  }
}

TEST_F(PupilByHoughTest, NothingToFindLeavesTheImageAsTheCallerSetIt)
{
  CEyeImage flat = MakePicture(120);
  ClearPupil(flat);
  EXPECT_EQ(FindPupilByHough(&flat), 0);
  EXPECT_EQ(flat.m_pupilFound, 0);
  EXPECT_EQ(flat.m_pupilR[0], EYE_UNSET);
  EXPECT_EQ(flat.m_pupilMeanR, 0.0);

  // A disc whose centre lies outside the central window, and one too small to be a candidate.
  CEyeImage aside = MakePicture(170);
  DrawDisc(aside, 5500.0, 0.0, 1500.0, 35);
  ClearPupil(aside);
  EXPECT_EQ(FindPupilByHough(&aside), 0);
  CEyeImage small = MakePicture(170);
  DrawDisc(small, 0.0, 0.0, 400.0, 35);
  ClearPupil(small);
  EXPECT_EQ(FindPupilByHough(&small), 0);

  CEyeImage empty;
  EXPECT_EQ(FindPupilByHough(&empty), 0);
  EXPECT_EQ(FindPupilByHough(nullptr), 0);
  CEyeImage tiny = MakePicture(100, 3, 3);
  EXPECT_EQ(FindPupilByHough(&tiny), 0);
}

// Equal luminance inside and outside: only the hue classes of a low-contrast window show the
// disc.
TEST_F(PupilByHoughTest, LowContrastPicturesAreSearchedByHue)
{
  CEyeImage image = MakePicture(0);
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < image.m_width; ++x) {
      const bool inside = std::hypot(PixelX(image, x), PixelY(image, y)) <= 1500.0;
      // Reddish iris and greenish pupil of about the same luminance (~120).
      image.SetR(x, y, inside ? 90 : 180);
      image.SetG(x, y, inside ? 150 : 96);
      image.SetB(x, y, inside ? 90 : 60);
    }
  ClearPupil(image);
  ASSERT_EQ(FindPupilByHough(&image), 1);
  const double pixel = kFovW / kWidth;
  EXPECT_NEAR(image.m_pupilX, 0.0, 2.5 * pixel);
  EXPECT_NEAR(image.m_pupilY, 0.0, 2.5 * pixel);
  EXPECT_NEAR(image.m_pupilMeanR, 1500.0, 2.5 * pixel);
}

}  // namespace
