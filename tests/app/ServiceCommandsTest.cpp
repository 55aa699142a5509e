// The main window's thin handlers reached by their keys: database settings and the buttons that
// follow it, the service passwords per edition, F9's calibration copy, select all and Esc from
// the planner's full-screen image.
#include "tests/app/RunnerFixture.h"

#include "database/DatabaseDlg.h"
#include "database/PasswordDlg.h"
#include "device/AlignmentDlg.h"
#include "device/CalDlg.h"

namespace apptest {
namespace {

// Each test sends a key press to the running main window and lets the message loop go idle before
// it checks anything. Dialogs are answered by callbacks queued on a UiScript beforehand, since the
// key press itself brings them up. AfterPassword turns such a run into a list of dialog names, so
// a refused password shows as a list of one entry and an accepted one as two.
class ServiceKeyTest : public RunnerTest {
protected:
  // Which dialogs a key brings up after the password prompt answered with the text.
  std::vector<std::string> AfterPassword(UINT key, const wchar_t* typed)
  {
    std::vector<std::string> seen;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      seen.push_back(dynamic_cast<CPasswordDlg*>(&d) ? "password" : "other");
      static_cast<CPasswordDlg&>(d).m_password = typed;
      d.EndDialog(IDOK);
    });
    // Reached only if the password was accepted; otherwise this answer stays unused and the list
    // ends at "password". Cancelling closes the tool without applying anything.
    script.AnswerDialog([&](CDialog& d) {
      seen.push_back(dynamic_cast<CCalDlg*>(&d) ? "calibration" : dynamic_cast<CAlignmentDlg*>(&d) ? "alignment" : "other");
      d.EndDialog(IDCANCEL);
    });
    ui::PressKey(main, key, false, true);
    ui::RunUntilIdle();
    return seen;
  }
};

TEST_F(ServiceKeyTest, DatabaseTypeChosenWithCtrlDSetsThePatientButtons)
{
  StartProgram();
  const int jetType = 0;
  const CString folder = L"C:\\Halden\\Data\\MSJet";
  struct Case {
    int type;
    int enabled;
  };
  // The order matters: type 2 first switches the buttons off, so finding them on after the Jet
  // case shows that the handler enables them again, not that they were left as they started.
  for (const Case& c : {Case{2, 0}, Case{jetType, 1}}) {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto& db = static_cast<CDatabaseDlg&>(d);
      db.m_type = c.type;
      db.m_folder = folder;
      db.m_file = L"C:\\Halden\\Data\\old.mdb";
      d.EndDialog(IDOK);
    });
    ui::PressKey(main, 'D', false, true);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogsSeen(), 1);
    for (int id : {1000, 1003, 1004}) EXPECT_EQ(main->Button(id)->m_Enabled, c.enabled) << id << " type " << c.type;
  }
}

TEST_F(ServiceKeyTest, EachToolTakesOnlyItsOwnPassword)
{
  for (int edition : {1, 5}) {
    StartProgram(edition);
    // The password for W depends on the edition, while the one for Q is the same in both. In
    // edition 5 the two tools therefore have different passwords, and in edition 1 they share one.
    const wchar_t* calibrationPassword = edition == 5 ? L"wopsenkrail" : L"mobrix";
    const wchar_t* otherPassword = edition == 5 ? L"mobrix" : L"wopsenkrail";
    EXPECT_EQ(AfterPassword('W', calibrationPassword), (std::vector<std::string>{"password", "calibration"})) << edition;
    EXPECT_EQ(AfterPassword('W', otherPassword), std::vector<std::string>{"password"}) << edition;
    // The capitals tell something only in edition 1, where the same word in small letters is
    // accepted; in edition 5 the word is wrong in either case.
    EXPECT_EQ(AfterPassword('W', L"MOBRIX"), std::vector<std::string>{"password"}) << edition;
    EXPECT_EQ(AfterPassword('Q', L"mobrix"), (std::vector<std::string>{"password", "alignment"})) << edition;
    EXPECT_EQ(AfterPassword('Q', L"wopsenkrail"), std::vector<std::string>{"password"}) << edition;
    EXPECT_TRUE(boxes.Boxes().empty());
    Stop();
  }
}

TEST_F(ServiceKeyTest, F9ShowsTheExamsCalibrationCopyOnTheVerificationDisplaysOnly)
{
  StartProgram();
  GiveExams();
  for (int id : {12, 1, 13}) {
    main->m_DisplayId = id;
    // These starting values are what display 13 must leave behind, as no calibration is expected
    // there.
    CCalibration* shown = nullptr;
    bool viewing = false;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      shown = static_cast<CCalDlg&>(d).m_record;
      viewing = static_cast<CCalDlg&>(d).m_viewing;
      d.EndDialog(IDCANCEL);
    });
    ui::PressKey(main, VK_F9);
    ui::RunUntilIdle();
    // Compared by address: the dialog must be given the calibration held inside the first exam of
    // the matching kind, not an equal one from elsewhere.
    CCalibration* expected = id == 12 ? &main->m_CTExams[0]->m_calibration : id == 1 ? &main->m_WFExams[0]->m_calibration : nullptr;
    EXPECT_EQ(shown, expected) << id;
    EXPECT_EQ(viewing, expected != nullptr) << id;
  }
}

// F1 is driven with the stand-in viewer in HelpTest, the only test that reads the help's files.
TEST_F(ServiceKeyTest, CtrlASelectsEveryPatient)
{
  StartProgram();
  for (int i = 0; i < 3; ++i) AddPatient();
  // The list is refilled from the database first, so that the three added patients have rows to
  // select.
  main->OnRefreshDatabase();
  ui::PressKey(main, 'A', false, true);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_PatientList.GetSelectedCount(), 3u);
}

TEST_F(ServiceKeyTest, EscFromThePlannerImageReturnsToThePlannerAndItsPanel)
{
  StartProgram();
  GiveExams();
  main->ShowDisplayCommands();
  main->m_Display = CreateDisplayWindow("CWFCTSumWnd", MainDisplayRequest(*main, nullptr));
  main->m_PlanBigWnd = CreateDisplayWindow("CWFCTSumWnd", MainDisplayRequest(*main, nullptr));
  // Hidden by hand, so that its being visible at the end can only come from Esc.
  main->m_Display->ShowWindow(SW_HIDE);
  main->HideDisplayPage();
  // 43 is the full-screen image and 42 the planner that Esc goes back to; panel kind 2 is the one
  // whose button 1057 must reappear.
  main->m_DisplayId = 43;
  main->m_PlanPanelKind = 2;
  ui::PressKey(main, VK_ESCAPE);
  ui::RunUntilIdle();
  EXPECT_EQ(main->m_Page, 3);
  EXPECT_EQ(main->m_DisplayId, 42);
  EXPECT_TRUE(main->m_Display->IsWindowVisible());
  EXPECT_FALSE(main->m_PlanBigWnd->IsWindowVisible());
  EXPECT_TRUE(main->Button(1057)->IsWindowVisible()) << "the combined panel";
  // Esc leaves the image only; the loaded exams stay.
  EXPECT_NE(main->m_WFExams[0], nullptr);
}

}  // namespace
}  // namespace apptest
