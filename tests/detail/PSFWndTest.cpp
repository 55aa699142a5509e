// The PSF display: its GL picture, grid, rings and texts, the zoom-button family, the creator
// reached through the summary screens' hook, and a renderer that cannot be had.
#include "display/Btn.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "platform/ui/TestDriver.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/DetailShared.h"
#include "screens/detail/PSFWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "settings/MapSettings.h"
#include "tests/detail/DetailFixture.h"

#include <cmath>
#include <cstring>

namespace {

using namespace korvane::test;

// Drives the PSF display by painting, zoom commands and its creation hook, then judges it by the
// pixels of its memory bitmap, its text lines and its buttons' states. Make builds a window around
// a synthetic Gaussian spot, so expected positions follow from the spot's cells and the window
// size. A test changes fields, calls RepaintMemDC and scans rows or columns for colours. Printing
// and failing GL contexts are global switches, which TearDown resets.
constexpr COLORREF kGrid = RGB(51, 51, 51), kRed = RGB(255, 0, 0);

// Counts paintings of the memory bitmap, so that a zoom press that changed something can be told
// from one that did not. The override must still call the base, or the pixel checks would read an
// unpainted picture.
class CCountedPsfWnd : public CPSFWnd {
public:
  using CPSFWnd::CPSFWnd;
  void RepaintMemDC() override
  {
    ++repaints;
    CPSFWnd::RepaintMemDC();
  }
  int repaints = 0;
};

// A Gaussian spot on a 128-cell grid of 4 cells an arcminute.
void MakeGaussian(CPsf& psf, int centreColumn, int centreRow)
{
  // The spot peaks at cell (64, 64) whatever centre is passed in; the parameters only set the
  // stored centre fields. With the divisor 32 the height falls to exp(-0.5), about 0.61, at 4
  // cells from the peak.
  const int N = 128;
  psf.m_pixelsPerArcmin = 4;
  psf.m_pixelAngle = 0.25;
  psf.m_image.Create(N, N);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      psf.m_image.data[(size_t)r * N + c] = std::exp(-((c - 64.0) * (c - 64.0) + (r - 64.0) * (r - 64.0)) / 32.0);
  psf.m_centreColumn = centreColumn;
  psf.m_centreRow = centreRow;
  psf.m_strehl = 0.12345;
  psf.m_r50 = 3;
}

class PsfWndTest : public ControlTest {
protected:
  // A second call destroys the previous window, so references from an earlier Make must not be
  // used after it. The default size puts the picture's centre at (200, 150).
  CCountedPsfWnd& Make(int w = 400, int h = 300)
  {
    wnd = std::make_unique<CCountedPsfWnd>(CRect(0, 0, w, h), &host);
    MakeGaussian(wnd->psf, 64, 64);
    wnd->m_TypeLines[0] = L"Point Spread Function";
    wnd->showR50 = 1;
    wnd->CreateZoomButtons();
    return *wnd;
  }
  void TearDown() override
  {
    g_Printing = 0;
    SetContextCreationFails(false);
  }
  std::unique_ptr<CCountedPsfWnd> wnd;
};

// The flat picture's texture against the shaded cells it stands in for, on a spot that no turn or
// mirror maps onto itself, with the R50 rings above it and the grid through its dark cells.
TEST_F(PsfWndTest, FlatTextureGivesTheShadedCellsPicture)
{
  for (int printing : {0, 1}) {
    g_Printing = printing;
    CCountedPsfWnd& w = Make();
    const int N = 128;
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c) {
        // A round spot at column 40, row 70 and a weaker one at column 90, row 50, wide along the
        // columns and narrow along the rows. A flipped or transposed texture would put them
        // elsewhere.
        const double a = ((c - 40.0) * (c - 40.0) + (r - 70.0) * (r - 70.0)) / 18.0;
        const double b = ((c - 90.0) * (c - 90.0) / 60.0 + (r - 50.0) * (r - 50.0) / 8.0);
        w.psf.m_image.data[(size_t)r * N + c] = std::exp(-a) + 0.6 * std::exp(-b);
      }
    w.RepaintMemDC();
    std::vector<COLORREF> texture;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) texture.push_back(MemPixel(w, x, y));
    // Turned off again right after the painting, since TearDown does not reset this switch.
    DrawFlatPsfAsSurface(true);
    w.RepaintMemDC();
    DrawFlatPsfAsSurface(false);
    int off = 0, lit = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const COLORREF a = texture[y * 400 + x], b = MemPixel(w, x, y);
        // The largest difference of the three channels. Up to 4 levels are tolerated, and fewer
        // than 30 of the 120000 pixels may differ by more.
        const int d = std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                                std::abs(GetBValue(a) - GetBValue(b))});
        off += d > 4;
        // Counts pixels whose green is far from the background, 0 on screen and 255 in print, so
        // that two blank pictures cannot pass as equal.
        lit += std::abs(GetGValue(b) - (printing ? 255 : 0)) > 64;
      }
    EXPECT_GT(lit, 1000) << printing;
    EXPECT_LT(off, 30) << printing;
  }
}

