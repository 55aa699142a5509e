// Edit, delete and AR/KR on the exam page of the running program: which dialog or message each
// selection gets, what deleting does to partners and side records, and the record on the line.
#include "tests/app/RunnerFixture.h"

#include "exam/ExamAveDlg.h"
#include "exam/ExamDlg.h"
#include "exam/RecordFiles.h"
#include "platform/serial/Serial.h"
#include "tests/serial/PseudoTerminal.h"

namespace apptest {
namespace {

class ExamEditTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    StartProgram();
    m_patient = AddPatient();
    OpenExamPageOf(m_patient);
  }
  void Refill()
  {
    main->m_ExamListValid = 0;
    main->FillExamLists();
  }
  bool Stored(const GUID& id) { return theDatabase.m_GetExamSize(&id) > 0; }
  GUID StoredLink(const GUID& id, int type)
  {
    double scan = 0.0;
    int images = 0;
    return theDatabase.PeekExam(id, scan, images, type);
  }
  CPatient m_patient;
};

TEST_F(ExamEditTest, EditOpensTheDialogTheSelectionCallsFor)
{
  const GUID r1 = AddWF(m_patient, 1, 1), r2 = AddWF(m_patient, 1, 2, GUID_NULL, 6000.0, 10);
  const GUID l1 = AddWF(m_patient, 2, 1), c1 = AddCT(m_patient, 1);
  Refill();
  const CString mixed = L"Please select only one exam, or select mutiple OD or OS WF exams.";
  struct Case {
    std::vector<std::pair<int, GUID>> rows;
    const char* dialog;  // "ave", "exam" or none
    const wchar_t* message;
  };
  const Case cases[] = {
    {{}, nullptr, L"No exam is selected."},
    {{{1, r1}, {1, r2}}, "ave", nullptr},
    {{{1, r1}, {2, l1}}, nullptr, mixed},
    {{{1, r1}, {3, c1}}, nullptr, mixed},
    {{{3, c1}}, "exam", nullptr},
  };
  for (const Case& c : cases) {
    Select(c.rows);
    boxes.Clear();
    std::string seen;
    {
      ui::UiScript script;
      script.AnswerDialog([&](CDialog& d) {
        seen = dynamic_cast<CExamAveDlg*>(&d) ? "ave" : dynamic_cast<CExamDlg*>(&d) ? "exam" : "other";
        d.EndDialog(IDCANCEL);
      });
      Command(1024);
    }
    EXPECT_EQ(seen, c.dialog ? c.dialog : "") << c.rows.size();
    EXPECT_EQ(BoxTexts(), c.message ? std::vector<CString>{c.message} : std::vector<CString>{}) << c.rows.size();
  }
}

TEST_F(ExamEditTest, EditedEyeIsStoredAndTheSelectionGoes)
{
  const GUID id = AddWF(m_patient, 1);
  Refill();
  Select({{1, id}});
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      // The eye change the service override makes, then OK.
      static_cast<CExamDlg&>(d).m_exam->m_header.eye = 2;
      static_cast<CExamDlg&>(d).m_exam->m_header.note = L"moved";
      d.EndDialog(IDOK);
    });
    Command(1024);
  }
  EXPECT_EQ(main->m_SelWFTotal, 0);
  EXPECT_EQ(ListGuids(1), std::vector<GUID>{});
  EXPECT_EQ(ListGuids(2), std::vector<GUID>{id});
  EXPECT_EQ(main->m_WFExams[0], nullptr);  // released after the edit
}

TEST_F(ExamEditTest, DeletingOnePairMemberUnlinksTheOtherAndTakesItsSideRecord)
{
  for (int kept : {1, 3}) {  // delete the topography exam, then the wavefront exam, of a pair
    auto [wf, ct] = AddPair(m_patient, 1);
    CExamSideRecord side{};
    side.zernike[4] = 1.5;
    SaveExamSideFile(side, GetExamSideFilePath(wf));
    Refill();
    Select({{kept == 1 ? 3 : 1, kept == 1 ? ct : wf}});
    boxes.Clear();
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    Command(1025);
    ASSERT_EQ(BoxTexts(), (std::vector<CString>{L"Delete selected exams?",
                                                 L"You are about to remove selected exams\nfrom the database. Are you sure?"}));
    const GUID stay = kept == 1 ? wf : ct, gone = kept == 1 ? ct : wf;
    EXPECT_FALSE(Stored(gone));
    ASSERT_TRUE(Stored(stay));
    EXPECT_EQ(StoredLink(stay, kept == 1 ? 1 : 2), GUID_NULL);
    // Only a deleted wavefront exam takes its side record with it.
    EXPECT_EQ(FileExists(GetExamSideFilePath(wf)), kept == 1 ? TRUE : FALSE);
    EXPECT_EQ(ListGuids(kept), std::vector<GUID>{stay});
    EXPECT_EQ(main->m_SelWFTotal + main->m_SelCTTotal, 0);
    theDatabase.m_DeleteExam(&stay);
    DeleteFile(GetExamSideFilePath(wf));
  }
}

TEST_F(ExamEditTest, NoToEitherQuestionOrNoModuleDeletesNothing)
{
  auto [wf, ct] = AddPair(m_patient, 2);
  CExamSideRecord side{};
  SaveExamSideFile(side, GetExamSideFilePath(wf));
  Refill();
  for (int no : {0, 1, 2}) {
    Select({{2, wf}});
    boxes.Clear();
    if (no == 0) boxes.Answer(IDNO);
    if (no == 1) {
      boxes.Answer(IDYES);
      boxes.Answer(IDNO);
    }
    PFN_DeleteExam module = theDatabase.m_DeleteExam;
    HMODULE handle = theDatabase.m_module;
    if (no == 2) {
      // Both answered Yes, but no module is loaded.
      boxes.Answer(IDYES);
      boxes.Answer(IDYES);
      theDatabase.m_module = nullptr;
    }
    Command(1025);
    theDatabase.m_module = handle;
    theDatabase.m_DeleteExam = module;
    EXPECT_TRUE(Stored(wf)) << no;
    EXPECT_EQ(StoredLink(ct, 2), wf) << no;
    EXPECT_TRUE(FileExists(GetExamSideFilePath(wf))) << no;
  }
}

TEST_F(ExamEditTest, ArKrSendsOneExamPerListOverTheLine)
{
  serialtest::PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(SetCommPortDevice(L"COM7", CString(pty.SlaveName().c_str())));
  const GUID r1 = AddWF(m_patient, 1, 1), r2 = AddWF(m_patient, 1, 2, GUID_NULL, 6000.0, 10);
  const GUID l1 = AddWF(m_patient, 2), cr = AddCT(m_patient, 1), cl = AddCT(m_patient, 2);
  Refill();

  Select({{1, r1}, {1, r2}});
  Command(1028);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Invalid exam selection."});

  Select({{1, r1}, {2, l1}, {3, cr}, {4, cl}});
  boxes.Clear();
  int prompts = 0;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++prompts;
      ui::SetText(&d, 5535, L"7");
      ui::PressButton(&d, IDOK);
    });
    Command(1028);
  }
  EXPECT_EQ(prompts, 1);
  const std::string line = pty.ReadAll(50);
  ASSERT_GT(line.size(), 400u);
  EXPECT_EQ(line.substr(0, 17), "@\rKR-8000        ");
  EXPECT_EQ(line.back(), '\x04');
  // Both eyes' keratometry blocks carry values.
  EXPECT_EQ(std::count(line.begin(), line.end(), '.') >= 8, true);
  EXPECT_EQ(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_CTExams[0], nullptr);
}

}  // namespace
}  // namespace apptest
