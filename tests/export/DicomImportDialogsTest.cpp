// The dialogs of the DICOM patient import, driven as the operator uses them: the import source,
// the worklist query (against DCMTK's worklist server), the choice of records and the merge of
// a re-imported patient. Their pictures stay in a folder named in the output, to be looked at.
#include "database/Patient.h"
#include "display/MemWnd.h"
#include "export/DicomMWLRecDlg.h"
#include "export/DicomMWLResDlg.h"
#include "export/DicomSelTypeDlg.h"
#include "export/DicomText.h"
#include "export/SameDicomPatientDlg.h"
#include "foundation/GuidText.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/TestDriver.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/common/TextFit.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/WorklistServer.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

namespace ui = korvane::ui::test;
using korvane::test::WorklistServer;

// Used twice: as the station name in the worklist server's entries and as the text that Query
// types into the Local AE box. Change it here so that both sides keep agreeing.
const char kLocalAE[] = "KORVANE";

// Converts to UTF-8 so that text beyond ASCII can be streamed into failure messages and compared
// as plain strings. A wide literal or table entry converts to CString on the way in.
std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

// Gives the path for one picture from its bare name. With KORVANE_RENDER_DIR set to /tmp/p,
// "merge-all" becomes /tmp/p/merge-all.png.
CString PicturePath(const char* name)
{
  // The static's initialiser runs on the first call only, so one folder is chosen and printed per
  // run and every picture lands in it, whichever test comes first.
  static const std::string folder = [] {
    // A folder named in KORVANE_RENDER_DIR keeps the pictures past the run.
    const char* kept = getenv("KORVANE_RENDER_DIR");
    std::string f = kept ? std::string(kept) : korvane::test::MakeTempFolder("korvane-import-dialogs-");
    std::printf("Import dialog pictures: %s\n", f.c_str());
    return f;
  }();
  return CString(AnsiToWide(folder + "/" + name + ".png").c_str());
}

// Gives 0 when no control of the dialog has the focus, which the query dialog's test relies on to
// tell that none was focused at the start.
int FocusId(CDialog& dlg)
{
  CWnd* f = ui::FocusedControl(&dlg);
  return f ? f->GetDlgCtrlID() : 0;
}

// False both for a hidden control and for an id the dialog does not have. An EXPECT_FALSE with it
// therefore still passes after a control is renumbered, so keep the ids in step with the dialog.
bool Shown(CDialog& dlg, int id)
{
  CWnd* c = dlg.GetDlgItem(id);
  return c && c->IsWindowVisible();
}

SYSTEMTIME Day(int year, int month, int day)
{
  // The braces zero the minutes, seconds and weekday, which no caller here sets. The hour is fixed
  // at 9, so the result is a morning time and not midnight.
  SYSTEMTIME t{};
  t.wYear = (WORD)year;
  t.wMonth = (WORD)month;
  t.wDay = (WORD)day;
  t.wHour = 9;
  return t;
}

