/*
 * Checks what an eye picture holds when new, what it keeps through Clear, copying and
 * CopyGeometryFrom, and how it samples colours at a position in µm. MakeEye supplies a small
 * picture with predictable pixels, and FillEverything marks results and work data so that each
 * operation shows what it reset, kept or took over. Separate tests cover the completeness of the
 * rings and the free function PartialSort.
 */
#include "exam/EyeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Counts failed assertions for as long as it lives and puts the earlier handler back when it goes.
// The handler holds a pointer to this object, so the counter has to stay where it was created.
class AssertCounter {
public:
  AssertCounter() : m_previous(SetAssertHandler([this](const char*, int, const char*) { ++m_count; })) {}
  ~AssertCounter() { SetAssertHandler(m_previous); }
  int Count() const { return m_count; }

private:
  // Declared before m_previous, so it is already 0 when that member's initializer installs the
  // handler that increments it.
  int m_count = 0;
  AssertHandler m_previous;
};

// A 4 × 3 picture over 4000 × 3000 µm (one pixel a millimetre) with red = 10·column + 100·row,
// green = 255 − red and blue = 7: bilinear samples of an affine picture are easy to predict.
std::unique_ptr<CEyeImage> MakeEye()
{
  auto eye = std::make_unique<CEyeImage>();
  eye->m_width = 4;
  eye->m_height = 3;
  eye->m_fovW = 4000.0;
  eye->m_fovH = 3000.0;
  EXPECT_EQ(eye->m_pixels.Create(3, CBasicImage::GetStride(4)), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The largest red is 10·3 + 100·2 = 230, and green is then 25, so every channel fits a byte
      // without wrapping.
      eye->SetR(x, y, 10 * x + 100 * y);
      eye->SetG(x, y, 255 - (10 * x + 100 * y));
      eye->SetB(x, y, 7);
    }
  return eye;
}

// Marks every result and work member, so that what a call keeps or resets shows.
void FillEverything(CEyeImage& e)
{
  e.m_pupilFound = e.m_limbusFound = e.m_vertexFound = e.m_ringsFound = e.m_lensDotsFound = 1;
  e.m_pupilX = e.m_pupilY = e.m_limbusX = e.m_limbusY = 11.0;
  std::fill(std::begin(e.m_pupilR), std::end(e.m_pupilR), 2000.0);
  std::fill(std::begin(e.m_limbusR), std::end(e.m_limbusR), 6000.0);
  e.m_pupilMinR = e.m_pupilMaxR = e.m_pupilMeanR = 2000.0;
  e.m_limbusMinR = e.m_limbusMaxR = e.m_limbusMeanR = 6000.0;
  e.m_pupilThreshold = 40;
  e.m_pupilGridStep = 100;
  e.m_alignFound = e.m_distanceValid = e.m_sideSpotFound = e.m_spotOnRight = 1;
  e.m_alignOffsetX = e.m_alignOffsetY = e.m_distanceOffset = 3;
  e.m_centralBrightness = 200;
  e.m_alignThreshold = 50;
  e.m_spotHistory[0] = 312;
  e.m_spotHistoryCount = 1;
  e.m_vertexX = e.m_vertexY = 5.0;
  e.m_vertexRingRadius = 17;
  e.m_ringCount = 24;
  e.m_rings[3][100] = 1500.0;
  e.m_lensDotX[0] = e.m_lensDotY[2] = -4000.0;
  e.m_radialRulerSet = e.m_linearRulerSet = e.m_diskSet = 1;
  e.m_radialRulerR = e.m_linearRulerX2 = e.m_diskR = e.m_diskInnerR = 1000.0;
  e.m_histogram[9] = 4.5;
  e.m_histogramMax = 4.5;
  // ASSERT_EQ may stand here only because this function returns void; on failure it leaves the
  // function with the members below unset.
  ASSERT_EQ(e.m_workMask.Create(81, 81), 1);
  std::fill(e.m_workMask.data, e.m_workMask.data + 81 * 81, 2);
  // The nodes are (0, 0), (1, 10) and (2, 20); the copy test looks for x = 1 at index 1 and y = 20
  // at index 2.
  for (int i = 0; i < 3; ++i) {
    const CNode node{i, 10 * i};
    e.m_contour.AddTail(&node);
  }
}

