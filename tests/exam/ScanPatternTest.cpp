/*
 * Checks the point lists that an exam builds for scanning, the stepping between points of a shot,
 * and the lookup of a point's opacity. Expected patterns are written as rings, expanded into
 * points and compared in list order, because navigation and lookup both depend on that order. The
 * radius handed to the pattern functions is read and written: the caller gets back the radius
 * really used, and the scan diameter is twice that. Two global scan modes choose the pattern, so
 * the fixture sets them to their normal state before each test and restores them afterwards.
 */
#include "exam/WFExam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// One expected ring: count points of one shot at the same radius, starting at firstAngle and
// spaced 2 pi / count apart.
struct Ring {
  int shot;
  int count;
  double radius;
  double firstAngle;
};

// Scan modes are globals of the acquisition; every test leaves them as it found them.
class ScanPattern : public ::testing::Test {
protected:
  // The old values must be saved before they are overwritten. Restoring happens in TearDown, which
  // also runs when an assertion ends a test early.
  void SetUp() override
  {
    m_manual = g_Manual64Scan;
    m_inlay = g_InlayScanMode;
    g_Manual64Scan = 0;
    g_InlayScanMode = INLAY_SCAN_NORMAL;
  }
  void TearDown() override
  {
    g_Manual64Scan = m_manual;
    g_InlayScanMode = m_inlay;
  }

  // The points must be exactly these rings, in this order, each with evenly spaced angles.
  static void ExpectRings(CWFExam& exam, const std::vector<Ring>& rings)
  {
    int total = 0;
    for (const Ring& ring : rings) total += ring.count;
    // The walk below uses p without checking it, so a list of the wrong length has to stop here.
    ASSERT_EQ(exam.m_points.GetCount(), total);
    CScanPoint* p = exam.m_points.GetFirst();
    for (size_t r = 0; r < rings.size(); ++r)
      for (int k = 0; k < rings[r].count; ++k, p = exam.m_points.GetNext()) {
        SCOPED_TRACE(testing::Message() << "ring " << r << " point " << k);
        EXPECT_EQ(p->m_shot, rings[r].shot);
        EXPECT_NEAR(p->m_r, rings[r].radius, 1e-9);
        EXPECT_NEAR(p->m_angle, rings[r].firstAngle + k * 2 * M_PI / rings[r].count, 1e-12);
        EXPECT_EQ(p->m_dx, 0.0);
        EXPECT_EQ(p->m_rejected, 0);
      }
  }

  static std::vector<Ring> FullRings(double radius)
  {
    // The counts add up to 128 per shot, and the outer ring starts at index 1 + 6 + 12 + 18 + 24 +
    // 30 = 91. The second shot is turned by pi / count, half the spacing of each ring, so its
    // points fall between those of the first; the centre point occurs once in each shot.
    const int counts[] = {1, 6, 12, 18, 24, 30, 37};
    std::vector<Ring> rings;
    for (int shot = 0; shot < 2; ++shot)
      for (int j = 0; j < 7; ++j)
        rings.push_back({shot, counts[j], j * radius / 6, shot * M_PI / counts[j]});
    return rings;
  }

  static std::vector<Ring> InlayRings(double radius)
  {
    // These counts add up to 64 points in a single shot, on radii from 0 to the full radius in
    // quarters.
    const int counts[] = {1, 6, 13, 19, 25};
    std::vector<Ring> rings;
    for (int i = 0; i < 5; ++i) rings.push_back({0, counts[i], radius * i / 4, 0.0});
    return rings;
  }

  std::unique_ptr<CWFExam> m_exam = std::make_unique<CWFExam>();

private:
  int m_manual = 0;
  int m_inlay = 0;
};

TEST_F(ScanPattern, FullPatternHasTwoInterleavedShots)
{
  // Both modes must give the same 256 points.
  for (int mode : {INLAY_SCAN_NORMAL, INLAY_SCAN_256}) {
    SCOPED_TRACE(mode);
    g_InlayScanMode = mode;
    double radius = 3000.0;
    m_exam->CreateScanPattern(radius);
    EXPECT_EQ(radius, 3000.0);
    EXPECT_EQ(m_exam->m_scanDiameter, 6000.0);
    ExpectRings(*m_exam, FullRings(3000.0));
    // Outer rings: 37 points at 3000 µm, the second shot's first one at pi/37.
    EXPECT_EQ(m_exam->m_points.GetAt(91)->m_angle, 0.0);
    EXPECT_EQ(m_exam->m_points.GetAt(91)->m_r, 3000.0);
    EXPECT_NEAR(m_exam->m_points.GetAt(128 + 91)->m_angle, M_PI / 37, 1e-15);
    EXPECT_EQ(m_exam->GetShotCount(), 2);
    // The point count covers the current shot only, so the shot is selected first.
    for (int shot : {0, 1}) {
      m_exam->m_currentShot = shot;
      EXPECT_EQ(m_exam->GetShotPointCount(), 128);
    }
  }
}

