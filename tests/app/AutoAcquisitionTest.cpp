// The new-exam commands at the real clock on the simulated instrument as a new user meets it:
// the default eye fixating (seeded), the operator approaching for topography, nobody pressing
// a key. Every run must capture by itself, as the program's Auto rules promise on a person.
#include "tests/app/AppFixture.h"
#include "tests/app/KeratoconicCornea.h"

#include "device/CTAcquisitionDlg.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/Thread.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "screens/summary/PanelText.h"
#include "screens/topography/CTSingleVrfWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/common/Pace.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

namespace apptest {
namespace {

using korvane::test::RunUntil;

// The longest a capture may take with no key pressed: the first two passes of the approach, or
// a few fixation pauses, fit well inside it.
constexpr int kCaptureMs = 15000;

// The runs each test takes, each with its own seed of the fixation movements: ten topography
// runs, and five wavefront runs (about seven seconds each) in the suite;
// $KORVANE_AUTO_RUNS asks for another number of both.
int Runs(int inSuite)
{
  const char* text = std::getenv("KORVANE_AUTO_RUNS");
  int n = 0;
  if (text && std::from_chars(text, text + std::strlen(text), n).ec == std::errc() && n > 0) return n;
  return inSuite;
}

class AutoAcquisitionTest : public AppTest {
protected:
  // A test that stopped early leaves the clock as it paced it: the next starts on the real one.
  void TearDown() override
  {
    SetClockRate(1.0);
    AppTest::TearDown();
  }
  // The program as tools/run starts it; the instrument's eye-file lines of its connect are kept.
  void StartKeepingEyeFileLines()
  {
    sim.ClearLog();
    CreateGlobalObjects(HARDWARE_LIBRARY_PATH);
    m_built = true;
    eyeFileLines = sim.Calls("EyeFile");
    StartBuilt();
  }
  // That, on the exam page of a new patient.
  void StartOnExamPage()
  {
    StartKeepingEyeFileLines();
    ASSERT_NE(main, nullptr);
    patient = StorePatient();
    OpenExamPageOf(patient);
    ASSERT_EQ(GetClockRate(), 1.0);
  }
  void Command(UINT id) { main->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  void BackToExamPage()
  {
    if (main->m_Page != 1) Command(1009);
    ui::RunUntilIdle();
    ASSERT_EQ(main->m_Page, 1);
  }
  // Waits, pressing nothing, until the acquisition dialog's worker ends; then stops it if it
  // did not, so that a failed run does not hang the test.
  static bool WaitForCapture(CLiveVideo& worker) { return WaitForCapture(worker, false); }
  // The same with the program clock paced by the frames as they come, so that the run's time-out
  // on the program clock passes over as many frames as on the instrument's camera; the simulated
  // world, the operator's approach with it, runs on the same clock.
  static bool WaitForCapture(CLiveVideo& worker, bool paced)
  {
    using Clock = std::chrono::steady_clock;
    auto sampled = Clock::now();
    unsigned int frames = worker.m_frameCount;
    const bool ended = RunUntil([&] {
      if (worker.m_thread == nullptr) return true;
      const auto now = Clock::now();
      const double realMs = std::chrono::duration<double, std::milli>(now - sampled).count();
      const unsigned int count = worker.m_frameCount;
      if (paced && realMs >= 100.0 && count > frames) {
        // Frames slower than the clock lets them come are the machine's: the clock slows to them;
        // frames as fast as the clock lets them come, it speeds up a little, never past real time.
        const double realMsPerFrame = realMs / (count - frames);
        SetClockRate(std::clamp(1.1 * (1000.0 / 30.0) / realMsPerFrame, 0.02, 1.0));
        sampled = now;
        frames = count;
      }
      return false;
    }, kCaptureMs);
    if (!ended) {
      worker.m_command = ACQ_COMMAND_STOP;
      RunUntil([&] { return worker.m_thread == nullptr; }, kCaptureMs);
    }
    return ended;
  }
  // The distances the approach logged in the instrument's log, in order.
  static std::vector<int> ApproachDistances(const std::vector<std::string>& log)
  {
    std::vector<int> distances;
    for (const std::string& line : log) {
      if (line.rfind("Approach(", 0) != 0) continue;
      int value = 0;
      std::from_chars(line.data() + line.find('(') + 1, line.data() + line.size(), value);
      distances.push_back(value);
    }
    return distances;
  }
  // What a New CT Exam left that nobody pressed a key for.
  struct AutoCTRun {
    bool captured = false;
    int mode = -1;
    double pictureMark = 1e9;
    std::vector<std::string> log;  // the instrument's, from the command on
    std::string trace;             // the acquisition's account of its pictures
  };
  // The command from the exam page, waited for with the clock paced to the frames, or on the
  // real clock.
  AutoCTRun TakeAutoCTExam(bool paced = true)
  {
    AutoCTRun run;
    sim.ClearLog();
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      CCTAcquisition& w = *static_cast<CCTAcquisitionDlg&>(d).m_ctWorker;
      run.captured = WaitForCapture(w, paced);
      run.mode = w.m_exam.m_header.mode;
      run.pictureMark = w.m_pictureMark;
      run.log = sim.Log();
      run.trace = "judged at " + std::to_string((int)w.m_msPerFrame) + " ms a frame\n" + w.m_captureTrace +
                  "the last frames judged:\n" + w.JudgedFramesTrace();
    });
    Command(1021);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogsSeen(), 1);
    return run;
  }
  // The distance (µm) the instrument logged for the frame Auto kept: the last frame before the
  // alignment spots came on again to read the picture's distance mark. False without one.
  static bool PictureDistance(const std::vector<std::string>& log, int* distance)
  {
    auto spotsBack = std::find(log.rbegin(), log.rend(), "SetPowerState(-1, 32)");
    for (auto it = spotsBack; it != log.rend(); ++it) {
      if (it->rfind("Approach(", 0) != 0) continue;
      *distance = 0;
      std::from_chars(it->data() + it->find('(') + 1, it->data() + it->size(), *distance);
      return spotsBack != log.rend();
    }
    return false;
  }
  // tools/run --prepare-only --eye of an eye file (a sample's name, or a path) on this test's data root.
  void PrepareWithEye(const std::string& name)
  {
    const std::string file = name.find('/') == std::string::npos ? korvane::test::SourceDir() + "/tools/sim-eyes/" + name : name;
    std::string output;
    const std::string build = GetProgramFolder() + "/..";
    ASSERT_EQ(korvane::test::RunProgram({"/usr/bin/env", "KORVANE_SKIP_BUILD=1", "KORVANE_BUILD_DIR=" + build,
                                         "KORVANE_ROOT=" + m_root, korvane::test::SourceDir() + "/tools/run",
                                         "--prepare-only", "--eye", file},
                                        &output, 120),
              0)
        << output;
  }
  CPatient patient;
  std::vector<std::string> eyeFileLines;
};

