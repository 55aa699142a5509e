// The CT verification display (record written on build, ring overlay switch, eye-image review
// with reprocessing and a save only for a stored exam) and the colour eye-image window.
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "exam/ExamHooks.h"
#include "screens/topography/CTColorImgWnd.h"
#include "screens/topography/CTSingleVrfWnd.h"
#include "tests/topography/TopographyFixture.h"

#include <cmath>

namespace {

using namespace korvane::test;

int g_saves = 0;
int g_reviewAnswer = IDCANCEL;
int g_reviews = 0;
int CountSave(CCTExam&)
{
  ++g_saves;
  return 1;
}
// Takes the place of the review dialog: no window opens, and the caller gets g_reviewAnswer as if
// a user had closed the dialog with that button.
int AnswerReview(CWnd*, CEyeImage*, int isWFImage)
{
  ++g_reviews;
  EXPECT_EQ(isWFImage, 0);
  return g_reviewAnswer;
}

// Swaps the save and review hooks for the counting ones during each test and puts the earlier ones
// back afterwards, so other tests in the process keep theirs.
class CTVerificationTest : public TopographyTest {
protected:
  void SetUp() override
  {
    TopographyTest::SetUp();
    previousSave = g_SaveCTExamHook;
    previousReview = g_OpenImageDlgHook;
    g_SaveCTExamHook = &CountSave;
    g_OpenImageDlgHook = &AnswerReview;
    // Globals outlive a test, so the counts restart here. g_reviewAnswer is not reset; a test sets
    // it before it sends the review command.
    g_saves = g_reviews = 0;
    // Record 26 as a damaged settings file might hold it.
    record = CMapSettings{};
    // Type, size and 3-D flag all differ from what the first build must write (30, 0, 0), so a
    // build that left the record alone would fail.
    record.type = 31;
    record.normalSize = 1;
    record.view3d = 1;
    record.showRings = record.showPupil = record.showLimbus = 1;
    host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1600, 1000), nullptr, 0);
  }
  void TearDown() override
  {
    // The display was built on host, exam and record, so it goes before the base class tears down.
    // Deleting null is harmless when no test built one.
    delete vrf;
    vrf = nullptr;
    g_SaveCTExamHook = previousSave;
    g_OpenImageDlgHook = previousReview;
    TopographyTest::TearDown();
  }
  void BuildVrf() { vrf = new CCTSingleVrfWnd(&host, CRect(0, 0, 1600, 1000), &patient, exam.get(), &record); }
  // Looks the child up at each call, so a test does not hold on to a pointer across a command that
  // may rebuild the window. The cast is unchecked.
  CEyeWnd* Eye() const { return static_cast<CEyeWnd*>(vrf->m_pDispWnd[0]); }

  CMapSettings record{};
  CCTSingleVrfWnd* vrf = nullptr;
  SaveCTExamHook previousSave = nullptr;
  OpenImageDlgHook previousReview = nullptr;
};

// The colour at (x, y) of a render, top-left origin.
COLORREF Pixel(CBitmap& shot, int x, int y)
{
  // Rows are stored bottom up and pixels as blue, green, red: in a shot 300 high, y = 0 reads row
  // 299, and px[2] is red.
  const BYTE* px = shot.GetBits() + (size_t)(shot.GetHeight() - 1 - y) * CBitmap::Stride(shot.GetWidth()) + 3 * x;
  return RGB(px[2], px[1], px[0]);
}

