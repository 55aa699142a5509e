#include "tests/verification/SimulatedExam.h"

#include "device/CTAcquisition.h"
#include "device/Hardware.h"
#include "device/WFAcquisition.h"
#include "platform/base/Thread.h"
#include "platform/ui/TestDriver.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/Pace.h"
#include "tests/device/AcquisitionStandIn.h"
#include "tests/device/VorlickDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace verificationtest {

namespace {

using StandIn = devicetest::AcquisitionStandIn<CWFAcquisition, std::function<void(int)>>;
using CTStandIn = devicetest::AcquisitionStandIn<CCTAcquisition, std::function<void(int)>>;

// Runs the worker to its closing message (stopping it after a minute) and takes its exam.
template <class Worker, class Window, class Exam>
void RunToTheExam(Worker& worker, Window& standIn, Exam& exam)
{
  ASSERT_TRUE(StartWorkerThread(&worker, &standIn));
  // After 60 s the worker is told to stop and gets 10 s more to close, since it is a local of the
  // caller and is about to go out of scope.
  if (!standIn.WaitForFinish(60000)) {
    worker.m_command = ACQ_COMMAND_STOP;
    standIn.WaitForFinish(10000);
  }
  // Messages still queued are handled before the count, so a second closing message would show up
  // in it.
  korvane::ui::test::RunUntilIdle();
  ASSERT_EQ(standIn.finished.size(), 1u) << "exactly one closing message";
  ASSERT_EQ(standIn.finished[0], (std::pair<int, int>{1, 0})) << "the exam was taken";
  // Reached after the checks above pass; otherwise the caller's exam stays as it was passed in.
  exam = worker.m_exam;
}

void Take(CWFExam& exam, devicetest::VorlickDriver& sim, StandIn& standIn,
          const std::function<void(VorlickEyeModel&)>& shape)
{
  ASSERT_TRUE(sim.Load());
  VorlickEyeModel eye{};
  ASSERT_TRUE(sim.GetEyeModel(&eye));
  // Cleared first, so that the wavefront holds just terms 4 and 7 below, whatever the loaded model
  // had.
  for (double& z : eye.zernike) z = 0.0;
  eye.zernikeRadius = 3000.0;
  // 18 / 6.928 gives about 2.598 µm.
  eye.zernike[4] = 2.0 * 9.0 / (4.0 * std::sqrt(3.0));  // −2.00 D: c4 = −SE·R²/(4√3), R in mm
  eye.zernike[7] = 0.3;
  eye.pupilRadius = 3500.0;
  eye.decentrationX = eye.decentrationY = 0.0;
  eye.motionPeriod = eye.distancePeriod = 0.0;
  // Runs last, so shape can override the values set above; an empty function is skipped.
  if (shape) shape(eye);
  ASSERT_TRUE(sim.SetEyeModel(&eye));

  CHardware hardware{CString(HARDWARE_LIBRARY_PATH)};
  ASSERT_TRUE(hardware.IsLibraryLoaded());
  CSettings settings;
  settings.LoadDefaults();
  settings.autofixation = 0;
  settings.fogging = 0;
  settings.fixationLightOff = 0;
  settings.irDotsAlignment = 0;
  CWFAcquisition worker(&hardware, &settings);
  standIn.worker = &worker;
  // Manual capture in the exam phase: the capture mode goes to manual, then the capture follows.
  standIn.onFrame = [&worker](int) {
    // Acts once fixation is over and the countdown text is "-1". The first such frame in automatic
    // mode switches the mode, and a later one, seeing manual mode, captures.
    if (worker.m_autofixationPhase || worker.m_countdownText != L"-1") return;
    worker.m_command =
        worker.m_captureMode == WF_CAPTURE_AUTO ? ACQ_COMMAND_TOGGLE_CAPTURE_MODE : ACQ_COMMAND_CAPTURE;
  };
  RunToTheExam(worker, standIn, exam);
}

void TakeCT(CCTExam& exam, devicetest::VorlickDriver& sim, CTStandIn& standIn,
            const std::function<void(VorlickEyeModel&)>& shape)
{
  ASSERT_TRUE(sim.Load());
  VorlickEyeModel eye{};
  ASSERT_TRUE(sim.GetEyeModel(&eye));
  eye.vertexX = eye.vertexY = 0.0;
  eye.decentrationX = eye.decentrationY = 0.0;
  eye.motionPeriod = eye.distancePeriod = 0.0;
  eye.distance = 3000.0;
  if (shape) shape(eye);
  ASSERT_TRUE(sim.SetEyeModel(&eye));

  CHardware hardware{CString(HARDWARE_LIBRARY_PATH)};
  ASSERT_TRUE(hardware.IsLibraryLoaded());
  // A busy machine must not make the time limit end a run that waits for its frames.
  hardware.m_calibration.ctAcquisitionTime = 600;
  CCTAcquisition worker(&hardware, 0);
  standIn.worker = &worker;
  // The eye comes in by 300 µm a shown frame and stands at the working distance before the worker
  // judges its first frame (frames are shown from the 21st, judged from the 31st); the worker
  // captures by itself there.
  standIn.onFrame = [&sim, eye](int frame) mutable {
    // Frame 1 puts the eye at 2,700 µm, frame 10 at 0, and later frames stay at 0. The callback
    // owns a copy of the eye, so what shape changed is kept in each update, except a distance,
    // which is overwritten here.
    eye.distance = std::max(0.0, 3000.0 - 300.0 * frame);
    sim.SetEyeModel(&eye);
  };
  RunToTheExam(worker, standIn, exam);
}

}  // namespace