TEST_F(AutoAcquisitionTest, NewWFExamCapturesByItselfEveryTime)
{
  StartOnExamPage();
  for (int run = 0; run < Runs(5); ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    ASSERT_NO_FATAL_FAILURE(BackToExamPage());
    ASSERT_TRUE(sim.SetMotion(1, 1, 100u + (uint32_t)run));
    bool captured = false;
    int mode = -1;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      CWFAcquisition& w = *static_cast<CWFAcquisitionDlg&>(d).m_wfWorker;
      captured = WaitForCapture(w);
      mode = w.m_exam.m_header.mode;
    });
    Command(1020);
    ui::RunUntilIdle();
    ASSERT_EQ(script.DialogsSeen(), 1);
    EXPECT_TRUE(captured);
    EXPECT_EQ(mode, 1) << "triggered by the Auto rule";
    ASSERT_NE(main->m_WFExams[0], nullptr);
    EXPECT_EQ(main->m_WFExams[0]->m_header.patientId, patient.id);
    EXPECT_NE(dynamic_cast<CWFSingleVrfWnd*>(main->m_Display), nullptr);
  }
  SavePicture(main, "auto-wf-verification.png");
}

TEST_F(AutoAcquisitionTest, NewCTExamCapturesAsTheApproachPassesTheWorkingDistance)
{
  StartOnExamPage();
  // The simulated camera draws its frames on this machine's processors, so a loaded machine gets
  // fewer of them a second than the instrument's camera gives; the program's clock, which the
  // camera and the operator's hand follow, is paced to the frames as they come.
  korvane::test::SetPacedClockRate(1.0);
  for (int run = 0; run < Runs(10); ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    ASSERT_NO_FATAL_FAILURE(BackToExamPage());
    ASSERT_TRUE(sim.SetMotion(1, 1, 200u + (uint32_t)run));
    const AutoCTRun taken = TakeAutoCTExam();
    EXPECT_TRUE(taken.captured);
    EXPECT_EQ(taken.mode, 1) << "triggered by the Auto rule; the pictures:\n" << taken.trace;
    const std::vector<int> distances = ApproachDistances(taken.log);
    // The approach began behind the working distance and closed in; the capture came near it.
    ASSERT_GE(distances.size(), 10u);
    EXPECT_GE(distances.front(), 1400);
    EXPECT_LE(distances.front(), 2000);
    // The picture kept lies within the distance window (±5 pixels of the mark, 256 µm), however
    // the eye's fixation movements move it meanwhile.
    int atCapture = 0;
    ASSERT_TRUE(PictureDistance(taken.log, &atCapture));
    std::string approach;
    for (int d : distances) approach += " " + std::to_string(d);
    EXPECT_LE(std::abs(atCapture), 256) << "captured " << atCapture << " µm from the working distance, the mark read "
                                        << taken.pictureMark << " px; the approach:" << approach << "\nthe pictures:\n" << taken.trace;
    ASSERT_NE(main->m_CTExams[0], nullptr);
    EXPECT_EQ(main->m_CTExams[0]->m_processed, 1);
    EXPECT_NE(dynamic_cast<CCTSingleVrfWnd*>(main->m_Display), nullptr);
  }
  SetClockRate(1.0);
  SavePicture(main, "auto-ct-verification.png");
}

