// Scan positions as deflector frequencies, the exam sequence with its failures, and the
// detector readings in the order the calibration prescribes, read from the simulator's log.
#include "device/Hardware.h"

#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using devicetest::DeviceTest;

// Checks how the hardware object turns eye positions into deflector calls and hands detector
// samples back. A typical test builds the object on the simulator, makes a pattern in µm, runs the
// sequence and then reads 512 samples per point for X and for Y. The run must come before the
// read, and the calibration flags in force at the read decide the order of the samples. Results
// are judged by return values, the caller's buffers, the simulator's log and the message boxes
// raised.
class ScanningTest : public DeviceTest {
protected:
  // A small pattern across the pupil, µm.
  void Points(int count, std::vector<double>& x, std::vector<double>& y)
  {
    x.clear();
    y.clear();
    for (int i = 0; i < count; ++i) {
      // count must be at least 2, because count - 1 is the divisor. For 5 points x runs -1500,
      // -750, 0, 750, 1500 while y falls from 800 to 400.
      x.push_back(-1500.0 + 3000.0 * i / (count - 1));
      y.push_back(800.0 - 100.0 * i);
    }
  }
};

TEST_F(ScanningTest, PositionsBecomeDeflectorFrequencies)
{
  Build();
  CCalibration& cal = hardware->m_calibration;
  cal.SetDefaults();
  // A direction of 0 adds the offset in X but subtracts it in Y, and 1 turns the sign round: 100
  // µm at 2000 Hz per µm gives 60,200,000 and 59,800,000. The half-step rows pin the rounding to
  // the finished sum: y = 0.5 gives 59,999,999.5, which must become 60,000,000, whereas rounding
  // the offset away from zero first would give 59,999,999.
  const struct {
    int xDirection, yDirection, hzPerMicron;
    double x, y;
    int xHz, yHz;
  } cases[] = {
      {0, 0, 2000, 0.0, 0.0, 60000000, 60000000},
      {0, 0, 2000, 100.0, 100.0, 60200000, 59800000},
      {1, 0, 2000, 100.0, 100.0, 59800000, 59800000},
      {0, 1, 2000, 100.0, 100.0, 60200000, 60200000},
      {1, 1, 2000, -250.0, 40.0, 60500000, 60080000},
      {0, 0, 1, 0.5, 0.5, 60000001, 60000000},  // halves round up
      {0, 0, 1, -0.5, -0.5, 60000000, 60000001},
  };
  for (const auto& c : cases) {
    cal.aodXDirection = c.xDirection;
    cal.aodYDirection = c.yDirection;
    cal.aodXHzPerMicron = cal.aodYHzPerMicron = c.hzPerMicron;
    sim.ClearLog();
    hardware->SetAODPosition(c.x, c.y);
    EXPECT_EQ(hardware->m_aodFrequency[0], c.xHz);
    EXPECT_EQ(hardware->m_aodFrequency[1], c.yHz);
    EXPECT_EQ(sim.Log(), (std::vector<std::string>{"SetAOD(" + std::to_string(c.xHz) + ", " +
                                                   std::to_string(c.yHz) + ", 10, 100)"}));
  }
}

