/*
 * Builds one linked pair of processed exams per test suite and gives each test its own copies,
 * default settings and a window to show them in. The suite setup must succeed first, since each
 * test's setup dereferences the shared exams. A test then opens a screen, drives its maps by index
 * and reads back menus or child windows. The window works on the fixture's exams and map records
 * by pointer, so it is closed before they go.
 */
#include "tests/common/TextFit.h"
#include "tests//combined/CombinedFixture.h"

#include "display/XPMenu.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/RunState.h"
#include "tests/exam/PlacidoPictures.h"
#include "tests/exam/WFSynthetic.h"

namespace korvane::test {

namespace {
constexpr GUID kClinic{0xd1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kPhysician{0xd2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID kWFId{0x5a5a0001, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
constexpr GUID kCTId{0x5a5a0002, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};

void Dress(CExamHeader& h, const GUID& id, int type)
{
  h.examId = id;
  h.type = type;
  h.eye = 1;
  h.mode = 1;
  h.year = 2026, h.month = 3, h.day = 4, h.hour = 9, h.minute = 5, h.second = 7;
  h.clinicId = kClinic;
  h.physicianId = kPhysician;
}
}  // namespace

void AlignOnThePupilApart(CWFExam& wf, CCTExam& ct, double wfAlpha, double ctAlpha)
{
  CEyeImage& c = ct.m_eyeImage;
  CEyeImage& w = wf.m_eyeImage;
  c.m_vertexFound = 1;
  c.m_limbusX = c.m_vertexX + ctAlpha;
  c.m_limbusY = c.m_vertexY;
  w.m_limbusMeanR = c.m_limbusMeanR;
  w.m_limbusMinR = c.m_limbusMinR;
  w.m_limbusMaxR = c.m_limbusMaxR;
  for (int i = 0; i < EYE_MERIDIANS; ++i) w.m_limbusR[i] = c.m_limbusR[i];
  w.m_limbusFound = 1;
  w.m_vertexFound = 1;
  w.m_limbusX = w.m_vertexX;
  // The two offsets lie on different axes, so they can't cancel out: with ctAlpha 300 and wfAlpha
  // 400, the topography limbus sits 300 to the +x side of its vertex and the wavefront limbus 400
  // to the -y side.
  w.m_limbusY = w.m_vertexY - wfAlpha;
  wf.m_alignedOnIrDots = 0;
}

std::unique_ptr<CWFExam> CombinedTest::s_wf;
std::unique_ptr<CCTExam> CombinedTest::s_ct;

void CombinedTest::SetUpTestSuite()
{
  s_wf = std::make_unique<CWFExam>();
  wftest::MakeExam(*s_wf, wftest::KnownEye());
  Dress(s_wf->m_header, kWFId, 1);
  s_wf->m_header.linkedExamId = kCTId;
  ASSERT_EQ(s_wf->Process(), 1);

  CCalibration calibration;
  placido::Calibrate(calibration);
  s_ct = std::make_unique<CCTExam>();
  placido::MakeExam(*s_ct, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  ASSERT_EQ(s_ct->Process(), 1);
  Dress(s_ct->m_header, kCTId, 2);
  // Set after Process, so these fixed limbus and pupil values are what the tests see, whatever
  // processing found in the picture.
  s_ct->m_eyeImage.m_limbusFound = 1;
  s_ct->m_eyeImage.m_limbusMeanR = 5800;
  s_ct->m_eyeImage.m_pupilFound = 1;
  s_ct->m_eyeImage.m_pupilMeanR = 2600;
}

void CombinedTest::TearDownTestSuite()
{
  s_wf.reset();
  s_ct.reset();
}

void CombinedTest::SetUp()
{
  SummaryTest::SetUp();
  savedSettings = g_Settings;
  g_Settings.LoadDefaults();
  FillPanelRecords(kClinic, kPhysician);
  RegisterDetailDisplays();
  wf = std::make_unique<CWFExam>(*s_wf);
  ct = std::make_unique<CCTExam>(*s_ct);
  // Copied after LoadDefaults, so the records start from defaults and changes to them stay out of
  // g_Settings.
  for (int i = 0; i < 4; ++i) pair[i] = g_Settings.maps[46 + i];
}

void CombinedTest::TearDown()
{
  Close();
  g_Settings = savedSettings;
  ClearPanelRecords();
  SummaryTest::TearDown();
}

CWFCTSumWnd* CombinedTest::Open(int kind, int width, int height)
{
  Close();
  if (!host.GetSafeHwnd())
    EXPECT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
  else
    host.MoveWindow(CRect(0, 0, width, height));
  sum = new CWFCTSumWnd(&host, CRect(0, 0, width, height), &patient, wf.get(), ct.get(), pair, kind);
  return sum;
}

void CombinedTest::Close()
{
  // Deleting null does nothing, so Open and TearDown can both call this with no screen open.
  delete sum;
  sum = nullptr;
}

std::string CombinedTest::PairMenuOf(int index)
{
  sum->m_Active = index;
  // A fresh menu keeps entries of an earlier build out of the dump.
  delete sum->m_pMenu;
  sum->m_pMenu = new CXPMenu;
  sum->BuildContextMenu();
  return Utf8(sum->m_pMenu->Dump());
}

void CombinedTest::PairCommand(int index, UINT id)
{
  sum->m_Active = index;
  sum->SendMessage(WM_COMMAND, id, 0);
}

// Null when the slot is empty or holds another window type; a screen must be open.
CDispWnd* CombinedTest::Child(int index) const { return dynamic_cast<CDispWnd*>(sum->m_pDispWnd[index]); }

}  // namespace korvane::test

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
