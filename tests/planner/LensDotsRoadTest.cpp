// The lens dots editor reached as the operator reaches it in the running program: a stored
// wavefront exam viewed from the exam page, "Points" or "Lumora", the eye display's "Edit lens
// dots".
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "exam/WFExam.h"
#include "planner/LensDlg.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "screens/wavefront/LumoraSumWnd.h"
#include "settings/Settings.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/imagereview/ReviewFixture.h"
#include "tests/summary/SummaryFixture.h"

#include <algorithm>

namespace apptest {
namespace {

using korvane::test::LogTexts;

// Follows the lens dots editor through the whole program: an exam is stored, selected and opened,
// a button brings up its display, and a right click there leads through the menu to the editor.
// Meanwhile the database's save function is swapped for a counter that forwards to the real one,
// so a test can count the saves and still load the exam back. This pointer keeps the real function
// during the swap; null means that nothing was swapped.
PFN_SaveExam g_realSave = nullptr;
int g_saves = 0;
// The database calls a plain function pointer, so the count and the real function have to be
// globals. g_realSave must be set before this is installed, since it is called without a check.
int CountedSave(const GUID* id, const void* data, int size)
{
  ++g_saves;
  return g_realSave(id, data, size);
}

class LensDotsRoadTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    // A fatal assertion in AppTest::SetUp returns only from that function, so it has to be asked
    // for here before the program is started.
    ASSERT_FALSE(HasFatalFailure());
    Start();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override
  {
    // The real function goes back before the base class tears down, so saves after this point are
    // neither counted nor sent through a pointer about to be cleared.
    if (main && g_realSave) theDatabase.m_SaveExam = g_realSave;
    g_realSave = nullptr;
    AppTest::TearDown();
  }
  // A stored wavefront exam of the patient with a picture of the simulated eye and no dots.
  GUID StoreExam(const CPatient& p)
  {
    CWFExam exam;
    tables_test::MakeWFExam(exam, 16, 1);
    exam.m_header.patientId = p.id;
    exam.m_header.eye = 1;
    exam.m_header.linkedExamId = exam.m_header.physicianId = exam.m_header.clinicId = GUID_NULL;
    CEyeImage& e = exam.m_eyeImage;
    // Only the size, field and pixels are taken over; the other eye features stay as MakeWFExam
    // left them.
    const CEyeImage picture = review_test::SimulatedEye();
    e.m_width = picture.m_width;
    e.m_height = picture.m_height;
    e.m_fovW = picture.m_fovW;
    e.m_fovH = picture.m_fovH;
    e.m_pixels = picture.m_pixels;
    // A loaded exam takes its picture's field from the calibration it was taken with.
    exam.m_calibration.videoFieldWidth = picture.m_fovW;
    exam.m_calibration.videoFieldHeight = picture.m_fovH;
    // Without stored dots the editor opens on its defaults, and dots found later can only come
    // from the edit.
    e.m_lensDotsFound = 0;
    std::fill(e.m_lensDotX, e.m_lensDotX + 3, 0.0);
    std::fill(e.m_lensDotY, e.m_lensDotY + 3, 0.0);
    // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  void ViewExam(const GUID& id)
  {
    OpenExamPageOf(m_patient);
    bool found = false;
    for (CXPListCtrl& l : main->m_ExamLists)
      for (int r = 0; r < l.GetItemCount(); ++r) {
        // A row's item data is the index of its exam in the database's header list, so the exam is
        // found by its id and not by its place in the list.
        const bool mine = theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id;
        // Every other row is deselected, so the command below meets one selected exam. The focus
        // bit is in the mask but not in the state, which clears the focus on each row.
        l.SetItemState(r, mine ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
        found = found || mine;
      }
    // This ends only ViewExam; the tests therefore ask HasFatalFailure after calling it.
    ASSERT_TRUE(found);
    RunMainWndCommandHook(*main, 1023);
    ui::RunUntilIdle();
  }
  // Dots at 3 mm left, below and right of the centre, then OK, and Cancel when OK refuses them.
  static void PlaceValidDots(CLensDlg& d)
  {
    // The outer dots are 6000 µm apart, wide enough to be accepted, whereas the default 2000 µm is
    // refused.
    const double spots[3][2] = {{-3000, 0}, {0, -3000}, {3000, 0}};
    for (int i = 0; i < 3; ++i) {
      ui::PressButton(&d, IDC_LENS_DOT1 + i);
      const CPoint p = d.DotPixel(spots[i][0], spots[i][1]);
      ui::Press(&d, CPoint(p.x + d.m_ox, p.y + d.m_oy));
      ui::Release(&d, CPoint(p.x + d.m_ox, p.y + d.m_oy));
    }
    ui::PressButton(&d, IDOK);
    // If OK was refused the dialog would stay in its modal loop and the test would hang; closing
    // it lets the later checks fail instead.
    if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
  }
  CPatient m_patient;
};

TEST_F(LensDotsRoadTest, PointsScreenEditsTheDotsAndStoresOnlyAValidPlacement)
{
  g_Settings.lumoraEnabled = 1;
  m_patient = StorePatient();
  const GUID id = StoreExam(m_patient);
  ViewExam(id);
  ASSERT_FALSE(HasFatalFailure());
  // No box may be there yet, since the test later expects exactly one, the refusal.
  ASSERT_TRUE(boxes.Boxes().empty());
  CBtn* points = main->Button(1043);
  ASSERT_NE(points, nullptr);
  ASSERT_TRUE(points->IsWindowVisible());
  CRect face;
  points->GetClientRect(&face);
  ui::Click(points, face.CenterPoint());
  ui::RunUntilIdle();
  auto* vrf = dynamic_cast<CWFSingleVrfWnd*>(main->m_Display);
  ASSERT_NE(vrf, nullptr) << "Points shows the verification display";
  CMemWnd* eye = vrf->m_pDispWnd[0];
  ASSERT_NE(eye, nullptr);

  // Swapped only now, so the save made by StoreExam is not counted.
  g_realSave = theDatabase.m_SaveExam;
  theDatabase.m_SaveExam = &CountedSave;
  g_saves = 0;
  ui::UiScript script;
  // The answers must be in place before the right click, because the menu and the modal dialog run
  // inside it.
  script.AnswerMenu(ID_VRF_EDIT_LENS_DOTS);
  int openings = 0;
  script.AnswerDialog([&](CDialog& d) {
    ++openings;
    auto& lens = static_cast<CLensDlg&>(d);
    // The default dots are tried first. That gives the one expected box and must leave the exam
    // untouched; the same dialog then takes the valid dots.
    ui::PressButton(&d, IDOK);
    EXPECT_TRUE(d.IsWindowVisible()) << "the default dots are refused";
    EXPECT_EQ(vrf->exam->m_eyeImage.m_lensDotsFound, 0);
    PlaceValidDots(lens);
  });
  CRect r;
  eye->GetClientRect(&r);
  ui::Click(eye, r.CenterPoint(), ui::Button::Right);
  ui::RunUntilIdle();
  EXPECT_EQ(openings, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Invalid dots placement."));
  EXPECT_EQ(g_saves, 1) << "the exam is saved once, after the valid OK";

  // Loaded afresh from the database, so the dots are checked as stored and not as held by the
  // display.
  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(id, back), 1);
  EXPECT_EQ(back.m_eyeImage.m_lensDotsFound, 1);
  // A click falls on a whole pixel, which is 12000 / 640 = 18.75 µm here, so 30 µm allows for one
  // pixel.
  EXPECT_NEAR(back.m_eyeImage.m_lensDotX[0], -3000.0, 30.0);
  EXPECT_NEAR(back.m_eyeImage.m_lensDotY[1], -3000.0, 30.0);
  EXPECT_NEAR(back.m_eyeImage.m_lensDotX[2], 3000.0, 30.0);
}

TEST_F(LensDotsRoadTest, LensOrderScreenShowsTheLensPanelAndSavesEditedDots)
{
  g_Settings.lumoraEnabled = 1;
  m_patient = StorePatient();
  const GUID id = StoreExam(m_patient);
  {
    // The order data as the exam dialog leaves them: nothing entered but a long note.
    CWFExam stored;
    ASSERT_EQ(theDatabase.LoadWFExam(id, stored), 1);
    // The panel has to show these as not entered: 1e9 appears below as --.-- and a base curve of 0
    // as Unknown.
    stored.m_trialLensPower = stored.m_manifestSphere = stored.m_manifestCylinder = 1e9;
    stored.m_baseCurve = 0;
    stored.m_manifestAxis = 1000000000;
    stored.m_lensNotes = L"";
    // Twelve lines, two more than the panel draws, so the cut after the tenth shows.
    for (int k = 1; k <= 12; ++k) stored.m_lensNotes += FormatString(L"line %d\n", k);
    ASSERT_EQ(theDatabase.SaveWFExam(stored), 1);
  }
  ViewExam(id);
  ASSERT_FALSE(HasFatalFailure());
  CBtn* lumora = main->Button(1027);
  ASSERT_NE(lumora, nullptr);
  ASSERT_TRUE(lumora->IsWindowVisible());
  CRect face;
  lumora->GetClientRect(&face);
  ui::Click(lumora, face.CenterPoint());
  ui::RunUntilIdle();
  auto* screen = dynamic_cast<CLumoraSumWnd*>(main->m_Display);
  ASSERT_NE(screen, nullptr) << "Lumora shows the lens-order screen";
  EXPECT_EQ(screen->GetTitle(), CString(L"Lumora Lens Order Display"));
  // StoreExam saved a wavefront exam only, so there is no topography exam to pair with it.
  EXPECT_EQ(screen->ctExam, nullptr);
  EXPECT_NE(screen->m_pDispWnd[0], nullptr);
  EXPECT_NE(screen->m_pDispWnd[1], nullptr);
  EXPECT_EQ(screen->m_pDispWnd[2], nullptr) << "no topography exam, no axial map";

  std::vector<CString> drawn;
  // The panel is drawn once more with its texts recorded, which allows exact comparison, spaces
  // and line breaks included.
  for (const DCTextEntry& e : LogTexts(screen->m_MemDC, [&] { screen->DrawLensPanel(); })) drawn.push_back(e.text);
  auto has = [&](const wchar_t* t) { return std::find(drawn.begin(), drawn.end(), CString(t)) != drawn.end(); };
  EXPECT_TRUE(has(L"   Power  --.-- D"));
  EXPECT_TRUE(has(L"   Base Curve  Unknown"));
  EXPECT_TRUE(has(L"   Sph  --.-- D   Cyl  --.-- D"));
  EXPECT_TRUE(has(L"   line 10\n "));
  EXPECT_FALSE(has(L"   line 11\n ")) << "ten note lines at most";
  SavePicture(main, "road-lens-order.png");

  g_realSave = theDatabase.m_SaveExam;
  // The counter goes in after both saves that prepared the exam, so only the editor's save is
  // counted.
  theDatabase.m_SaveExam = &CountedSave;
  g_saves = 0;
  ui::UiScript script;
  script.AnswerMenu(5050);
  int openings = 0;
  script.AnswerDialog([&](CDialog& d) {
    ++openings;
    auto& lens = static_cast<CLensDlg&>(d);
    // The default dots are not tried here, so a single OK closes the dialog.
    PlaceValidDots(lens);
  });
  CRect r;
  screen->m_pDispWnd[0]->GetClientRect(&r);
  ui::Click(screen->m_pDispWnd[0], r.CenterPoint(), ui::Button::Right);
  ui::RunUntilIdle();
  EXPECT_EQ(openings, 1);
  EXPECT_EQ(g_saves, 1) << "an OK saves the exam once";
  CWFExam back;
  ASSERT_EQ(theDatabase.LoadWFExam(id, back), 1);
  EXPECT_EQ(back.m_eyeImage.m_lensDotsFound, 1);
  EXPECT_NEAR(back.m_eyeImage.m_lensDotX[2], 3000.0, 30.0);
}

}  // namespace
}  // namespace apptest
