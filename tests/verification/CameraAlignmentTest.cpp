// The camera-alignment pass of the alignment service dialog on the simulated instrument, with the
// verification test dialog registered as the program registers it: each acquisition is shown,
// "WF Exam Again" takes another, "Cancel" ends the passes.
#include "device/AlignmentDlg.h"
#include "device/Hardware.h"
#include "exam/WFExam.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/WFVrfTestDlg.h"
#include "screens/detail/WFVrfTestWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/device/DeviceFixture.h"
#include "tests/device/WFCaptureByHand.h"

namespace {

namespace ui = korvane::ui::test;

class CameraAlignmentTest : public devicetest::DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    korvane::ui::EnsureApplication();
    ui::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
    CreateTheHardware(HARDWARE_LIBRARY_PATH);
    ASSERT_TRUE(theHardware.IsLibraryLoaded());
    g_Settings.LoadDefaults();
    g_Settings.autofixation = 0;
    g_Settings.fogging = 0;
    g_Settings.irDotsAlignment = 0;
    g_NewSettings.averageThreeExams = 0;
    savedMainFolder = g_MainFolder;
    g_MainFolder = L"C:\\Halden";
    SetWFVerificationTestHook(&RunWFVrfTestDlg);
  }
  void TearDown() override
  {
    SetWFVerificationTestHook(nullptr);
    DestroyTheHardware();
    g_MainFolder = savedMainFolder;
    ui::UseRealScreen();
    DeviceTest::TearDown();
  }
  CString savedMainFolder;
};

TEST_F(CameraAlignmentTest, ExamAgainTakesAnotherExamAndCancelEndsThePasses)
{
  // -2.00 D with 0.30 µm of vertical coma, centred, so that the automatic capture takes it.
  VorlickEyeModel eye = PlainEye(-2.0, 0.0);
  eye.pupilRadius = 3500.0;
  eye.zernike[7] = 0.3;
  ASSERT_TRUE(sim.SetEyeModel(&eye));

  int acquisitions = 0;
  std::vector<int> reviewedPoints;
  auto acquisition = [&](CDialog& a) {
    ++acquisitions;
    devicetest::TakeWFExamByHand(a);
  };
  auto review = [&](bool again) {
    return [&, again](CDialog& d) {
      auto* dlg = dynamic_cast<CWFVrfTestDlg*>(&d);
      ASSERT_TRUE(dlg && dlg->exam && dlg->testWindow);
      EXPECT_EQ(dlg->exam->m_wavefrontFitted, 1) << "shown processed";
      reviewedPoints.push_back(dlg->exam->m_points.GetCount());
      ui::PressButton(&d, again ? (int)IDC_VRF_EXAM_AGAIN : (int)IDCANCEL);
    };
  };
  CAlignmentDlg dlg(nullptr);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    ui::PressButton(&d, 4015);  // "Camera Alignment"
    ui::PressButton(&d, IDCANCEL);
  });
  script.AnswerDialog(acquisition);
  script.AnswerDialog(review(true));
  script.AnswerDialog(acquisition);
  script.AnswerDialog(review(false));
  dlg.DoModal();
  EXPECT_EQ(acquisitions, 2);
  ASSERT_EQ(reviewedPoints.size(), 2u);
  EXPECT_GT(reviewedPoints[0], 0);
  EXPECT_EQ(script.DialogsSeen(), 5);
  ASSERT_TRUE(dlg.m_alignmentExam);
  EXPECT_EQ(dlg.m_alignmentExam->m_wavefrontFitted, 1);
}

}  // namespace
