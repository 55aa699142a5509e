// The rings calibration tool against the simulated instrument: four pictures of a ball averaged
// into its ring table, the incomplete-rings refusal, ring counts outside the table, the slot
// picture, and a whole calibration of the four balls on which topography exams are measured.
#include "device/RingsToolDlg.h"

#include "device/CTAcquisition.h"
#include "device/CTAcquisitionDlg.h"
#include "device/Hardware.h"
#include "exam/CTExam.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "settings/NewSettings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/Pace.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace korvane::ui;
using korvane::test::RunUntil;

// Works the rings tool from scripts that run inside DoModal and then reads the calibration record
// of the hardware object. One CCTAcquisition serves the tool dialogs: TakePicture fills a slot
// through it, and CalibrateBall joins four pictures and OK into the calibration of one ball. The
// results land in ringRadius, indexed by ball, ring and meridian, where 1e9 marks an entry without
// a value. TakeExam uses a worker and a dialog of its own on the same hardware, so the keratometry
// it yields rests on the table in that record. serviceAcquisition is 1 around the tool and is set
// to 0 before such an exam.
const bool kScreenSet = [] {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();

// Slots, ball radios and radius boxes are each numbered in a row, so the tests add an index from
// 0: kBall1 + 2 is 4070, the radio of the third ball, and kRadius1 + 3 is 4075, the fourth radius.
enum : int { kSlot1 = 4133, kStart = 4130, kAcquire = 4131, kAbort = 4132, kBall1 = 4068, kRadius1 = 4072 };

// Radii in µm, indexed like the first dimension of ringRadius. They have to agree with the radii
// in the calibration record, which the tool shows in its boxes.
constexpr double kBalls[4] = {6129.0, 7099.0, 7939.0, 9000.0};

class RingsToolDlgTest : public devicetest::DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    EnsureApplication();
    suppressed = g_NewSettings.serviceAcquisition;
    // The callers keep the colour picture off around the tool.
    g_NewSettings.serviceAcquisition = 1;
    Build();
    ASSERT_TRUE(hardware->IsLibraryLoaded());
    korvane::test::SetPacedClockRate(10.0);
    acquisition = std::make_unique<CCTAcquisition>(hardware.get(), 1);
  }
  void TearDown() override
  {
    // The acquisition was built on a raw pointer to the hardware, so it goes before the base
    // fixture is torn down.
    acquisition.reset();
    g_NewSettings.serviceAcquisition = suppressed;
    DeviceTest::TearDown();
  }
  std::string PngPath(const char* name) const
  {
    const char* keep = std::getenv("KORVANE_KEEP_PNG");
    return (keep ? std::string(keep) : m_root) + "/" + name;
  }
  static bool WaitFor(const std::function<bool()>& condition) { return RunUntil(condition, 20000); }
  // Kind 1 makes the model a ball of the given radius in µm; ToricEye uses kind 0 for a cornea.
  // The model stays in place until the next SetEyeModel.
  void PlaceBall(double radius)
  {
    VorlickEyeModel m = PlainEye();
    m.kind = 1;
    m.ballRadius = radius;
    ASSERT_TRUE(sim.SetEyeModel(&m));
  }
  // One picture into a slot: the slot radio, Start, Acquire once the camera runs, and the end.
  void TakePicture(CRingsToolDlg& d, int slot)
  {
    test::PressButton(&d, kSlot1 + slot);
    // The run counts its frames from 0 again once it has set itself to automatic capture.
    acquisition->m_frameCount = 0;
    test::PressButton(&d, kStart);
    // Checked without pumping messages: Start must have put the tool into its taking state by the
    // time the press returns.
    ASSERT_TRUE(d.IsTakingPicture());
    // OK and Cancel are locked during a picture, so the dialog cannot close while the acquisition
    // is still working for it.
    EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(kAcquire)->IsWindowEnabled());
    ASSERT_TRUE(WaitFor([&] { return acquisition->m_frameCount > 0; }));
    test::PressButton(&d, kAcquire);
    ASSERT_TRUE(WaitFor([&] { return !d.IsTakingPicture(); }));
    // Messages still queued at the end of the picture are handled first, because the button states
    // are read next.
    test::RunUntilIdle();
    EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(kAbort)->IsWindowEnabled());
  }
  // The tool run on one ball: four pictures and OK. The standard deviation's text, or empty.
  std::wstring CalibrateBall(int ball)
  {
    // The same index picks the ball put before the instrument and the table the dialog starts on;
    // a mismatch would store one ball's rings under another's radius.
    PlaceBall(kBalls[ball]);
    // Emptied so that the last box read at the end comes from this run and not from an earlier
    // ball.
    boxes.Clear();
    CRingsToolDlg dialog(acquisition.get(), ball, nullptr);
    test::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      // All four slots must be filled, since OK is refused while one of them lacks complete rings.
      for (int slot = 0; slot < 4; ++slot) TakePicture(dialog, slot);
      test::PressButton(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    return boxes.Boxes().empty() ? std::wstring() : boxes.Boxes().back().text.str();
  }

  // A toric cornea, flat 7.80 mm at 180°, steep 7.60 mm at 90°.
  VorlickEyeModel ToricEye() const
  {
    VorlickEyeModel m = PlainEye();
    m.kind = 0;
    m.flatRadius = 7800.0;
    m.steepRadius = 7600.0;
    m.flatAxis = 180.0;
    return m;
  }
  // Takes the exam by value, so Process works on a copy. The two radii lie 200 µm apart, ten times
  // the tolerance, so a swapped pair fails; the steep axis may lie from 87° to 93°.
  static void ExpectToricKeratometry(CCTExam exam)
  {
    ASSERT_EQ(exam.Process(), 1);
    ASSERT_EQ(exam.m_simKValid, 1);
    EXPECT_NEAR(exam.m_flatRadius, 7800.0, 20.0);
    EXPECT_NEAR(exam.m_steepRadius, 7600.0, 20.0);
    EXPECT_LE(std::abs(exam.m_steepAxis - 90), 3);
  }

  std::unique_ptr<CCTAcquisition> acquisition;
  int suppressed = 0;
};