TEST_F(CTVerificationTest, FirstBuildWritesTheRecordAndRingsSwitchOff)
{
  BuildVrf();
  EXPECT_EQ(record.type, 30);
  EXPECT_EQ(record.normalSize, 0);
  EXPECT_EQ(record.view3d, 0);
  EXPECT_EQ(record.showEyeImage, 1);
  ASSERT_NE(Eye(), nullptr);
  CRect r;
  Eye()->GetWindowRect(&r);
  vrf->ScreenToClient(&r);
  EXPECT_EQ(r, CRect(10, 100, 1060, 990));
  EXPECT_EQ(CRect(vrf->m_Rect[0]), CRect(1070, 100, 1590, 990));
  EXPECT_EQ(vrf->GetTitle(), CString(L"CT Verification Display"));
  const std::string menu = Utf8(([&] {
    vrf->m_Active = 0;
    delete vrf->m_pMenu;
    vrf->m_pMenu = new CXPMenu;
    vrf->BuildContextMenu();
    return vrf->m_pMenu->Dump();
  })());
  EXPECT_NE(Line(menu, 5131).find("Show rings"), std::string::npos);
  EXPECT_NE(Line(menu, 5051).find("Edit pupil, limbus and rings"), std::string::npos);

  Eye()->RepaintMemDC();
  CBitmap before;
  ASSERT_TRUE(korvane::ui::test::RenderToBitmap(Eye(), before));
  vrf->SendMessage(WM_COMMAND, 5131, 0);
  EXPECT_EQ(record.showRings, 0);
  ASSERT_NE(Eye(), nullptr);
  EXPECT_EQ(Eye()->m_ShowRings, 0);
  EXPECT_EQ(Eye()->m_ShowPupil, 1);
  EXPECT_EQ(Eye()->m_ShowLimbus, 1);
  Eye()->RepaintMemDC();
  CBitmap after;
  ASSERT_TRUE(korvane::ui::test::RenderToBitmap(Eye(), after));
  // Some colour drawn with the rings is gone; the rest of the overlays stay.
  int changed = 0;
  // Samples every third pixel both ways, about one in nine, so the limit of 100 stands for roughly
  // 900 changed pixels.
  for (int y = 0; y < Eye()->m_h; y += 3)
    for (int x = 0; x < Eye()->m_w; x += 3) changed += Pixel(before, x, y) != Pixel(after, x, y);
  EXPECT_GT(changed, 100);
  SaveRender(vrf, "ct_verification");
}

TEST_F(CTVerificationTest, ReviewReprocessesAndSavesOnlyAStoredExam)
{
  BuildVrf();
  // Cancel changes nothing.
  exam->m_apexPower = 0.0;
  exam->m_header.fromDatabase = 1;
  g_reviewAnswer = IDCANCEL;
  vrf->SendMessage(WM_COMMAND, 5051, 0);
  EXPECT_EQ(g_reviews, 1);
  EXPECT_EQ(exam->m_apexPower, 0.0);
  EXPECT_EQ(g_saves, 0);
  // OK on a stored exam: processed again and saved once.
  g_reviewAnswer = IDOK;
  vrf->SendMessage(WM_COMMAND, 5051, 0);
  // The power was zeroed beforehand, so matching the reference exam proves that it was calculated
  // again.
  EXPECT_NEAR(exam->m_apexPower, s_toric->m_apexPower, 1e-9);
  EXPECT_EQ(g_saves, 1);
  // OK on an exam not stored yet: processed, not saved.
  exam->m_apexPower = 0.0;
  exam->m_header.fromDatabase = 0;
  vrf->SendMessage(WM_COMMAND, 5051, 0);
  EXPECT_NEAR(exam->m_apexPower, s_toric->m_apexPower, 1e-9);
  EXPECT_EQ(g_saves, 1);
  // Without pixels the review does not open.
  exam->m_eyeImage.Clear();
  vrf->SendMessage(WM_COMMAND, 5051, 0);
  // Cancel and the two OKs make three; the fourth command must not reach the hook.
  EXPECT_EQ(g_reviews, 3);
}

