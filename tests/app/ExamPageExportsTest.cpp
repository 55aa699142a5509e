// The exam display page's tools in the running program: the toric planner's pre-operative
// values and its screen, Export Order's checks and its edit-and-save loop, and the study values
// a screen save writes.
#include "tests/app/RunnerFixture.h"

#include "app/PreopDialogHook.h"
#include "exam/ExamDlg.h"
#include "export/DicomImport.h"
#include "foundation/GuidText.h"
#include "planner/PlannerDialogs.h"
#include "planner/PreopMarlixDataDlg.h"
#include "planner/PreopToricData.h"
#include "database/DatabaseConfig.h"
#include "exam/BasicImage.h"
#include "platform/ui/Print.h"
#include "tests/exam/PlacidoPictures.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace apptest {
namespace {

// Runs the exam page's export and planner commands in a started program and checks the outcome.
// Dialogs that would wait for an operator are answered by a hook or by a UiScript, which has to be
// in place before Command is called. What happened is then read from shared lists, such as the
// records the hook copied, the windows made, the exams saved and the message box texts. Those
// lists keep growing until cleared, so tests that count entries over several steps clear them in
// between.
std::vector<CPreopToricData> g_dialogRecords;
int g_dialogAnswer = IDOK;
// Stands in for the pre-operative dialog: it copies the record as it is at the moment of the call,
// so later changes to the exam do not alter what the test inspects, and returns the preset answer
// without showing a window.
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
    // Set last, so it replaces a hook installed earlier in the set-up.
    SetPreopDataDialogHook(&RecordingPreopDialog);
  }
  void TearDown() override
  {
    SetPreopDataDialogHook(nullptr);
    // These globals outlive the test. The IDCANCEL left by the first test would otherwise cancel
    // the dialog in a later one.
    g_dialogRecords.clear();
    g_dialogAnswer = IDOK;
    RunnerTest::TearDown();
  }
};

