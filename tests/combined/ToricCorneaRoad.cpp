// Corneas of known radii taken on the simulated instrument and viewed in the running program: the
// corneal astigmatism of the pre-operative record, of the pre-operative dialog and of the toric
// alignment check is the keratometric cylinder at the steep meridian, as the exam's Sim K is.
#include "app/MainWndHooks.h"
#include "planner/PreopDlgBase.h"
#include "planner/PreopToricData.h"
#include "screens/combined/WFCTSumWnd.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/verification/SimulatedExam.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace apptest {
namespace {

class ToricCorneaRoadTest : public AppTest {};

// Degrees between two axes, modulo 180.
int AxisGap(int a, int b)
{
  const int d = std::abs(a - b) % 180;
  return std::min(d, 180 - d);
}

// "%.2f D x %i° " as the panels and boxes show a power and its axis.
bool ReadPowerAxis(const CString& text, double& power, int& axis)
{
  return swscanf(text.GetString(), L"%lf D x %d", &power, &axis) == 2;
}

TEST_F(ToricCorneaRoadTest, CornealAstigmatismIsTheKeratometricCylinderWhereverItIsShown)
{
  struct Case {
    double flat, steep;  // µm
    int steepAxis;  // the cylinder's axis in plus notation
  };
  // About 1.0, 2.5 and 4.0 D of keratometric cylinder.
  const Case cases[] = {{7800.0, 7620.0, 10}, {7900.0, 7460.0, 95}, {8000.0, 7300.0, 170}};
  CCTExam taken[3];
  for (int i = 0; i < 3; ++i) {
    const Case c = cases[i];
    verificationtest::TakeSimulatedCTExam(taken[i], [c](VorlickEyeModel& eye) {
      eye.flatRadius = c.flat;
      eye.steepRadius = c.steep;
      eye.flatAxis = (c.steepAxis + 90) % 180;
      eye.asphericity = 0.0;
    });
  }
  ASSERT_FALSE(HasFailure());

  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  const CPatient p = StorePatient();
  StoredPair pairs[3];
  for (int i = 0; i < 3; ++i) {
    // The taken exam in place of the drawn one, under the calibration id the pair is stored with.
    pairs[i] = StorePair(p, [&](CCTExam& ct) {
      const GUID calibration = ct.m_calibration.id;
      ct = taken[i];
      ct.m_calibration.id = calibration;
    });
  }
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const double keratometric = 337.5 / (c.steep / 1000.0) - 337.5 / (c.flat / 1000.0);
    const int steepAxis = c.steepAxis;
    SCOPED_TRACE(testing::Message() << keratometric << " D, steep at " << steepAxis);
    const StoredPair& pair = pairs[i];
    OpenExamPageOf(p);
    ASSERT_TRUE(ViewPair(*main, pair));
    main->SendMessage(WM_COMMAND, MAKEWPARAM(1057, 0), 0);
    ui::RunUntilIdle();
    ASSERT_NE(dynamic_cast<CWFCTSumWnd*>(main->m_Display), nullptr);
    ASSERT_NE(main->m_CTExams[0], nullptr);
    CCTExam& ct = *main->m_CTExams[0];
    ASSERT_EQ(ct.m_simKValid, 1);
    // The exam's own Sim K line against the radii.
    EXPECT_NEAR(ct.m_simKCylinder, keratometric, 0.35);
    EXPECT_LE(AxisGap(ct.m_steepAxis, steepAxis), 5) << ct.m_steepAxis;

    // The pre-operative dialog of the toric planner, closed without a change.
    CString shownCyl, shownAxis;
    {
      ui::UiScript script;
      script.AnswerDialog([&](CDialog& d) {
        shownCyl = d.GetDlgItem(IDC_PREOP_CORNEAL_CYL)->GetWindowText();
        shownAxis = d.GetDlgItem(IDC_PREOP_CORNEAL_AXIS)->GetWindowText();
        ui::PressButton(&d, IDCANCEL);
      });
      RunMainWndCommandHook(*main, 1061);
      ui::RunUntilIdle();
    }
    const CPreopToricData& record = ct.m_preopToric;
    EXPECT_NEAR(record.cornealCyl, keratometric, 0.35);
    EXPECT_LE(AxisGap(record.cornealAxis, steepAxis), 5) << record.cornealAxis;
    EXPECT_NEAR(record.cornealCyl, ct.m_simKCylinder, 0.35);
    EXPECT_LE(AxisGap(record.cornealAxis, ct.m_steepAxis), 5);
    EXPECT_EQ(shownCyl, FormatString(L"%.2f", record.cornealCyl));
    EXPECT_EQ(shownAxis, FormatString(L"%i", record.cornealAxis));

    // The toric alignment check.
    main->SendMessage(WM_COMMAND, MAKEWPARAM(417, 0), 0);
    ui::RunUntilIdle();
    auto* check = dynamic_cast<CWFCTTorAliWnd*>(main->m_Display);
    ASSERT_NE(check, nullptr);
    std::vector<DCTextEntry> log;
    check->m_MemDC.SetTextLog(&log);
    check->RepaintMemDC();
    check->m_MemDC.SetTextLog(nullptr);
    const DCTextEntry* row = nullptr;
    for (const DCTextEntry& e : log)
      if (e.text == L"Current Corneal Power && Axis") row = &e;
    ASSERT_NE(row, nullptr);
    double power = 0.0;
    int axis = -1;
    bool found = false;
    for (const DCTextEntry& e : log)
      if (&e != row && (e.format & DT_RIGHT) && CRect(e.rect) == CRect(row->rect)) found = ReadPowerAxis(e.text, power, axis);
    ASSERT_TRUE(found);
    EXPECT_NEAR(power, keratometric, 0.35);
    EXPECT_LE(AxisGap(axis, steepAxis), 5) << axis;
    EXPECT_NEAR(power, ct.m_simKCylinder, 0.35);
    if (i == 2) SavePicture(main, "road-toric-check-4d.png");
    for (int page : {1, 0}) {
      ui::PressKey(main, VK_ESCAPE);
      ui::RunUntilIdle();
      EXPECT_EQ(main->m_Page, page);
    }
  }
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