class CTColorImageTest : public TopographyTest {
protected:
  void SetUp() override
  {
    TopographyTest::SetUp();
    host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 600), nullptr, 0);
  }
  // A colour picture of vertical stripes 200 µm wide, its vertex at (vx, 0).
  void Paint(double vx)
  {
    CEyeImage& c = exam->m_colorImage;
    c = exam->m_eyeImage;
    c.m_pixels.Create(c.m_height, CBasicImage::GetStride(c.m_width));
    for (int y = 0; y < c.m_height; ++y)
      for (int x = 0; x < c.m_width; ++x) {
        const double um = (x + 0.5) / c.m_width * c.m_fovW - 0.5 * c.m_fovW;
        // floor keeps the stripes equally wide across zero: -100 µm falls in stripe -1 (red 250)
        // and 100 µm in stripe 0 (red 10). A plain cast would put both in stripe 0.
        const int stripe = (int)std::floor(um / 200.0);
        c.SetR(x, y, stripe & 1 ? 250 : 10);
        c.SetG(x, y, (stripe * 37) & 255);
        c.SetB(x, y, 128);
      }
    c.m_vertexX = vx;
    c.m_vertexY = 0.0;
  }
};

TEST_F(CTColorImageTest, VertexOffsetShiftsThePicture)
{
  const int W = 1200, H = 600;
  Paint(0.0);
  // Both windows share one exam that is repainted between them, so the comparison relies on each
  // window taking its picture when it is built.
  CCTColorImgWnd centred(&host, CRect(0, 0, W, H), &patient, exam.get(), ctRecords);
  Paint(1000.0);
  CCTColorImgWnd moved(&host, CRect(0, 0, W, H), &patient, exam.get(), ctRecords);
  CBitmap a, b;
  ASSERT_TRUE(korvane::ui::test::RenderToBitmap(&centred, a));
  ASSERT_TRUE(korvane::ui::test::RenderToBitmap(&moved, b));
  // 1000 µm over 50 pixels is 20 µm a pixel, which makes 600 pixels 12 mm and each stripe 10
  // pixels wide.
  const int shift = H / 12;
  int compared = 0, same = 0;
  for (int y = 50; y < H - 50; y += 25)
    for (int x = 100; x < W - 100 - shift; x += 7) {
      ++compared;
      same += Pixel(a, x + shift, y) == Pixel(b, x, y);
    }
  // The loops take 20 rows of 136 samples, 2720 in all, so more than 2584 must agree; the slack
  // allows for samples at stripe edges.
  EXPECT_GT(same, compared * 95 / 100);
  // And not the same unshifted.
  int unshifted = 0;
  for (int y = 50; y < H - 50; y += 25)
    for (int x = 100; x < W - 100 - shift; x += 7) unshifted += Pixel(a, x, y) == Pixel(b, x, y);
  // 50 pixels are five stripes, an odd number, so red swaps between 10 and 250 wherever both
  // samples lie on stripes. A window that ignored the vertex would match everywhere.
  EXPECT_LT(unshifted, compared * 80 / 100);
  SaveRender(&centred, "ct_color_image");
}

TEST_F(CTColorImageTest, WithoutAColourImageNothingIsDrawn)
{
  exam->m_colorImage.Clear();
  CCTColorImgWnd wnd(&host, CRect(0, 0, 400, 300), &patient, exam.get(), ctRecords);
  // Only has to be built and destroyed with a null exam; the pixels checked below are those of the
  // other window.
  CCTColorImgWnd none(&host, CRect(0, 0, 400, 300), &patient, nullptr, ctRecords);
  CBitmap shot;
  ASSERT_TRUE(korvane::ui::test::RenderToBitmap(&wnd, shot));
  // Any single background colour passes, since each sample is held against the corner pixel and
  // not a fixed value.
  const COLORREF first = Pixel(shot, 0, 0);
  for (int y = 0; y < 300; y += 10)
    for (int x = 0; x < 400; x += 10) ASSERT_EQ(Pixel(shot, x, y), first);
  EXPECT_EQ(wnd.GetTitle(), CString(L""));
}

}  // namespace