// A fresh data root with the system ini of the main folder, today fixed and the boxes recorded.
class ImportDialogTest : public exporttest::MainFolderTest {
protected:
  void SetUp() override
  {
    // The base fixture goes first, and TearDown undoes the steps with the base last. The ini path,
    // the section and the date are process-wide, so whatever is set here must be put back or later
    // tests would run with it.
    MainFolderTest::SetUp();
    korvane::test::StartTextFitCheck();
    m_savedIni = g_SystemIniPath;
    m_savedSection = g_SystemIniSection;
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    g_SystemIniSection = L"Halden";
    // Expected values hang on this date: the query dialog's end date must read 12/15/2026. Moving
    // it means changing those texts too.
    const SYSTEMTIME today = Day(2026, 12, 15);
    SetFixedLocalTime(&today);
  }
  void TearDown() override
  {
    // Closes the check opened in SetUp, covering the dialogs the test has shown in between. A text
    // that does not fit fails the test even when its own expectations hold.
    korvane::test::ExpectTextsFit("the import dialogs");
    SetFixedLocalTime(nullptr);
    g_SystemIniPath = m_savedIni;
    g_SystemIniSection = m_savedSection;
    MainFolderTest::TearDown();
  }
  static CString Ini(const wchar_t* key) { return ReadIniString(g_SystemIniSection, key, g_SystemIniPath); }
  // The whole ini as raw bytes, so two snapshots compare every key, the order and the line ends.
  // Binary mode keeps the line ends as they are. A file that cannot be opened gives an empty
  // string, so write at least one key before relying on a comparison.
  static std::string IniBytes()
  {
    // g_SystemIniPath is a Windows path; MapPath turns it into the one the standard stream can
    // open.
    std::ifstream in(MapPath(g_SystemIniPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Hands over the texts of the recorded message boxes in order and clears the record, so each
  // call tells of the boxes since the last one. Calling it twice for one check would find the
  // second result empty.
  std::vector<CString> BoxTexts()
  {
    std::vector<CString> texts;
    for (const MessageBoxRequest& b : m_boxes.Boxes()) texts.push_back(b.text);
    m_boxes.Clear();
    return texts;
  }

  CString m_savedIni, m_savedSection;
};

// ---- import source -------------------------------------------------------------------------------

TEST_F(ImportDialogTest, TheImportSourceIsTheFileUnlessTheWorklistIsChecked)
{
  // Each row is one run of the dialog: the buttons pressed in order, the button that closes it,
  // DoModal's result and the expected m_source. 1 stands for the file and 0 for the worklist; -1
  // marks the cancelled run, whose m_source is not checked.
  const struct {
    const char* name;
    std::vector<int> clicks;
    int button;
    INT_PTR result;
    int source;
  } cases[] = {
      {"at once", {}, IDOK, IDOK, 1},
      {"worklist", {8470}, IDOK, IDOK, 0},
      {"worklist then file", {8470, 8469}, IDOK, IDOK, 1},
      {"cancel", {8470}, IDCANCEL, IDCANCEL, -1},
  };
  for (const auto& c : cases) {
    ui::UiScript script;
    // The answer is queued before DoModal, which does not return until the dialog is closed. The
    // handler runs while the dialog is up and has to press a closing button itself, or the test
    // would hang.
    script.AnswerDialog([&](CDialog& d) {
      EXPECT_EQ(d.GetWindowText(), CString(L"Import source selection"));
      EXPECT_EQ(ui::GetText(&d, 8469), CString(L" ZIP or DICOM file"));
      EXPECT_EQ(ui::GetText(&d, 8470), CString(L" From MWL System"));
      EXPECT_EQ(d.IsDlgButtonChecked(8469), (UINT)BST_CHECKED) << c.name;
      EXPECT_EQ(d.IsDlgButtonChecked(8470), (UINT)BST_UNCHECKED) << c.name;
      // One picture is enough, and the row without clicks shows the dialog as it opens.
      if (c.clicks.empty()) {
        EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("import-source")));
      }
      for (int id : c.clicks) ui::PressButton(&d, id);
      ui::PressButton(&d, c.button);
    });
    CDicomSelTypeDlg dlg(nullptr);
    ASSERT_EQ(dlg.DoModal(), c.result) << c.name;
    if (c.source >= 0) {
      EXPECT_EQ(dlg.m_source, c.source) << c.name;
    }
  }
}

// ---- worklist query ------------------------------------------------------------------------------

TEST(DicomModalityCode, TheFourEntriesGiveTheirCodesAndAnythingElseNone)
{
  // The dash in the entries is U+2013. The whole text has to match, as the loop below shows: the
  // bare code, a plain hyphen and lower case each give an empty code.
  EXPECT_EQ(DicomModalityCode(L"OPM \u2013 Ophthalmic Mapping"), CString(L"OPM"));
  EXPECT_EQ(DicomModalityCode(L"AR \u2013 Autorefraction"), CString(L"AR"));
  EXPECT_EQ(DicomModalityCode(L"IOL \u2013 Intraocular lens data"), CString(L"IOL"));
  EXPECT_EQ(DicomModalityCode(L"KER \u2013 Keratometry"), CString(L"KER"));
  for (const wchar_t* other : {L"", L"OPM", L"OPM - Ophthalmic Mapping", L"opm \u2013 ophthalmic mapping"})
    EXPECT_EQ(DicomModalityCode(other), CString()) << Utf8(other);
}

TEST(ParsePortNumber, LeadingDigitsWithTheirSign)
{
  // Reading stops at the first character that is no digit, so "1a2" gives 1 and "a12" gives 0. The
  // function does not hold the value to the port range: -5 and 65536 come back as they are, and
  // the caller has to reject them.
  const struct {
    const wchar_t* text;
    int port;
  } cases[] = {{L"104", 104}, {L"1a2", 1}, {L"a12", 0}, {L"", 0}, {L"+11112", 11112}, {L"-5", -5},
               {L"65535", 65535}, {L"65536", 65536}, {L"99999999999999999999", 99999999}};
  for (const auto& c : cases) {
    const int port = ParsePortNumber(c.text);
    // 99999999 is a marker in the table and not the expected value. For a number too long to hold,
    // any result above 65535 will do, since that is enough for the dialog to refuse it.
    if (c.port == 99999999) {
      EXPECT_GT(port, 65535) << "a huge number never wraps into the port range";
    } else {
      EXPECT_EQ(port, c.port) << Utf8(c.text);
    }
  }
}

TEST_F(ImportDialogTest, TheQueryDialogShowsTheStoredSettingsAndItsDateRange)
{
  WriteIniString(g_SystemIniSection, L"Dicom MWL Local AE", L"KORVANE", g_SystemIniPath);
  WriteIniString(g_SystemIniSection, L"Dicom MWL Target AE", L"KORVANE_MWL", g_SystemIniPath);
  WriteIniString(g_SystemIniSection, L"Dicom MWL IP Address", L"192.168.10.20", g_SystemIniPath);
  WriteIniString(g_SystemIniSection, L"Dicom MWL IP Port", L"104", g_SystemIniPath);
  // A text that is none of the list's entries, to show that the box takes the stored text as it
  // stands and does not fall back to an entry.
  WriteIniString(g_SystemIniSection, L"Dicom Modality", L"something typed", g_SystemIniPath);
  // Taken after the five writes and before the dialog opens, so the comparison at the end covers
  // just what the dialog does.
  const std::string before = IniBytes();
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLRecDlg&>(d);
    EXPECT_EQ(dlg.GetWindowText(), CString(L"Import patient from MWL System"));
    EXPECT_EQ(dlg.m_localAE.GetWindowText(), CString(L"KORVANE"));
    EXPECT_EQ(dlg.m_targetAE.GetWindowText(), CString(L"KORVANE_MWL"));
    EXPECT_EQ(dlg.m_ipAddress.GetWindowText(), CString(L"192.168.10.20"));
    EXPECT_EQ(dlg.m_port.GetWindowText(), CString(L"104"));
    EXPECT_EQ(dlg.m_modality.GetWindowText(), CString(L"something typed"));
    // The order matters beyond this test: WorklistDialogTest picks the OPM entry by its index, 4,
    // and index 0 is the empty entry. An entry added in between shifts that index.
    const std::vector<CString> entries = {L"", L"AR \u2013 Autorefraction", L"IOL \u2013 Intraocular lens data",
                                          L"KER \u2013 Keratometry", L"OPM \u2013 Ophthalmic Mapping"};
    ASSERT_EQ(dlg.m_modality.GetCount(), (int)entries.size());
    for (int i = 0; i < (int)entries.size(); ++i) {
      CString entry;
      dlg.m_modality.GetLBText(i, entry);
      EXPECT_EQ(Utf8(entry), Utf8(entries[i])) << i;
    }
    EXPECT_EQ(dlg.m_dateFrom.GetWindowText(), CString(L"1/1/1990"));
    EXPECT_EQ(dlg.m_dateTo.GetWindowText(), CString(L"12/15/2026")) << "the end date starts on today";
    EXPECT_TRUE(dlg.m_firstName.GetWindowText().IsEmpty());
    EXPECT_TRUE(dlg.m_patientID.GetWindowText().IsEmpty());
    // FocusId's 0 is the expected answer here, not an error.
    EXPECT_EQ(FocusId(dlg), 0) << "no control is given the focus";
    // The pickers show month, day and a four-digit year whatever they are set to.
    SYSTEMTIME t = Day(2026, 1, 5);
    ASSERT_TRUE(dlg.m_dateTo.SetTime(t));
    EXPECT_EQ(dlg.m_dateTo.GetWindowText(), CString(L"1/5/2026"));
    // A text in the picker's own form is read back as a date. With 12/31 a mix-up of day and month
    // would show, because there is no month 31.
    dlg.m_dateTo.SetWindowText(L"12/31/2026");
    ASSERT_TRUE(dlg.m_dateTo.GetTime(t));
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 31);
    dlg.m_dateTo.SetWindowText(L"31.12.2026");
    EXPECT_EQ(dlg.m_dateTo.GetWindowText(), CString(L"12/31/2026")) << "a text of another form leaves the date";
    // Replaces the typed modality with the empty entry before the picture is taken.
    ui::SelectItem(&dlg, 8476, 0);
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("worklist-query")));
    ui::PressButton(&dlg, IDCANCEL);
  });
  auto dlg = std::make_unique<CDicomMWLRecDlg>(nullptr);
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  // The handler has changed the end date and the modality by now, so an unchanged file shows that
  // Cancel drops edited values as well.
  EXPECT_EQ(IniBytes(), before) << "Cancel writes nothing";
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ImportDialogTest, MissingConnectionValuesAreAskedForOneAtATime)
{
  // The rows follow the order in which Query looks at the boxes: address, port, local AE, target
  // AE. The first failing one is reported and gets the focus, so the all-empty row asks for the
  // address alone. Blanks and tabs count as empty, while "  host " passes and the port is asked
  // for next. Ports outside 1 to 65535 are refused: 0, -104, 70000, and "abc", which reads as 0.
  const struct {
    const wchar_t *ip, *port, *local, *target;
    const wchar_t* message;
    int focus;
  } cases[] = {
      {L"", L"", L"", L"", L"Please input Ip Address.", 8471},
      {L"   ", L"104", L"ME", L"THEM", L"Please input Ip Address.", 8471},
      {L"  host ", L"", L"", L"", L"Please input Port.", 8472},
      {L"host", L" 70000 ", L"ME", L"THEM", L"Please input Port.", 8472},
      {L"host", L"0", L"ME", L"THEM", L"Please input Port.", 8472},
      {L"host", L"-104", L"ME", L"THEM", L"Please input Port.", 8472},
      {L"host", L"abc", L"ME", L"THEM", L"Please input Port.", 8472},
      {L"host", L"104", L" ", L"", L"Please input Local AE.", 8474},
      {L"host", L"104", L"ME", L"\t", L"Please input Target AE.", 8473},
  };
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    // One dialog serves all the rows, which works because a refused query leaves it open. Each row
    // sets all four boxes, so nothing carries over from the row before.
    for (const auto& c : cases) {
      ui::SetText(&d, 8471, c.ip);
      ui::SetText(&d, 8472, c.port);
      ui::SetText(&d, 8474, c.local);
      ui::SetText(&d, 8473, c.target);
      ui::PressButton(&d, 8475);
      // Exactly one box per press: BoxTexts empties the record, so a second message or one left
      // from the previous row would fail here.
      EXPECT_EQ(BoxTexts(), std::vector<CString>{c.message}) << Utf8(c.ip) << "|" << Utf8(c.port);
      EXPECT_EQ(FocusId(d), c.focus) << Utf8(c.message);
      EXPECT_TRUE(d.IsWindowVisible());
    }
    ui::PressButton(&d, IDCANCEL);
  });
  auto dlg = std::make_unique<CDicomMWLRecDlg>(nullptr);
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  // No query went out, so the address typed last, "host", must not have reached the ini.
  EXPECT_TRUE(Ini(L"Dicom MWL IP Address").IsEmpty());
}