TEST(EyeImage, NewImageCarriesNoResults)
{
  const auto e = std::make_unique<CEyeImage>();
  EXPECT_EQ(e->m_width + e->m_height + e->m_pixels.rows + e->m_alpha.rows, 0);
  EXPECT_EQ(e->m_pupilFound + e->m_limbusFound + e->m_vertexFound + e->m_ringsFound + e->m_lensDotsFound, 0);
  EXPECT_EQ(e->m_radialRulerSet + e->m_linearRulerSet + e->m_diskSet + e->m_alignFound + e->m_distanceValid, 0);
  EXPECT_EQ(e->m_spotHistoryCount + e->m_ringCount + e->m_vertexRingRadius + e->m_pupilThreshold, 0);
  EXPECT_EQ(e->m_fovW + e->m_pupilMeanR + e->m_limbusMinR + e->m_histogramMax, 0.0);
  for (int m = 0; m < EYE_MERIDIANS; ++m) {
    // A meridian without a radius holds EYE_UNSET. ASSERT stops at the first wrong one instead of
    // reporting each meridian of each ring.
    ASSERT_EQ(e->m_pupilR[m], EYE_UNSET);
    ASSERT_EQ(e->m_limbusR[m], EYE_UNSET);
    for (int r = 0; r < EYE_MAX_RINGS; ++r) ASSERT_EQ(e->m_rings[r][m], EYE_UNSET);
  }
  EXPECT_EQ(e->m_workMask.rows, 0);
  EXPECT_EQ(e->m_contour.count, 0);
}

TEST(EyeImage, ClearForgetsTheShotButKeepsMarksAndWorkData)
{
  auto e = MakeEye();
  FillEverything(*e);
  e->Clear();

  EXPECT_EQ(e->m_width, 0);
  EXPECT_EQ(e->m_pixels.data, nullptr);
  EXPECT_EQ(e->m_fovW, 0.0);
  EXPECT_EQ(e->m_pupilFound + e->m_limbusFound + e->m_vertexFound + e->m_ringsFound + e->m_lensDotsFound, 0);
  // The radii go back to EYE_UNSET, the state of a new image, while the centres and mean radii
  // below go back to 0.
  EXPECT_EQ(e->m_pupilR[5], EYE_UNSET);
  EXPECT_EQ(e->m_limbusR[5], EYE_UNSET);
  EXPECT_EQ(e->m_rings[3][100], EYE_UNSET);
  EXPECT_EQ(e->m_pupilX + e->m_limbusY + e->m_pupilMeanR + e->m_limbusMaxR + e->m_vertexX, 0.0);
  EXPECT_EQ(e->m_lensDotX[0] + e->m_lensDotY[2], 0.0);
  EXPECT_EQ(e->m_alignFound + e->m_alignOffsetX + e->m_alignOffsetY + e->m_distanceValid +
                e->m_distanceOffset + e->m_sideSpotFound + e->m_centralBrightness, 0);

  // Kept: the user's marks, the ring set-up, the live history, the thresholds and work data.
  EXPECT_EQ(e->m_radialRulerSet + e->m_linearRulerSet + e->m_diskSet, 3);
  EXPECT_EQ(e->m_diskInnerR, 1000.0);
  EXPECT_EQ(e->m_ringCount, 24);
  EXPECT_EQ(e->m_vertexRingRadius, 17);
  EXPECT_EQ(e->m_spotHistoryCount, 1);
  EXPECT_EQ(e->m_spotOnRight, 1);
  EXPECT_EQ(e->m_pupilThreshold, 40);
  EXPECT_EQ(e->m_alignThreshold, 50);
  EXPECT_EQ(e->m_histogram[9], 4.5);
  EXPECT_EQ(e->m_workMask.rows, 81);
  EXPECT_EQ(e->m_contour.count, 3);
}

