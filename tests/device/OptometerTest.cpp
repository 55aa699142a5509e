// The optometer on the simulated motor: initialisation with its power and failure, refractions
// to positions through the calibration table, pull-in, repeats, and one move at a time.
#include "device/Hardware.h"

#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using devicetest::DeviceTest;

const std::vector<std::string> kMotorCalls = {"SetPowerState", "InitializeAccommodationMotor",
                                              "GetAccommodationMotorRange", "MoveAccommodationMotor"};

class OptometerTest : public DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    SetClockRate(50.0);
  }
  // A table of motor positions linear in the refraction: 8,000 µm at 0 D, 500 µm a dioptre.
  void LinearTable()
  {
    for (int i = 0; i < CCalibration::kOptometerPoints; ++i)
      hardware->m_calibration.optometerTable[i] = 8000 + 500 * (i - 10);
    hardware->m_calibration.optometerGap = 0;
  }
  void Initialize()
  {
    hardware->InitializeOptometer();
    ASSERT_EQ(hardware->m_optometerInitialized, 1);
    sim.ClearLog();
  }
  // The positions (mm) the motor was sent to.
  std::vector<double> Moves() const
  {
    std::vector<double> mm;
    for (const std::string& line : sim.Calls("MoveAccommodationMotor")) {
      double value = -1.0;
      const char* first = line.data() + line.find('(') + 1;
      std::from_chars(first, line.data() + line.size(), value);
      mm.push_back(value);
    }
    return mm;
  }
  void ExpectMoves(const std::vector<double>& expected) const
  {
    const std::vector<double> moves = Moves();
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_NEAR(moves[i], expected[i], 1e-9);
  }
  // A move that must end without the caller waiting for a motor.
  void MoveAtOnce(double dioptres)
  {
    auto done = std::async(std::launch::async, [&] { hardware->MoveOptometer(dioptres, TRUE); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << dioptres << " D never returned";
  }
};

TEST_F(OptometerTest, InitialisationPowersTheMotorAndReadsItsTravel)
{
  hardware->InitializeOptometer();
  EXPECT_EQ(hardware->m_optometerInitialized, 1);
  EXPECT_DOUBLE_EQ(hardware->m_optometerTravel, 16000.0);
  EXPECT_EQ(CallsOf(kMotorCalls),
            (std::vector<std::string>{"SetPowerState(-1, 1)", "InitializeAccommodationMotor()", "SetPowerState(0, 1)",
                                      "GetAccommodationMotorRange(*)"}));
  EXPECT_GE(sim.Calls("IsAccommodationMotorInitializationComplete").size(), 2u);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(sim.GetPowerMask() & SARNEL_POWER_ACCOMMODATION, 0);

  // Once per connection: a second call does nothing; a device arrival asks again.
  sim.ClearLog();
  hardware->InitializeOptometer();
  EXPECT_TRUE(CallsOf(kMotorCalls).empty());
}

TEST_F(OptometerTest, FailedInitialisationSwitchesThePowerAndSays)
{
  ASSERT_TRUE(sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_InitializeAccommodationMotor", 0, 0, 1));
  hardware->InitializeOptometer();
  EXPECT_EQ(hardware->m_optometerInitialized, 0);
  EXPECT_EQ(CallsOf(kMotorCalls),
            (std::vector<std::string>{"SetPowerState(-1, 1)", "InitializeAccommodationMotor()", "SetPowerState(0, 1)"}));
  EXPECT_TRUE(sim.Calls("IsAccommodationMotorInitializationComplete").empty());
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Optometer failed to initialize."}));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));

  // A motor that never completes is given up after 120 polls.
  boxes.Clear();
  sim.ClearLog();
  ASSERT_TRUE(sim.ScriptFault(VORLICK_MOTOR_NEVER_READY, "Sarnel_InitializeAccommodationMotor", 0, 0, 1));
  hardware->InitializeOptometer();
  EXPECT_EQ(sim.Calls("IsAccommodationMotorInitializationComplete").size(), 120u);
  EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"Optometer failed to initialize."}));
}

TEST_F(OptometerTest, DisabledOptometerIsNeitherInitialisedNorMoved)
{
  hardware->m_calibration.optometerEnabled = 0;
  hardware->InitializeOptometer();
  hardware->m_optometerInitialized = 1;
  hardware->m_optometerTravel = 16000.0;
  hardware->MoveOptometer(-3.0, TRUE);
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OptometerTest, RefractionsBecomeMotorPositionsInQuarterDioptres)
{
  LinearTable();
  Initialize();
  hardware->MoveOptometer(10.1, TRUE);
  ExpectMoves({13});
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, 10.0);
  EXPECT_DOUBLE_EQ(hardware->m_optometerPosition, 13000.0);
  EXPECT_EQ(hardware->m_motorThread, nullptr);
  EXPECT_EQ(CallsOf({"SetPowerState"}), (std::vector<std::string>{"SetPowerState(-1, 1)", "SetPowerState(0, 1)"}));

  sim.ClearLog();
  hardware->MoveOptometer(10.13, TRUE);
  ExpectMoves({13.125});
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, 10.25);

  // The gap comes off every table entry.
  sim.ClearLog();
  hardware->m_calibration.optometerGap = 1000;
  hardware->MoveOptometer(-4.0, TRUE);
  ExpectMoves({5});
}