TEST_F(ImportDialogTest, ALastCharacterThatIsNoDigitLeavesThePortBoxAsTheKeyIsReleased)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLRecDlg&>(d);
    dlg.m_port.SetFocus();
    // The third key first makes the text "12a"; its release cuts the last character, leaving "12".
    for (UINT key : {'1', '2', 'A'}) ui::PressKey(&dlg.m_port, key);
    EXPECT_EQ(dlg.m_port.GetWindowText(), CString(L"12"));
    // Starts at -1 so that values GetSel failed to set would show. Cutting the letter replaces the
    // box's text, and the caret has to end up behind the 2 for typing to go on there.
    int start = -1, end = -1;
    dlg.m_port.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    // Only the last character is looked at: a letter typed inside the text stays, and any key's
    // release takes a letter off the end.
    dlg.m_port.SetSel(1, 1);
    // Typed between the digits, the letter gives "1a2". Its last character is a digit, so nothing
    // is cut and the box keeps a text that is not a number.
    ui::PressKey(&dlg.m_port, 'A');
    EXPECT_EQ(dlg.m_port.GetWindowText(), CString(L"1a2"));
    // What the box lets through still reads as port 1, which is in range. The key filter is no
    // substitute for checking the parsed value.
    EXPECT_EQ(ParsePortNumber(dlg.m_port.GetWindowText()), 1);
    // Text set by the program is not filtered at once; the letter goes on the next key release,
    // here that of an arrow key that types nothing itself.
    dlg.m_port.SetWindowText(L"12x");
    ui::PressKey(&dlg.m_port, VK_LEFT);
    EXPECT_EQ(dlg.m_port.GetWindowText(), CString(L"12"));
    // Other boxes keep their letters.
    dlg.m_localAE.SetFocus();
    ui::PressKey(&dlg.m_localAE, 'K');
    EXPECT_EQ(dlg.m_localAE.GetWindowText(), CString(L"k"));
    ui::PressButton(&dlg, IDCANCEL);
  });
  auto dlg = std::make_unique<CDicomMWLRecDlg>(nullptr);
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
}

