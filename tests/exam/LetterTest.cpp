#include "exam/LetterImage.h"
#include "foundation/MatrixAlgebra.h"
#include "tests/exam/OpticsSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using optics_test::MakeSurface;

// Columns (or rows) holding at least one cell above half the largest value.
int Extent(const Matrix<double>& m, bool columns)
{
  double largest = 0.0;
  m.GetMax(largest);
  int first = -1, last = -1;
  for (int a = 0; a < m.rows; ++a)
    for (int b = 0; b < m.cols; ++b) {
      const double v = m(columns ? b : a, columns ? a : b);
      if (v > 0.5 * largest) {
        if (first < 0) first = a;
        last = a;
        break;
      }
    }
  return first < 0 ? 0 : last - first + 1;
}

enum Side { kRight, kBottom, kLeft, kTop };

// The side of the letter with the least ink: the open side of an E, the gap of a C. Each side
// is the triangle between the centre and that edge of the picture; row 0 is the top.
Side OpenSide(const Matrix<double>& m)
{
  double mass[4] = {};
  const double c = m.rows / 2.0;
  for (int r = 0; r < m.rows; ++r)
    for (int col = 0; col < m.cols; ++col) {
      const double dr = r - c, dc = col - c;
      const Side side = std::fabs(dc) >= std::fabs(dr) ? (dc > 0 ? kRight : kLeft)
                                                       : (dr > 0 ? kBottom : kTop);
      mass[side] += m(r, col);
    }
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (mass[k] < mass[best]) best = k;
  return (Side)best;
}

TEST(Letters, SizeOfTheDrawingAndOfTheZoomedLetter)
{
  const struct { int size, width; } cases[] = {{200, 250}, {100, 125}, {70, 85}, {40, 50},
                                               {25, 30},   {20, 25}};
  for (const auto& c : cases)
    for (int letter : {LETTER_E, 1}) {
      Matrix<double> drawn;
      DrawLetter(drawn, letter, c.size, 0, 256);
      ASSERT_EQ(drawn.rows, 256);
      if (letter == LETTER_E) {
        EXPECT_EQ(Extent(drawn, true), c.width) << c.size;
        EXPECT_EQ(Extent(drawn, false), c.width) << c.size;
      } else {
        // The ring reaches 2.5 s from the centre: 5 s across, give or take the centre pixel.
        EXPECT_NEAR(Extent(drawn, false), c.width, 1) << c.size;
      }
    }

  Matrix<double> drawn, zoomed;
  DrawLetter(drawn, LETTER_E, 200, 0, 256);
  CPsf psf;
  ComputePsfOnGrid(MakeSurface(3000.0, {}), psf, 256);
  ZoomMatrix(drawn, zoomed, psf.m_pixelsPerArcmin / 5.0);
  EXPECT_NEAR(Extent(zoomed, true), 203, 1);
}

TEST(Letters, OpenSideFollowsTheOrientation)
{
  const CZernikeSurface eye = MakeSurface(2500.0, {});
  const struct { int orientation; Side side; } cases[] = {
      {0, kRight}, {90, kBottom}, {180, kLeft}, {270, kTop}};
  for (int letter : {LETTER_E, 1})
    for (const auto& c : cases) {
      Matrix<double> drawn;
      DrawLetter(drawn, letter, 100, c.orientation, 256);
      EXPECT_EQ(OpenSide(drawn), c.side) << letter << " " << c.orientation;
      CPsf image;
      ComputeLetterImage(eye, image, letter, 100, c.orientation);
      ASSERT_EQ(image.m_image.rows, 256);
      EXPECT_EQ(OpenSide(image.m_image), c.side) << letter << " " << c.orientation;
    }
}

TEST(Letters, BlurredImageIsNormalisedAndCentred)
{
  CPsf image;
  image.m_strehl = 0.123;  // fields other than the scales and the image are left alone
  ComputeLetterImage(MakeSurface(3000.0, {{4, 0.1}, {7, 0.1}}), image, LETTER_E, 200, 0);
  ASSERT_EQ(image.m_image.rows, 256);
  EXPECT_EQ(image.m_strehl, 0.123);
  EXPECT_DOUBLE_EQ(image.m_pixelsPerArcmin, 4.067047263292559);
  double largest = 0.0;
  image.m_image.GetMax(largest);
  EXPECT_DOUBLE_EQ(largest, 1.0);
  // The 203-pixel letter sits in the middle: its bounding box is balanced about N/2.
  EXPECT_NEAR(Extent(image.m_image, true), 203, 4);
  EXPECT_GT(image.m_image(128, 128), 0.5);  // the middle bar
  EXPECT_LT(image.m_image(10, 10), 0.01);
  EXPECT_LT(image.m_image(245, 245), 0.01);
}

TEST(Letters, StrongBlurGrowsTheGrid)
{
  CPsf image;
  ComputeLetterImage(MakeSurface(3000.0, {{4, 3.0}}), image, 1, 200, 0);
  EXPECT_GT(image.m_image.rows, 256);
}

// Tried side by side from a likely grid, the picture is the one the grids tried in turn give, on
// the same grid, whatever the guess: too small, right, too large or none.
TEST(Letters, ALikelyGridGivesThePictureOfTheGridsInTurn)
{
  const CZernikeSurface eyes[] = {MakeSurface(3000.0, {{4, 0.1}, {7, 0.1}}), MakeSurface(3000.0, {{4, 1.2}}),
                                  MakeSurface(3000.0, {{4, 3.0}})};
  for (const CZernikeSurface& eye : eyes) {
    CPsf inTurn;
    ComputeLetterImage(eye, inTurn, LETTER_E, 200, 90);
    for (int likely : {0, 256, 512, 1024, 4096}) {
      CPsf guessed;
      guessed.m_strehl = 0.5;
      ComputeLetterImage(eye, guessed, LETTER_E, 200, 90, likely);
      ASSERT_EQ(guessed.m_image.rows, inTurn.m_image.rows) << "likely " << likely;
      EXPECT_EQ(std::memcmp(guessed.m_image.data, inTurn.m_image.data,
                            sizeof(double) * (size_t)inTurn.m_image.rows * inTurn.m_image.cols),
                0)
          << "likely " << likely << ", grid " << inTurn.m_image.rows;
      EXPECT_EQ(guessed.m_pixelsPerArcmin, inTurn.m_pixelsPerArcmin);
      EXPECT_EQ(guessed.m_strehl, 0.5);
    }
  }
}

}  // namespace
