// The exam display page's tools in the running program: the toric planner's pre-operative
// values and its screen, Export Order's checks and its edit-and-save loop, and the study values
// a screen save writes.
#include "tests/app/RunnerFixture.h"

#include "app/PreopDialogHook.h"
#include "exam/ExamDlg.h"
#include "exam/Refraction.h"
#include "export/DicomImport.h"
#include "foundation/GuidText.h"
#include "planner/PlannerDialogs.h"
#include "planner/PreopMarlixDataDlg.h"
#include "planner/PreopToricData.h"

namespace apptest {
namespace {

std::vector<CPreopToricData> g_dialogRecords;
int g_dialogAnswer = IDOK;
int RecordingPreopDialog(CWnd*, CPreopToricData* record, BOOL, BOOL)
{
  g_dialogRecords.push_back(*record);
  return g_dialogAnswer;
}

class ExportToolTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    StartProgram();
    GiveExams();
    SetPreopDataDialogHook(&RecordingPreopDialog);
  }
  void TearDown() override
  {
    SetPreopDataDialogHook(nullptr);
    g_dialogRecords.clear();
    g_dialogAnswer = IDOK;
    RunnerTest::TearDown();
  }
};

// The second-order coefficient whose plus cylinder over a 2 mm radius is the one asked for.
double AstigmatismFor(double cylinder)
{
  CZernikeSurface unit;
  unit.m_r = 2000.0;
  unit.m_c[5] = 1.0;
  double se = 0, sphere = 0, cyl = 0;
  int axis = 0;
  ZernikeToRefraction(0, unit, 1, se, sphere, cyl, axis);
  return cylinder / cyl;
}

TEST_F(ExportToolTest, ToricPlannerRoundsTheCornealCylinderAndOpensOnce)
{
  struct Case {
    double cylinder, stored;
  };
  for (const Case& c : {Case{1.234, 1.23}, Case{1.236, 1.24}}) {
    main->DeleteDisplay();
    main->m_DisplayId = 20;
    CCTExam& ct = *main->m_CTExams[0];
    ct.m_cornea = CZernikeSurface();
    ct.m_cornea.m_r = 2000.0;
    ct.m_cornea.m_c[5] = AstigmatismFor(c.cylinder);
    ct.m_simKValid = 0;
    ct.m_preopToric.simKCyl = 3.5;
    g_dialogRecords.clear();
    g_made.clear();
    Command(1061);
    ASSERT_EQ(g_dialogRecords.size(), 1u);
    const CPreopToricData& p = g_dialogRecords[0];
    EXPECT_NEAR(p.cornealWfCyl, c.stored, 1e-9) << c.cylinder;
    EXPECT_NEAR(p.cornealCyl, c.stored, 1e-9) << c.cylinder;
    EXPECT_EQ(p.simKCyl, 3.5) << "without valid Sim K the record keeps its own";
    EXPECT_EQ(p.adjustmentDone, 0);
    ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CPlannerWnd"});
    EXPECT_EQ(g_made[0].request.records, RecordsOf(Records::ToricPlanner));
    EXPECT_EQ(main->m_DisplayId, 42);
    EXPECT_EQ(g_CurrentCTDisplay, -1);
    // Pressed again while the planner is shown: nothing.
    Command(1061);
    EXPECT_EQ(g_dialogRecords.size(), 1u);
  }
  // A cancelled dialog outside a task keeps the screen.
  main->m_DisplayId = 20;
  CWnd* shown = main->m_Display;
  g_dialogAnswer = IDCANCEL;
  Command(1061);
  EXPECT_EQ(main->m_Display, shown);
  EXPECT_EQ(main->m_DisplayId, 20);
}

