/*
 * Tests the three marking dots of a lens, both as a bare placement and as found in a picture.
 * ValidateLensDots judges given coordinates, sorts accepted dots from left to right and zeroes
 * rejected ones. FindLensDots searches the pixels and depends on the pupil result, so FindPupil
 * has to run before it.
 */
#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

namespace {

using namespace eyetest;

class LensDots : public DetectorTest {};

// One arrangement in µm with its expected verdict. Limits apply to the outer pair and to the
// middle dot: x = -1000 and 5000 give a midpoint of 2000 and pass, -999 and 5001 give 2001 and
// fail. Points are listed from left to right, the order in which accepted dots are compared.
struct Placement {
  const char* name;
  double x[3];  // left, middle (lower), right
  double y[3];
  int valid;
};

// Each limit accepted exactly on its boundary and rejected one micrometre beyond it.
const Placement kPlacements[] = {
    {"plain pattern", {-3000, 0, 3000}, {0, -3000, 0}, 1},
    {"midpoint 2000 off", {-1000, 2000, 5000}, {0, -3000, 0}, 1},
    {"midpoint 2001 off", {-999, 2001, 5001}, {0, -3000, 0}, 0},
    {"span 5000", {-2500, 0, 2500}, {0, -3000, 0}, 1},
    {"span 4999", {-2499.5, 0, 2499.5}, {0, -3000, 0}, 0},
    {"span 10000", {-5000, 0, 5000}, {0, -3000, 0}, 1},
    {"span 10001", {-5000.5, 0, 5000.5}, {0, -3000, 0}, 0},
    {"outer dots rising 45 degrees", {-3000, 0, 3000}, {-3000, -3000, 3000}, 1},
    {"outer dots rising beyond 45 degrees", {-3000, 0, 3000}, {-3000, -3000, 3001}, 0},
    {"outer dots falling 45 degrees", {-3000, 0, 3000}, {3000, -3000, -3000}, 1},
    {"outer dots falling beyond 45 degrees", {-3000, 0, 3000}, {3000, -3000, -3001}, 0},
    {"drop 2500", {-3000, 0, 3000}, {0, -2500, 0}, 1},
    {"drop 2499", {-3000, 0, 3000}, {0, -2499, 0}, 0},
    {"middle dot at 45 degrees", {-4000, -3000, 4000}, {0, -3000, 0}, 1},
    {"middle dot beyond 45 degrees", {-4000, -3001, 4000}, {0, -3000, 0}, 0},
    {"middle dot at 135 degrees", {-4000, 3000, 4000}, {0, -3000, 0}, 1},
    {"middle dot beyond 135 degrees", {-4000, 3001, 4000}, {0, -3000, 0}, 0},
    {"middle dot above the others", {-3000, 0, 3000}, {0, 3000, 0}, 0},
};

TEST_F(LensDots, PlacementLimitsHoldOnTheirBoundaries)
{
  // Dots come in any order (a hand placement) and are kept from left to right.
  const int orders[][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  for (const Placement& p : kPlacements)
    for (const auto& order : orders) {
      SCOPED_TRACE(p.name);
      CEyeImage image;
      for (int i = 0; i < 3; ++i) {
        // Order {2, 0, 1} hands over the right dot first, so an accepted placement must come back
        // sorted.
        image.m_lensDotX[i] = p.x[order[i]];
        image.m_lensDotY[i] = p.y[order[i]];
      }
      image.ValidateLensDots();
      ASSERT_EQ(image.m_lensDotsFound, p.valid);
      for (int i = 0; i < 3; ++i) {
        // A rejected placement loses its coordinates as well as its flag.
        EXPECT_EQ(image.m_lensDotX[i], p.valid ? p.x[i] : 0.0);
        EXPECT_EQ(image.m_lensDotY[i], p.valid ? p.y[i] : 0.0);
      }
    }
}

// Grey iris, dark pupil of 2 mm and dark marking dots of 300 µm at the given points.
CEyeImage LensPicture(int dots)
{
  CEyeImage image = MakePicture(150);
  DrawDisc(image, 0.0, 0.0, 2000.0, 20);
  // Listed right, left, lower: a picture with two dots lacks the lower one, and the search cannot
  // pass by returning the drawing order.
  const double at[3][2] = {{3500.0, 200.0}, {-3500.0, 0.0}, {100.0, -3600.0}};
  for (int i = 0; i < dots; ++i) DrawDisc(image, at[i][0], at[i][1], 300.0, 10);
  image.FindPupil();
  EXPECT_EQ(image.m_pupilFound, 1);
  return image;
}

TEST_F(LensDots, ThreeDarkDotsRoundThePupilAreFoundLeftToRight)
{
  CEyeImage image = LensPicture(3);
  image.FindLensDots();
  ASSERT_EQ(image.m_lensDotsFound, 1);
  const double expected[3][2] = {{-3500.0, 0.0}, {100.0, -3600.0}, {3500.0, 200.0}};
  for (int i = 0; i < 3; ++i) {
    // 30 µm is a little over one pixel, which measures 16000 / 624 = 25.6 µm.
    EXPECT_NEAR(image.m_lensDotX[i], expected[i][0], 30.0) << i;
    EXPECT_NEAR(image.m_lensDotY[i], expected[i][1], 30.0) << i;
  }
}

TEST_F(LensDots, TwoDotsOrNoPupilLeaveNoDots)
{
  CEyeImage two = LensPicture(2);
  // Old results are planted to show that a failed search clears them.
  two.m_lensDotsFound = 1;
  two.m_lensDotX[0] = 7.0;
  two.FindLensDots();
  EXPECT_EQ(two.m_lensDotsFound, 0);
  EXPECT_EQ(two.m_lensDotX[0], 0.0);

  CEyeImage noPupil = LensPicture(3);
  // The pupil and all three dots are still in the picture; clearing the flag alone must stop the
  // search.
  noPupil.m_pupilFound = 0;
  noPupil.FindLensDots();
  EXPECT_EQ(noPupil.m_lensDotsFound, 0);
}

}  // namespace
