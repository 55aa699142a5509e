// The road an operator takes: a stored exam of the simulated instrument on the angle screen, the
// eye image's context menu, "Edit pupil,limbus,vertex,ruler and disk", a linear ruler drawn with
// the mouse and an automatic disk, OK — and the exam read back from the database has both.
#include "tests/imagereview/ReviewFixture.h"

#include "display/ControlClass.h"
#include "display/DispWnd.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/common/TextFit.h"
#include "tests/verification/SimulatedExam.h"

namespace review_test {
namespace {

using EditRoadTest = ReviewTest;

void Command(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

TEST_F(EditRoadTest, RulerAndDiskDrawnOnTheAngleScreenAreStoredWithTheExam)
{
  CWFExam taken;
  verificationtest::TakeSimulatedExam(taken);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(taken.Process(), 1);
  CPatient patient;
  patient.id = taken.m_header.patientId = tables_test::NewGuid();
  patient.lastName = L"Ruler";
  ASSERT_NE(theDatabase.SavePatient(patient), 0);
  // The camera picture resampled to 640 × 480 over 12 × 9 mm, the vertex on its centre.
  taken.m_eyeImage = SimulatedEye();
  taken.m_eyeImage.m_vertexFound = 1;
  taken.m_eyeImage.m_vertexX = taken.m_eyeImage.m_vertexY = 0.0;
  ASSERT_EQ(theDatabase.SaveExam(taken), 1);

  CWFExam exam;
  ASSERT_EQ(theDatabase.LoadWFExam(taken.m_header.examId, exam), 1);
  ASSERT_EQ(exam.m_header.fromDatabase, 1);

  RegisterChildWndClass();
  RegisterDetailDisplays();
  RegisterImageReviewHooks();
  SetEdition(1);
  g_Settings.LoadDefaults();
  CMapSettings records[4];
  for (int i = 0; i < 4; ++i) records[i] = g_Settings.maps[12 + i];
  korvane::test::StartScreenTextCheck();
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1500, 900), nullptr, 0));
  auto screen = std::make_unique<CWFSingleSumWnd>(&host, CRect(0, 0, 1500, 900), nullptr, &exam, records,
                                                  CWFSingleSumWnd::kAngleKappa);
  auto* eye = dynamic_cast<CDispWnd*>(screen->m_pDispWnd[0]);
  ASSERT_NE(eye, nullptr);

  ui::UiScript script;
  script.AnswerMenu(5051);
  bool reviewed = false;
  script.AnswerDialog([&](CDialog& dialog) {
    auto* d = dynamic_cast<CImageDlg3*>(&dialog);
    ASSERT_NE(d, nullptr);
    reviewed = true;
    // The camera's field of the exam's calibration: 640 pixels over 16 mm, so 3 mm are 120 px.
    EXPECT_EQ(d->ImageWidth, 640);
    ASSERT_DOUBLE_EQ(d->PixelsPerUmX * 3000.0, 120.0);
    ui::PressButton(d, IDC_IR_LINEAR_RULER);
    ui::PressButton(d, IDC_IR_LINEAR_MANUAL);
    const CPoint from(d->ImageLeft + 260, d->ImageTop + 300);
    ui::Press(d, from);
    ui::Drag(d, CPoint(from.x + 60, from.y));
    ui::Drag(d, CPoint(from.x + 120, from.y));
    ui::Release(d, CPoint(from.x + 120, from.y));
    EXPECT_EQ(Utf8(ui::GetText(d, IDC_IR_STATUS)), "Linear Ruler: (D) = (3.000mm)");

    ui::PressButton(d, IDC_IR_DISK);
    ui::PressButton(d, IDC_IR_DISK_AUTO);
    EXPECT_EQ(Utf8(ui::GetText(d, IDC_IR_STATUS)), "Disk : (D) = (2.000mm)");
    ui::SetCheck(d, IDC_IR_SHOW_LINEAR, true);
    Command(*d, IDC_IR_SHOW_LINEAR);
    // The ruler's orange label 20 px below its middle (picture (320, 300)), clear of the disk.
    int orange = 0;
    for (int y = 306; y < 340; ++y)
      for (int x = 250; x < 390; ++x) orange += PixelAt(d->MemDC, x, y) == RGB(255, 128, 0);
    EXPECT_GT(orange, 15);
    EXPECT_TRUE(ui::RenderToPng(d, PicturePath("angle-screen-review")));
    korvane::test::ExpectTextsFit("the angle screen and its eye-image review");
    ui::PressButton(d, IDOK);
  });
  CRect r;
  eye->GetClientRect(&r);
  ui::Click(eye, r.CenterPoint(), ui::Button::Right);
  ui::RunUntilIdle();
  EXPECT_TRUE(reviewed);
  EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts().front();
  korvane::test::ExpectTextsFit("the angle screen");
  korvane::test::StopTextFitCheck();
  screen.reset();
  host.DestroyWindow();

  CWFExam stored;
  ASSERT_EQ(theDatabase.LoadWFExam(taken.m_header.examId, stored), 1);
  const CEyeImage& image = stored.m_eyeImage;
  EXPECT_EQ(image.m_linearRulerSet, 1);
  EXPECT_NEAR(Hypot(image.m_linearRulerX2 - image.m_linearRulerX1, image.m_linearRulerY2 - image.m_linearRulerY1), 3000.0,
              1e-6);
  EXPECT_EQ(image.m_diskSet, 1);
  EXPECT_DOUBLE_EQ(image.m_diskR, 1000.0);
  EXPECT_DOUBLE_EQ(image.m_diskX, 0.0) << "on the vertex";
  SetEdition(0);
}

}  // namespace
}  // namespace review_test