void TakeSimulatedCTExam(CCTExam& exam) { TakeSimulatedCTExam(exam, {}); }

void TakeSimulatedCTExam(CCTExam& exam, const std::function<void(VorlickEyeModel&)>& shape)
{
  const int capture = g_Settings.captureColorImage, colourAuto = g_Settings.colorImageAuto;
  const int service = g_NewSettings.serviceAcquisition;
  g_Settings.captureColorImage = 0;
  g_Settings.colorImageAuto = 0;
  g_NewSettings.serviceAcquisition = 0;
  korvane::test::SetPacedClockRate(10.0);
  devicetest::VorlickDriver sim;
  CTStandIn standIn;
  ASSERT_TRUE(standIn.Create(nullptr, L"topography acquisition", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  // A failed ASSERT inside TakeCT returns just to this point, so the restoring below still runs.
  TakeCT(exam, sim, standIn, shape);
  standIn.DestroyWindow();
  SetClockRate(1.0);
  g_Settings.captureColorImage = capture;
  g_Settings.colorImageAuto = colourAuto;
  g_NewSettings.serviceAcquisition = service;
}

void TakeSimulatedExam(CWFExam& exam) { TakeSimulatedExam(exam, {}); }

void TakeSimulatedExam(CWFExam& exam, const std::function<void(VorlickEyeModel&)>& shape)
{
  const int averaging = g_NewSettings.averageThreeExams;
  const int acquisitionMode = g_AcquisitionMode, patternMode = g_ScanPatternMode, manual64 = g_Manual64Scan;
  // Averaging is off, so that one capture makes the exam, and both scan modes are normal whatever
  // an earlier test left behind.
  g_NewSettings.averageThreeExams = 0;
  g_AcquisitionMode = INLAY_SCAN_NORMAL;
  g_ScanPatternMode = INLAY_SCAN_NORMAL;
  g_Manual64Scan = 0;
  korvane::test::SetPacedClockRate(20.0);
  devicetest::VorlickDriver sim;
  StandIn standIn;
  ASSERT_TRUE(standIn.Create(nullptr, L"wavefront acquisition", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  Take(exam, sim, standIn, shape);
  standIn.DestroyWindow();
  SetClockRate(1.0);
  g_NewSettings.averageThreeExams = averaging;
  g_AcquisitionMode = acquisitionMode;
  g_ScanPatternMode = patternMode;
  g_Manual64Scan = manual64;
}

}  // namespace verificationtest