// A cornea of known radii: the record gets the keratometric cylinder at the steep meridian from
// the corneal wavefront, to 0.01 D, beside the exam's own Sim K.
TEST_F(ExportToolTest, ToricPlannerTakesTheCornealCylinderAndOpensOnce)
{
  struct Case {
    double steep, flat;  // µm
    int steepAxis;
  };
  // Two cylinders of different strength at two distant meridians, the second close to the 180
  // degree wrap.
  for (const Case& c : {Case{7500.0, 7900.0, 100}, Case{7700.0, 7850.0, 170}}) {
    SCOPED_TRACE(c.steepAxis);
    main->DeleteDisplay();
    // The round before ended on the planner, display 42, where the command does nothing; the old
    // display is dropped and the id put back.
    main->m_DisplayId = 20;
    CCTExam& ct = *main->m_CTExams[0];
    placido::MakeMeasuredExam(ct, placido::RotatedToric(c.steep, c.flat, c.steepAxis));
    ASSERT_EQ(ct.Process(), 1);
    // Radii are turned from µm to mm first: 7.5 mm gives 45.00 D and 7.9 mm gives 42.72 D, a
    // cylinder of about 2.28 D. The second case gives about 0.84 D.
    const double keratometric = 337.5 / (c.steep / 1000.0) - 337.5 / (c.flat / 1000.0);
    g_dialogRecords.clear();
    g_made.clear();
    Command(1061);
    ASSERT_EQ(g_dialogRecords.size(), 1u);
    const CPreopToricData& p = g_dialogRecords[0];
    EXPECT_NEAR(p.cornealWfCyl, keratometric, 0.35);
    // A value rounded to 0.01 D is a whole number once multiplied by 100; the small tolerance
    // allows for binary fractions.
    EXPECT_NEAR(p.cornealWfCyl * 100.0, std::round(p.cornealWfCyl * 100.0), 1e-9) << "to 0.01 D";
    // Axes repeat every 180 degrees, so the shorter way round counts: 5 against 170 differs by
    // 165, which is really 15.
    const int gap = std::abs(p.cornealWfAxis - c.steepAxis) % 180;
    EXPECT_LE(std::min(gap, 180 - gap), 5) << p.cornealWfAxis;
    EXPECT_EQ(p.cornealCyl, p.cornealWfCyl);
    EXPECT_EQ(p.cornealAxis, p.cornealWfAxis);
    EXPECT_EQ(p.simKCyl, ct.m_simKCylinder);
    EXPECT_EQ(p.simKAxis, ct.m_steepAxis);
    EXPECT_NEAR(p.simKCyl, p.cornealCyl, 0.35);
    EXPECT_EQ(p.adjustmentDone, 0);
    ASSERT_EQ(MadeClasses(), std::vector<std::string>{"CPlannerWnd"});
    EXPECT_EQ(g_made[0].request.records, RecordsOf(Records::ToricPlanner));
    EXPECT_EQ(main->m_DisplayId, 42);
    EXPECT_EQ(g_CurrentCTDisplay, -1);
    // Pressed again while the planner is shown: nothing.
    Command(1061);
    // The list was not cleared after the first press, so a second dialog would make the size 2.
    EXPECT_EQ(g_dialogRecords.size(), 1u);
  }
  // Without valid Sim K the record keeps its own pair.
  main->DeleteDisplay();
  main->m_DisplayId = 20;
  main->m_CTExams[0]->m_simKValid = 0;
  // 3.5 D is far from both cylinders measured above, so finding it in the record shows that
  // nothing was written over it.
  main->m_CTExams[0]->m_preopToric.simKCyl = 3.5;
  g_dialogRecords.clear();
  Command(1061);
  ASSERT_EQ(g_dialogRecords.size(), 1u);
  EXPECT_EQ(g_dialogRecords[0].simKCyl, 3.5);
  // A cancelled dialog outside a task keeps the screen.
  main->m_DisplayId = 20;
  // Only the display id was put back and the window itself stays, so comparing the pointer shows
  // whether the cancelled command replaced it.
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
  // The handler runs while the dialog is open and must close it. The flag stays false both when no
  // dialog comes and when it is of another class.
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
  // The clinic is filled in so that the physician is the first value found missing.
  e.m_header.clinicId = NewGuid();
  e.m_header.physicianId = GUID_NULL;
  boxes.Answer(IDYES);
  int dialogs = 0;
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ++dialogs;
      // The casts are unchecked: the handler relies on the exam dialog being the one opened, on a
      // wavefront exam.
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
  // A fatal check, because the next two lines index the list.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], CString(L"Have you verified lens dots placements?"));
  EXPECT_EQ(texts[1], CString(L"Physician is not specified."));
  // A box after the second that still says "specified" would mean that the values entered in the
  // dialog did not satisfy the repeated check.
  for (size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(texts[i].Find(L"specified"), -1) << texts[i].ToUtf8();
  EXPECT_EQ(std::count(g_saved.begin(), g_saved.end(), e.m_header.examId), 1);

  // No to the question does nothing.
  boxes.Clear();
  boxes.Answer(IDNO);
  // With the clinic missing again, a check that ran in spite of the No would add a second box.
  e.m_header.clinicId = GUID_NULL;
  Command(1063);
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Have you verified lens dots placements?"});
}

// A legacy database cannot take the missing values: the first one is named, then the read-only
// text, and no exam dialog opens.
TEST_F(ExportToolTest, ExportOrderOnTheLegacyDatabaseOnlyNamesWhatIsMissing)
{
  const CPatient p = AddPatient();
  CWFExam& e = *main->m_WFExams[0];
  e.m_header.patientId = p.id;
  e.m_header.clinicId = GUID_NULL;
  SetDatabaseType(2);
  boxes.Answer(IDYES);
  int dialogs = 0;
  {
    ui::UiScript script;
    // Present only to count and close a dialog that should not come.
    script.AnswerDialog([&](CDialog& d) {
      ++dialogs;
      d.EndDialog(IDCANCEL);
    });
    Command(1063);
  }
  SetDatabaseType(0);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Have you verified lens dots placements?", L"Clinic is not specified.",
                                              L"You can not make changes to the exam because database is opened as read-only."}));
  EXPECT_TRUE(g_saved.empty());
}

// One colour, and a count of the repaints made for the printer.
class ColourWnd : public CMemWnd {
public:
  explicit ColourWnd(COLORREF c) : m_colour(c) {}
  void RepaintMemDC() override
  {
    // Ordinary repaints are left out, so the count tells which window was drawn for the printer.
    if (g_Printing) ++m_printed;
    m_MemDC.FillSolidRect(0, 0, m_w, m_h, m_colour);
  }
  COLORREF m_colour;
  int m_printed = 0;
};

COLORREF ImagePixel(const CBasicImage& im, int x, int y)  // top-left origin
{
  // Rows are stored bottom up with three bytes a pixel in blue, green, red order, and cols is the
  // row length in bytes. In a picture 30 high, pixel (20, 15) is in row 14 at byte 60.
  const unsigned char* p = im.m_pixels.data + (size_t)(im.m_height - 1 - y) * im.m_pixels.cols + 3 * x;
  return RGB(p[2], p[1], p[0]);
}