TEST_F(RingsToolDlgTest, FourPicturesOfABallBecomeItsRingTable)
{
  CCalibration& cal = hardware->m_calibration;
  const double ball1 = cal.ringRadius[0][0][0];
  PlaceBall(kBalls[2]);
  // Opened on ball index 0 and switched to index 2 before OK, which tells the ball chosen at the
  // end apart from the one given at construction.
  CRingsToolDlg dialog(acquisition.get(), 0, nullptr);
  std::vector<CCTExam> slots;
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    EXPECT_EQ(acquisition->m_timeoutEnabled, 0) << "no time limit on a ball";
    EXPECT_EQ(test::GetText(&d, kRadius1).str(), L"6129");
    EXPECT_EQ(test::GetText(&d, kRadius1 + 3).str(), L"9000");
    EXPECT_FALSE(d.GetDlgItem(4005)->IsWindowVisible()) << "the hidden Save Frame";
    test::RenderToPng(&d, CString(PngPath("rings-tool-empty.png").c_str()));
    for (int slot = 0; slot < 4; ++slot) {
      TakePicture(dialog, slot);
      ASSERT_EQ(dialog.m_slots[slot].m_eyeImage.AreRingsComplete(), 1) << slot;
    }
    test::RenderToPng(&d, CString(PngPath("rings-tool-slot.png").c_str()));
    // Red and yellow rings over the grey grid, no warning at the top.
    const CMDC& dc = dialog.m_picture.m_MemDC;
    int red = 0, yellow = 0, grey = 0;
    for (int y = 0; y < dc.m_h; ++y)
      for (int x = 0; x < dc.m_w; ++x) {
        const COLORREF c = dc.GetPixel(x, y);
        red += c == RGB(255, 0, 0);
        yellow += c == RGB(255, 255, 0);
        grey += c == RGB(79, 79, 79);
      }
    EXPECT_GT(red, 1000);
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(grey, 2000);
    int warning = 0;
    // The strip where the incomplete-rings warning is drawn, 224 by 20 pixels. The refusal test
    // expects more than 50 red pixels here; the margin below 20 leaves room for stray red from the
    // rings.
    for (int y = 5; y < 25; ++y)
      for (int x = 200; x < 424; ++x) warning += dc.GetPixel(x, y) == RGB(255, 0, 0);
    EXPECT_LT(warning, 20);
    // The ball radio chosen now is the table written at OK.
    test::PressButton(&d, kBall1 + 2);
    // Copied just before OK, so the expected means come from the pictures as they stood when it
    // was pressed.
    slots = dialog.m_slots;
    test::PressButton(&d, IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(slots.size(), 4u);
  const int N = cal.ringCount;
  // Rings from ringCount upwards must hold 1e9; the others are sampled at every seventh meridian,
  // 0 to 357, which makes 52 values a ring.
  for (int r = 0; r < CCalibration::kRings; ++r)
    for (int m = 0; m < 360; m += 7) {
      if (r >= N) {
        EXPECT_EQ(cal.ringRadius[2][r][m], 1e9) << r;
        continue;
      }
      double sum = 0.0;
      // The expected entry is the plain mean of the four slots: four readings of 5000 would sum to
      // 20000 and give 5000.
      for (const CCTExam& s : slots) sum += s.m_eyeImage.m_rings[r][m];
      EXPECT_DOUBLE_EQ(cal.ringRadius[2][r][m], sum * 0.25) << r << " " << m;
    }
  EXPECT_EQ(cal.ringRadius[0][0][0], ball1) << "ball 1 untouched";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption.str(), L"Information");
  EXPECT_EQ(boxes.Boxes()[0].text.str(), L"Standard deviation = 0.000 \u00b5") << "noise off: four equal pictures";
}