// Runs the query dialog against a real worklist server that is started once and shared by the
// suite's tests. The tests only read from it, so their order does not matter.
class WorklistDialogTest : public ImportDialogTest {
protected:
  static void SetUpTestSuite()
  {
    s_server = new WorklistServer("KORVANE_MWL");
    const auto step = [](const char* name, const char* id, const char* birth, const char* sex, const char* date,
                         const char* modality) {
      return korvane::test::WorklistDump({name, id, birth, sex, kLocalAE, date, modality});
    };
    // The entries are chosen so that each filter has one to drop. The query asks for OPM up to
    // 12/31/2026: P001 matches, P003 is OPM but on 2027-01-15, and P004 lies within the dates but
    // is AR. The && chain starts the server only once the entries are in.
    bool ok = s_server->AddEntries({step("Doe^John", "P001", "19700101", "M", "20260310", "OPM"),
                                    step("Roe^Jane", "P003", "19900512", "F", "20270115", "OPM"),
                                    step("Poe^Edgar^Allan", "P004", "19500119", "M", "20260601", "AR")}) &&
              s_server->Start();
    // The reason is kept rather than reported here, so that SetUp can fail each test of the suite
    // with it.
    if (!ok) s_error = s_server->Error();
  }
  static void TearDownTestSuite()
  {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override
  {
    // This has to come before the ASSERT. Google Test calls TearDown even after a fatal failure in
    // SetUp, and TearDown writes back the saved ini path and section, which would be empty if the
    // base had not run.
    ImportDialogTest::SetUp();
    ASSERT_TRUE(s_error.empty()) << s_error;
  }
  // Fills the connection boxes, the OPM entry and the end date, and presses Query.
  static void Query(CDialog& d, int port)
  {
    // The blanks around these values are deliberate: the dialog has to trim them before it
    // connects and stores, and the ini checks expect the trimmed texts.
    ui::SetText(&d, 8474, CString(L" ") + CString(kLocalAE));
    ui::SetText(&d, 8473, CString(s_server->AeTitle().c_str()) + L"  ");
    ui::SetText(&d, 8471, L"  localhost ");
    ui::SetText(&d, 8472, FormatString(L"%i", port));
    ui::SelectItem(&d, 8476, 4);
    // Moves the end date from the fixed today to the end of the year; the start date keeps its
    // 1/1/1990. The step in January 2027 stays outside the range.
    static_cast<CDicomMWLRecDlg&>(d).m_dateTo.SetWindowText(L"12/31/2026");
    // The press returns once the query is done and the dialog has either closed or stayed open, so
    // callers can look at its visibility right after.
    ui::PressButton(&d, 8475);
  }

  static WorklistServer* s_server;
  static std::string s_error;
};

WorklistServer* WorklistDialogTest::s_server = nullptr;
std::string WorklistDialogTest::s_error;

TEST_F(WorklistDialogTest, ASuccessfulQueryKeepsItsRecordsAndStoresTheSettings)
{
  // Starts with the value the test does not expect, so the check also fails if the handler never
  // ran. The test of the failed query does the same with false.
  bool openAfterQuery = true;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    Query(d, s_server->Port());
    // A successful query closes the dialog by itself; the handler presses no OK.
    openAfterQuery = d.IsWindowVisible();
  });
  auto dlg = std::make_unique<CDicomMWLRecDlg>(nullptr);
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_FALSE(openAfterQuery);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Received 1 record(s)."});
  ASSERT_EQ(dlg->m_count, 1) << "OPM steps up to the end of 2026 only";
  EXPECT_EQ(dlg->m_records[0].PatientID, CString(L"P001"));
  EXPECT_EQ(dlg->m_records[0].PatientName, CString(L"Doe^John"));
  // The slot behind the last record stays empty. m_count, not the array's size, tells how many
  // entries to read.
  EXPECT_TRUE(dlg->m_records[1].PatientID.IsEmpty());
  EXPECT_EQ(Ini(L"Dicom MWL Local AE"), CString(kLocalAE));
  EXPECT_EQ(Ini(L"Dicom MWL Target AE"), CString(s_server->AeTitle().c_str()));
  EXPECT_EQ(Ini(L"Dicom MWL IP Address"), CString(L"localhost"));
  // Stored as decimal text. The number comes from the running server, so it is asked for and not
  // written down here.
  EXPECT_EQ(Ini(L"Dicom MWL IP Port"), FormatString(L"%i", s_server->Port()));
  EXPECT_EQ(Utf8(Ini(L"Dicom Modality")), Utf8(L"OPM \u2013 Ophthalmic Mapping")) << "the text, not the code";

  // The next run shows what the query stored.
  script.AnswerDialog([&](CDialog& d) {
    EXPECT_EQ(ui::GetText(&d, 8471), CString(L"localhost"));
    EXPECT_EQ(Utf8(ui::GetText(&d, 8476)), Utf8(L"OPM \u2013 Ophthalmic Mapping"));
    EXPECT_EQ(ui::GetText(&d, 8020), CString(L"1/1/1990"));
    ui::PressButton(&d, IDCANCEL);
  });
  EXPECT_EQ(std::make_unique<CDicomMWLRecDlg>(nullptr)->DoModal(), IDCANCEL);
}

TEST_F(WorklistDialogTest, AFailedQueryLeavesTheDialogOpenAndTheIniAsItWas)
{
  // An address other than the "localhost" that Query types, so that an early write of the new
  // settings would show in the comparison.
  WriteIniString(g_SystemIniSection, L"Dicom MWL IP Address", L"10.0.0.1", g_SystemIniPath);
  const std::string before = IniBytes();
  // Starting a server and stopping it again yields a port that was just usable and where nothing
  // listens any more. The number is read before the stop.
  WorklistServer stopped("KORVANE_MWL");
  ASSERT_TRUE(stopped.Start()) << stopped.Error();
  const int port = stopped.Port();
  stopped.Stop();
  bool openAfterQuery = false;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    Query(d, port);
    openAfterQuery = d.IsWindowVisible();
    // A failed query does not close the dialog, so the handler has to, or DoModal would not
    // return.
    ui::PressButton(&d, IDCANCEL);
  });
  auto dlg = std::make_unique<CDicomMWLRecDlg>(nullptr);
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  EXPECT_TRUE(openAfterQuery);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Query failed: No DICOM worklist server found."});
  EXPECT_EQ(IniBytes(), before);
}

// ---- worklist results ----------------------------------------------------------------------------