// On the real clock, as a clinic's workstation runs it, however busy: the world moves on while the
// program judges what frames it can, 30 down to 8 a second, and Auto captures all the same,
// within the window.
TEST_F(AutoAcquisitionTest, NewCTExamCapturesOnTheRealClock)
{
  StartOnExamPage();
  for (int run = 0; run < Runs(3); ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    ASSERT_NO_FATAL_FAILURE(BackToExamPage());
    ASSERT_TRUE(sim.SetMotion(1, 1, 400u + (uint32_t)run));
    const AutoCTRun taken = TakeAutoCTExam(false);
    EXPECT_TRUE(taken.captured);
    EXPECT_EQ(taken.mode, 1) << "triggered by the Auto rule; the pictures:\n" << taken.trace;
    int atPicture = 0;
    ASSERT_TRUE(PictureDistance(taken.log, &atPicture));
    EXPECT_LE(std::abs(atPicture), 256) << "the picture " << atPicture << " µm from the working distance; the pictures:\n" << taken.trace;
    ASSERT_NE(main->m_CTExams[0], nullptr);
    EXPECT_EQ(main->m_CTExams[0]->m_processed, 1);
  }
}

// Auto takes its picture within the distance window it judged (±5 pixels of the distance mark,
// 256 µm at the instrument's 0.5 µm of spot shift per µm and 25.6 µm pixels), on corneas of
// either end of the calibration and a toric one, as the operator's approach brings them in: the
// picture's distance by the instrument's own account, the mark the program read for it, and
// keratometry that the distance leaves within a quarter dioptre (a K moves by about 0.07 D per
// 100 µm).
TEST_F(AutoAcquisitionTest, AutoCTPicturesLieInTheWindowTheyWereJudgedIn)
{
  StartOnExamPage();
  korvane::test::SetPacedClockRate(1.0);
  VorlickEyeModel standard{};
  ASSERT_TRUE(sim.GetEyeModel(&standard));
  const struct {
    double flat, steep, flatAxis;
  } corneas[] = {{6300.0, 6300.0, 0.0}, {7800.0, 7800.0, 0.0}, {8500.0, 8500.0, 0.0}, {7050.0, 6300.0, 160.0}};
  for (const auto& c : corneas) {
    for (uint32_t seed = 200; seed < 203; ++seed) {
      SCOPED_TRACE(testing::Message() << c.flat << "/" << c.steep << " µm, seed " << seed);
      ASSERT_NO_FATAL_FAILURE(BackToExamPage());
      VorlickEyeModel eye = standard;
      eye.flatRadius = c.flat;
      eye.steepRadius = c.steep;
      eye.flatAxis = c.flatAxis;
      eye.asphericity = 0.0;
      ASSERT_TRUE(sim.SetEyeModel(&eye));
      // The operator's approach as tools/run gives it, without the eye's fixation movements.
      ASSERT_TRUE(sim.SetMotion(0, 1, seed));
      const AutoCTRun taken = TakeAutoCTExam();
      ASSERT_TRUE(taken.captured);
      EXPECT_EQ(taken.mode, 1) << "triggered by the Auto rule; the pictures:\n" << taken.trace;
      int atPicture = 0;
      ASSERT_TRUE(PictureDistance(taken.log, &atPicture));
      EXPECT_LE(std::abs(atPicture), 256) << "the picture " << atPicture << " µm from the working distance; the pictures:\n" << taken.trace;
      EXPECT_LE(std::fabs(taken.pictureMark), 5.0) << "the mark the program read for the picture";
      ASSERT_NE(main->m_CTExams[0], nullptr);
      const CCTExam& exam = *main->m_CTExams[0];
      ASSERT_EQ(exam.m_processed, 1);
      ASSERT_EQ(exam.m_simKValid, 1);
      EXPECT_NEAR(exam.m_steepK, 337.5 / (c.steep / 1000.0), 0.25) << "at " << atPicture << " µm";
      EXPECT_NEAR(exam.m_flatK, 337.5 / (c.flat / 1000.0), 0.25) << "at " << atPicture << " µm";
      if (c.flat != c.steep) {
        const int steepAxis = ((int)c.flatAxis + 90) % 180;
        EXPECT_LE(std::abs(((exam.m_steepAxis - steepAxis) % 180 + 270) % 180 - 90), 3) << exam.m_steepAxis;
        if (seed == 200) SavePicture(main, "auto-ct-toric-verification.png");
      }
    }
  }
  SetClockRate(1.0);
}