TEST_F(ScanPattern, LargeRadiusIsLoweredInTheCallersVariable)
{
  double radius = 5000.0;
  m_exam->CreateScanPattern(radius);
  EXPECT_EQ(radius, 4000.0);
  EXPECT_EQ(m_exam->m_scanDiameter, 8000.0);
  ExpectRings(*m_exam, FullRings(4000.0));
}

TEST_F(ScanPattern, NewPatternReplacesTheOldPoints)
{
  double radius = 3000.0;
  m_exam->CreateScanPattern(radius);
  // The mark would survive if old points were reused; the ring check expects every point
  // unrejected and so proves that they are new.
  m_exam->m_points.GetFirst()->m_rejected = 1;
  m_exam->CreateScanPattern(radius);
  ExpectRings(*m_exam, FullRings(3000.0));
  radius = 800.0;
  m_exam->CreateSmallScanPattern(radius);
  // 1 + 6 + 10 points, with none of the 256 earlier ones left.
  EXPECT_EQ(m_exam->m_points.GetCount(), 17);
}

TEST_F(ScanPattern, Inlay64ModeAlwaysScans650Microns)
{
  g_InlayScanMode = INLAY_SCAN_64;
  // The request is ignored in both directions: 100 is raised to 650, and 3000 and 5000 are lowered
  // to it.
  for (double asked : {3000.0, 100.0, 5000.0}) {
    SCOPED_TRACE(asked);
    double radius = asked;
    m_exam->CreateScanPattern(radius);
    EXPECT_EQ(radius, 650.0);
    EXPECT_EQ(m_exam->m_scanDiameter, 1300.0);
    ExpectRings(*m_exam, InlayRings(650.0));
    EXPECT_EQ(m_exam->GetShotCount(), 1);
  }
}

TEST_F(ScanPattern, Manual64ScanUsesTheCallersRadiusWhateverTheInlayMode)
{
  // The manual scan takes precedence: with INLAY_SCAN_64 alone the radius would become 650, here
  // it stays 2000.
  g_Manual64Scan = 1;
  for (int mode : {INLAY_SCAN_NORMAL, INLAY_SCAN_64}) {
    SCOPED_TRACE(mode);
    g_InlayScanMode = mode;
    double radius = 2000.0;
    m_exam->CreateScanPattern(radius);
    EXPECT_EQ(radius, 2000.0);
    EXPECT_EQ(m_exam->m_scanDiameter, 4000.0);
    ExpectRings(*m_exam, InlayRings(2000.0));  // 0, 500, 1000, 1500 and 2000 µm
    EXPECT_EQ(m_exam->GetShotCount(), 1);
  }
}

TEST_F(ScanPattern, SmallPatternIsLimitedTo1000Microns)
{
  const struct {
    double asked;
    double used;
  } cases[] = {{1500.0, 1000.0}, {600.0, 600.0}};
  for (const auto& c : cases) {
    double radius = c.asked;
    m_exam->CreateSmallScanPattern(radius);
    EXPECT_EQ(radius, c.used);
    EXPECT_EQ(m_exam->m_scanDiameter, 2 * c.used);
    // The middle ring lies at half the radius in use, not the one asked for: 1500 is cut to 1000,
    // which puts it at 500.
    ExpectRings(*m_exam, {{0, 1, 0.0, 0.0}, {0, 6, c.used / 2, 0.0}, {0, 10, c.used, 0.0}});
  }
}

// Starts each test with the full pattern, so indices 0 to 127 belong to shot 0 and 128 to 255 to
// shot 1. The base SetUp has to run first, because the pattern depends on the modes it resets.
class ScanNavigation : public ScanPattern {
protected:
  void SetUp() override
  {
    ScanPattern::SetUp();
    double radius = 3000.0;
    m_exam->CreateScanPattern(radius);
  }
};

