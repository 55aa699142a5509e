// The program ended by SIGTERM or SIGINT from wherever the operator left it: one child process
// per case runs the whole program (its own start, message loop and exit) in this test program,
// is driven to the case's window as an operator reaches it, and signals itself there. The end
// must be orderly: exit status 0, both settings files written and readable, the instrument
// switched off last, and the log naming what was open and what was ended.
#include "tests/app/AppFixture.h"

#include "database/DatabaseDlg.h"
#include "device/CTAcquisitionDlg.h"
#include "device/WFAcquisitionDlg.h"
#include "exam/WFExam.h"
#include "platform/base/Thread.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsStartup.h"
#include "settings/SystemConfig.h"
#include "tests/common/Pace.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/device/WFCaptureByHand.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace apptest {
namespace {

using korvane::test::RunUntil;

enum class Where {
  PatientPage,
  NewPatientDialog,
  BoxInNewPatientDialog,
  ExamPageWithSelection,
  WFAcquisitionLive,
  CTAcquisitionLive,
  WFVerification,
  DatabaseDialog,
  ExitQuestion,
};

struct Case {
  Where where;
  const char* name;
  // What the log must say was ended (empty: nothing was open).
  std::vector<std::string> ended;
  // What the child's log says once the case was reached (empty: nothing to say).
  std::string reached = {};
};

const std::vector<Case>& Cases()
{
  static const std::vector<Case> cases = {
      {Where::PatientPage, "PatientPage", {}},
      {Where::NewPatientDialog, "NewPatientDialog", {"ended dialog \"Patient"}},
      {Where::BoxInNewPatientDialog, "BoxInNewPatientDialog",
       {"ended message box \"Please enter first name.\"", "ended dialog \"Patient"}},
      {Where::ExamPageWithSelection, "ExamPageWithSelection", {}, "[case] selected exams: 1"},
      {Where::WFAcquisitionLive, "WFAcquisitionLive",
       {"asking the running acquisition to stop", "worker has stopped and is joined", "ended dialog"},
       "worker running: 1"},
      {Where::CTAcquisitionLive, "CTAcquisitionLive",
       {"asking the running acquisition to stop", "worker has stopped and is joined", "ended dialog"},
       "worker running: 1"},
      {Where::WFVerification, "WFVerification", {}, "[case] verification shown, accept offered: 1"},
      {Where::DatabaseDialog, "DatabaseDialog", {"ended dialog"}},
      {Where::ExitQuestion, "ExitQuestion", {"ended message box \"Exit the application?\""}},
  };
  return cases;
}


const char kCaseVariable[] = "KORVANE_END_CASE";
const char kSignalVariable[] = "KORVANE_END_SIGNAL";
const char kRootVariable[] = "KORVANE_END_ROOT";

std::string ReadText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// ---- the child: the whole program, driven to its case and signalled there ----

class Child {
public:
  Child(const Case& c, int signal, std::string root) : m_case(c), m_signal(signal), m_root(std::move(root)) {}

  int Run()
  {
    // As the program's own start does before any thread exists: the ending signals go to its
    // watcher only.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    korvane::ui::EnsureApplication();
    ui::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    if (!m_sim.Load()) return 90;
    ui::UiScript script;
    m_script = &script;
    // The boxes the case waits for are real boxes that wait for an answer; the others are
    // answered at once, as the recorder of the other tests does.
    ui::ShowMessageBoxesOffscreen(true);
    SetMessageBoxPresenter([this](const MessageBoxRequest& box) {
      const std::string text = box.text.ToUtf8();
      if ((m_case.where == Where::BoxInNewPatientDialog && text == "Please enter first name.") ||
          (m_case.where == Where::ExitQuestion && text == "Exit the application?")) {
        Raise();
        return korvane::ui::ShowMessageBoxDialog(box);
      }
      std::fprintf(stderr, "[box answered] %s\n", text.c_str());
      return DefaultMessageBoxAnswer(box.flags);
    });
    ui::CallLater(0, [this] { WaitForMainWindow(); });
    const int code = KorvaneMain();
    std::ofstream calls(m_root + "/calls.txt");
    for (const std::string& line : m_sim.Log()) calls << line << "\n";
    calls.close();
    return code;
  }

private:
  CMainWnd* Main() const { return static_cast<CMainWnd*>(AfxGetMainWnd()); }