TEST_F(PsfWndTest, FlatPictureHasPeakGridRingAndTexts)
{
  CPSFWnd& w = Make();
  w.RepaintMemDC();
  SaveRender(&w, "psf-flat-400");
  const COLORREF peak = MemPixel(w, 200, 150);
  EXPECT_GE(GetRValue(peak), 240);
  EXPECT_EQ(GetRValue(peak), GetBValue(peak));
  EXPECT_EQ(w.m_TypeLines[3], CString(L"Strehl ratio = 0.12345"));
  EXPECT_EQ(w.m_TypeLines[4], CString(L"R50 = 3'"));

  // R50 = 3' of 4 cells each at 0.967 px a cell: 11.6 px about the centre, both sides.
  std::vector<double> red = RunsInRow(w, 150, kRed);
  ASSERT_GE(red.size(), 2u);
  EXPECT_NEAR(red.back() - 200, 11.6, 1.0);
  EXPECT_NEAR(200 - red.front(), 11.6, 1.0);
  // The "Spacing" line centred in the band above the bottom edge.
  int left = 10000, right = -1;
  // The text band's height follows the window's, 0.045 × 300 or about 13 pixels. The scan below
  // leaves out the frame, and its threshold of 128 ignores the grid's 51.
  const int f = RoundToInt(0.045 * 300);
  for (int y = 300 - 3 - f; y < 297; ++y)
    for (int x = 1; x < 399; ++x)
      if (GetGValue(MemPixel(w, x, y)) > 128) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GT(right, left);
  EXPECT_NEAR((left + right) / 2.0, 200, 3);
  EXPECT_GT(right - left, 60);
}

TEST_F(PsfWndTest, GridKeepsItsSpanAtEveryZoomWithItsStepCount)
{
  CCountedPsfWnd& w = Make();
  // Steps are counted from the centre to one side. Halving the zoom doubles them while the grid
  // still reaches 116 pixels each way, so a step shrinks from about 38.7 pixels at 400 to 9.7 at
  // 100.
  struct Case {
    int zoom, steps;
  } cases[] = {{400, 3}, {200, 6}, {100, 12}};
  for (const Case& c : cases) {
    w.zoom = c.zoom;
    w.RepaintMemDC();
    // A row clear of the spot: one vertical grid line per step and the centre line.
    std::vector<double> columns = RunsInRow(w, 250, kGrid);
    // Three steps a side give 2 × 3 + 1 = 7 lines, twelve give 25. The ASSERT also keeps front()
    // and back() below from an empty list.
    ASSERT_EQ((int)columns.size(), 2 * c.steps + 1) << c.zoom;
    EXPECT_NEAR(columns.front(), 200 - 116, 1.0) << c.zoom;
    EXPECT_NEAR(columns.back(), 200 + 116, 1.0) << c.zoom;
    std::vector<double> rows = RunsInColumn(w, 300, kGrid);
    ASSERT_EQ((int)rows.size(), 2 * c.steps + 1) << c.zoom;
    EXPECT_NEAR(rows.front(), 150 - 116, 1.0) << c.zoom;
  }
  SaveRender(&w, "psf-flat-100");
}