TEST_F(RingsToolDlgTest, AnEmptySlotRefusesOkAndLeavesTheRecord)
{
  PlaceBall(kBalls[1]);
  // A snapshot of the whole record, so a change to any part that IsSameAs compares shows up, not
  // just one to this ball's table.
  const auto before = std::make_unique<CCalibration>(hardware->m_calibration);
  CRingsToolDlg dialog(acquisition.get(), 1, nullptr);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    TakePicture(dialog, 0);
    TakePicture(dialog, 1);
    // An aborted picture leaves its slot empty.
    test::PressButton(&d, kSlot1 + 2);
    // Started by hand instead of through TakePicture, which would press Acquire and fill the slot.
    acquisition->m_frameCount = 0;
    test::PressButton(&d, kStart);
    ASSERT_TRUE(WaitFor([&] { return acquisition->m_frameCount > 0; }));
    // Esc and Cancel do nothing while the picture is taken.
    test::PressKey(&d, VK_ESCAPE);
    // Sent as a command because the Cancel button is disabled during a picture; the dialog itself
    // has to turn it down.
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(d.IsWindowVisible());
    test::PressButton(&d, kAbort);
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsTakingPicture(); }));
    test::RunUntilIdle();
    EXPECT_EQ(dialog.m_slots[2].m_eyeImage.HasPixels(), false);
    test::RenderToPng(&d, CString(PngPath("rings-tool-incomplete.png").c_str()));
    int red = 0;
    for (int y = 5; y < 25; ++y)
      for (int x = 200; x < 424; ++x) red += dialog.m_picture.m_MemDC.GetPixel(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 50) << "rings data is incomplete";
    // Slot 2 was aborted and slot 3 never started, so two complete pictures are not enough for OK.
    test::PressButton(&d, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.str(), L"Rings data is incomplete in at least one exam.");
    EXPECT_EQ(boxes.Boxes()[0].caption.str(), L"Warning");
    EXPECT_TRUE(d.IsWindowVisible()) << "the dialog stays";
    // Compared while the dialog is still open, to pin the refusal itself; the comparison after
    // DoModal covers Cancel as well.
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*before)) << "nothing written";
    test::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(hardware->m_calibration.IsSameAs(*before));
}

TEST_F(RingsToolDlgTest, RingCountsOutsideTheTableStayInsideIt)
{
  for (const int count : {0, 30}) {
    SCOPED_TRACE(count);
    hardware->m_calibration.ringCount = count;
    // Made anew after the count has changed, so that nothing it may take from the record when
    // built stems from the previous round.
    acquisition = std::make_unique<CCTAcquisition>(hardware.get(), 1);
    // This entry follows directly on ball 0's last ring, so a write running past the end of that
    // table would show here.
    const double next = hardware->m_calibration.ringRadius[1][0][0];
    const std::wstring text = CalibrateBall(0);
    // A count of 0 is raised to 1 and a count of 30 is cut to 26. With 0, ring 0 is still measured
    // and the rings from 1 on hold 1e9.
    const int used = count <= 0 ? 1 : 26;
    const CCalibration& cal = hardware->m_calibration;
    EXPECT_EQ(text, L"Standard deviation = 0.000 \u00b5");
    for (int r = used; r < CCalibration::kRings; ++r) EXPECT_EQ(cal.ringRadius[0][r][0], 1e9) << r;
    EXPECT_EQ(cal.ringRadius[1][0][0], next) << "the next ball's table untouched";
  }
}