  // The signal goes to the process, where the program's watcher takes it; the mark tells the
  // parent when its wait for the end begins.
  void Raise()
  {
    if (m_raised) return;
    m_raised = true;
    std::ofstream(m_root + "/signalled") << "1";
    kill(getpid(), m_signal);
  }

  void WaitForMainWindow()
  {
    if (!Main() || !Main()->IsWindowVisible()) {
      ui::CallLater(20, [this] { WaitForMainWindow(); });
      return;
    }
    ui::CallLater(50, [this] { Drive(); });
  }

  // A button of the main window's panel clicked as the operator clicks it.
  void Click(int id)
  {
    CWnd* b = Main()->Button(id);
    CRect r;
    b->GetClientRect(&r);
    ui::Click(b, r.CenterPoint());
    // The button posts its command: it runs here, with whatever dialog it opens.
    ui::RunUntilIdle();
  }

  CPatient StorePatient()
  {
    CPatient p;
    p.lastName = L"Ending";
    p.firstName = L"Eve";
    p.birthYear = 1971;
    p.birthMonth = 6;
    p.birthDay = 2;
    p.sex = 2;
    theDatabase.SavePatient(p);
    return p;
  }

  // The exam page of a patient, reached from the patient list with its button.
  bool OpenExamPage(const CPatient& p)
  {
    CMainWnd* main = Main();
    main->OnRefreshDatabase();
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r)
      if (theDatabase.m_patients[(int)list.GetItemData(r)].id == p.id) {
        list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetSelectionMark(r);
      }
    Click(1001);
    return main->m_Page == 1;
  }

  // A wavefront exam of a new patient taken in Auto, on its verification display before Accept.
  bool ReachVerification()
  {
    CMainWnd* main = Main();
    if (!OpenExamPage(StorePatient())) return false;
    // A still, centred eye, taken as an operator takes one that Auto does not trigger on: the
    // case is the verification display, not how the exam got there.
    VorlickEyeModel eye{};
    m_sim.GetEyeModel(&eye);
    eye.motionPeriod = eye.distancePeriod = 0.0;
    eye.distance = 0.0;
    eye.decentrationX = eye.decentrationY = 0.0;
    m_sim.SetEyeModel(&eye);
    g_Settings.autofixation = 0;
    g_Settings.fogging = 0;
    g_Settings.captureColorImage = 0;
    m_script->AnswerDialog([](CDialog& d) {
      devicetest::TakeWFExamByHand(d);
      CWFAcquisition& w = *static_cast<CWFAcquisitionDlg&>(d).m_wfWorker;
      RunUntil([&] { return w.m_thread == nullptr; }, 60000);
    });
    // The eye's saccades come by the clock, the frames by the machine's pace: on a loaded
    // machine the clock goes slower, so that the eye still holds still over a few frames.
    korvane::test::SetPacedClockRate(1.0);
    Click(1020);
    SetClockRate(1.0);
    const bool shown = main->m_Display != nullptr && main->Button(1040)->IsWindowVisible();
    std::fprintf(stderr, "[case] verification shown, accept offered: %d\n", shown);
    return shown;
  }

