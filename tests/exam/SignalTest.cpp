#include "exam/WFExam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

struct Peak {
  int centre;
  double height;
  double sigma;
};

// A detector reading: a flat background with Gaussian spots, each symmetric about its centre.
void FillSignal(CLADSignal& signal, int background, std::initializer_list<Peak> peaks)
{
  for (int i = 0; i < LAD_SAMPLES; ++i) {
    double value = background;
    for (const Peak& p : peaks) {
      const double d = (i - p.centre) / p.sigma;
      value += p.height * std::exp(-0.5 * d * d);
    }
    signal.m_samples[i] = (uint16_t)std::lround(value);
  }
}

TEST(LADSignal, FlatReadingHasNoSpot)
{
  for (int level : {0, 500, 65535}) {
    SCOPED_TRACE(level);
    CLADSignal signal;
    FillSignal(signal, level, {});
    signal.Analyze();
    EXPECT_EQ(signal.m_baseline, level);
    EXPECT_EQ(signal.m_area, 0.0);
    EXPECT_EQ(signal.m_centroid, 0.0);
    EXPECT_EQ(signal.m_invalid, 1);
  }
}

TEST(LADSignal, FaintSpotIsInvalidWithoutCentroid)
{
  // The raw peak stands 60 above the background, the smoothed one less than 40.
  CLADSignal signal;
  FillSignal(signal, 300, {{250, 60.0, 4.0}});
  signal.Analyze();
  EXPECT_EQ(signal.m_peak, 360);
  EXPECT_EQ(signal.m_peakIndex, 250);
  EXPECT_GT(signal.m_area, 0.0);
  EXPECT_EQ(signal.m_centroid, 0.0);
  EXPECT_EQ(signal.m_invalid, 1);
}

TEST(LADSignal, CleanSpotGivesItsCentre)
{
  const Peak cases[] = {{250, 1000.0, 8.0}, {250, 3000.0, 20.0}, {130, 800.0, 10.0}};
  for (const Peak& peak : cases) {
    SCOPED_TRACE(peak.centre);
    CLADSignal signal;
    FillSignal(signal, 100, {peak});
    signal.Analyze();
    EXPECT_EQ(signal.m_invalid, 0);
    EXPECT_NEAR(signal.m_centroid, peak.centre, 1e-9);
    EXPECT_EQ(signal.m_peakIndex, peak.centre);
    EXPECT_EQ(signal.m_peak, 100 + (int)peak.height);
    EXPECT_NEAR(signal.m_baseline, 100.0, 1e-9);
    double area = 0.0;
    for (int i = 20; i <= 491; ++i) area += signal.m_samples[i] > 100 ? signal.m_samples[i] - 100 : 0;
    EXPECT_NEAR(signal.m_area, area, 1e-6);
  }
}