TEST_F(RingsToolDlgTest, SaveIntoEepromTakesTheRadiiAndOkDoesNot)
{
  PlaceBall(kBalls[0]);
  CRingsToolDlg dialog(acquisition.get(), 0, nullptr);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // Only the box is edited in this round; Cancel then has to leave the stored 7099.0 alone.
    test::SetText(&d, kRadius1 + 1, L"7100.5");
    test::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(hardware->m_calibration.ballRadius[1], 7099.0) << "only the save reads the boxes";

  CRingsToolDlg again(acquisition.get(), 0, nullptr);
  script.AnswerDialog([&](CDialog& d) {
    test::SetText(&d, kRadius1 + 1, L"7100.5");
    // The one step that differs from the first round: after it the typed radius is in the record,
    // and the Cancel that follows does not take it back.
    test::PressButton(&d, 8439);
    test::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(hardware->m_calibration.ballRadius[1], 7100.5);
  EXPECT_TRUE(!hardware->IsCalibrationChanged()) << "written into the data flash";
}

// The simulator's factory ring table: hundredths of a µm, -1 for no value, one ring a line.
void WriteFactoryRings(const CCalibration& cal)
{
  std::string text =
      "// Generated by RingsToolDlgTest (KORVANE_WRITE_FACTORY_RINGS=1): the ring table that the rings tool\n"
      "// measures on the four calibration balls of the simulated instrument, in hundredths of a µm\n"
      "// (-1: no value), ball by ball, one ring a line.\n";
  for (int b = 0; b < CCalibration::kBalls; ++b)
    for (int r = 0; r < CCalibration::kRings; ++r) {
      // The order of ball, ring and meridian is the only index the values have, so a reader of the
      // table must loop in the same order.
      for (int m = 0; m < CCalibration::kMeridians; ++m) {
        const double v = cal.ringRadius[b][r][m];
        // The 1e9 mark is tested before scaling and becomes -1. A radius of 5012.347 µm becomes
        // 501234.7 and is rounded to 501235, so the file keeps steps of 0.01 µm.
        text += std::to_string(v >= 1e9 ? -1 : (long)std::lround(v * 100.0)) + ",";
      }
      text += "\n";
    }
  const std::string path = korvane::test::SourceDir() + "/platform/vorlick/FactoryRings.inc";
  // Opened for writing, which replaces the table in the source tree; the text is complete by then,
  // so the file is open only for one write.
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// A topography exam of the model eye taken in the acquisition dialog by Enter and Space, then
// processed.
CCTExam TakeExam(CHardware* hardware, devicetest::VorlickDriver& sim, const VorlickEyeModel& eye)
{
  CCTExam exam;
  EXPECT_TRUE(sim.SetEyeModel(&eye));
  CCTAcquisition worker(hardware, 0);
  CCTAcquisitionDlg dialog(nullptr, &worker);
  test::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // EXPECT instead of ASSERT, so that after a failed wait the script still presses its keys and
    // gives the run a chance to end.
    EXPECT_TRUE(RunUntil([&] { return worker.m_frameCount >= 25; }, 20000));
    test::PressKey(&d, VK_RETURN);
    // Space must not arrive before the worker has left automatic capture, so the switch made by
    // Enter is awaited.
    EXPECT_TRUE(RunUntil([&] { return worker.m_autoCapture == 0; }, 20000));
    test::PressKey(&d, VK_SPACE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Copied out because the worker that owns the exam is destroyed on return.
  exam = worker.m_exam;
  return exam;
}

TEST_F(RingsToolDlgTest, AFreshDeviceMeasuresACorneaWithItsFactoryRingTable)
{
  // The hardware object of the fixture read the factory flash of this fresh data root.
  EXPECT_NE(hardware->m_calibration.ringRadius[3][0][0], 0.0);
  // An entry without a value has to come out of the flash as the same 1e9 that the tool writes for
  // unused rings.
  EXPECT_EQ(hardware->m_calibration.ringRadius[3][25][0], 1e9);
  g_NewSettings.serviceAcquisition = 0;
  const VorlickEyeModel toric = ToricEye();
  ExpectToricKeratometry(TakeExam(hardware.get(), sim, toric));
}

TEST_F(RingsToolDlgTest, FourBallsCalibratedThenACorneaMeasured)
{
  // The balls span 6129 to 9000 µm, so the corneas measured below, with radii from 7600 to 8000
  // µm, lie inside the calibrated range.
  for (int ball = 0; ball < 4; ++ball) EXPECT_EQ(CalibrateBall(ball), L"Standard deviation = 0.000 \u00b5") << ball;
  g_NewSettings.serviceAcquisition = 0;
  // KORVANE_WRITE_FACTORY_RINGS=1 writes these tables as the simulator's factory ring table.
  if (std::getenv("KORVANE_WRITE_FACTORY_RINGS")) WriteFactoryRings(hardware->m_calibration);

  const VorlickEyeModel toric = ToricEye();
  ExpectToricKeratometry(TakeExam(hardware.get(), sim, toric));

  VorlickEyeModel sphere = toric;
  // Equal radii make the toric model a sphere; everything else stays as in the exam before.
  sphere.flatRadius = sphere.steepRadius = 8000.0;
  CCTExam exam = TakeExam(hardware.get(), sim, sphere);
  ASSERT_EQ(exam.Process(), 1);
  // Keratometric power is 337.5 divided by the radius in mm: 337.5 / 8.0 = 42.19 D. The tolerance
  // of 0.1 D corresponds to about 0.02 mm of radius.
  EXPECT_NEAR(exam.m_meanK, 42.19, 0.1);
}

}  // namespace
