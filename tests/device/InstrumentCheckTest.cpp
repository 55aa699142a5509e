// The instrument check on the simulated instrument: model eyes of the test object and beside it,
// a lost device and a failed read, and the scan choices of the last acquisition left alone.
#include "exam/InstrumentCheck.h"

#include "device/Hardware.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

namespace {

using devicetest::DeviceTest;

// Runs CheckInstrument on the simulated instrument and reads the outcome from the members of the
// CInstrumentCheck passed in. A test first gives the simulator a model eye, then sets any device
// fault, binds a fresh check to the fixture's hardware and calls CheckInstrument. SetUp has to
// build the hardware before that, since each bound check takes its pointer.
class InstrumentCheckTest : public DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    SetClockRate(20.0);
  }
  void Eye(double sphericalEquivalent, double cylinder)
  {
    VorlickEyeModel m = PlainEye(sphericalEquivalent, cylinder);
    // A pupil radius of 3500 reaches past the scan pattern, whose diameter of 6000 gives a radius
    // of 3000.
    m.pupilRadius = 3500.0;
    ASSERT_TRUE(sim.SetEyeModel(&m));
  }
  // Compares exactly with zero, so a result left over from a partly finished check fails.
  static void ExpectNoResults(const CInstrumentCheck& check)
  {
    EXPECT_EQ(check.m_passed, 0);
    EXPECT_EQ(check.m_sphericalEquivalent, 0.0);
    EXPECT_EQ(check.m_sphere, 0.0);
    EXPECT_EQ(check.m_cylinder, 0.0);
    EXPECT_EQ(check.m_axis, 0);
  }
};

TEST_F(InstrumentCheckTest, TheTestObjectPassesAndOtherEyesFail)
{
  // An error of 0.1 D in the spherical equivalent still passes while 0.2 D (-4.8) does not; a
  // cylinder of 0.2 passes and 0.5 does not.
  const struct {
    double sphericalEquivalent, cylinder;
    int passed;
  } eyes[] = {
      {-5.0, 0.0, 1},
      {-4.9, 0.0, 1},
      {-5.0, 0.2, 1},
      {-5.25, 0.0, 0},
      {-4.8, 0.0, 0},
      {-5.0, 0.5, 0},
  };
  for (const auto& e : eyes) {
    Eye(e.sphericalEquivalent, e.cylinder);
    CInstrumentCheck check(hardware.get());
    CheckInstrument(check);
    EXPECT_EQ(check.m_passed, e.passed) << e.sphericalEquivalent << " D, cylinder " << e.cylinder;
    EXPECT_NEAR(check.m_sphericalEquivalent, e.sphericalEquivalent, 0.02);
    EXPECT_NEAR(check.m_cylinder, e.cylinder, 0.02);
    // Half the cylinder comes off the spherical equivalent: -5.0 with cylinder 0.5 gives a sphere
    // of -5.25.
    EXPECT_NEAR(check.m_sphere, e.sphericalEquivalent - e.cylinder / 2.0, 0.02);
    EXPECT_EQ(check.m_exam.m_points.GetCount(), 256);
    EXPECT_EQ(check.m_exam.m_signalStorage, 1);
    EXPECT_TRUE(check.m_exam.m_calibration.IsSameAs(hardware->m_calibration));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(InstrumentCheckTest, ScansTheFullPatternWhateverTheLastAcquisitionLeftSet)
{
  Eye(-5.0, 0.0);
  const int manual = g_Manual64Scan, inlay = g_InlayScanMode;
  // Each switch is set alone, then both together.
  for (const auto& [m64, mode] : {std::pair{1, INLAY_SCAN_NORMAL}, std::pair{0, INLAY_SCAN_64}, std::pair{1, INLAY_SCAN_64}}) {
    g_Manual64Scan = m64;
    g_InlayScanMode = mode;
    sim.ClearLog();
    CInstrumentCheck check(hardware.get());
    CheckInstrument(check);
    EXPECT_EQ(sim.Calls("StartExamSequence"), (std::vector<std::string>{"StartExamSequence(256, 1024, 1, 0, *, 1)"}));
    EXPECT_EQ(check.m_exam.m_scanDiameter, 6000.0);
    EXPECT_EQ(check.m_passed, 1);
    EXPECT_EQ(g_Manual64Scan, m64) << "left as it was";
    EXPECT_EQ(g_InlayScanMode, mode);
  }
  // Both are globals, so the saved values go back for the tests that follow.
  g_Manual64Scan = manual;
  g_InlayScanMode = inlay;
}

TEST_F(InstrumentCheckTest, DeviceFailuresEndWithoutResults)
{
  Eye(-5.0, 0.0);
  {
    sim.SetConnected(0, 0);
    CInstrumentCheck check(hardware.get());
    CheckInstrument(check);
    ExpectNoResults(check);
    EXPECT_TRUE(sim.Calls("GetExamResultData").empty());
    // Reconnects the simulator, or the next blocks would fail for the wrong reason.
    sim.SetConnected(1, 0);
  }
  {
    ASSERT_TRUE(sim.ScriptFault(VORLICK_FEWER_RECORDS, "Sarnel_GetExamResultData", 3, 0, 1));
    CInstrumentCheck check(hardware.get());
    CheckInstrument(check);
    ExpectNoResults(check);
  }
  {
    // Too few valid signals to fit order 8: a pupil that only the centre of the pattern hits.
    VorlickEyeModel m = PlainEye(-5.0, 0.0);
    m.pupilRadius = 1200.0;
    ASSERT_TRUE(sim.SetEyeModel(&m));
    CInstrumentCheck check(hardware.get());
    CheckInstrument(check);
    ExpectNoResults(check);
  }
  {
    CInstrumentCheck check;  // bound to no hardware
    CheckInstrument(check);
    ExpectNoResults(check);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
