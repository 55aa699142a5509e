// Edit, delete and AR/KR on the exam page of the running program: which dialog or message each
// selection gets, what deleting does to partners and side records, and the record on the line.
#include "tests/app/RunnerFixture.h"

#include "exam/ExamAveDlg.h"
#include "exam/ExamDlg.h"
#include "exam/RecordFiles.h"
#include "platform/serial/Serial.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/verification/SimulatedExam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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

// A still model eye of the given minus-cylinder refraction at the corneal plane, as the simulated
// instrument takes it; the terms are those over 3 mm that give it (c4 = −SE·r²/(4√3), the
// cylinder's magnitude |C|·r²/(4√6), its doubled plus-cylinder angle on terms 3 and 5).
CWFExam TakeRefraction(double sphere, double cylinder, int minusAxis)
{
  CWFExam exam;
  verificationtest::TakeSimulatedExam(exam, [=](VorlickEyeModel& eye) {
    for (double& z : eye.zernike) z = 0.0;
    const double pi = std::acos(-1.0), r2 = 9.0;
    const double se = sphere + cylinder / 2.0, magnitude = std::fabs(cylinder) * r2 / (4.0 * std::sqrt(6.0));
    const double doubled = 2.0 * ((minusAxis + 90) % 180) * pi / 180.0;
    eye.zernike[4] = -se * r2 / (4.0 * std::sqrt(3.0));
    eye.zernike[3] = magnitude * std::sin(doubled);
    eye.zernike[5] = magnitude * std::cos(doubled);
  });
  return exam;
}

