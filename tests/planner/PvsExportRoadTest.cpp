// The export for the surgery system in the running program: the toric planner reached from the
// exam page as the operator reaches it, its export command sent to it (the screen keeps the
// button hidden), the working directory and the archive read back with unzip.
#include "database/Database.h"
#include "foundation/GuidText.h"
#include "planner/PlannerWnd.h"
#include "planner/ToricSelDlg.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "settings/SystemConfig.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/imagereview/ReviewFixture.h"
#include "tests/planner/PlannerRoad.h"

namespace apptest {
namespace {

class PvsExportRoadTest : public AppTest {};

TEST_F(PvsExportRoadTest, ThePlannersExportCommandWritesTheWorkingDirectoryAndTheArchive)
{
  WriteSystemIni(1);
  Start();
  ASSERT_NE(main, nullptr);
  CPatient p;
  // The comma and the slash tell the two name rules apart: the folder keeps the comma, the archive
  // name turns it into an underscore as well, and the slash is replaced in both.
  p.lastName = L"Berg, Jr";
  p.firstName = L"A/B";
  p.birthYear = 1961;
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  const StoredPair pair = StorePair(p, [](CCTExam& ct) { ct.m_colorImage = review_test::SimulatedEye(); });
  ASSERT_FALSE(HasFailure());
  OpenExamPageOf(p);
  ASSERT_TRUE(ViewPair(*main, pair));
  CPlannerWnd* planner = OpenToricPlanner(*main);
  ASSERT_NE(planner, nullptr);
  ASSERT_FALSE(planner->exportButton.IsWindowVisible());

  SYSTEMTIME now{};
  now.wYear = 2019;
  now.wMonth = 1;
  now.wDay = 22;
  now.wHour = 9;
  now.wMinute = 5;
  // File names, message boxes and archive members carry the local date and minute, so the clock
  // stands still during the export.
  SetFixedLocalTime(&now);
  const CString out = g_MainFolder + L"\\Out";
  ASSERT_TRUE(CreateDirectoryTree(out));
  boxes.Clear();
  {
    // The answers are queued before the command is sent, in the order in which the export asks:
    // data type, export type, folder. Pressing OK at once in the first dialog keeps the
    // pre-operative choice, hence the ## folder below.
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerDialog([&](CDialog& d) {
      ui::PressButton(&d, IDC_PVS_BOTH);
      ui::PressButton(&d, IDOK);
    });
    script.AnswerFolder(out);
    planner->SendMessage(WM_COMMAND, IDC_PLANNER_EXPORT, 0);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogCaptions(), (std::vector<CString>{L"Toric data type", L"PVS export type"}));
  }
  // The clock is released before the checks, because a failing ASSERT below leaves the test at
  // once.
  SetFixedLocalTime(nullptr);

  const CString names = L"Berg, Jr.A_B - " + GuidString(p.id);
  const CString zip = out + L"\\_PVS0_Berg_ Jr.A_B - " + GuidString(p.id) + L"_PVS1_.zip";
  std::vector<std::string> texts;
  for (const auto& b : boxes.Boxes()) texts.push_back(WideToUtf8(b.text.str()));
  // IDC_PVS_BOTH brings one box for each target, the working directory first and the archive
  // second.
  EXPECT_EQ(texts, (std::vector<std::string>{"IOL Data file : \n<01-22-2019 09-05>\n saved successfully.",
                                             "IOL Data zip file : \n<" + WideToUtf8(zip.str()) + ">\n saved successfully."}));
  const CString folder = g_MainFolder + L"\\TPSData\\" + names + L"\\##";
  for (const wchar_t* name : {L"\\01-22-2019 09-05.iol", L"\\01-22-2019 09-05.jpg", L"\\01-22-2019 09-05Gray.jpg"})
    EXPECT_GT(GetFileSize(folder + name), 0) << WideToUtf8(name);
  std::string listing;
  // The -Z1 option prints bare member names, one to a line. The members have the working
  // directory's file names, with its ## and _pvs_ in front.
  ASSERT_EQ(korvane::test::RunProgram({"unzip", "-Z1", MapPath(zip)}, &listing, 60), 0) << listing;
  EXPECT_EQ(listing, "##_pvs_01-22-2019 09-05.iol\n##_pvs_01-22-2019 09-05.jpg\n##_pvs_01-22-2019 09-05Gray.jpg\n");
  EXPECT_EQ(main->m_Display, planner) << "the planner stays on screen";

  LeaveToStartPage(*main);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