TEST_F(ScanningTest, SequenceRunsAndItsSignalsComeBackInTheCalibrationsOrder)
{
  Build();
  SetClockRate(20.0);
  VorlickEyeModel eye = PlainEye(-2.0, 1.5);
  eye.zernike[3] = 0.7;  // X and Y spots differ at every point
  ASSERT_TRUE(sim.SetEyeModel(&eye));
  const int n = 17;
  std::vector<double> x, y;
  Points(n, x, y);
  ASSERT_TRUE(hardware->RunExamSequence(n, x.data(), y.data()));
  const std::vector<std::string> starts = sim.Calls("StartExamSequence");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], "StartExamSequence(17, 1024, 1, 0, *, 1)");
  EXPECT_TRUE(boxes.Boxes().empty());

  // The readings as the detectors deliver them, then each combination of the three flags.
  auto read = [&](int swap, int xOrder, int yOrder, std::vector<short>& sx, std::vector<short>& sy) {
    hardware->m_calibration.ladSwapXY = swap;
    hardware->m_calibration.ladXOrder = xOrder;
    hardware->m_calibration.ladYOrder = yOrder;
    sx.assign(n * 512, 7);
    sy.assign(n * 512, 7);
    return hardware->ReadExamSignals(n, sx.data(), sy.data());
  };
  std::vector<short> rawX, rawY;
  ASSERT_TRUE(read(0, 1, 1, rawX, rawY));
  // If both detectors gave the same samples, the swap cases below would pass without a swap.
  ASSERT_NE(rawX, rawY);
  auto reversed = [&](const std::vector<short>& s) {
    std::vector<short> r(s);
    // Turns round the 512 samples within a point; the points themselves keep their order.
    for (int i = 0; i < n; ++i) std::reverse(r.begin() + 512 * i, r.begin() + 512 * (i + 1));
    return r;
  };
  // The order flags act on the output channels after the swap. With swap 1, X order 0 and Y order
  // 1, X is the raw Y reversed and Y the raw X as it came; reversing first would give the raw Y
  // unreversed and the raw X reversed.
  const struct {
    int swap, xOrder, yOrder;
    std::vector<short> x, y;
  } cases[] = {
      {0, 0, 0, reversed(rawX), reversed(rawY)},  // the defaults: both reversed
      {0, 0, 1, reversed(rawX), rawY},
      {1, 1, 1, rawY, rawX},
      {1, 0, 1, reversed(rawY), rawX},  // the exchange comes first
      {1, 1, 0, rawY, reversed(rawX)},
  };
  for (const auto& c : cases) {
    std::vector<short> sx, sy;
    ASSERT_TRUE(read(c.swap, c.xOrder, c.yOrder, sx, sy));
    EXPECT_EQ(sx, c.x) << c.swap << c.xOrder << c.yOrder;
    EXPECT_EQ(sy, c.y) << c.swap << c.xOrder << c.yOrder;
  }

  // The single reading of the detectors goes through the same order.
  short lx[512], ly[512], ox[512], oy[512];
  hardware->m_calibration.ladSwapXY = 0;
  hardware->m_calibration.ladXOrder = hardware->m_calibration.ladYOrder = 1;
  hardware->SetAODPosition(600.0, -300.0);
  ASSERT_TRUE(hardware->ReadLADSignals(lx, ly));
  // ladYOrder stays 1, so X must be the first reading's Y reversed and Y its X unchanged. The
  // match is exact, which needs the second reading to repeat the first sample for sample.
  hardware->m_calibration.ladSwapXY = 1;
  hardware->m_calibration.ladXOrder = 0;
  ASSERT_TRUE(hardware->ReadLADSignals(ox, oy));
  EXPECT_TRUE(std::equal(ox, ox + 512, std::vector<short>(ly, ly + 512).rbegin()));
  EXPECT_TRUE(std::equal(oy, oy + 512, lx));
}