// Send AR/KR of real exams: the record on the line, field by field.
class ArKrTest : public RunnerTest {
protected:
  void SetUp() override
  {
    RunnerTest::SetUp();
    // Taken before the program starts (the taking resets the simulator), once per process.
    Right();
    Left();
    SimulatedCT();
    StartProgram();
    g_Settings.plusCylinder = 0;
    m_patient = AddPatient();
    OpenExamPageOf(m_patient);
  }
  // −4.50 −1.75 × 30 and +4.75 −3.75 × 150 at the cornea: at 12 mm −4.757 −2.000 (SE −5.757) and
  // +4.494 −3.506 (SE +2.741), to the quarter dioptre −4.75 −2.00 (−5.75) and +4.50 −3.50 (+2.75),
  // each a tenth of a dioptre from the next step and from what the cornea's plane would give.
  static const CWFExam& Right()
  {
    static const CWFExam e = TakeRefraction(-4.5, -1.75, 30);
    return e;
  }
  static const CWFExam& Left()
  {
    static const CWFExam e = TakeRefraction(4.75, -3.75, 150);
    return e;
  }
  template <class Exam>
  GUID Store(Exam exam, int eye)
  {
    exam.m_header.examId = NewGuid();
    Stamp(exam.m_header, m_patient, eye, GUID_NULL, GUID_NULL, 9);
    exam.m_header.seriesNumber = 1;
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  void Refill()
  {
    main->m_ExamListValid = 0;
    main->FillExamLists();
  }
  CPatient m_patient;
};

// A number field of the record: its width, and its value within tol of expected.
void ExpectNumber(const std::string& record, size_t at, size_t width, double expected, double tol, const char* what)
{
  ASSERT_LE(at + width, record.size()) << what;
  const std::string field = record.substr(at, width);
  EXPECT_EQ(field.find_first_not_of(" 0123456789."), std::string::npos) << what << ": \"" << field << '"';
  EXPECT_NE(field.back(), ' ') << what << " is right-aligned: \"" << field << '"';
  EXPECT_NEAR(std::strtod(field.c_str(), nullptr), expected, tol) << what << ": \"" << field << '"';
}

// The keratometry block of the simulated cornea: flat 7.85 mm at 10°, steep 7.65 mm at 100°.
void ExpectKeratometry(const std::string& record, size_t at, const char* eye)
{
  SCOPED_TRACE(eye);
  const double flatK = 337.5 / 7.85, steepK = 337.5 / 7.65;
  ExpectNumber(record, at, 5, 7.85, 0.03, "flat radius");
  ExpectNumber(record, at + 5, 5, flatK, 0.15, "flat K");
  ExpectNumber(record, at + 10, 3, 10, 2, "flat axis");
  ExpectNumber(record, at + 13, 5, 7.65, 0.03, "steep radius");
  ExpectNumber(record, at + 18, 5, steepK, 0.15, "steep K");
  ExpectNumber(record, at + 23, 3, 100, 2, "steep axis");
  ExpectNumber(record, at + 26, 5, 7.75, 0.03, "mean radius");
  EXPECT_EQ(record.substr(at + 31, 1), "+");
  ExpectNumber(record, at + 32, 5, steepK - flatK, 0.15, "cylinder");
  EXPECT_EQ(record.substr(at + 37, 3), record.substr(at + 23, 3)) << "the steep axis again";
}

TEST_F(ArKrTest, SendsOneExamPerListWithEveryFieldOfTheRecord)
{
  serialtest::PseudoTerminal pty;
  ASSERT_TRUE(pty.Ok());
  ASSERT_TRUE(SetCommPortDevice(L"COM7", CString(pty.SlaveName().c_str())));
  const GUID r1 = Store(Right(), 1), r2 = Store(Right(), 1), l1 = Store(Left(), 2);
  const GUID cr = Store(SimulatedCT(), 1), cl = Store(SimulatedCT(), 2);
  Refill();

  Select({{1, r1}, {1, r2}});
  Command(1028);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Invalid exam selection."});

  Select({{1, r1}, {2, l1}, {3, cr}, {4, cl}});
  boxes.Clear();
  int prompts = 0;
  const auto now = [] {
    const std::time_t t = std::time(nullptr);
    return *std::localtime(&t);
  };
  const std::tm before = now();
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++prompts;
      ui::SetText(&d, 5535, L"7");
      ui::PressButton(&d, IDOK);
    });
    Command(1028);
  }
  const std::tm after = now();
  EXPECT_EQ(prompts, 1);
  const std::string record = pty.ReadAll(50);
  ASSERT_EQ(record.size(), 429u) << record;

  EXPECT_EQ(record.substr(0, 58), std::string("@\rKR-8000        000.00      \r") + std::string(13, ' ') + "\r" +
                                      std::string(13, ' ') + "\r");
  EXPECT_EQ(record.substr(58, 2), "00");
  EXPECT_TRUE(std::isdigit((unsigned char)record[60]) && std::isdigit((unsigned char)record[61])) << record.substr(58, 4);
  EXPECT_EQ(record.substr(62, 3), "\r*\r");
  // The local date and time of sending, to the minute.
  const auto stamp = [](const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%i_%02i_%02i %s %02i:%02i\r", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour < 12 ? "AM" : "PM", t.tm_hour % 12, t.tm_min);
    return std::string(text);
  };
  const std::string sent = record.substr(65, 20);
  EXPECT_TRUE(sent == stamp(before) || sent == stamp(after)) << '"' << sent << "\" against \"" << stamp(before) << '"';

  EXPECT_EQ(record.substr(85, 23), "- 4.75- 2.00 30\r- 5.75\r");
  ExpectKeratometry(record, 108, "right");
  EXPECT_EQ(record.substr(148, 102), "\r" + std::string(100, ' ') + "\r");
  EXPECT_EQ(record.substr(250, 23), "+ 4.50- 3.50150\r+ 2.75\r");
  ExpectKeratometry(record, 273, "left");
  EXPECT_EQ(record.substr(313, 102), "\r" + std::string(100, ' ') + "\r");
  EXPECT_EQ(record.substr(415), "65.0\r12.00\r*\r\x04");

  // The operator sees what went out.
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], CString(L"429 bytes transferred:\n") + CString(record.c_str()));
  EXPECT_EQ(main->m_WFExams[0], nullptr);
  EXPECT_EQ(main->m_CTExams[0], nullptr);
}

}  // namespace
}  // namespace apptest