TEST_F(PsfWndTest, OffCentreSpotMovesTheRingsNotTheGrid)
{
  CPSFWnd& w = Make();
  w.RepaintMemDC();
  const std::vector<double> red = RunsInRow(w, 150, kRed), grid = RunsInRow(w, 250, kGrid);
  // Six cells right of 64 at 0.967 pixels a cell move the rings by 5.8 pixels. The image data
  // stays as it was, so only what is placed by the stored centre may move.
  w.psf.m_centreColumn = 70;
  w.RepaintMemDC();
  const std::vector<double> moved = RunsInRow(w, 150, kRed);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(moved.empty());
  EXPECT_NEAR(moved.back() - red.back(), 5.8, 1.0);
  EXPECT_NEAR(moved.front() - red.front(), 5.8, 1.0);
  EXPECT_EQ(RunsInRow(w, 250, kGrid), grid);

  // Without the R50 circle: no red, and the R50 line left as it was.
  w.showR50 = 0;
  // A marker text: had the repaint written the R50 line, it would be gone.
  w.m_TypeLines[4] = L"kept";
  w.RepaintMemDC();
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kRed; }), 0);
  EXPECT_EQ(w.m_TypeLines[4], CString(L"kept"));
}

TEST_F(PsfWndTest, PrintingInvertsThePictureAndKeepsTheRingsRed)
{
  CPSFWnd& w = Make();
  g_Printing = 1;
  w.RepaintMemDC();
  SaveRender(&w, "psf-print");
  EXPECT_EQ(MemPixel(w, 40, 150), 0xFFFFFFu);
  EXPECT_LE(GetRValue(MemPixel(w, 200, 150)), 15);
  EXPECT_FALSE(RunsInRow(w, 150, kRed).empty());
  // The screen grid's 51 becomes 255 - 51 = 204, and the starting zoom of 400 has 7 lines.
  EXPECT_EQ(RunsInRow(w, 250, RGB(204, 204, 204)).size(), 7u);
  EXPECT_EQ(CountPixels(w, [](COLORREF c) { return c == kGrid; }), 0);
}

TEST_F(PsfWndTest, ReliefDiffersFromTheFlatViewAndTurns)
{
  CPSFWnd& w = Make();
  w.RepaintMemDC();
  std::vector<BYTE> flat(w.m_MemDC.m_RGBData, w.m_MemDC.m_RGBData + (size_t)w.m_h * w.m_MemDC.Stride());
  w.m_Is3D = 1;
  w.RepaintMemDC();
  SaveRender(&w, "psf-relief");
  std::vector<BYTE> relief(w.m_MemDC.m_RGBData, w.m_MemDC.m_RGBData + flat.size());
  EXPECT_NE(flat, relief);
  w.m_RotZ = 30;
  w.m_RotX = 20;
  w.RepaintMemDC();
  SaveRender(&w, "psf-relief-turned");
  EXPECT_NE(0, std::memcmp(w.m_MemDC.m_RGBData, relief.data(), relief.size()));
}

