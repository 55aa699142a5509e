#include "exam/PupilDetection.h"

#include "tests/exam/EyePictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace eyetest;

class Pupil : public DetectorTest {};

struct ThresholdCase {
  const char* name;
  int (*count)(int v);
  int mean;
  int dark;
  int expected;
};

// Histograms over 0 … 255 and where the threshold lands between the dark level and the mean.
const ThresholdCase kThresholdCases[] = {
    {"falling to the mean gives the mean", [](int v) { return 1000 - 3 * v; }, 100, 10, 100},
    {"rising from the dark level gives the dark level", [](int v) { return 10 + 3 * v; }, 100, 10,
     10},
    {"valley between two peaks", [](int v) { return std::abs(v - 60) + 1; }, 150, 20, 60},
    {"flat valley floor keeps the lowest level", [](int v) { return v >= 50 && v <= 70 ? 1 : 100; },
     150, 20, 55},
    {"dark level at or above the mean", [](int v) { return 256 - v; }, 100, 120, 120},
};

TEST_F(Pupil, HistogramThresholdFindsTheFirstLowestPoint)
{
  for (const ThresholdCase& c : kThresholdCases) {
    SCOPED_TRACE(c.name);
    int h[256];
    for (int v = 0; v < 256; ++v) h[v] = c.count(v);
    double histogram[256], maximum = 0.0;
    EXPECT_EQ(HistogramThreshold(h, c.mean, c.dark, histogram, &maximum), c.expected);
    EXPECT_DOUBLE_EQ(maximum, *std::max_element(histogram, histogram + 256));
  }
}

TEST_F(Pupil, HistogramSmoothingSkipsEmptyBinsAndRepeatsTheEnds)
{
  int h[256] = {};
  h[0] = 5;
  h[255] = 9;
  h[100] = 4;
  h[102] = 8;
  double histogram[256], maximum = 0.0;
  HistogramThreshold(h, 0, 0, histogram, &maximum);
  EXPECT_DOUBLE_EQ(histogram[0], 5.0);    // bins below 0 count as bin 0 again
  EXPECT_DOUBLE_EQ(histogram[6], 0.0);    // nothing within five bins
  EXPECT_DOUBLE_EQ(histogram[101], 6.0);  // mean of the filled bins only
  EXPECT_DOUBLE_EQ(histogram[250], 9.0);
  EXPECT_DOUBLE_EQ(maximum, 9.0);
}

TEST_F(Pupil, DarkDiscIsFoundWithItsCentreAndRadius)
{
  // The camera blurs the edge, which puts the threshold between the pupil and iris levels.
  CEyeImage image = MakePicture(150);
  DrawBlurredDisc(image, 500.0, -300.0, 2000.0, 30, 50.0);
  image.FindPupil();
  ASSERT_EQ(image.m_pupilFound, 1);
  EXPECT_NEAR(image.m_pupilX, 500.0, 50.0);
  EXPECT_NEAR(image.m_pupilY, -300.0, 50.0);
  EXPECT_NEAR(image.m_pupilMeanR, 2000.0, 50.0);
  EXPECT_GT(image.m_pupilMinR, 1950.0);
  EXPECT_LT(image.m_pupilMaxR, 2050.0);
  for (int m = 0; m < EYE_MERIDIANS; ++m)
    EXPECT_NEAR(image.m_pupilR[m], 2000.0, 50.0) << "meridian " << m;
  EXPECT_EQ(image.m_pupilGridStep, 100);
  EXPECT_GT(image.m_pupilThreshold, 30);
  EXPECT_LT(image.m_pupilThreshold, 150);
  EXPECT_EQ(image.m_workMask.rows, 101);
  EXPECT_EQ(image.m_workMask.cols, 101);
}

TEST_F(Pupil, BlobBelowTheMinimumSizeIsNotFoundAndClearsTheLastPupil)
{
  // 400 µm covers about 50 grid cells of 100 µm, 800 µm about 200; a hundred are needed.
  const struct {
    double radius;
    int found;
  } cases[] = {{400.0, 0}, {800.0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    CEyeImage image = MakePicture(150);
    DrawDisc(image, 0.0, 0.0, c.radius, 30);
    image.m_pupilFound = 1;
    image.m_pupilX = 123.0;
    image.FindPupil();
    EXPECT_EQ(image.m_pupilFound, c.found);
    if (!c.found) {
      EXPECT_EQ(image.m_pupilX, 0.0);
      EXPECT_EQ(image.m_pupilR[0], EYE_UNSET);
      EXPECT_EQ(image.m_pupilMeanR, 0.0);
    }
  }
}

Matrix<int> MaskFromRows(const std::vector<const char*>& rows)
{
  Matrix<int> mask;
  mask.Create((int)rows.size(), (int)std::strlen(rows[0]));
  for (int i = 0; i < mask.rows; ++i)
    for (int j = 0; j < mask.cols; ++j) mask(i, j) = rows[i][j] - '0';
  return mask;
}

TEST_F(Pupil, LargestBlobDropsThreadsAndPrefersTheFirstOfEqualBlobs)
{
  // Row 0 is the first row visited. Two blobs of 12 cells that the cleaning keeps whole, and
  // a longer line of single cells that it removes.
  Matrix<int> mask = MaskFromRows({
      "00000000000000",
      "00110000001100",
      "01111000011110",
      "01111000011110",
      "00110000001100",
      "00000000000000",
      "11111111111111",
  });
  EXPECT_EQ(KeepLargestBlob(mask), 12);
  EXPECT_EQ(mask(1, 2), 2);
  EXPECT_EQ(mask(3, 4), 2);
  EXPECT_EQ(mask(2, 10), 1);  // the second blob keeps its value
  EXPECT_EQ(mask(6, 0), 1);   // cleaned only in the working copy

  Matrix<int> empty = MaskFromRows({"0100", "0000"});
  EXPECT_EQ(KeepLargestBlob(empty), 0);
  EXPECT_EQ(empty(0, 1), 1);
}

TEST_F(Pupil, ContourIsTracedCounterClockwiseFromTheRightmostLowestCell)
{
  Matrix<int> mask = MaskFromRows({
      "00000",
      "02220",
      "02220",
      "02220",
      "00000",
  });
  List<CNode> contour;
  TraceBlobContour(contour, mask);
  const int expected[][2] = {{3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}, {2, 1}};
  ASSERT_EQ(contour.GetCount(), 8);
  int i = 0;
  for (auto* node = contour.head; node; node = node->next, ++i) {
    EXPECT_EQ(node->item.x, expected[i][0]) << i;
    EXPECT_EQ(node->item.y, expected[i][1]) << i;
    EXPECT_EQ(mask(node->item.y, node->item.x), 3);
  }
  EXPECT_EQ(mask(2, 2), 2);

  Matrix<int> single = MaskFromRows({"000", "020", "000"});
  TraceBlobContour(contour, single);
  EXPECT_EQ(contour.GetCount(), 1);
}

TEST_F(Pupil, SpansAreFilledAlongRowsThenColumns)
{
  Matrix<int> mask = MaskFromRows({
      "02020",
      "10001",
      "02002",
  });
  FillBlobSpans(mask);
  // Rows 0 and 2 fill between their 2s; column 1 then joins rows 0 and 2 through row 1.
  const char* expected[] = {"02220", "12221", "02222"};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ(mask(i, j), expected[i][j] - '0') << i << "," << j;
}

}  // namespace