class RecordsDialogTest : public ImportDialogTest {
protected:
  // Makes a new dialog for each run, so no selection is left from an earlier one. The names hold
  // cases for the splitting at "^": blanks around the parts, which the list trims, and a fourth
  // part, "Mr", which it does not show. The modality is left empty.
  static std::unique_ptr<CDicomMWLResDlg> ThreeRecords()
  {
    auto dlg = std::make_unique<CDicomMWLResDlg>(nullptr);
    const wchar_t* const rows[3][4] = {{L"P001", L"Doe^John", L"19700101", L"M"},
                                       {L"P003", L" Roe ^ Jane ^ Q ", L"19900512", L"F"},
                                       {L"P004", L"Poe^Edgar^Allan^Mr", L"19500119", L"M"}};
    dlg->m_count = 3;
    for (int i = 0; i < 3; ++i) {
      dlg->m_records[i].PatientID = rows[i][0];
      dlg->m_records[i].PatientName = rows[i][1];
      dlg->m_records[i].PatientBirthDate = rows[i][2];
      dlg->m_records[i].PatientSex = rows[i][3];
    }
    return dlg;
  }
  // A point inside the row for a simulated click: 20 pixels from its left edge and halfway down. A
  // row from 40 to 60 is hit at 50. It depends on the row being in view.
  static CPoint RowPoint(CListCtrl& list, int row)
  {
    CRect r;
    list.GetItemRect(row, &r, LVIR_BOUNDS);
    return CPoint(r.left + 20, (r.top + r.bottom) / 2);
  }
  // The indices of the selected rows, ascending, so a test can compare them with a literal list.
  static std::vector<int> Selected(CListCtrl& list)
  {
    std::vector<int> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
    return rows;
  }
  static bool SelectAllChecked(CDialog& d) { return d.IsDlgButtonChecked(8482) == BST_CHECKED; }
  // Type the dialog's height allows, and every title and cell drawn whole in its column: the
  // header's title starts 8 pixels in (the highlighted first one leaves 23 for its sort mark),
  // a cell's text 3, before its grid line; the columns together fit the list.
  static void ExpectEveryTextWhole(CDicomMWLResDlg& dlg)
  {
    // The ASSERTs in this helper end the helper alone; the calling handler goes on and still
    // closes its dialog.
    CRect client, inside;
    dlg.GetClientRect(&client);
    dlg.m_list.GetClientRect(&inside);
    ASSERT_TRUE(dlg.m_list.m_pFont);
    EXPECT_GE(dlg.m_list.m_pFont->m_Height, 13);
    // The upper limit grows with the dialog: a client area 400 pixels high allows a font height of
    // 40. The lower one is a fixed 13.
    EXPECT_LE(dlg.m_list.m_pFont->m_Height, RoundToInt(0.1 * client.Height()));
    CMDC dc;
    // A 1 by 1 surface is enough, since nothing is drawn. The context is there to measure texts in
    // the list's own font, which must be selected first for the widths to mean anything.
    ASSERT_TRUE(dc.Create(1, 1));
    CFont* old = dc.SelectObject(dlg.m_list.m_pFont);
    int total = 0;
    for (int c = 0; c < 7; ++c) {
      const int width = dlg.m_list.GetColumnWidth(c);
      total += width;
      wchar_t title[100] = {};
      HDITEM item{HDI_TEXT, 0, title, 100, 0, 0};
      dlg.m_list.GetHeaderCtrl()->GetItem(c, &item);
      // A title 60 pixels wide needs a column of 68, or of 91 in the first column, where the sort
      // mark takes 23 more.
      EXPECT_LE(dc.GetTextExtent(title).cx + 8 + (c == 0 ? 23 : 0), width) << "title " << CString(title).ToUtf8();
      // Cells need 4 pixels besides the text: 3 before it and 1 for the grid line. A text 80
      // pixels wide asks for a column of at least 84.
      for (int r = 0; r < dlg.m_list.GetItemCount(); ++r)
        EXPECT_LE(dc.GetTextExtent(dlg.m_list.GetItemText(r, c)).cx + 4, width)
            << dlg.m_list.GetItemText(r, c).ToUtf8() << " in column " << c;
    }
    // The font belongs to the list, so it is taken out of the context before the context goes
    // away.
    dc.SelectObject(old);
    EXPECT_LE(total, inside.Width());
  }
};

TEST_F(RecordsDialogTest, EveryRecordIsListedAndSelectedAtFirst)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLResDlg&>(d);
    EXPECT_EQ(dlg.GetWindowText(), CString(L"Records Selection"));
    CRect client, list;
    dlg.GetClientRect(&client);
    dlg.m_list.GetWindowRect(&list);
    // GetWindowRect answers in screen coordinates; the layout is checked within the dialog's
    // client area.
    dlg.ScreenToClient(&list);
    const int W = client.Width(), H = client.Height();
    // The list is laid out by shares of the client area. At 1000 by 600 it runs from 50 to 950
    // across and from 30 to 528 down.
    EXPECT_EQ(list, CRect(RoundToInt(0.05 * W), RoundToInt(0.05 * H), RoundToInt(0.95 * W), RoundToInt(0.88 * H)));
    EXPECT_EQ(dlg.m_list.GetDlgCtrlID(), 1080);
    ExpectEveryTextWhole(dlg);
    // The shares add up to 0.90, the list's own width, so these columns fill it without scrolling.
    // At a width of 1000 they are 130, 100, three times 150, 160 and 60, together 900. A wider
    // column has to take its room from another.
    const double widths[7] = {0.13, 0.10, 0.15, 0.15, 0.15, 0.16, 0.06};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(dlg.m_list.GetColumnWidth(c), RoundToInt(widths[c] * W)) << c;
    // Record 1's name comes out as Roe, Jane and Q without the blanks, and record 2's "Mr" appears
    // in no column. The second column is the empty modality.
    const std::vector<std::vector<CString>> texts = {{L"P001", L"", L"Doe", L"John", L"", L"19700101", L"M"},
                                                     {L"P003", L"", L"Roe", L"Jane", L"Q", L"19900512", L"F"},
                                                     {L"P004", L"", L"Poe", L"Edgar", L"Allan", L"19500119", L"M"}};
    ASSERT_EQ(dlg.m_list.GetItemCount(), 3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 7; ++c) EXPECT_EQ(dlg.m_list.GetItemText(r, c), texts[r][c]) << r << "," << c;
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(SelectAllChecked(dlg));
    EXPECT_EQ(dlg.m_selectAll, 1);
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("worklist-records")));

    // The first column's title in the header's highlight colour.
    CBitmap picture;
    // The list is drawn into a bitmap to read the title's colour from its pixels. The header's
    // rectangle is used on it unchanged, which holds while the header lies in the list's top left
    // corner.
    ASSERT_TRUE(ui::RenderToBitmap(&dlg.m_list, picture));
    CRect title;
    ASSERT_TRUE(dlg.m_list.GetHeaderCtrl()->GetItemRect(0, &title));
    int highlighted = 0;
    const int stride = CBitmap::Stride(picture.GetWidth());
    for (int y = title.top; y < title.bottom; ++y)
      for (int x = title.left; x < title.right; ++x) {
        // The rows are stored bottom-up with three bytes per pixel in the order blue, green, red.
        // In a picture 100 high, y = 0 is therefore row 99, and p[2] is the red value.
        const BYTE* p = picture.GetBits() + (size_t)(picture.GetHeight() - 1 - y) * stride + 3 * x;
        if (p[2] == 95 && p[1] == 159 && p[0] == 175) ++highlighted;
      }
    // Only pixels of exactly that colour are counted, so the limit is kept low: enough to tell
    // that the title is drawn in it, without depending on the shapes of the letters.
    EXPECT_GT(highlighted, 10);
    ui::PressButton(&dlg, IDOK);
  });
  auto dlg = ThreeRecords();
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_EQ(dlg->m_selectedCount, 3);
  // m_selected holds one flag per record. The fourth, behind the last record, is read as well to
  // show that it stays 0.
  EXPECT_EQ(std::vector<int>(dlg->m_selected, dlg->m_selected + 4), (std::vector<int>{1, 1, 1, 0}));
}

