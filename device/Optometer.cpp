// The optometer: the accommodation motor initialised once per connection, refractions turned
// into motor positions through the calibration table, each move run on a motor thread.
#include "device/Hardware.h"

#include "exam/CubicSpline.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"

#include <cmath>

namespace {

constexpr int kInitPolls = 120;
constexpr DWORD kInitPollMs = 500;
constexpr int kMovePolls = 100;
constexpr DWORD kMovePollMs = 100;
constexpr double kStep = 0.25;  // D
constexpr double kSameRefraction = 0.249;  // D
// Beyond the table's -10 .. +10 D the spline extrapolates, so an eye of -12 D gets its own
// target. The pull-in is bounded by steps instead, so that a table that never falls (or rises)
// into the travel ends the search instead of running on: 160 steps are 40 D, twice the table.
constexpr int kMaxPullSteps = 160;

}  // namespace

DWORD MoveOptometerThread(void* hardware)
{
  static_cast<CHardware*>(hardware)->RunOptometerMove();
  return 0;
}

void CHardware::InitializeOptometer()
{
  if (!m_library || m_calibration.optometerEnabled != 1 || !Sarnel_IsConnected() || m_optometerInitialized) return;
  int32_t complete = 0, succeeded = 0;
  Sarnel_SetPowerState(-1, SARNEL_POWER_ACCOMMODATION);
  if (Sarnel_InitializeAccommodationMotor()) {
    for (int poll = 0; poll < kInitPolls; ++poll) {
      if (!Sarnel_IsAccommodationMotorInitializationComplete(&complete, &succeeded) || complete) break;
      Sleep(kInitPollMs);
    }
  }
  Sarnel_SetPowerState(0, SARNEL_POWER_ACCOMMODATION);
  double mm = 0.0;
  if (complete && succeeded && Sarnel_GetAccommodationMotorRange(&mm)) {
    m_optometerTravel = mm * 1000.0;
    m_optometerInitialized = 1;
  }
  if (!m_optometerInitialized) ErrorBox(L"Optometer failed to initialize.");
}

void CHardware::MoveOptometer(double dioptres, BOOL wait)
{
  if (!m_library || m_calibration.optometerEnabled != 1 || !Sarnel_IsConnected() || !m_optometerInitialized ||
      m_optometerTravel < 0.0)
    return;

  CCubicSpline spline;
  {
    Matrix<double> x, y;
    x.Create(CCalibration::kOptometerPoints, 1);
    y.Create(CCalibration::kOptometerPoints, 1);
    for (int i = 0; i < CCalibration::kOptometerPoints; ++i) {
      x(i, 0) = -10.0 + i;
      y(i, 0) = (double)m_calibration.optometerTable[i] - m_calibration.optometerGap;
    }
    if (!spline.Build(x, y)) return;
  }
  const double travel = m_optometerTravel;
  double target = RoundToStep(dioptres, kStep);
  if (!std::isfinite(target)) return;
  double position = 0.0;
  auto evaluate = [&] { return spline.Evaluate(target, &position, 1) != 0; };
  if (!evaluate()) return;
  for (int steps = 0; position > travel && steps < kMaxPullSteps; ++steps) {
    target -= kStep;
    if (!evaluate()) return;
  }
  for (int steps = 0; position < 0.0 && steps < kMaxPullSteps; ++steps) {
    target += kStep;
    if (!evaluate()) return;
  }
  // No position near the request lies within the travel (or the spline gave no number).
  if (!(position >= 0.0 && position <= travel)) return;

  if (std::fabs(target - m_optometerRefraction) < kSameRefraction) return;

  if (StartOptometerThread(target, position) && wait) {
    WaitForSingleObject(m_motorThread, INFINITE);
    CloseHandle(m_motorThread);
    m_motorThread = nullptr;
  }
}

int CHardware::StartOptometerThread(double targetRefraction, double targetPosition)
{
  if (m_motorThread) {
    if (WaitForSingleObject(m_motorThread, 0) != WAIT_OBJECT_0) return 0;
    CloseHandle(m_motorThread);
    m_motorThread = nullptr;
  }
  m_optometerTargetRefraction = targetRefraction;
  m_optometerTargetPosition = targetPosition;
  HANDLE thread = CreateThread(MoveOptometerThread, this, CREATE_SUSPENDED, nullptr);
  if (!thread) return 0;
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(thread);
  m_motorThread = thread;
  return 1;
}

void CHardware::RunOptometerMove()
{
  const double position = m_optometerTargetPosition;
  const double refraction = m_optometerTargetRefraction;
  if (m_library) {
    Sarnel_SetPowerState(-1, SARNEL_POWER_ACCOMMODATION);
    Sarnel_MoveAccommodationMotor(position * 0.001);
    double mm = 0.0;
    int32_t moving = 0, unused1 = 0, unused2 = 0;
    for (int poll = 0; poll < kMovePolls; ++poll) {
      if (!Sarnel_GetAccommodationMotorStatus(&mm, &moving, &unused1, &unused2) || !moving) break;
      Sleep(kMovePollMs);
    }
    Sarnel_SetPowerState(0, SARNEL_POWER_ACCOMMODATION);
  }
  // Also when the motor was given up: the next move starts from where this one was sent.
  m_optometerPosition = position;
  m_optometerRefraction = refraction;
}