TEST(EyeImage, CopyIsDeepEvenOfALentFrame)
{
  // A live frame lent to the picture: the copy owns its own pixels and outlives the frame.
  auto frame = MakeEye();
  auto source = std::make_unique<CEyeImage>();
  source->m_width = 4;
  source->m_height = 3;
  // Attach lends the buffer: frame stays its owner and has to outlive its use through source.
  source->m_pixels.Attach(3, frame->m_pixels.cols, frame->m_pixels.data);
  FillEverything(*source);

  auto copy = std::make_unique<CEyeImage>(*source);
  EXPECT_EQ(copy->m_pixels.owns, 1);
  EXPECT_NE(copy->m_pixels.data, source->m_pixels.data);
  EXPECT_EQ(copy->GetR(3, 2), 230);
  EXPECT_NE(copy->m_workMask.data, source->m_workMask.data);
  ASSERT_EQ(copy->m_contour.count, 3);
  EXPECT_NE(copy->m_contour.GetAt(2), source->m_contour.GetAt(2));
  EXPECT_EQ(copy->m_contour.GetAt(2)->y, 20);
  EXPECT_EQ(copy->m_rings[3][100], 1500.0);
  EXPECT_EQ(copy->m_diskR, 1000.0);

  // Writes to the copy and then destroys it. The source must still read red 0 and mask 2, which
  // fails if either buffer was shared.
  copy->SetR(0, 0, 99);
  copy->m_workMask(0, 0) = 0;
  copy.reset();
  EXPECT_EQ(source->GetR(0, 0), 0);
  EXPECT_EQ(source->m_workMask(0, 0), 2);
  EXPECT_EQ(source->m_contour.GetAt(1)->x, 1);

  // Assigning over an image replaces everything; clearing a picture on a lent frame frees nothing.
  auto target = MakeEye();
  // Gives the target a contour of its own beforehand; an assignment that appended to it would not
  // end with exactly three nodes.
  target->m_contour.AddTail(nullptr);
  *target = *source;
  EXPECT_EQ(target->m_contour.count, 3);
  EXPECT_EQ(target->m_pixels.owns, 1);
  source->Clear();
  EXPECT_EQ(frame->GetR(3, 2), 230);
  EXPECT_EQ(target->GetR(3, 2), 230);
}

TEST(EyeImage, CopyGeometryFromTakesOnlyTheGeometry)
{
  auto source = MakeEye();
  FillEverything(*source);
  auto target = std::make_unique<CEyeImage>();
  // Both flags are 1 in the source, so finding them 0 afterwards shows that CopyGeometryFrom did
  // not bring them along.
  target->m_diskSet = 0;
  target->m_ringsFound = 0;
  target->CopyGeometryFrom(*source);

  EXPECT_EQ(target->m_width, 4);
  EXPECT_EQ(target->m_height, 3);
  EXPECT_EQ(target->m_fovH, 3000.0);
  EXPECT_EQ(target->m_histogram[9], 4.5);
  EXPECT_EQ(target->m_histogramMax, 4.5);
  EXPECT_EQ(target->m_contour.count, 3);
  EXPECT_EQ(target->m_ringCount, 24);
  EXPECT_EQ(target->m_lensDotsFound, 1);
  EXPECT_EQ(target->m_lensDotX[0], -4000.0);
  EXPECT_EQ(target->m_workMask.rows, 81);
  // The work mask comes along as a buffer of its own, so work on one image cannot disturb the
  // other.
  EXPECT_NE(target->m_workMask.data, source->m_workMask.data);

  EXPECT_EQ(target->m_pixels.data, nullptr);
  EXPECT_EQ(target->m_pupilFound + target->m_vertexFound + target->m_ringsFound + target->m_diskSet +
                target->m_alignFound, 0);
  EXPECT_EQ(target->m_rings[3][100], EYE_UNSET);

  // A size without pixels: reads are refused instead of running off a missing buffer.
  AssertCounter asserts;
  EXPECT_EQ(target->GetR(1, 1), 0);
  // Read before SampleRgb is called, so the single assertion belongs to GetR, which also returns 0
  // for the missing pixel.
  EXPECT_EQ(asserts.Count(), 1);
  double red = -1.0;
  EXPECT_EQ(target->SampleRgb(0.0, 0.0, &red, nullptr, nullptr), 0);
  EXPECT_EQ(red, -1.0);
}

