/*
 * Builds the exams, the window and the database state that the verification display tests share.
 * SetUp prepares the data root, the pretended screen, four display records and a host window; a
 * test then makes an exam and calls Build, which puts the display in the host. SendCommand,
 * ButtonRect and CountColor work on that display, so Build has to come first. TearDown undoes this
 * in reverse, display before host.
 */
#include "tests/verification/VerificationFixture.h"
#include "tests/common/TextFit.h"

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "database/ExamSourceLists.h"
#include "display/ControlClass.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/ui/TestDriver.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "tests/detail/DetailFixture.h"

#include "WFSynthetic.h"

#include <cmath>
#include <filesystem>

namespace verificationtest {

namespace ui = korvane::ui::test;

GUID NewGuid()
{
  GUID g{};
  CoCreateGuid(&g);
  return g;
}

void MakeReviewExam(CWFExam& exam)
{
  // −2.00 D at 3 mm: c4 = D·R²/(4√3) in µm.
  const double a4 = 2.0 * 9.0 / (4.0 * std::sqrt(3.0));
  // The radius is in µm and the pairs are term and coefficient: term 4 is about 2.598, term 7 is
  // 0.3.
  wftest::MakeExam(exam, wftest::MakeSurface(3000.0, {{4, a4}, {7, 0.3}}));
  // A little measurement noise, so that leaving a point out moves the fit.
  int i = 0;
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext(), ++i) {
    // The shift is at most 0.3 and depends on the index alone, so each run gets the same noise:
    // point 0 moves by 0 in x and 0.3 in y.
    wftest::SynthesiseReading(p->m_xSignal, p->m_xSignal.m_centroid + 0.3 * std::sin(1.7 * i));
    wftest::SynthesiseReading(p->m_ySignal, p->m_ySignal.m_centroid + 0.3 * std::cos(2.3 * i));
  }
  exam.m_header.eye = 1;
  exam.m_header.type = 1;
  // Fresh ids keep one exam's database entry and side file apart from another's.
  exam.m_header.examId = NewGuid();
  exam.m_header.patientId = NewGuid();
  ASSERT_EQ(exam.Process(), 1);
}

void MakeOneShotExam(CWFExam& exam)
{
  MakeReviewExam(exam);
  // Done after Process, so the fit is still the one made from the two-shot pattern.
  for (CScanPoint* p = exam.m_points.GetFirst(); p; p = exam.m_points.GetNext()) p->m_shot = 0;
}

void VerificationTest::SetUp()
{
  DataRootTest::SetUp();
  korvane::ui::EnsureApplication();
  korvane::test::StartTextFitCheck();
  RegisterChildWndClass();
  ui::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  g_Printing = 0;
  g_Settings.lumoraEnabled = 0;
  // These counts are global; a list left by another test would change the menus and the outline
  // settings.
  g_BothEyeSourceCountOD = g_BothEyeSourceCountOS = 0;
  savedMainFolder = g_MainFolder;
  savedIniPath = g_SystemIniPath;
  g_MainFolder = L"C:\\Halden";
  g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data"));
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data"));
  SetDatabaseType(2);  // nothing loaded: read-only until a test says otherwise
  // Type 1 is the eye image, 4 the spot diagram, and the two 3s the horizontal and vertical point
  // profiles.
  const int types[4] = {1, 4, 3, 3};
  for (int i = 0; i < 4; ++i) {
    CMapSettings& r = records[i];
    r.type = types[i];
    r.normalSize = 1;
    r.showEyeImage = r.showPupil = r.showVertex = r.showScanPoints = 1;
    r.ResetColorScales();
  }
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0));
}

void VerificationTest::TearDown()
{
  wnd.reset();
  host.DestroyWindow();
  theDatabase.Close();
  g_MainFolder = savedMainFolder;
  g_SystemIniPath = savedIniPath;
  g_BothEyeSourceCountOD = g_BothEyeSourceCountOS = 0;
  ui::UseRealScreen();
  DataRootTest::TearDown();
}

CWFSingleVrfWnd& VerificationTest::Build(CWFExam& exam, int width, int height, int seriesIndex, int averaging)
{
  // Released before the new one is built; the assignment alone would construct the new display
  // while the old one still lived. A reference from an earlier Build is invalid from here on.
  wnd.reset();
  wnd = std::make_unique<CWFSingleVrfWnd>(&host, CRect(0, 0, width, height), nullptr, &exam, records, seriesIndex,
                                          averaging);
  return *wnd;
}

void VerificationTest::UseWritableTypeWithoutModule() { SetDatabaseType(1); }

void VerificationTest::OpenEmbedded(int readOnly)
{
  theDatabase.Close();
  const std::string target = MapPath(L"C:\\Halden") + "/libqormsjet62.so";
  std::error_code ignored;
  // copy_file fails on an existing target, so a module left there is removed first; its absence is
  // no error.
  std::filesystem::remove(target, ignored);
  std::filesystem::copy_file(GetProgramFolder() + "/libqormsjet62.so", target);
  SetDatabaseType(0);
  SetDatabaseFolder(L"C:\\Data\\Clinic");
  theDatabase.Open(0);
  ASSERT_NE(theDatabase.m_module, nullptr);
  // Read-only is reached by closing the writable database and opening the same folder again.
  if (readOnly) {
    theDatabase.Close();
    theDatabase.Open(1);
    ASSERT_NE(theDatabase.m_module, nullptr);
  }
}

// SendMessage returns after the command is handled, so a test can check the result on its next
// line.
void VerificationTest::SendCommand(UINT id) { wnd->SendMessage(WM_COMMAND, id, 0); }

CRect VerificationTest::ButtonRect(CBtn& button)
{
  if (!button.GetSafeHwnd()) return CRect(0, 0, 0, 0);
  CRect r;
  button.GetWindowRect(&r);
  wnd->ScreenToClient(&r);
  return r;
}

int VerificationTest::CountColor(const RECT& rect, COLORREF color)
{
  int n = 0;
  // Right and bottom edges are excluded and the colour has to match exactly, so blended edge
  // pixels of text are not counted.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) n += korvane::test::MemPixel(*wnd, x, y) == color ? 1 : 0;
  return n;
}

}  // namespace verificationtest