TEST_F(ScanNavigation, StepsWrapWithinTheCurrentShot)
{
  m_exam->m_currentShot = 1;
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 128);
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 129);
  m_exam->m_currentPoint = 255;
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 128);
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 255);
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 254);

  // Stepping from a point of the other shot lands on the neighbour in list order.
  m_exam->m_currentShot = 0;
  // Point 200 belongs to shot 1 while shot 0 is current. Going forward there is no shot 0 point
  // left, so the step wraps to 0; going back, the first one met is 127.
  m_exam->m_currentPoint = 200;
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 0);
  m_exam->m_currentPoint = 200;
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 127);
  m_exam->m_currentPoint = -1;
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 127);
}

TEST_F(ScanNavigation, FirstAndLastPointOfEachShot)
{
  // Shot 2 has no points. Selecting its first point then gives 255, the last index of the list,
  // and selecting its last gives −1, so the index alone does not tell that a shot is empty.
  const struct {
    int shot;
    int first;
    int last;
  } cases[] = {{0, 0, 127}, {1, 128, 255}, {2, 255, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    m_exam->m_currentShot = c.shot;
    m_exam->SelectFirstPointOfShot();
    EXPECT_EQ(m_exam->m_currentPoint, c.first);
    m_exam->SelectLastPointOfShot();
    EXPECT_EQ(m_exam->m_currentPoint, c.last);
  }
  // A shot without points has nothing to step to; the steps stay on the same answers.
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, 255);
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, -1);
  EXPECT_EQ(m_exam->GetShotPointCount(), 0);
}

TEST_F(ScanPattern, ExamWithoutPointsHasNoShotsAndNoCurrentPoint)
{
  EXPECT_EQ(m_exam->GetShotCount(), 0);
  EXPECT_EQ(m_exam->GetShotPointCount(), 0);
  m_exam->SelectFirstPointOfShot();
  EXPECT_EQ(m_exam->m_currentPoint, -1);
  m_exam->SelectNextPoint();
  EXPECT_EQ(m_exam->m_currentPoint, -1);
  m_exam->SelectPreviousPoint();
  EXPECT_EQ(m_exam->m_currentPoint, -1);
  EXPECT_EQ(GetNearestPointOpacity(0, 0.0, m_exam.get(), 100.0), 0.0);
}

TEST_F(ScanNavigation, OpacityComesFromTheNearestPointOfTheShot)
{
  // Each opacity is the point's index divided by 1000, so a result names the point it came from:
  // 0.091 is point 91.
  int i = 0;
  for (CScanPoint* p = m_exam->m_points.GetFirst(); p; p = m_exam->m_points.GetNext())
    p->m_totalIntensity = i++ / 1000.0;
  // Exactly on a point of either shot: that point.
  const CScanPoint* p91 = m_exam->m_points.GetAt(91);
  EXPECT_EQ(GetNearestPointOpacity(0, p91->m_angle, m_exam.get(), p91->m_r), 0.091);
  // Index 130 is the second point of ring 1 in shot 1, at 30° + 60° = 90° and 500 µm.
  const CScanPoint* p130 = m_exam->m_points.GetAt(130);
  EXPECT_EQ(GetNearestPointOpacity(1, p130->m_angle, m_exam.get(), p130->m_r), 0.130);
  // Near that shot-1 point at 90° on ring 1, but asked for shot 0: its 60° point.
  EXPECT_EQ(GetNearestPointOpacity(0, 85 * M_PI / 180, m_exam.get(), 500.0), 0.002);
  // A far-off query still takes the nearest point, and the angle counts from +x toward +y.
  EXPECT_EQ(GetNearestPointOpacity(0, M_PI / 2, m_exam.get(), 9000.0),
            m_exam->m_points.GetAt(91 + 9)->m_totalIntensity);
  // A shot without points yields 0, as does an exam without points.
  EXPECT_EQ(GetNearestPointOpacity(3, 0.0, m_exam.get(), 0.0), 0.0);

  // Two points on the same spot: the earlier one wins.
  auto twin = std::make_unique<CWFExam>();
  for (double opacity : {0.25, 0.75}) {
    CScanPoint* p = twin->m_points.AddTail(nullptr);
    p->m_r = 1000.0;
    p->m_angle = 1.0;
    p->m_totalIntensity = opacity;
  }
  // Both points are equally far from the query, 200 µm, so only their order in the list decides.
  EXPECT_EQ(GetNearestPointOpacity(0, 1.0, twin.get(), 1200.0), 0.25);
}

}  // namespace