TEST(EyeImage, APictureOfAnotherSizeKeepsItsPixelsAndSpansTheOthersField)
{
  // An 8 × 6 picture of its own (red = 10·column + 20·row) takes the 4 × 3 picture's field of
  // 4000 × 3000 µm, half a millimetre a pixel: (−1500, −1250) µm lies at column
  // (−1500/4000 + 0.5)·8 = 1 and row (−1250/3000 + 0.5)·6 = 0.5.
  auto source = MakeEye();
  FillEverything(*source);
  CEyeImage colour;
  colour.m_width = 8;
  colour.m_height = 6;
  // This field must give way to the source's: 640 µm reaches only 320 µm to either side of the
  // centre, which would put both sample points below outside the picture.
  colour.m_fovW = 640.0;
  colour.m_fovH = 480.0;
  ASSERT_EQ(colour.m_pixels.Create(6, CBasicImage::GetStride(8)), 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) colour.SetR(x, y, 10 * x + 20 * y);
  colour.CopyGeometryFrom(*source);

  EXPECT_EQ(colour.m_width, 8);
  EXPECT_EQ(colour.m_height, 6);
  EXPECT_TRUE(colour.HasPixels());
  EXPECT_EQ(colour.m_fovW, 4000.0);
  EXPECT_EQ(colour.m_fovH, 3000.0);
  EXPECT_EQ(colour.m_ringCount, 24);
  double red = -1.0;
  ASSERT_EQ(colour.SampleRgb(-1500.0, -1250.0, &red, nullptr, nullptr), 1);
  EXPECT_NEAR(red, 10 * 1 + 20 * 0.5, 1e-9);
  // Column (500/4000 + 0.5)·8 = 5 and row (250/3000 + 0.5)·6 = 3.5, so red is 50 + 70 = 120.
  ASSERT_EQ(colour.SampleRgb(500.0, 250.0, &red, nullptr, nullptr), 1);
  EXPECT_NEAR(red, 10 * 5 + 20 * 3.5, 1e-9);
}

TEST(EyeImage, SampleRgbInterpolatesInsideTheLowerCorners)
{
  const auto e = MakeEye();
  // u = x / 1000 + 2 and v = y / 1000 + 1.5 pixels.
  struct Case {
    // Position in µm from the picture's centre. For (-1500, -1000), u and v are both 0.5, and red
    // is 10·0.5 + 100·0.5 = 55.
    double x, y;
    int result;
    double red;
  } cases[] = {
      {-2000.0, -1500.0, 1, 0.0},    // pixel (0, 0)
      {-1500.0, -1000.0, 1, 55.0},   // halfway to (1, 1)
      {0.0, 0.0, 1, 170.0},          // u 2, v 1.5
      {-2500.0, -1500.0, 1, -5.0},   // u = −0.5 truncates to 0 and extrapolates
      {999.0, 0.0, 1, 179.99},        // u just below W − 1
      {1000.0, 0.0, 0, 0.0},         // u = W − 1: the last column is never a lower corner
      {0.0, 500.0, 0, 0.0},          // v = H − 1
      {-3000.0, 0.0, 0, 0.0},        // u = −1
      {1e300, 0.0, 0, 0.0},
      {0.0, -1e300, 0, 0.0},
  };
  for (const Case& c : cases) {
    // Starts from a value no sample gives, so a refused call that still wrote to its outputs would
    // show.
    double red = -123.0, green = -123.0, blue = -123.0;
    EXPECT_EQ(e->SampleRgb(c.x, c.y, &red, &green, &blue), c.result) << c.x << "," << c.y;
    if (c.result) {
      EXPECT_NEAR(red, c.red, 1e-9) << c.x << "," << c.y;
      // Green follows red even beyond the edge, and nothing is clamped to the byte range: red -5
      // goes with green 260.
      EXPECT_NEAR(green, 255.0 - c.red, 1e-9);
      EXPECT_NEAR(blue, 7.0, 1e-9);
    } else {
      EXPECT_EQ(red, -123.0);
      EXPECT_EQ(blue, -123.0);
    }
  }
  double green = 0.0;
  // A null pointer leaves that channel out, so a caller can ask for green alone: 255 - 170 = 85.
  EXPECT_EQ(e->SampleRgb(0.0, 0.0, nullptr, &green, nullptr), 1);
  EXPECT_NEAR(green, 85.0, 1e-9);

  auto noField = MakeEye();
  // Without a field width there is no scale from µm to pixels, so the sample is refused although
  // the pixels are there.
  noField->m_fovW = 0.0;
  EXPECT_EQ(noField->SampleRgb(0.0, 0.0, &green, nullptr, nullptr), 0);
}