  void Drive()
  {
    CMainWnd* main = Main();
    switch (m_case.where) {
    case Where::PatientPage: Raise(); break;
    case Where::NewPatientDialog:
      m_script->AnswerDialog([this](CDialog&) { Raise(); });
      Click(1000);
      break;
    case Where::BoxInNewPatientDialog:
      m_script->AnswerDialog([](CDialog& d) {
        ui::SetText(&d, 1082, L"Halfway");
        ui::PressButton(&d, IDOK);
      });
      Click(1000);
      break;
    case Where::ExamPageWithSelection: {
      const CPatient p = StorePatient();
      CWFExam exam;
      tables_test::MakeWFExam(exam, 16, 1);
      exam.m_header.patientId = p.id;
      exam.m_header.eye = 1;
      exam.m_header.version = 0x06210000;
      theDatabase.SaveExam(exam);
      if (OpenExamPage(p)) {
        CXPListCtrl& list = main->m_ExamLists[0];
        CRect row;
        if (list.GetItemCount() > 0 && list.GetItemRect(0, &row, LVIR_BOUNDS))
          ui::Click(&list, CPoint(row.left + 40, row.CenterPoint().y));
      }
      std::fprintf(stderr, "[case] selected exams: %d\n", main->m_SelCount[0]);
      Raise();
      break;
    }
    case Where::WFAcquisitionLive:
    case Where::CTAcquisitionLive: {
      const bool wf = m_case.where == Where::WFAcquisitionLive;
      if (!OpenExamPage(StorePatient())) break;
      if (wf) {
        // An eye Auto never finds aligned: the acquisition stays live, whatever the machine's
        // pace, instead of capturing by itself before the signal comes.
        VorlickEyeModel eye{};
        m_sim.GetEyeModel(&eye);
        eye.motionPeriod = eye.distancePeriod = 0.0;
        eye.decentrationX = 2500.0;
        eye.decentrationY = 0.0;
        m_sim.SetEyeModel(&eye);
      }
      m_script->AnswerDialog([this, wf](CDialog& d) {
        CLiveVideo* worker = wf ? static_cast<CLiveVideo*>(static_cast<CWFAcquisitionDlg&>(d).m_wfWorker)
                                : static_cast<CLiveVideo*>(static_cast<CCTAcquisitionDlg&>(d).m_ctWorker);
        // Live: frames coming and the worker's thread alive (the wavefront worker counts its
        // exam frames only once Auto found the eye).
        auto frames = [&] {
          return wf ? static_cast<CWFAcquisitionDlg&>(d).m_wfWorker->m_framesInLoop.load() : (int)worker->m_frameCount;
        };
        RunUntil([&] { return frames() > 2; }, 30000);
        std::fprintf(stderr, "[case] live frames: %d, worker running: %d\n", frames(), worker->m_thread != nullptr);
        Raise();
      });
      Click(wf ? 1020 : 1021);
      break;
    }
    case Where::WFVerification: ReachVerification(); break;
    case Where::DatabaseDialog: {
      // Its panel button has no command yet: the dialog is opened as that command would open it.
      m_script->AnswerDialog([this](CDialog&) { Raise(); });
      CDatabaseDlg dialog(main);
      dialog.DoModal();
      break;
    }
    case Where::ExitQuestion: ui::PressKey(main, VK_ESCAPE); break;
    }
    // A case that could not be reached still ends, and its checks say what went wrong.
    Raise();
  }

  const Case& m_case;
  int m_signal;
  std::string m_root;
  devicetest::VorlickDriver m_sim;
  ui::UiScript* m_script = nullptr;
  bool m_raised = false;
};

// Runs the child instead of the tests when this process was started as one.
class ChildMode : public ::testing::Environment {
public:
  void SetUp() override
  {
    const char* name = getenv(kCaseVariable);
    if (!name) return;
    const char* root = getenv(kRootVariable);
    const char* signal = getenv(kSignalVariable);
    int code = 91;
    std::vector<Case> cases = Cases();
    for (const Case& c : cases)
      if (root && signal && std::string(c.name) == name) {
        // The test program's own private root is not needed by the child.
        if (const char* own = getenv("KORVANE_ROOT")) korvane::test::RemoveTree(own);
        setenv("KORVANE_ROOT", root, 1);
        code = Child(c, atoi(signal), root).Run();
      }
    std::fflush(nullptr);
    _exit(code);
  }
};

[[maybe_unused]] ::testing::Environment* const s_childMode = ::testing::AddGlobalTestEnvironment(new ChildMode);

// ---- the parent: one child per case and signal ----

// The child for a case on root, its output in log.
pid_t StartChild(const Case& c, int signal, const std::string& root, const std::string& log)
{
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  // Environments are set up only when some test is to run: the child is given this one.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  pid_t pid = fork();
  if (pid != 0) return pid;
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, 1);
  dup2(fd, 2);
  setenv(kCaseVariable, c.name, 1);
  setenv(kSignalVariable, std::to_string(signal).c_str(), 1);
  setenv(kRootVariable, root.c_str(), 1);
  execl(self, self, filter.c_str(), (char*)nullptr);
  _exit(127);
}