TEST_F(OptometerTest, TargetsBeyondTheTravelArePulledIn)
{
  LinearTable();
  Initialize();
  hardware->m_optometerTravel = 12900.0;
  hardware->MoveOptometer(10.13, TRUE);  // 10.25 and 10.0 lie beyond: 9.75 D at 12,875 µm
  ExpectMoves({12.875});
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, 9.75);

  // Below 0 the target is pushed up: -10 D lies at 3,000 µm less a gap of 4,100.
  sim.ClearLog();
  hardware->m_calibration.optometerGap = 4100;
  hardware->MoveOptometer(-10.0, TRUE);
  ExpectMoves({0.025});
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, -7.75);
}

TEST_F(OptometerTest, RefractionsBeyondTheTableAreExtrapolated)
{
  LinearTable();
  Initialize();
  // The table ends at -10 and +10 D; the spline carries on, and only the travel pulls in.
  const struct {
    double dioptres, refraction, mm;
  } cases[] = {
      {-12.0, -12.0, 2.0},
      {-14.1, -14.0, 1.0},
      {13.0, 13.0, 14.5},
      {17.0, 16.0, 16.0},  // 16.5 mm lies beyond the travel of 16 mm
      {-17.0, -16.0, 0.0},  // -500 µm lies below the motor's home
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dioptres);
    sim.ClearLog();
    hardware->MoveOptometer(c.dioptres, TRUE);
    ExpectMoves({c.mm});
    EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, c.refraction);
  }
}

TEST_F(OptometerTest, RepeatedRefractionDoesNotMoveTheMotor)
{
  LinearTable();
  Initialize();
  hardware->MoveOptometer(2.0, TRUE);
  sim.ClearLog();
  hardware->MoveOptometer(2.1, TRUE);
  hardware->MoveOptometer(1.9, TRUE);
  EXPECT_TRUE(Moves().empty());
  hardware->MoveOptometer(2.24, TRUE);
  ExpectMoves({9.125});
}

TEST_F(OptometerTest, TablesThatNeverReachTheTravelMakeNoMove)
{
  Initialize();
  const struct {
    const char* name;
    int first, step;
    double dioptres;
  } tables[] = {
      {"flat above the travel", 20000, 0, 0.0},
      {"decreasing above the travel", 20000, -100, 3.0},
      {"decreasing, the far end above the travel", 20000, -500, -10.0},
      {"flat below zero", -500, 0, 1.0},
  };
  for (const auto& t : tables) {
    for (int i = 0; i < CCalibration::kOptometerPoints; ++i)
      hardware->m_calibration.optometerTable[i] = t.first + t.step * i;
    sim.ClearLog();
    MoveAtOnce(t.dioptres);
    EXPECT_TRUE(Moves().empty()) << t.name;
    EXPECT_EQ(hardware->m_motorThread, nullptr) << t.name;
  }
  // A decreasing table still serves the refractions that lie within the travel.
  for (int i = 0; i < CCalibration::kOptometerPoints; ++i) hardware->m_calibration.optometerTable[i] = 20000 - 500 * i;
  sim.ClearLog();
  MoveAtOnce(10.0);
  ExpectMoves({10});
}

TEST_F(OptometerTest, AMoveRefusedWhileTheMotorRunsLeavesTheRunningTarget)
{
  LinearTable();
  Initialize();
  // The first move never reports its end: the thread polls for about 10 s of program time.
  ASSERT_TRUE(sim.ScriptFault(VORLICK_MOTOR_NEVER_READY, "Sarnel_MoveAccommodationMotor", 0, 0, 1));
  hardware->MoveOptometer(-6.0, FALSE);
  ASSERT_NE(hardware->m_motorThread, nullptr);
  EXPECT_EQ(hardware->StartOptometerThread(4.0, 10000.0), 0);
  hardware->MoveOptometer(4.0, FALSE);
  EXPECT_DOUBLE_EQ(hardware->m_optometerTargetRefraction, -6.0);
  EXPECT_DOUBLE_EQ(hardware->m_optometerTargetPosition, 5000.0);

  ASSERT_EQ(WaitForSingleObject(hardware->m_motorThread, 60000), WAIT_OBJECT_0);
  ExpectMoves({5});
  EXPECT_EQ(sim.Calls("GetAccommodationMotorStatus").size(), 100u);
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, -6.0) << "the given-up move still counts";
  EXPECT_DOUBLE_EQ(hardware->m_optometerPosition, 5000.0);

  // Once the thread has ended the next move starts.
  sim.ClearFaults();
  sim.ClearLog();
  hardware->MoveOptometer(4.0, TRUE);
  ExpectMoves({10});
  EXPECT_DOUBLE_EQ(hardware->m_optometerRefraction, 4.0);
}

}  // namespace