// Names of every length and script as a worklist answers them: each readable whole, the long
// one in the room that the empty modality and the short dates leave.
TEST_F(RecordsDialogTest, LongNamesTakeTheRoomTheOtherColumnsLeave)
{
  const wchar_t* const rows[][4] = {
      {L"CZ3", L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1zkov\u00e1^Jana", L"19580317", L"F"},
      {L"VN1", L"Nguy\u1ec5n^Th\u1ecb Ph\u01b0\u01a1ng", L"19620521", L"F"},
      {L"CN1", L"\u738b^\u5c0f\u660e", L"19801224", L"M"},
      {L"PL1", L"\u017b\u00f3\u0142kiewska^Ma\u0142gorzata^Anna", L"19451108", L"F"},
  };
  auto dlg = std::make_unique<CDicomMWLResDlg>(nullptr);
  dlg->m_count = (int)std::size(rows);
  for (int i = 0; i < dlg->m_count; ++i) {
    dlg->m_records[i].PatientID = rows[i][0];
    // Stored the way the readers do it, so names beyond Latin-1 arrive in coded form. The checks
    // below expect the list to show them decoded.
    dlg->m_records[i].PatientName = StoredNameOfDicom(rows[i][1]);
    dlg->m_records[i].PatientBirthDate = rows[i][2];
    dlg->m_records[i].PatientSex = rows[i][3];
  }
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& shown = static_cast<CDicomMWLResDlg&>(d);
    EXPECT_EQ(shown.m_list.GetItemText(0, 2), CString(L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1zkov\u00e1"));
    EXPECT_EQ(shown.m_list.GetItemText(1, 3), CString(L"Th\u1ecb Ph\u01b0\u01a1ng"));
    ExpectEveryTextWhole(shown);
    EXPECT_TRUE(ui::RenderToPng(&shown, PicturePath("worklist-records-long-names")));
    ui::PressButton(&shown, IDOK);
  });
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_EQ(dlg->m_selectedCount, 4);
}

TEST_F(RecordsDialogTest, SelectAllFollowsTheClicksAndOkTakesTheSelection)
{
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLResDlg&>(d);
    // The click with true as its last argument toggles one row and keeps the others selected.
    // Taking out row 1 unchecks the Select all box, and adding it back checks the box again.
    ui::Click(&dlg.m_list, RowPoint(dlg.m_list, 1), ui::Button::Left, true);
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{0, 2}));
    EXPECT_FALSE(SelectAllChecked(dlg));
    ui::Click(&dlg.m_list, RowPoint(dlg.m_list, 1), ui::Button::Left, true);
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(SelectAllChecked(dlg));
    // A right click toggles its row as well, without that argument: row 0 goes and the other two
    // stay.
    ui::Click(&dlg.m_list, RowPoint(dlg.m_list, 0), ui::Button::Right);
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{1, 2}));
    EXPECT_FALSE(SelectAllChecked(dlg));
    EXPECT_EQ(dlg.m_selectAll, 0);
    ui::PressButton(&dlg, IDOK);
  });
  auto dlg = ThreeRecords();
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_EQ(dlg->m_selectedCount, 2);
  // The flags keep the records' positions: with row 0 left out they read 0, 1, 1 and are not moved
  // up. Whoever uses the result has to go through all m_count flags and not just the first
  // m_selectedCount.
  EXPECT_EQ(std::vector<int>(dlg->m_selected, dlg->m_selected + 3), (std::vector<int>{0, 1, 1}));

  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLResDlg&>(d);
    // A plain click selects its row and drops the rest.
    ui::Click(&dlg.m_list, RowPoint(dlg.m_list, 2));
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{2}));
    EXPECT_FALSE(SelectAllChecked(dlg));
    ui::PressButton(&dlg, IDOK);
  });
  dlg = ThreeRecords();
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_EQ(dlg->m_selectedCount, 1);
  EXPECT_EQ(std::vector<int>(dlg->m_selected, dlg->m_selected + 3), (std::vector<int>{0, 0, 1}));

  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CDicomMWLResDlg&>(d);
    // The box is checked when the dialog opens, so the first press unchecks it and clears the
    // list.
    ui::PressButton(&dlg, 8482);
    EXPECT_TRUE(Selected(dlg.m_list).empty());
    ui::Click(&dlg.m_list, RowPoint(dlg.m_list, 0));
    ui::PressButton(&dlg, 8482);
    EXPECT_EQ(Selected(dlg.m_list), (std::vector<int>{0, 1, 2})) << "checking it again selects every row";
    // Leaves nothing selected before OK. The dialog still answers IDOK, with a count of 0, so
    // callers cannot take IDOK to mean that there is a record to import.
    ui::PressButton(&dlg, 8482);
    ui::PressButton(&dlg, IDOK);
  });
  dlg = ThreeRecords();
  ASSERT_EQ(dlg->DoModal(), IDOK);
  EXPECT_EQ(dlg->m_selectedCount, 0);
  EXPECT_EQ(std::vector<int>(dlg->m_selected, dlg->m_selected + 3), (std::vector<int>{0, 0, 0}));

  script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
  dlg = ThreeRecords();
  EXPECT_EQ(dlg->DoModal(), IDCANCEL);
  // Every row was selected on screen when Cancel was pressed; the selection is handed over on OK
  // alone.
  EXPECT_EQ(dlg->m_selectedCount, 0);
}

// ---- merge ---------------------------------------------------------------------------------------