CBasicImage ReadImage(const std::string& localPath)
{
  std::ifstream in(localPath, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBasicImage image;
  // The empty check comes first, so LoadFromMemory is not called without data. A failure is
  // reported with the path and the image is still returned.
  EXPECT_TRUE(!bytes.empty() && image.LoadFromMemory((int)bytes.size(), bytes.data())) << localPath;
  return image;
}

// On the screen with an overlay (display 49) the overlay's picture is saved, printed and
// exported, not the screen under it.
TEST_F(ExportToolTest, OverlayScreenGivesItsOwnPictureToSaveToPrintAndToExportData)
{
  const CPatient p = AddPatient();
  main->m_WFExams[0]->m_header.patientId = p.id;
  main->m_CTExams[0]->m_header.patientId = p.id;
  theDatabase.LoadPatients();
  WritePrivateProfileString(L"Halden 6.2.0", L"Export Folder", L"C:\\Halden\\DataExport", L"C:\\Halden\\Halden620sys.ini");
  CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\DataExport"));
  main->DeleteDisplay();
  // The two windows differ in size as well as colour, so a picture taken from the wrong one fails
  // on both counts.
  auto* screen = new ColourWnd(RGB(255, 0, 0));
  screen->Create(CRect(0, 0, 64, 48), main);
  auto* overlay = new ColourWnd(RGB(0, 0, 255));
  overlay->Create(CRect(0, 0, 40, 30), main);
  main->m_Display = screen;
  main->m_OverlayWnd = overlay;
  main->m_DisplayId = 49;
  screen->Repaint();
  overlay->Repaint();

  {
    ui::UiScript script;
    script.AnswerFile({L"C:\\Halden\\overlay.png"});
    Command(1065);
  }
  const CBasicImage saved = ReadImage(MapPath(L"C:\\Halden\\overlay.png"));
  EXPECT_EQ(saved.m_width, 40);
  EXPECT_EQ(saved.m_height, 30);
  EXPECT_EQ(ImagePixel(saved, 20, 15), RGB(0, 0, 255));

  int printDialogs = 0;
  // Cancelling ends the job at the dialog, yet the overlay is still expected to have been
  // repainted once for printing.
  korvane::ui::GetPrintHooks().dialog = [&](korvane::ui::PrintRequest&) {
    ++printDialogs;
    return (int)IDCANCEL;
  };
  Command(1066);
  // The hook holds a reference to the local counter, so it is removed before the test returns.
  korvane::ui::GetPrintHooks() = korvane::ui::PrintHooks();
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(overlay->m_printed, 1);
  EXPECT_EQ(screen->m_printed, 0);

  boxes.Clear();
  Command(1064);
  std::vector<std::string> shots;
  // The search goes through the whole tree, so the test does not depend on the names of the
  // subfolders; exactly one hit also rules out a second picture of the screen underneath.
  for (const auto& f : std::filesystem::recursive_directory_iterator(MapPath(L"C:\\Halden\\DataExport")))
    if (f.path().filename() == "Screenshot.png") shots.push_back(f.path().string());
  ASSERT_EQ(shots.size(), 1u) << (BoxTexts().empty() ? std::string() : BoxTexts()[0].ToUtf8());
  const CBasicImage exported = ReadImage(shots[0]);
  EXPECT_EQ(exported.m_width, 40);
  EXPECT_EQ(exported.m_height, 30);
  EXPECT_EQ(ImagePixel(exported, 20, 15), RGB(0, 0, 255));
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Data has been exported to 'C:\\Halden\\DataExport' successfully."});
}

TEST_F(ExportToolTest, SaveScreenOfANewTopographyExamNamesTheStudyOnce)
{
  main->FreeExams();
  main->m_CTExams[0] = new CCTExam();
  tables_test::MakeCTExam(*main->m_CTExams[0], true);
  CCTExam& ct = *main->m_CTExams[0];
  ct.m_header.eye = 1;
  // Single-digit parts check the zero padding: 2025, 7, 4 becomes 20250704 and 8, 5, 9 becomes
  // 080509.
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
  // Saved twice because the program's DICOM record lives on between saves: a description left in
  // it or added to it could show up in the second file.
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
    // The description is in the file just read but not in the lasting record, so the next save
    // starts without one.
    EXPECT_TRUE(main->m_DicomRecord.StudyDescription.IsEmpty());
  }
}

}  // namespace
}  // namespace apptest