TEST_F(PsfWndTest, FailedRendererLeavesBackgroundTitleResultsAndFrame)
{
  CPSFWnd& w = Make();
  SetContextCreationFails(true);
  w.RepaintMemDC();
  SaveRender(&w, "psf-no-gl");
  EXPECT_EQ(w.m_TypeLines[3], CString(L"Strehl ratio = 0.12345"));
  EXPECT_EQ(MemPixel(w, 200, 150), 0u);
  EXPECT_EQ(MemPixel(w, 0, 150), RGB(64, 64, 64));
  // Neither grid nor rings may be drawn where the picture is absent. ASSERT stops at the first
  // wrong pixel instead of reporting thousands.
  for (int y = 40; y < 270; ++y)
    for (int x = 60; x < 340; ++x) ASSERT_EQ(MemPixel(w, x, y), 0u) << x << "," << y;
  int white = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) white += MemPixel(w, x, y) == 0xFFFFFF;
  EXPECT_GT(white, 50);  // title and result lines
  SetContextCreationFails(false);
  // The same window must recover: a failed context may not be remembered past the repaint in which
  // it failed.
  w.RepaintMemDC();
  EXPECT_FALSE(RunsInRow(w, 150, kRed).empty());
}

CRect ClientRectOf(CWnd* parent, CWnd* child)
{
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

bool SameImage(const CBasicImage& a, int id)
{
  // An image that cannot be loaded counts as different. Sizes are compared first, since memcmp
  // reads rows × cols bytes from both buffers.
  CBasicImage b;
  if (!b.LoadFromResource(id)) return false;
  return a.m_width == b.m_width && a.m_height == b.m_height && a.m_pixels.rows == b.m_pixels.rows &&
         std::memcmp(a.m_pixels.data, b.m_pixels.data, (size_t)a.m_pixels.rows * a.m_pixels.cols) == 0;
}

TEST_F(PsfWndTest, ZoomButtonsSitLowerLeftWithThePicturesOfTheScreen)
{
  // The pretended screen has to be in place while Make creates the buttons, and goes straight
  // afterwards.
  korvane::ui::test::PretendScreen(1920, 1080, CRect(0, 0, 1920, 1040));
  CPSFWnd& w = Make(300, 300);
  korvane::ui::test::UseRealScreen();
  ASSERT_TRUE(w.zoomInButton && w.zoomOutButton);
  // Buttons are 25 pixels square and 2 pixels from the left and bottom edges: 300 - 2 = 298 and
  // 298 - 25 = 273. Zoom in starts where zoom out ends, at 27.
  EXPECT_EQ(ClientRectOf(&w, w.zoomOutButton), CRect(2, 273, 27, 298));
  EXPECT_EQ(ClientRectOf(&w, w.zoomInButton), CRect(27, 273, 52, 298));
  EXPECT_EQ(w.zoomInButton->m_Tip, CString(L"Zoom in"));
  EXPECT_EQ(w.zoomOutButton->m_Tip, CString(L"Zoom out"));
  EXPECT_TRUE(SameImage(w.zoomInButton->m_Image, 174));
  EXPECT_TRUE(SameImage(w.zoomOutButton->m_Image, 177));
  for (CBtn* b : {w.zoomInButton, w.zoomOutButton}) {
    EXPECT_EQ(b->m_Themed, 0);
    EXPECT_EQ(b->m_BkColor, 0u);
    // The buttons' places lie outside the display's region, which keeps its own painting off them.
    EXPECT_FALSE(w.m_Rgn.PtInRegion(ClientRectOf(&w, b).CenterPoint()));
  }
  EXPECT_EQ(w.zoomInButton->m_Enabled, 0);
  EXPECT_EQ(w.zoomOutButton->m_Enabled, 1);

  CPSFWnd large(CRect(0, 0, 1000, 600), &host);
  // Has to be set before CreateZoomButtons, which chooses the form. The larger one is 58 pixels
  // square: 598 - 58 = 540 and 2 + 58 = 60.
  large.m_SmallButtons = 0;
  large.CreateZoomButtons();
  EXPECT_EQ(ClientRectOf(&large, large.zoomOutButton), CRect(2, 540, 60, 598));
  EXPECT_EQ(ClientRectOf(&large, large.zoomInButton), CRect(60, 540, 118, 598));
  EXPECT_TRUE(SameImage(large.zoomInButton->m_Image, 257));
  EXPECT_TRUE(SameImage(large.zoomOutButton->m_Image, 260));
}

TEST_F(PsfWndTest, ZoomStepsBetweenItsLevelsAndRepaintsOnlyOnAChange)
{
  CCountedPsfWnd& w = Make();
  // Expected state after each command; the repaint count runs on over the whole table. Zoom in at
  // 400 and zoom out at 100 leave both zoom and count alone.
  struct Step {
    UINT command;
    int zoom, repaints, inEnabled, outEnabled;
  } steps[] = {{IDC_ZOOM_IN, 400, 0, 0, 1},  {IDC_ZOOM_OUT, 200, 1, 1, 1}, {IDC_ZOOM_OUT, 100, 2, 1, 0},
               {IDC_ZOOM_OUT, 100, 2, 1, 0}, {IDC_ZOOM_IN, 200, 3, 1, 1},  {IDC_ZOOM_IN, 400, 4, 0, 1}};
  for (const Step& s : steps) {
    // Sent straight to the display, so a command can arrive even while its button is disabled.
    w.SendMessage(WM_COMMAND, s.command, 0);
    EXPECT_EQ(w.zoom, s.zoom);
    EXPECT_EQ(w.repaints, s.repaints);
    EXPECT_EQ(w.zoomInButton->m_Enabled, s.inEnabled);
    EXPECT_EQ(w.zoomOutButton->m_Enabled, s.outEnabled);
  }
  // A click reaches the display through the button.
  korvane::ui::test::Click(w.zoomOutButton, CPoint(10, 10));
  korvane::ui::test::RunUntilIdle();
  EXPECT_EQ(w.zoom, 200);
}

TEST_F(PsfWndTest, RepaintLeavesTheButtonsOnTop)
{
  CCountedPsfWnd& w = Make();
  korvane::ui::test::RunUntilIdle();
  CBitmap button;
  ASSERT_TRUE(Render(w.zoomOutButton, button));
  w.Repaint();
  korvane::ui::test::RunUntilIdle();
  CBitmap shot;
  ASSERT_TRUE(Render(&w, shot));
  const CRect r = ClientRectOf(&w, w.zoomOutButton);
  int differ = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) differ += PixelAt(shot, r.left + x, r.top + y) != PixelAt(button, x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(PsfWndTest, CreatorOnTheHookComputesAndTakesTheRecord)
{
  RegisterDetailDisplays();
  ASSERT_NE(g_PsfDisplayCreator, nullptr);
  CZernikeSurface surface;
  surface.m_r = 2500;
  surface.m_c[4] = 0.0002;
  surface.m_c[7] = 0.0001;
  CMapSettings record{};
  record.type = 12;
  record.view3d = 1;
  record.normalSize = 0;
  record.energyCircleAt = 1;
  std::unique_ptr<CDispWnd> made(CreatePsfDisplayThroughHook(CRect(0, 0, 400, 300), &host, surface, record, 1));
  auto* w = dynamic_cast<CPSFWnd*>(made.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->m_Type, 12);
  EXPECT_EQ(w->m_Is3D, 1);
  EXPECT_EQ(w->m_SmallButtons, 0);
  EXPECT_EQ(w->showR50, 1);
  EXPECT_EQ(w->zoom, 400);
  // The creator must have computed the image itself: its caller passes a surface, not a PSF.
  EXPECT_GE(w->psf.m_image.rows, 128);
  EXPECT_GT(w->psf.m_strehl, 0.0);
  EXPECT_LE(w->psf.m_strehl, 1.0);
  EXPECT_TRUE(w->zoomInButton && w->zoomOutButton);
  w->RepaintMemDC();
  SaveRender(w, "psf-created");
  // An empty hook gives a null display, and the global is left unset for later tests.
  g_PsfDisplayCreator = nullptr;
  EXPECT_EQ(CreatePsfDisplayThroughHook(CRect(0, 0, 400, 300), &host, surface, record, 1), nullptr);
}

}  // namespace