TEST(EyeImage, AreRingsComplete)
{
  auto e = std::make_unique<CEyeImage>();
  auto fill = [&](int rings) {
    for (int r = 0; r < rings; ++r) std::fill(std::begin(e->m_rings[r]), std::end(e->m_rings[r]), 1000.0 + r);
  };
  // Complete means that the rings were found and that each of the first count rings has a radius
  // on every meridian. No rings at all count as complete, and a hole in ring 2 does no harm when
  // count is 2, since only rings 0 and 1 are looked at. With count 3 and two rings filled, the
  // third is still unset and the answer is 0.
  struct Case {
    int found, count, filled;
    int holeRing;  // −1 for none
    int result;
  } cases[] = {
      {0, 2, 2, -1, 0}, {1, 0, 0, -1, 1}, {1, 2, 2, -1, 1}, {1, 2, 2, 1, 0},
      {1, 2, 3, 2, 1},  {1, 3, 2, -1, 0}, {1, 26, 26, -1, 1}, {1, 26, 26, 25, 0},
  };
  for (const Case& c : cases) {
    *e = CEyeImage();
    // The image was just replaced by a new one, so rings from c.filled on hold EYE_UNSET and
    // nothing is left from the case before.
    fill(c.filled);
    // The hole sits on the last meridian, so a check that stops one short would miss it.
    if (c.holeRing >= 0) e->m_rings[c.holeRing][359] = EYE_UNSET;
    e->m_ringsFound = c.found;
    e->m_ringCount = c.count;
    EXPECT_EQ(e->AreRingsComplete(), c.result) << c.found << " " << c.count << " " << c.holeRing;
  }
}

TEST(EyeImage, PartialSortBringsTheSmallestToTheFront)
{
  // The first k values must be the smallest, in rising order; the order of the rest is left open.
  // A k beyond the length sorts everything, as 40 does for five values, and k = 0 leaves the data
  // as it was.
  struct Case {
    std::vector<double> values;
    int k;
    std::vector<double> front;  // the first entries afterwards
  } cases[] = {
      {{5, 3, 9, 1, 7}, 2, {1, 3}},
      {{5, 3, 9, 1, 7}, 5, {1, 3, 5, 7, 9}},
      {{5, 3, 9, 1, 7}, 40, {1, 3, 5, 7, 9}},
      {{4, 4, 2, 2}, 1, {2}},
      {{8}, 3, {8}},
      {{2, 1}, 0, {2, 1}},
  };
  for (Case& c : cases) {
    // PartialSort works in place, so it gets a copy and c.values stays as the reference for the
    // check below.
    std::vector<double> v = c.values;
    PartialSort(v.data(), (int)v.size(), c.k);
    EXPECT_TRUE(std::equal(c.front.begin(), c.front.end(), v.begin())) << c.k;
    // The front alone would not show a value lost or doubled further back; the whole must still be
    // the same set of values.
    EXPECT_TRUE(std::is_permutation(v.begin(), v.end(), c.values.begin()));
  }
  PartialSort(nullptr, 0, 3);  // nothing to sort, nothing reported
}

}  // namespace