class MergeDialogTest : public ImportDialogTest {
protected:
  void SetUp() override
  {
    ImportDialogTest::SetUp();
    m_savedDateFormat = g_Settings.dateFormat;
    // Format 0 shows the month first with dashes, as in 04-09-1961. The expected date texts rest
    // on it; the global setting is put back in TearDown.
    g_Settings.dateFormat = 0;
    m_stored = exporttest::SmithJohn();
    m_stored.sex = 0;
    m_stored.note = L"Control";
    m_stored.registrationYear = 2020;
    m_stored.registrationMonth = 1;
    m_stored.registrationDay = 2;
    m_stored.registrationHour = 3;
    m_stored.registrationMinute = 4;
    // The copy is made after the stored patient is complete, so the two agree in id, names and
    // birth date. Only the fields set below differ: sex code, note and registration time.
    m_imported = m_stored;
    m_imported.sex = 1;
    m_imported.note = L"OD";
    m_imported.registrationYear = 2026;
    m_imported.registrationMonth = 12;
    m_imported.registrationDay = 15;
    m_imported.registrationHour = 9;
    m_imported.registrationMinute = 30;
  }
  void TearDown() override
  {
    g_Settings.dateFormat = m_savedDateFormat;
    ImportDialogTest::TearDown();
  }
  // Makes the four remaining compared fields differ too and sets the imported sex to 2, which
  // reads "Female". The stored middle name is empty, so that box has to offer "Q" against nothing.
  void AllDiffer()
  {
    m_imported.lastName = L"Smyth";
    m_imported.firstName = L"Jon";
    m_imported.middleName = L"Q";
    m_imported.birthDay = 10;
    m_imported.sex = 2;
  }
  // Shows the dialog once, with act as the operator, and gives DoModal's result. act has to close
  // the dialog. m_imported is changed by the run, so a test that runs twice must restore it in
  // between.
  INT_PTR Run(std::function<void(CSameDicomPatientDlg&)> act)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { act(static_cast<CSameDicomPatientDlg&>(d)); });
    CSameDicomPatientDlg dlg(nullptr, &m_imported, &m_stored);
    return dlg.DoModal();
  }
  // The first list entry, which holds the imported value, while the box's own text starts with the
  // stored one.
  static CString Entry(CComboBox& box)
  {
    CString text;
    box.GetLBText(0, text);
    return text;
  }

  CPatient m_stored, m_imported;
  BYTE m_savedDateFormat = 0;
};

TEST_F(MergeDialogTest, OnlyTheSexDiffers)
{
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              EXPECT_EQ(Utf8(d.GetWindowText()), "Patient  " + Utf8(GuidString(m_stored.id)));
              // 9 is "Patient" with its two blanks, and 38 is a GUID in braces: 32 hex digits, 4
              // hyphens and 2 braces.
              EXPECT_EQ(d.GetWindowText().GetLength(), 9 + 38);
              EXPECT_TRUE(Shown(d, 8467));
              EXPECT_TRUE(Shown(d, 8295));
              for (int id : {8463, 8464, 8465, 8466, 8266, 8265, 8416, 8417}) EXPECT_FALSE(Shown(d, id)) << id;
              // The codes are compared, not the words shown: 0 and 1 both read "Male" and still
              // count as a difference.
              EXPECT_EQ(d.m_sexDiffers, 1);
              // One sum stands for four flags that must all be 0.
              EXPECT_EQ(d.m_lastNameDiffers + d.m_firstNameDiffers + d.m_middleNameDiffers + d.m_birthDateDiffers, 0);
              // A sex code 0 reads "Male" like the imported 1.
              EXPECT_EQ(d.m_sexBox.GetWindowText(), CString(L"Male"));
              ASSERT_EQ(d.m_sexBox.GetCount(), 1);
              EXPECT_EQ(Entry(d.m_sexBox), CString(L"Male"));
              EXPECT_EQ(d.m_note.GetWindowText(), CString(L"Control[Dicom:OD]"));
              EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("merge-sex-only")));
              ui::PressButton(&d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_imported.sex, 0) << "keeping the box takes the stored code";
  EXPECT_EQ(m_imported.note, CString(L"Control[Dicom:OD]"));
  EXPECT_EQ(m_imported.lastName, m_stored.lastName);
  EXPECT_EQ(m_imported.birthDay, m_stored.birthDay);
  // The registration comes from the stored patient, so a second import does not move the date on
  // which the patient was first entered.
  EXPECT_EQ(m_imported.registrationYear, 2020);
  EXPECT_EQ(m_imported.registrationMonth, 1);
  EXPECT_EQ(m_imported.registrationDay, 2);
  EXPECT_EQ(m_imported.registrationHour, 3);
  EXPECT_EQ(m_imported.registrationMinute, 4);
}

TEST_F(MergeDialogTest, TheStoredValuesWinUnlessTheImportedOnesArePicked)
{
  AllDiffer();
  // Kept because each run writes its result into m_imported; the later runs start again from this
  // copy.
  const CPatient imported = m_imported;
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              for (int id : {8463, 8464, 8465, 8466, 8467}) EXPECT_TRUE(Shown(d, id)) << id;
              EXPECT_EQ(d.m_birthDateBox.GetWindowText(), CString(L"04-09-1961"));
              EXPECT_EQ(Entry(d.m_birthDateBox), CString(L"04-10-1961"));
              EXPECT_EQ(d.m_lastNameBox.GetWindowText(), CString(L"Smith"));
              EXPECT_EQ(Entry(d.m_lastNameBox), CString(L"Smyth"));
              // An empty stored value is shown as such and wins like any other unless the operator
              // picks the entry.
              EXPECT_EQ(d.m_middleNameBox.GetWindowText(), CString(L""));
              EXPECT_EQ(Entry(d.m_sexBox), CString(L"Female"));
              EXPECT_TRUE(ui::RenderToPng(&d, PicturePath("merge-all")));
              ui::PressButton(&d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_imported.lastName, m_stored.lastName);
  EXPECT_EQ(m_imported.firstName, m_stored.firstName);
  EXPECT_EQ(m_imported.middleName, m_stored.middleName);
  EXPECT_EQ(m_imported.birthDay, 9);
  EXPECT_EQ(m_imported.sex, 0);

  m_imported = imported;
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              // Entry 0 of each box is the imported value, so all five fields are taken from the
              // import.
              for (int id : {8463, 8464, 8465, 8466, 8467}) ui::SelectItem(&d, id, 0);
              ui::PressButton(&d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_imported.lastName, CString(L"Smyth"));
  EXPECT_EQ(m_imported.firstName, CString(L"Jon"));
  EXPECT_EQ(m_imported.middleName, CString(L"Q"));
  EXPECT_EQ(m_imported.birthDay, 10);
  EXPECT_EQ(m_imported.sex, 2);

  // A typed name is taken; a typed date is not read.
  m_imported = imported;
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              ui::SetText(&d, 8464, L"Smithers");
              // The text equals the imported date, yet it was typed and not picked from the list,
              // so the stored day 9 stays. The name above has no such limit.
              ui::SetText(&d, 8463, L"04-10-1961");
              ui::PressButton(&d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(m_imported.lastName, CString(L"Smithers"));
  EXPECT_EQ(m_imported.birthDay, 9);
}

TEST_F(MergeDialogTest, NamesAreShownDecodedAndStoredCoded)
{
  m_stored.lastName = EncodeNonLatinName(L"\u738b");
  m_imported.lastName = L"Wang";
  // With equal sex codes the last name is the only difference, and the sex box has to be hidden.
  m_imported.sex = m_stored.sex;
  // Guards the test itself: if the coded form equalled the plain one, the checks below could not
  // tell decoding from doing nothing.
  ASSERT_NE(m_stored.lastName, CString(L"\u738b"));
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              EXPECT_EQ(Utf8(d.m_lastNameBox.GetWindowText()), Utf8(L"\u738b"));
              EXPECT_EQ(Entry(d.m_lastNameBox), CString(L"Wang"));
              EXPECT_FALSE(Shown(d, 8467));
              ui::PressButton(&d, IDOK);
            }),
            IDOK);
  // The box showed the decoded character, but the result must be the stored, coded form.
  EXPECT_EQ(m_imported.lastName, m_stored.lastName);
}