TEST(LADSignal, SecondSpotAboveHalfHeightIsRefused)
{
  const struct {
    double second;
    int invalid;
  } cases[] = {{700.0, 1}, {300.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    CLADSignal signal;
    FillSignal(signal, 100, {{200, 1000.0, 8.0}, {350, c.second, 8.0}});
    signal.Analyze();
    EXPECT_EQ(signal.m_invalid, c.invalid);
    // The larger spot's centroid is kept either way.
    EXPECT_NEAR(signal.m_centroid, 200.0, 0.05);
  }
}

// Two spots merged above half height: the dip between them decides. Each case leaves a local
// maximum on one flank of the smoothed curve inside the half-height range.
TEST(LADSignal, ShoulderInsideTheHalfHeightRangeIsRefused)
{
  const struct {
    Peak main;
    Peak shoulder;
    int invalid;
  } cases[] = {
      {{230, 1000.0, 10.0}, {280, 800.0, 10.0}, 1},  // right flank, well above its dip
      {{280, 1000.0, 10.0}, {230, 800.0, 10.0}, 1},  // the same on the left flank
      {{230, 1000.0, 10.0}, {274, 600.0, 10.0}, 0},  // within 5 % of the peak height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shoulder.centre);
    CLADSignal signal;
    FillSignal(signal, 100, {c.main, c.shoulder});
    signal.Analyze();
    EXPECT_EQ(signal.m_invalid, c.invalid);
    EXPECT_NEAR(signal.m_centroid, c.main.centre, 2.0);
  }
}

TEST(LADSignal, PeakSampleIsLeftOutOfTheCentroid)
{
  // A flat top over 240..259: the smoothed maximum is shared by 249 and 250 and the first one
  // is the peak, so leaving it out pulls the centroid a little to the right of 249.5.
  CLADSignal signal;
  FillSignal(signal, 100, {});
  for (int i = 240; i < 260; ++i) signal.m_samples[i] = 1100;
  signal.Analyze();
  EXPECT_EQ(signal.m_invalid, 0);
  EXPECT_EQ(signal.m_peakIndex, 240);
  EXPECT_NEAR(signal.m_centroid, 249.5575221, 1e-6);
}

TEST(LADSignal, SpotAgainstTheEdgeIsRefused)
{
  // Still above half height at sample 20: no lower end of the spot can be found.
  CLADSignal signal;
  FillSignal(signal, 100, {{30, 1000.0, 40.0}});
  signal.Analyze();
  EXPECT_EQ(signal.m_invalid, 1);
}

// An exam whose points carry the given readings; a height of 0 leaves a reading all zero.
class SpotProcessing : public ::testing::Test {
protected:
  CScanPoint* AddPoint(double r, int xCentre, int yCentre, double xHeight = 1000.0,
                       double yHeight = 1000.0)
  {
    CScanPoint* p = m_exam->m_points.AddTail(nullptr);
    p->m_r = r;
    if (xHeight > 0) FillSignal(p->m_xSignal, 100, {{xCentre, xHeight, 8.0}});
    if (yHeight > 0) FillSignal(p->m_ySignal, 100, {{yCentre, yHeight, 8.0}});
    return p;
  }
  // A point whose total intensity before normalisation is exactly total: one raised sample.
  void AddTotal(int total)
  {
    CScanPoint* p = m_exam->m_points.AddTail(nullptr);
    p->m_xSignal.m_samples[250] = (uint16_t)total;
  }
  std::vector<double> Totals()
  {
    std::vector<double> totals;
    for (CScanPoint* p = m_exam->m_points.GetFirst(); p; p = m_exam->m_points.GetNext())
      totals.push_back(p->m_totalIntensity);
    return totals;
  }

  std::unique_ptr<CWFExam> m_exam = std::make_unique<CWFExam>();
  void SetUp() override { m_exam->m_signalStorage = 1; }
};

TEST_F(SpotProcessing, DisplacementsAreCentredOnTheAcceptedPoints)
{
  CScanPoint* a = AddPoint(0.0, 250, 200, 1000.0, 1200.0);
  CScanPoint* b = AddPoint(1000.0, 300, 260);
  // X reading flat: rejected, still displaced and shifted, but not part of the mean.
  CScanPoint* c = AddPoint(2000.0, 0, 250, 0.0);
  m_exam->ProcessSpots();

  EXPECT_EQ(m_exam->m_acceptedCount, 2);
  EXPECT_EQ(m_exam->m_highestPeak, 1300);
  EXPECT_EQ(a->m_rejected, 0);
  EXPECT_EQ(c->m_signalInvalid, 1);
  EXPECT_EQ(c->m_rejected, 1);
  const double meanX = (250 + 300) * 25.0 / 2, meanY = (200 + 260) * 25.0 / 2;
  EXPECT_NEAR(a->m_dx, 250 * 25.0 - meanX, 1e-6);
  EXPECT_NEAR(b->m_dy, 260 * 25.0 - meanY, 1e-6);
  EXPECT_NEAR(c->m_dx, 0.0 - meanX, 1e-6);
  EXPECT_NEAR(c->m_dy, 250 * 25.0 - meanY, 1e-6);
  EXPECT_NEAR(a->m_yIntensity, 1.0, 1e-12);
  EXPECT_NEAR(b->m_yIntensity, 1000.0 / 1200.0, 1e-3);
  EXPECT_EQ(c->m_xIntensity, 0.0);

  // Processing again changes nothing; a rejection stands even once the reading is good.
  FillSignal(c->m_xSignal, 100, {{250, 1000.0, 8.0}});
  m_exam->ProcessSpots();
  EXPECT_EQ(c->m_signalInvalid, 0);
  EXPECT_EQ(c->m_rejected, 1);
  EXPECT_EQ(m_exam->m_acceptedCount, 2);
  EXPECT_NEAR(a->m_dx, 250 * 25.0 - meanX, 1e-6);
}

// The reference of the totals is the fourth value of a ranking that only ever fills slots
// below the largest total, in the order the totals arrive.
TEST_F(SpotProcessing, TotalsAreNormalisedByTheFourthRankedTotal)
{
  const struct {
    std::vector<int> totals;
    std::vector<double> expected;
  } cases[] = {
      {{10, 8, 6, 4, 2}, {1, 1, 1, 1, 1}},
      {{100, 50, 40, 30, 20, 10}, {1, 1, 1, 1, 1, 0.5}},
      // Increasing totals never fit below the largest: no reference, the raw totals stay.
      {{2, 4, 6, 8, 10}, {2, 4, 6, 8, 10}},
      {{3}, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.totals.size());
    m_exam->m_points.RemoveAll();
    for (int total : c.totals) AddTotal(total);
    m_exam->ProcessSpots();
    std::vector<double> totals = Totals();
    ASSERT_EQ(totals.size(), c.expected.size());
    for (size_t i = 0; i < totals.size(); ++i) EXPECT_DOUBLE_EQ(totals[i], c.expected[i]) << i;
    // The per-axis intensities are always relative to the largest area.
    const double largest = *std::max_element(c.totals.begin(), c.totals.end());
    EXPECT_DOUBLE_EQ(m_exam->m_points.GetFirst()->m_xIntensity, c.totals[0] / largest);
  }
}

TEST_F(SpotProcessing, StoredDisplacementsWithoutSignalsAreOnlyCentred)
{
  m_exam->m_signalStorage = 0;
  const double stored[][2] = {{10.0, -4.0}, {30.0, 8.0}, {500.0, 500.0}};
  for (const auto& d : stored) {
    CScanPoint* p = m_exam->m_points.AddTail(nullptr);
    p->m_dx = d[0];
    p->m_dy = d[1];
    FillSignal(p->m_xSignal, 100, {{250, 1000.0, 8.0}});  // not analysed without storage
  }
  m_exam->m_points.GetLast()->m_rejected = 1;
  m_exam->ProcessSpots();
  EXPECT_EQ(m_exam->m_acceptedCount, 2);
  EXPECT_EQ(m_exam->m_highestPeak, 0);
  CScanPoint* p = m_exam->m_points.GetFirst();
  EXPECT_DOUBLE_EQ(p->m_dx, -10.0);
  EXPECT_DOUBLE_EQ(p->m_dy, -6.0);
  EXPECT_EQ(p->m_xIntensity, 0.0);
  EXPECT_EQ(p->m_totalIntensity, 0.0);
  EXPECT_EQ(p->m_xSignal.m_centroid, 0.0);
  EXPECT_DOUBLE_EQ(m_exam->m_points.GetLast()->m_dx, 480.0);
}

TEST_F(SpotProcessing, NoAcceptedPointLeavesTheDisplacements)
{
  AddPoint(0.0, 0, 0, 0.0, 0.0);
  m_exam->ProcessSpots();
  EXPECT_EQ(m_exam->m_acceptedCount, 0);
  EXPECT_EQ(m_exam->m_points.GetFirst()->m_dx, 0.0);
  EXPECT_EQ(m_exam->m_points.GetFirst()->m_rejected, 1);
}

TEST_F(SpotProcessing, AnnulusProcessesOnlyItsOwnPoints)
{
  CScanPoint* inner = AddPoint(699.0, 250, 250);
  CScanPoint* low = AddPoint(700.0, 250, 200, 1000.0, 500.0);
  CScanPoint* high = AddPoint(1700.0, 300, 300, 2000.0, 1000.0);
  CScanPoint* outer = AddPoint(1701.0, 250, 250, 0.0, 0.0);
  inner->m_dx = 77.0;
  outer->m_totalIntensity = 0.5;
  m_exam->ProcessSpotsInAnnulus();

  EXPECT_EQ(m_exam->m_acceptedCount, 2);
  EXPECT_EQ(m_exam->m_highestPeak, 2100);
  EXPECT_NEAR(low->m_dx, -25.0 * 25.0, 1e-6);
  EXPECT_NEAR(high->m_dy, 50.0 * 25.0, 1e-6);
  // Totals relative to the largest one of the annulus, without the ranking.
  EXPECT_NEAR(high->m_totalIntensity, 1.0, 1e-12);
  EXPECT_NEAR(low->m_totalIntensity, 0.5, 1e-3);
  EXPECT_EQ(inner->m_dx, 77.0);
  EXPECT_EQ(inner->m_xSignal.m_centroid, 0.0);
  EXPECT_EQ(outer->m_rejected, 0);
  EXPECT_EQ(outer->m_totalIntensity, 0.5);

  // Without annulus points only the two counts change.
  auto empty = std::make_unique<CWFExam>();
  empty->m_signalStorage = 1;
  empty->m_highestPeak = 9;
  empty->m_acceptedCount = 9;
  CScanPoint* p = empty->m_points.AddTail(nullptr);
  p->m_r = 3000.0;
  p->m_dx = 5.0;
  empty->ProcessSpotsInAnnulus();
  EXPECT_EQ(empty->m_highestPeak, 0);
  EXPECT_EQ(empty->m_acceptedCount, 0);
  EXPECT_EQ(p->m_dx, 5.0);
  EXPECT_EQ(p->m_rejected, 0);
}

}  // namespace