TEST_F(AutoAcquisitionTest, NewWFCTExamReachesBothVerificationsWithoutAKey)
{
  StartOnExamPage();
  ASSERT_TRUE(sim.SetMotion(1, 1, 300u));
  std::vector<bool> captured;
  std::string trace;
  ui::UiScript script;
  for (int k = 0; k < 2; ++k)
    script.AnswerDialog([&](CDialog& d) {
      captured.push_back(WaitForCapture(*static_cast<CAcquisitionDlg&>(d).m_worker));
      if (auto* ct = dynamic_cast<CCTAcquisitionDlg*>(&d))
        trace = ct->m_ctWorker->m_captureTrace + "the last frames judged:\n" + ct->m_ctWorker->JudgedFramesTrace();
    });
  Command(1022);
  ui::RunUntilIdle();
  ASSERT_EQ(script.DialogsSeen(), 2);
  EXPECT_EQ(captured, (std::vector<bool>{true, true}));
  ASSERT_NE(main->m_WFExams[0], nullptr);
  ASSERT_NE(main->m_CTExams[0], nullptr) << "the topography pictures:\n" << trace;
  EXPECT_EQ(main->m_CTExams[0]->m_processed, 1);
  ASSERT_NE(dynamic_cast<CWFSingleVrfWnd*>(main->m_Display), nullptr);
  SavePicture(main, "auto-wfct-verification-wf.png");
  // Accepting the wavefront exam leads on to the topography verification.
  main->SendMessage(WM_COMMAND, MAKEWPARAM(1040, 0), 0);
  ui::RunUntilIdle();
  EXPECT_NE(dynamic_cast<CCTSingleVrfWnd*>(main->m_Display), nullptr);
  SavePicture(main, "auto-wfct-verification-ct.png");
}

// The sample eyes measure as their files say: the program's error on top of an eye it is told.
TEST_F(AutoAcquisitionTest, TheMyopicAstigmatRefractsAsItsEyeFileSays)
{
  ASSERT_NO_FATAL_FAILURE(PrepareWithEye("myopic-astigmat.ini"));
  StartOnExamPage();
  EXPECT_TRUE(eyeFileLines.empty());
  // The file gives the refraction at the cornea.
  g_Settings.vertexDistance = 0;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) { EXPECT_TRUE(WaitForCapture(*static_cast<CWFAcquisitionDlg&>(d).m_wfWorker)); });
  Command(1020);
  ui::RunUntilIdle();
  ASSERT_NE(main->m_WFExams[0], nullptr);
  const CWFExam& exam = *main->m_WFExams[0];
  EXPECT_EQ(exam.m_header.eye, 1);
  double sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  WFRefraction(exam, 2000.0, true, sphere, cylinder, axis);
  if (cylinder < 0.0) {
    sphere += cylinder;
    cylinder = -cylinder;
    axis = (axis + 90) % 180;
  }
  EXPECT_NEAR(sphere, -3.50, 0.25);
  EXPECT_NEAR(cylinder, 1.25, 0.25);
  EXPECT_LE(std::abs(((axis - 20) % 180 + 270) % 180 - 90), 5) << axis;
  SavePicture(main, "myopic-astigmat-verification.png");
}