TEST_F(MergeDialogTest, CancelChangesNothingButTheRegistration)
{
  AllDiffer();
  ASSERT_EQ(Run([&](CSameDicomPatientDlg& d) {
              // A pick before Cancel, to show that it is dropped: the last name stays "Smyth" and
              // the note gets no marker. The registration is taken from the stored patient all the
              // same.
              ui::SelectItem(&d, 8464, 0);
              ui::PressButton(&d, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(m_imported.lastName, CString(L"Smyth"));
  EXPECT_EQ(m_imported.note, CString(L"OD"));
  EXPECT_EQ(m_imported.registrationYear, 2020);
}

TEST(MergeDicomNote, TheMarkerOfTheImportedNoteOnce)
{
  const CString coded = EncodeNonLatinName(L"\u738b");
  // The "*" delimits coded text, which the rows with a coded note depend on.
  ASSERT_NE(coded.Find(L'*'), -1);
  // The imported note is added as [Dicom:...] unless that marker is in the stored note already, at
  // whatever place. An empty imported note still leaves an empty marker. "*" is ignored in the
  // search, so "[Dic*om:OD]" counts as found and the stored text stays untouched. A marker with
  // other content, OS against OD, does not count, and a second one is appended.
  const struct {
    CString stored, imported, merged;
  } cases[] = {
      {L"Control", L"OD", L"Control[Dicom:OD]"},
      {L"Control", L"", L"Control[Dicom:]"},
      {L"", L"OD", L"[Dicom:OD]"},
      {L"Control[Dicom:OD]", L"OD", L"Control[Dicom:OD]"},
      {L"[Dicom:OD] then more", L"OD", L"[Dicom:OD] then more"},
      {L"Con*trol[Dic*om:OD]", L"OD", L"Con*trol[Dic*om:OD]"},
      {L"Control[Dicom:OS]", L"OD", L"Control[Dicom:OS][Dicom:OD]"},
      // A coded imported note is found again on the next import of the same file.
      {L"Control[Dicom:" + coded + L"]", coded, L"Control[Dicom:" + coded + L"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(MergeDicomNote(c.stored, c.imported)), Utf8(c.merged)) << Utf8(c.stored);
}

// A plain note joined with a coded one is coded as a whole: its "*" would be lost among the
// codec's delimiters, so each becomes the full-width asterisk, and the join says so.
TEST(MergeDicomNote, APlainNotesStarsSurviveTheJoinWithACodedOne)
{
  const CString sumava = EncodeNonLatinName(L"\u0160umava");
  const CString joined = EncodeNonLatinName(L"IOP 21 \uFF0Arecheck\uFF0A[Dicom:\u0160umava]");
  // Only a join of plain and coded text widens the stars, whichever side they are on: the first
  // row has them in the stored note, the last in the imported one. In the third row the marker is
  // found, so nothing is joined and the flag stays false although the text holds full-width stars.
  const struct {
    CString stored, imported, merged;
    bool widened;
  } cases[] = {
      {L"IOP 21 *recheck*", sumava, joined, true},
      {L"IOP 21 *recheck*", L"OD", L"IOP 21 *recheck*[Dicom:OD]", false},  // plain stays plain
      {joined, sumava, joined, false},                                      // found again
      {EncodeNonLatinName(L"\u0160umava"), L"*OD*", EncodeNonLatinName(L"\u0160umava[Dicom:\uFF0AOD\uFF0A]"), true},
  };
  for (const auto& c : cases) {
    // Declared anew for each row, so a true from one row cannot pass for the answer of the next.
    bool widened = false;
    // Both sides are decoded first, so the comparison is about the text the operator reads and not
    // about how the codec splits it into coded parts.
    EXPECT_EQ(Utf8(DecodeNonLatinName(MergeDicomNote(c.stored, c.imported, &widened))), Utf8(DecodeNonLatinName(c.merged)))
        << Utf8(c.stored);
    EXPECT_EQ(widened, c.widened) << Utf8(c.stored);
  }
}

// What the DICOM and worklist readers store of a received text: a "*" beside letters beyond
// Latin-1 comes back as the full-width asterisk, the reader is told, and a plain text keeps it.
TEST(StoredTextOfDicom, AStarInATextStoredCodedComesBackFullWidth)
{
  // The first letter decides: U+010D lies beyond Latin-1, so that text is stored coded and its
  // stars are widened. The u with umlaut is within Latin-1, so its star stays. Without a star
  // there is nothing to report, coded or not.
  const struct {
    const wchar_t *received, *readBack;
    bool widened;
  } cases[] = {
      {L"\u010capek *OD*", L"\u010capek \uFF0AOD\uFF0A", true},
      {L"Capek *OD*", L"Capek *OD*", false},
      {L"\u010capek OD", L"\u010capek OD", false},
      {L"M\u00fcller *", L"M\u00fcller *", false},  // Latin-1 is stored as it is
  };
  for (const auto& c : cases) {
    bool widened = false;
    EXPECT_EQ(Utf8(DecodeNonLatinName(StoredTextOfDicom(c.received, &widened))), Utf8(c.readBack)) << Utf8(c.received);
    EXPECT_EQ(widened, c.widened) << Utf8(c.received);
  }
  bool widened = false;
  // The same for a whole name, there and back: the star in the family name is widened, while the
  // "^" between the parts must come back as it was.
  EXPECT_EQ(Utf8(DicomNameOfStored(StoredNameOfDicom(L"\u010capek*^Karel", &widened))),
            Utf8(L"\u010capek\uFF0A^Karel"));
  EXPECT_TRUE(widened);
}

}  // namespace