TEST_F(ScanningTest, FailedReadsZeroTheSignals)
{
  Build();
  SetClockRate(20.0);
  const int n = 9;
  std::vector<double> x, y;
  Points(n, x, y);
  ASSERT_TRUE(hardware->RunExamSequence(n, x.data(), y.data()));
  std::vector<short> sx(n * 512, 7), sy(n * 512, 7);
  // One record is withheld, 8 for 9 points, and the short count fails the whole read: the samples
  // of the points that did arrive are zeroed as well.
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FEWER_RECORDS, "Sarnel_GetExamResultData", 1, 0, 1));
  EXPECT_FALSE(hardware->ReadExamSignals(n, sx.data(), sy.data()));
  EXPECT_EQ(std::count(sx.begin(), sx.end(), 0), n * 512);
  EXPECT_EQ(std::count(sy.begin(), sy.end(), 0), n * 512);
  // Zeros from the first failure would hide a buffer left untouched by the second.
  std::fill(sx.begin(), sx.end(), 7);
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_GetExamResultData", 0, 0, 1));
  EXPECT_FALSE(hardware->ReadExamSignals(n, sx.data(), sy.data()));
  EXPECT_EQ(std::count(sx.begin(), sx.end(), 0), n * 512);

  short lx[512], ly[512];
  std::fill(lx, lx + 512, 7);
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_ReadLAD", 0, 0, 1));
  EXPECT_FALSE(hardware->ReadLADSignals(lx, ly));
  EXPECT_EQ(std::count(lx, lx + 512, 0), 512);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ScanningTest, SequenceFailuresAreReported)
{
  Build();
  SetClockRate(50.0);
  const int n = 5;
  std::vector<double> x, y;
  Points(n, x, y);

  ASSERT_TRUE(sim.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_IsExamFinished", 3, 0, 1));
  EXPECT_FALSE(hardware->RunExamSequence(n, x.data(), y.data()));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"DDS error."}));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));

  boxes.Clear();
  // Leaves just the next run's polls in the log: that run gives up after 100 of them.
  sim.ClearLog();
  ASSERT_TRUE(sim.ScriptFault(VORLICK_NEVER_FINISHED, "Sarnel_StartExamSequence", 0, 0, 1));
  EXPECT_FALSE(hardware->RunExamSequence(n, x.data(), y.data()));
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Exam sequence timed out."}));
  EXPECT_EQ(sim.Calls("IsExamFinished").size(), 100u);

  // A refused start, a failed poll and a lost device fail without a box of their own.
  boxes.Clear();
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_StartExamSequence", 0, 0, 1));
  EXPECT_FALSE(hardware->RunExamSequence(n, x.data(), y.data()));
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_IsExamFinished", 0, 0, 1));
  EXPECT_FALSE(hardware->RunExamSequence(n, x.data(), y.data()));
  sim.SetConnected(0, 0);
  EXPECT_FALSE(hardware->RunExamSequence(n, x.data(), y.data()));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(hardware->RunExamSequence(0, x.data(), y.data()));
}

TEST_F(ScanningTest, WithoutTheLibraryNothingIsSentAndNothingIsTouched)
{
  Build(L"C:\\Halden\\NoSuchLibrary.dll");
  ASSERT_FALSE(hardware->IsLibraryLoaded());
  std::vector<double> x{0.0}, y{0.0};
  EXPECT_FALSE(hardware->RunExamSequence(1, x.data(), y.data()));
  // Unlike a failed read, which zeroes the buffers, a read without the library leaves the sevens
  // standing.
  std::vector<short> sx(512, 7), sy(512, 7);
  EXPECT_FALSE(hardware->ReadExamSignals(1, sx.data(), sy.data()));
  EXPECT_EQ(std::count(sx.begin(), sx.end(), 7), 512);
  EXPECT_FALSE(hardware->ReadLADSignals(sx.data(), sy.data()));
  EXPECT_EQ(std::count(sy.begin(), sy.end(), 7), 512);
  hardware->StartContinuousScan(1, x.data(), y.data());
  hardware->SetAODPosition(100.0, 0.0);
  EXPECT_EQ(hardware->m_aodFrequency[0], 60200000);
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ScanningTest, ContinuousScanSendsItsPoints)
{
  Build();
  std::vector<double> x, y;
  Points(4, x, y);
  hardware->StartContinuousScan(4, x.data(), y.data());
  // The log prints the point table as *, so the count and the 1024 are checked but not the
  // coordinates. The exact match also needs Build to leave the log empty.
  EXPECT_EQ(sim.Log(), (std::vector<std::string>{"StartContinuousScanning(4, 1024, *)"}));
}

}  // namespace