// The program's own hook: the topography edition's pre-operative dialog on the exam's record.
TEST_F(ExportToolTest, ToricPlannerOpensTheEditionsPreOperativeDialog)
{
  SetPreopDataDialogHook(&OpenPreopDataDialog);
  main->DeleteDisplay();
  main->m_DisplayId = 20;
  ui::UiScript script;
  bool opened = false;
  script.AnswerDialog([&](CDialog& d) {
    opened = dynamic_cast<CPreopMarlixDataDlg*>(&d) != nullptr;
    ui::PressButton(&d, IDCANCEL);
  });
  g_made.clear();
  Command(1061);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(g_made.empty()) << "a cancelled dialog makes no planner";
  EXPECT_EQ(main->m_DisplayId, 20);
}

TEST_F(ExportToolTest, ExportOrderNamesTheFirstMissingValueAndChecksAgainAfterTheSave)
{
  const CPatient p = AddPatient();
  CWFExam& e = *main->m_WFExams[0];
  e.m_header.patientId = p.id;
  e.m_header.clinicId = NewGuid();
  e.m_header.physicianId = GUID_NULL;
  boxes.Answer(IDYES);
  int dialogs = 0;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++dialogs;
      CWFExam& x = *static_cast<CWFExam*>(static_cast<CExamDlg&>(d).m_exam);
      x.m_header.physicianId = NewGuid();
      x.m_trialLensPower = 2.0;
      x.m_baseCurve = 1;
      x.m_manifestSphere = -1.0;
      x.m_manifestCylinder = 0.5;
      x.m_manifestAxis = 90;
      d.EndDialog(IDOK);
    });
    script.AnswerFile({});
    Command(1063);
  }
  EXPECT_EQ(dialogs, 1);
  const std::vector<CString> texts = BoxTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], CString(L"Have you verified lens dots placements?"));
  EXPECT_EQ(texts[1], CString(L"Physician is not specified."));
  for (size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(texts[i].Find(L"specified"), -1) << texts[i].ToUtf8();
  EXPECT_EQ(std::count(g_saved.begin(), g_saved.end(), e.m_header.examId), 1);

  // No to the question does nothing.
  boxes.Clear();
  boxes.Answer(IDNO);
  e.m_header.clinicId = GUID_NULL;
  Command(1063);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Have you verified lens dots placements?"});
}

TEST_F(ExportToolTest, SaveScreenOfANewTopographyExamNamesTheStudyOnce)
{
  main->FreeExams();
  main->m_CTExams[0] = new CCTExam();
  tables_test::MakeCTExam(*main->m_CTExams[0], true);
  CCTExam& ct = *main->m_CTExams[0];
  ct.m_header.eye = 1;
  ct.m_header.year = 2025;
  ct.m_header.month = 7;
  ct.m_header.day = 4;
  ct.m_header.hour = 8;
  ct.m_header.minute = 5;
  ct.m_header.second = 9;
  main->m_SelCTTotal = 0;
  main->m_DisplayId = 12;
  main->m_Display = new CMemWnd();
  static_cast<CMemWnd*>(main->m_Display)->Create(CRect(0, 0, 64, 48), main);
  for (int round = 0; round < 2; ++round) {
    const CString file = FormatString(L"C:\\Halden\\shot%i.dcm", round);
    {
      ui::UiScript script;
      script.AnswerFile({file});
      Command(1065);
    }
    DicomPatientRecord read;
    ASSERT_EQ(ReadDicomPatientW(CString(Utf8ToWide(MapPath(file)).c_str()), &read), 1) << round;
    EXPECT_EQ(read.StudyDescription, CString(L"OD Corneal Topography")) << round;
    EXPECT_EQ(main->m_DicomRecord.StudyDate, CString(L"20250704"));
    EXPECT_EQ(main->m_DicomRecord.StudyTime, CString(L"080509"));
    EXPECT_EQ(main->m_DicomRecord.SeriesInstanceUID, GuidString(ct.m_header.examId));
    EXPECT_TRUE(main->m_DicomRecord.StudyDescription.IsEmpty());
  }
}

}  // namespace
}  // namespace apptest
