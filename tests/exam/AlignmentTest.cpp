#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace eyetest;

constexpr int kThreshold = 100;  // brightness level of a spot, as the device configuration gives it

class Alignment : public DetectorTest {
protected:
  // What the acquisition clears before every frame.
  static void ClearFrameResults(CEyeImage& image)
  {
    image.m_alignFound = image.m_alignOffsetX = image.m_alignOffsetY = 0;
    image.m_distanceValid = image.m_distanceOffset = 0;
    image.m_sideSpotFound = image.m_centralBrightness = 0;
  }

  // A dark iris, a darker pupil of 30 pixels round (cx + dx, cy + dy) and the central reflex,
  // an 11 × 11 square of 250 centred on column cx + spot.
  static CEyeImage Frame(int width, int dx, int dy, int spot)
  {
    CEyeImage image = MakePicture(60, width, kHeight);
    const int cx = (int)std::floor(width / 2.0 + 0.5), cy = kHeight / 2;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < width; ++x)
        if (std::hypot(x - cx - dx, y - cy - dy) <= 30.0) SetGrey(image, x, y, 10);
    Square(image, cx + spot, cy, 250);
    return image;
  }

  static void Square(CEyeImage& image, int centreX, int centreY, int grey)
  {
    for (int y = centreY - 5; y <= centreY + 5; ++y)
      for (int x = centreX - 5; x <= centreX + 5; ++x) SetGrey(image, x, y, grey);
  }
};

TEST_F(Alignment, PupilBlobOffsetIsMeasuredFromThePictureCentre)
{
  CEyeImage image = Frame(kWidth, 6, -4, 0);
  ClearFrameResults(image);
  image.AnalyzeAlignment(0, kThreshold);
  ASSERT_EQ(image.m_alignFound, 1);
  EXPECT_NEAR(image.m_alignOffsetX, 6, 1);
  EXPECT_NEAR(image.m_alignOffsetY, -4, 1);
  EXPECT_GT(image.m_contour.GetCount(), 50);
  EXPECT_GT(image.m_alignThreshold, 10);
  EXPECT_LT(image.m_alignThreshold, 60);
  // Without the distance analysis nothing of it is written.
  EXPECT_EQ(image.m_distanceOffset, 0);
  EXPECT_EQ(image.m_centralBrightness, 0);
}

TEST_F(Alignment, CentralSpotGivesTheDistanceOffset)
{
  CEyeImage image = Frame(kWidth, 0, 0, 4);
  ClearFrameResults(image);
  image.AnalyzeAlignment(1, kThreshold);
  ASSERT_EQ(image.m_alignFound, 1);
  EXPECT_EQ(image.m_distanceOffset, 4);
  EXPECT_EQ(image.m_centralBrightness, 250);

  // A spot below the brightness level stops the distance analysis before it writes anything.
  ClearFrameResults(image);
  image.AnalyzeAlignment(1, 251);
  EXPECT_EQ(image.m_alignFound, 1);
  EXPECT_EQ(image.m_distanceOffset, 0);
  EXPECT_EQ(image.m_centralBrightness, 0);
}

// A laser spot clips to a plateau at the camera's exposure, on which every box that fits is as
// bright as the next: the mark is the spot's centre all the same, to a fraction of a pixel, on the
// dark pupil, clipped or not (a beam profile of 8 pixels to 1/e, its peak four times white or
// below white).
TEST_F(Alignment, ASpotIsMarkedAtItsCentreWhetherItClipsOrNot)
{
  // band: a ring band's bright arc, taller than the spot, touching it on the right (1) or the
  // left (-1): the spot's centre is then its half height in from its free edge, within a pixel.
  const struct {
    double peak;
    int band;
  } kinds[] = {{1000.0, 0}, {230.0, 0}, {1000.0, 1}, {1000.0, -1}};
  for (const auto& kind : kinds) {
    const double peak = kind.peak;
    for (double centre : {-4.3, 0.0, 2.5, 4.0, 6.6}) {
      SCOPED_TRACE(testing::Message() << "peak " << peak << ", centre " << centre << ", band " << kind.band);
      CEyeImage image = MakePicture(60, kWidth, kHeight);
      const int cx = kWidth / 2, cy = kHeight / 2;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const double ground = std::hypot(x - cx, y - cy) <= 30.0 ? 10.0 : 60.0;
          const double dx = x - cx - centre, dy = y - cy;
          const double arc = kind.band * dx >= 11.0 && kind.band * dx <= 17.0 && std::fabs(dy) <= 25.0 ? 255.0 : 0.0;
          SetGrey(image, x, y, (int)std::min(255.0, ground + arc + peak * std::exp(-(dx * dx + dy * dy) / 64.0)));
        }
      ClearFrameResults(image);
      image.AnalyzeAlignment(1, kThreshold);
      ASSERT_EQ(image.m_alignFound, 1);
      ASSERT_GT(image.m_centralBrightness, 0);
      EXPECT_NEAR(image.m_distanceMark, centre, kind.band ? 1.0 : 0.1);
      if (!kind.band) {
        EXPECT_EQ(image.m_distanceOffset, (int)std::floor(centre + 0.5));
      }
    }
  }
}