struct Row {
  Case c;
  int signal;
  int databaseType;  // 0 the embedded database, 1 the MySQL module on the tests' server
};

void PrintTo(const Row& row, std::ostream* out)
{
  *out << row.c.name << " " << row.signal << " database " << row.databaseType;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
  return std::string(info.param.c.name) + (info.param.signal == SIGTERM ? "_SIGTERM" : "_SIGINT") +
         (info.param.databaseType == 1 ? "_MySql" : "");
}

std::vector<Row> Rows()
{
  std::vector<Row> rows;
  for (int database : {0, 1})
    for (const Case& c : Cases())
      for (int s : {SIGTERM, SIGINT}) rows.push_back({c, s, database});
  return rows;
}

class EndInOrderTest : public korvane::test::DataRootTest, public ::testing::WithParamInterface<Row> {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    WriteSystemIni(1);
    // The child inherits the server's data source through the environment.
    if (GetParam().databaseType == 1) UseMySqlDatabase();
  }
};

TEST_P(EndInOrderTest, EndsInOrderFromWhereverTheProgramIs)
{
  const Row& row = GetParam();
  const std::string log = m_root + "/program.log";
  const pid_t pid = StartChild(row.c, row.signal, m_root, log);
  ASSERT_GT(pid, 0);
  int status = 0;
  auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
  // Reaching the case may take a whole capture on a loaded machine.
  bool gone = false;
  ASSERT_TRUE(RunUntil([&] { return Exists(m_root + "/signalled") || (gone = ended()); }, 120000))
      << ReadText(log);
  ASSERT_FALSE(gone) << "the program ended before its case was reached\n" << ReadText(log);
  // The grace a system shut-down gives before its SIGKILL (the run under a real X server sets
  // a session's log-off grace).
  int graceMs = 10000;
  if (const char* grace = getenv("KORVANE_END_GRACE_MS")) graceMs = atoi(grace) > 0 ? atoi(grace) : graceMs;
  const bool inTime = RunUntil(ended, graceMs);
  if (!inTime) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string text = ReadText(log);
  ASSERT_TRUE(inTime) << "no end within the grace\n" << text;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;

  EXPECT_NE(text.find(row.signal == SIGTERM ? "[End] SIGTERM: ending in order" : "[End] SIGINT: ending in order"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[End] open: "), std::string::npos) << text;
  if (!row.c.reached.empty()) {
    EXPECT_NE(text.find(row.c.reached), std::string::npos) << "case not reached\n" << text;
  }
  size_t at = 0;
  for (const std::string& what : row.c.ended) {
    at = text.find(what, at);
    EXPECT_NE(at, std::string::npos) << "not logged in order: " << what << "\n" << text;
    if (at == std::string::npos) break;
  }
  EXPECT_NE(text.find("[End] every loop ended after"), std::string::npos) << text;

  // Both settings files whole and taken by the loader as this version's own.
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\settings620"), 92160);
  EXPECT_EQ(UnpackedSize(L"C:\\Halden\\newsettings620"), 465096);
  LoadSystemConfig();
  LoadSettingsFiles();
  EXPECT_EQ(g_SettingsMigrated, 0);

  // The unit and the lights off at the very end, after the exit routine's own switch-off.
  std::vector<std::string> calls;
  std::istringstream lines(ReadText(m_root + "/calls.txt"));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  const std::vector<std::string> last = {
      "SetPowerState(0, 4)",
      "SetPowerState(0, 128)",
      "SetPowerState(0, 8)",
      "SetPowerState(0, 1)",
      "SetPowerState(0, 64)",
      "SetPowerState(0, 32)",
      "SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)",
      "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)",
      "SetIlluminationLevels(-1, -1, 0, -1, -1, -1, -1, -1)",
  };
  ASSERT_GE(calls.size(), last.size() + 2) << text;
  EXPECT_EQ(std::vector<std::string>(calls.end() - (long)last.size(), calls.end()), last);
  const std::vector<std::string> exitRoutine(calls.end() - (long)last.size() - 2, calls.end() - (long)last.size());
  EXPECT_EQ(exitRoutine, (std::vector<std::string>{"SetPowerState(0, 8)", "ClearNotifications()"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndInOrderTest, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace apptest