TEST_F(AutoAcquisitionTest, TheKeratoconicCorneaShowsItsSteepK)
{
  ASSERT_NO_FATAL_FAILURE(PrepareWithEye("keratoconic.ini"));
  StartOnExamPage();
  EXPECT_TRUE(eyeFileLines.empty());
  // The clock paced to the frames, as in the capture test above.
  korvane::test::SetPacedClockRate(1.0);
  const AutoCTRun taken = TakeAutoCTExam();
  EXPECT_TRUE(taken.captured);
  const std::vector<int> distances = ApproachDistances(taken.log);
  ASSERT_NE(main->m_CTExams[0], nullptr);
  ASSERT_FALSE(distances.empty());
  const CCTExam& exam = *main->m_CTExams[0];
  EXPECT_EQ(exam.m_header.eye, 2);
  ASSERT_EQ(exam.m_simKValid, 1);
  // The steep meridian's 6.3 mm apex, flattened by the cone's asphericity of -0.3 to the conic's
  // axial radius on the 3 mm keratometry circle, in keratometric dioptres. The rings read this
  // cone about 0.3 D flatter at the working distance, and 256 µm off it are worth 0.2 D more on
  // this cornea. Auto keeps a picture inside its distance window (±5 pixels of the mark,
  // ±256 µm); how near the working distance is the capture tests' matter, here it is the
  // reading's allowance.
  int atCapture = 0;
  ASSERT_TRUE(PictureDistance(taken.log, &atCapture));
  std::string approach;
  for (int d : distances) approach += " " + std::to_string(d);
  ASSERT_LE(std::abs(atCapture), 256) << "the approach:" << approach;
  // The cone below steepens that meridian further: its K is the surface's own, about its reflex.
  const KeratoconicCornea cornea;
  double x0 = 0.0, y0 = 0.0;
  cornea.Reflex(&x0, &y0);
  EXPECT_NEAR(exam.m_steepK, cornea.SteepK(x0, y0), 0.4 + 0.2 * std::abs(atCapture) / 256.0)
      << "captured " << atCapture << " µm from the working distance";
  EXPECT_NEAR(std::abs(((exam.m_steepAxis - 70) % 180 + 270) % 180 - 90), 0, 5);
  SetClockRate(1.0);
  SavePicture(main, "keratoconic-verification.png");
}

// A slip in an eye file costs the user nothing but the eye: the program starts on the default
// eye and the instrument's log says which key was wrong.
TEST_F(AutoAcquisitionTest, AMalformedEyeFileStartsTheProgramOnTheDefaultEye)
{
  VorlickEyeModel standard{};
  ASSERT_TRUE(sim.GetEyeModel(&standard));
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"[Eye]\r\nSphere=-2.5x\r\n", "EyeFile(Sphere=-2.5x: "},
      {"[Eye]\r\nPupilRadius=-3000\r\n", "EyeFile(PupilRadius=-3000: "},
      {"Sphere=-2.5\r\nPupilRadius=3000\r\n", "EyeFile(no [Eye] section: the default eye)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = m_root + "/eye.ini";
    ASSERT_TRUE(WriteLocalFile(file, c.text, std::strlen(c.text)));
    ASSERT_NO_FATAL_FAILURE(PrepareWithEye(file));
    StartKeepingEyeFileLines();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(eyeFileLines.empty());
    EXPECT_EQ(eyeFileLines[0].rfind(c.logged, 0), 0u) << eyeFileLines[0];
    VorlickEyeModel eye{};
    ASSERT_TRUE(sim.GetEyeModel(&eye));
    EXPECT_EQ(std::memcmp(&eye, &standard, sizeof eye), 0);
    Stop();
  }
}

}  // namespace
}  // namespace apptest