// The distance spot is a reflection on the cornea, not a gap in the pupil: the blob's offset is
// the pupil's own wherever the spot sits on it, clipped laser spot or not, and a bright arc beside
// the spot stays out of the blob.
TEST_F(Alignment, TheDistanceSpotLeavesThePupilsCentreAlone)
{
  const struct {
    int dx, dy;
    double spot, peak;
    bool arc;
  } cases[] = {{4, 0, 0.0, 1000.0, false}, {-3, 3, 2.5, 1000.0, false}, {0, -4, -4.0, 230.0, false},
               {4, 2, 0.0, 1000.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pupil at " << c.dx << ", " << c.dy << ", spot at " << c.spot);
    CEyeImage image = MakePicture(60, kWidth, kHeight);
    const int cx = kWidth / 2, cy = kHeight / 2;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double ground = std::hypot(x - cx - c.dx, y - cy - c.dy) <= 30.0 ? 10.0 : 60.0;
        const double dx = x - cx - c.spot, dy = y - cy;
        // An arc of 255 across the pupil 14 pixels left of the spot, rising from the spot's flank.
        const double arc = c.arc && dx >= -16.0 && dx <= -12.0 && std::fabs(dy) <= 25.0 ? 255.0 : 0.0;
        SetGrey(image, x, y, (int)std::min(255.0, ground + arc + c.peak * std::exp(-(dx * dx + dy * dy) / 64.0)));
      }
    ClearFrameResults(image);
    image.AnalyzeAlignment(1, kThreshold);
    ASSERT_EQ(image.m_alignFound, 1);
    ASSERT_GT(image.m_centralBrightness, 0);
    // The arc, with the mask's 2-pixel reach, parts the pupil at column cx − 9: the blob is the
    // pupil right of it.
    double sumX = 0.0, sumY = 0.0, n = 0.0;
    for (int y = -30; y <= 30; ++y)
      for (int x = -30; x <= 30; ++x)
        if (std::hypot(x, y) <= 30.0 && (!c.arc || x + c.dx >= -9)) sumX += x + c.dx, sumY += y + c.dy, ++n;
    EXPECT_NEAR(image.m_alignOffsetX, sumX / n, 1.0);
    EXPECT_NEAR(image.m_alignOffsetY, sumY / n, 1.0);
  }
}

struct SideCase {
  const char* name;
  int width;
  int sideCentre;  // column of a bright side spot, 0 for none
  int sideGrey;
  bool secondReflex;  // a reflection at cx + 15 … cx + 25 as well
  int sideFound;
  int distanceValid;
};

// With the default width the centre column is 312.
const SideCase kSideCases[] = {
    {"right of the centre, +73", kWidth, 385, 200, false, 1, 1},
    {"right, with a second reflex near the centre", kWidth, 385, 200, true, 1, 0},
    {"fixed position +43 despite the second reflex", kWidth, 355, 200, true, 1, 1},
    {"fixed position -37", kWidth, 275, 200, false, 1, 1},
    {"fixed position -87", kWidth, 225, 200, false, 1, 1},
    {"left, -67", kWidth, 245, 200, false, 0, 0},
    {"right but dimmer than the level", kWidth, 385, 90, false, 0, 0},
    {"420 pixels leave no side band", 420, 0, 0, false, 0, 0},
};

TEST_F(Alignment, SideBoxesJudgeTheWorkingDistance)
{
  for (const SideCase& c : kSideCases) {
    SCOPED_TRACE(c.name);
    CEyeImage image = Frame(c.width, 0, 0, 0);
    const int cx = (int)std::floor(c.width / 2.0 + 0.5), cy = kHeight / 2;
    if (c.sideCentre) Square(image, c.sideCentre, cy, c.sideGrey);
    if (c.secondReflex) Square(image, cx + 20, cy, 150);
    ClearFrameResults(image);
    image.AnalyzeAlignment(1, kThreshold);
    ASSERT_EQ(image.m_alignFound, 1);
    EXPECT_EQ(image.m_distanceOffset, 0);
    EXPECT_EQ(image.m_sideSpotFound, c.sideFound);
    EXPECT_EQ(image.m_distanceValid, c.distanceValid);
  }
}

TEST_F(Alignment, FirstThirtyFramesOnlyFillTheSpotHistory)
{
  CEyeImage image = Frame(kWidth, 0, 0, 15);
  image.m_spotHistoryCount = 0;
  image.m_spotOnRight = 0;
  for (int frame = 1; frame <= 31; ++frame) {
    ClearFrameResults(image);
    image.AnalyzeAlignment(1, kThreshold);
    EXPECT_EQ(image.m_spotOnRight, frame <= 30 ? 0 : 1) << "frame " << frame;
  }
  EXPECT_EQ(image.m_spotHistoryCount, 30);
}

TEST_F(Alignment, HistoryKeepsOnlySpotsAwayFromTheCentre)
{
  CEyeImage image;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(image.PushAlignmentHistory(330, 312), 0);
  // Spots within 10 pixels of the centre are not recorded: the history stays all right.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(image.PushAlignmentHistory(305, 312), 1);
  // Each spot 10 pixels left replaces the oldest entry; the answer counts the history before
  // the update, so it stays 1 while right >= left + 10, i.e. for eleven more frames.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(image.PushAlignmentHistory(302, 312), 1) << i;
  EXPECT_EQ(image.PushAlignmentHistory(302, 312), 0);
  EXPECT_EQ(image.m_spotHistory[29], 302);
  EXPECT_EQ(image.m_spotHistory[0], 330);
}

}  // namespace
