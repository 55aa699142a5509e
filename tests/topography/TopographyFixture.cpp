/*
 * Prepares the exams, records and windows that the topography screen tests share. SetUpTestSuite
 * calibrates once and processes two Placido pictures; SetUp then gives each test its own copies of
 * the exams, fresh map records and a stub on the RMS hook. BuildCT opens the host if needed and
 * replaces the screen in ct, which CTMenuOf and ChildCount need to be there. The settings and the
 * RMS hook are global, so TearDown resets them once the screen is deleted.
 */
#include "tests/common/TextFit.h"
#include "tests//topography/TopographyFixture.h"

#include "screens/summary/DetailDisplayHooks.h"
#include "settings/RunState.h"
#include "tests/exam/PlacidoPictures.h"

namespace korvane::test {

namespace {
constexpr GUID kClinic{0xd1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kPhysician{0xd2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

// The surface is ignored; the two record modes are copied into public fields, where a test can
// read what the hook was given.
CDispWnd* StubRms(const RECT& rect, CWnd* parent, const CZernikeSurface&, const CMapSettings& record)
{
  auto* w = new CStubRmsWnd(rect, parent);
  w->compact = record.rmsMode;
  w->tableMode = record.splitView;
  // As the real creator: the details button of a flat table.
  if (!record.view3d && record.splitView) w->CreateDetailsButton(record.rmsMode ? 0 : 1);
  return w;
}

void Dress(CCTExam& exam)
{
  CExamHeader& h = exam.m_header;
  h.eye = 1;
  h.mode = 1;
  h.year = 2026, h.month = 3, h.day = 4, h.hour = 9, h.minute = 5, h.second = 7;
  h.clinicId = kClinic;
  h.physicianId = kPhysician;
  CEyeImage& e = exam.m_eyeImage;
  e.m_limbusFound = 1;
  e.m_limbusMeanR = 5800;
  e.m_pupilFound = 1;
  e.m_pupilMeanR = 2600;
}
}  // namespace

std::unique_ptr<CCTExam> TopographyTest::s_toric;
std::unique_ptr<CCTExam> TopographyTest::s_sphere;

void TopographyTest::SetUpTestSuite()
{
  CCalibration calibration;
  placido::Calibrate(calibration);
  s_toric = std::make_unique<CCTExam>();
  placido::MakeExam(*s_toric, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  ASSERT_EQ(s_toric->Process(), 1);
  Dress(*s_toric);
  s_sphere = std::make_unique<CCTExam>();
  placido::MakeExam(*s_sphere, calibration, placido::RingPicture(0.0, 0.0, placido::Sphere(7800.0)));
  ASSERT_EQ(s_sphere->Process(), 1);
  Dress(*s_sphere);
}

void TopographyTest::TearDownTestSuite()
{
  s_toric.reset();
  s_sphere.reset();
}

void TopographyTest::SetUp()
{
  SummaryTest::SetUp();
  // Taken before showSimK is changed, so TearDown restores what was there.
  savedSettings = g_Settings;
  g_Settings.showSimK = 0;
  FillPanelRecords(kClinic, kPhysician);
  g_RmsDisplayCreator = &StubRms;
  // Copies, so a test may change its exam without touching the suite's.
  exam = std::make_unique<CCTExam>(*s_toric);
  sphere = std::make_unique<CCTExam>(*s_sphere);
  for (CMapSettings& r : ctRecords) {
    r = CMapSettings{};
    r.ResetColorScales();
    r.rmsMode = 1;
  }
}

void TopographyTest::TearDown()
{
  // The screen was given the host, the patient and ctRecords, so it goes before the base class
  // tears down.
  delete ct;
  ct = nullptr;
  g_RmsDisplayCreator = nullptr;
  g_Settings = savedSettings;
  ClearPanelRecords();
  SummaryTest::TearDown();
}

void TopographyTest::BuildCT(int screenIndex, CCTExam* e, int width, int height)
{
  delete ct;
  ct = nullptr;
  OpenHost(width, height);
  ct = new CCTSingleSumWnd(&host, CRect(0, 0, width, height), &patient, e, ctRecords, screenIndex);
}

void TopographyTest::OpenHost(int width, int height)
{
  // An open host keeps its first size, whatever a later call asks for.
  if (!host.GetSafeHwnd()) {
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
  }
}

void TopographyTest::DefaultRecords()
{
  // Read before BuildCT deletes the screen; the last line rebuilds on the same exam.
  CCTExam* shown = ct ? ct->ctExam : nullptr;
  BuildCT(0, nullptr);
  for (int i = 0; i < 4; ++i) {
    ct->m_Active = i;
    ct->OnReturnToDefault();
  }
  BuildCT(0, shown);
}

std::string TopographyTest::CTMenuOf(int index)
{
  ct->m_Active = index;
  // A new menu, so the dump holds the entries of one build only.
  delete ct->m_pMenu;
  ct->m_pMenu = new CXPMenu;
  ct->BuildContextMenu();
  return Utf8(ct->m_pMenu->Dump());
}

int TopographyTest::ChildCount() const
{
  int n = 0;
  for (int i = 0; i < 6; ++i) n += ct->m_pDispWnd[i] != nullptr;
  return n;
}

}  // namespace korvane::test

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
