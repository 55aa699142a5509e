// The screens read at 1500 x 900 as the operator reaches them from the exam page: no text of the
// named displays smaller than the type lines' 11 pixels, labels over maps with their contrasting
// ring, depth-of-focus labels inside their window and off their curves, menu items, tile captions
// and the version line whole, the overview's rule off the logo.
#include "tests/app/ScreenTour.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/Logo.h"
#include "planner/PlanWnd.h"
#include "platform/ui/Menu.h"
#include "screens/combined/WFCTTorAliWnd.h"
#include "screens/detail/DOFCWnd.h"
#include "screens/detail/DOFWnd.h"
#include "screens/detail/RMSWnd.h"
#include "screens/summary/SumWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/planner/PlannerRoad.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace apptest {
namespace {

constexpr int kLeast = 11;  // the type lines' least height

// Every window under w, w first.
void Walk(CWnd* w, const std::function<void(CWnd*)>& visit)
{
  if (!w) return;
  visit(w);
  for (CWnd* c : w->GetChildren()) Walk(c, visit);
}

template <class T>
T* FindUnder(CWnd* root)
{
  T* found = nullptr;
  Walk(root, [&](CWnd* w) {
    if (!found) found = dynamic_cast<T*>(w);
  });
  return found;
}

// What a window's picture says when it is drawn again.
std::vector<DCTextEntry> TextsOf(CMemWnd* w)
{
  std::vector<DCTextEntry> log;
  w->m_MemDC.SetTextLog(&log);
  w->RepaintMemDC();
  w->m_MemDC.SetTextLog(nullptr);
  w->Repaint();
  return log;
}

// The line box a one-line DrawText puts in its rectangle (centred vertically), from the font's
// height as the log has it.
CRect LineBox(CMDC& dc, const DCTextEntry& e)
{
  CFont font;
  font.CreateFont(e.fontHeight, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  FF_SWISS, L"Arial");
  CFont* old = dc.SelectObject(&font);
  const CSize size = dc.GetTextExtent(e.text);
  dc.SelectObject(old);
  const CRect r(e.rect);
  const int top = r.top + (r.Height() - size.cy) / 2;
  const int left = e.format & DT_CENTER ? r.left + (r.Width() - size.cx) / 2 : e.format & DT_RIGHT ? r.right - size.cx : r.left;
  return CRect(left, top, left + size.cx, top + size.cy);
}

COLORREF PixelAt(CMDC& dc, int x, int y)
{
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

// A text drawn with its ring: the same text also in the contrasting colour a pixel off, all round.
bool Ringed(const std::vector<DCTextEntry>& log, const DCTextEntry& e)
{
  int ring = 0;
  for (const DCTextEntry& o : log)
    if (o.text == e.text && o.color == CMDC::OutlineColor(e.color) && std::abs(o.rect.left - e.rect.left) <= 1 &&
        std::abs(o.rect.top - e.rect.top) <= 1 && (o.rect.left != e.rect.left || o.rect.top != e.rect.top))
      ++ring;
  return ring >= 4;
}

class LegibleScreensTest : public ScreenTourTest {
protected:
  static void OfferCombinedDisplays(std::initializer_list<int> entries)
  {
    for (int& on : g_NewSettings.wfCtDisplaySelection) on = 0;
    for (int& on : g_NewSettings.wfCtDisplaySelection2) on = 0;
    for (int e : entries) (e < 9 ? g_NewSettings.wfCtDisplaySelection[e] : g_NewSettings.wfCtDisplaySelection2[e - 9]) = 1;
  }
  static void OfferWFDisplays(bool dofComparison)
  {
    int* on = g_NewSettings.wfDisplaySelection;
    for (int k = 1; k < 8; ++k) on[k] = 0;
    on[1] = on[2] = 1;
    if (!dofComparison)
      for (int k : {3, 4, 6, 7}) on[k] = 1;
    g_NewSettings.wfDisplaySelection2[0] = dofComparison;
    g_NewSettings.wfDisplaySelection2[1] = 0;
  }
  CSumWnd* Shown()
  {
    auto* s = dynamic_cast<CSumWnd*>(main->m_Display);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // Every text the display draws of its picture, no smaller than the least height; which says
  // what is drawn (at least one text must be).
  void ExpectReadable(CMemWnd* w, const std::string& which, const std::function<bool(const DCTextEntry&)>& counts = nullptr)
  {
    ASSERT_NE(w, nullptr) << which;
    int seen = 0;
    for (const DCTextEntry& e : TextsOf(w)) {
      if (e.text.IsEmpty() || (counts && !counts(e))) continue;
      ++seen;
      EXPECT_GE(e.fontHeight, kLeast) << which << ": \"" << e.text.ToUtf8() << "\" in a window " << w->m_w << " x " << w->m_h;
    }
    EXPECT_GT(seen, 0) << which;
  }
  // The shown panel's button whose caption (its line breaks as blanks) begins so, pressed.
  void PressCalled(const wchar_t* caption)
  {
    int found = 0;
    for (int id = 300; id < 1200 && !found; ++id) {
      CBtn* b = main->Button(id);
      if (!b || !b->IsWindowVisible()) continue;
      CString text = b->m_Text;
      text.Replace(L"\n", L" ");
      if (text.Find(caption) == 0) found = id;
    }
    CString shown;
    for (int id = 300; id < 1200; ++id)
      if (CBtn* b = main->Button(id); b && b->IsWindowVisible()) shown += L"[" + b->m_Text + L"] ";
    ASSERT_NE(found, 0) << WideToUtf8(caption) << " among " << shown.ToUtf8();
    Press(found);
  }
  void KeepAs(const std::string& name) { SavePicture(main, "legible-" + name + "-" + size + ".png"); }
};

// The IOL selection's three tables, the overview's small maps, the Orlith screens' average-K lines
// and the Angle K/A value block: at least the least height, the tables' zoom buttons inside the
// frame of their display.
TEST_P(LegibleScreensTest, CombinedScreensReadAtTheLeastHeight)
{
  OfferCombinedDisplays({0, 1, 2, 3, 4, 5, 6});
  ViewExams(normal.patient, {normal.od.wf, normal.od.ct});
  ASSERT_FALSE(HasFatalFailure());

  KeepAs("exam-page");
  PressCalled(L"IOL Selection");
  ASSERT_FALSE(HasFatalFailure());
  KeepAs("iol-selection");
  for (int i = 3; i < 6; ++i) {
    auto* table = dynamic_cast<CRMSWnd*>(Shown()->m_pDispWnd[i]);
    ASSERT_NE(table, nullptr) << i;
    ExpectReadable(table, "IOL table " + std::to_string(i));
    for (CWnd* b : table->GetChildren()) {
      CRect r;
      b->GetWindowRect(&r);
      table->ScreenToClient(&r);
      EXPECT_TRUE(r.left >= 1 && r.top >= 1 && r.right <= table->m_w - 1 && r.bottom <= table->m_h - 1)
          << "a button of table " << i << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " in " << table->m_w
          << " x " << table->m_h;
    }
  }

  PressCalled(L"OU Overview");
  ASSERT_FALSE(HasFatalFailure());
  KeepAs("ou-overview");
  for (int i : {1, 2, 4, 5})
    if (auto* map = dynamic_cast<CEyeWnd*>(Shown()->m_pDispWnd[i])) ExpectReadable(map, "overview map " + std::to_string(i));

  for (const wchar_t* orlith : {L"Orlith - MD", L"Orlith - PT"}) {
    const std::string id = WideToUtf8(orlith);
    PressCalled(orlith);
    ASSERT_FALSE(HasFatalFailure());
    KeepAs(id == "Orlith - MD" ? "orlith-md" : "orlith-pt");
    for (CMemWnd* w : Shown()->m_pDispWnd) {
      if (!w) continue;
      for (const DCTextEntry& e : TextsOf(w)) {
        if (e.text.Find(L" D @ D = ") > 0 || e.text == L"Avg K") {
          EXPECT_GE(e.fontHeight, kLeast) << id << ": \"" << e.text.ToUtf8() << "\"";
        }
      }
    }
  }

  const TourPair visualAxis = StoreVisualAxisPair(normal.patient, Cornea::Normal);
  OfferCombinedDisplays({0, 7, 8, 9, 10});
  ViewExams(normal.patient, {visualAxis.wf, visualAxis.ct});
  ASSERT_FALSE(HasFatalFailure());
  PressCalled(L"Angle K");
  ASSERT_FALSE(HasFatalFailure());
  KeepAs("angle-ka");
  bool block = false;
  for (CMemWnd* w : Shown()->m_pDispWnd)
    if (w)
      for (const DCTextEntry& e : TextsOf(w))
        if (e.text.Find(L"Angle ") == 0 || e.text.Find(L"(X, Y) = ") == 0 || e.text.Find(L"(R, A) = ") == 0) {
          block = true;
          EXPECT_GE(e.fontHeight, kLeast) << "\"" << e.text.ToUtf8() << "\"";
        }
  EXPECT_TRUE(block) << "the angle value block";
}

// The flat meridian's powers (blue) on the axial map of the combined summary, and the rotation
// label (yellow) of the toric check's planner view, each drawn with its contrasting ring.
TEST_P(LegibleScreensTest, LabelsOverMapsHaveTheirRing)
{
  OfferCombinedDisplays({0, 1, 10});
  ViewExams(toric.patient, {toric.od.wf, toric.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  Press(1057);
  ASSERT_FALSE(HasFatalFailure());
  KeepAs("combined-summary-toric");
  int powers = 0;
  for (CMemWnd* w : Shown()->m_pDispWnd) {
    auto* map = dynamic_cast<CEyeWnd*>(w);
    if (!map) continue;
    const std::vector<DCTextEntry> log = TextsOf(map);
    for (const DCTextEntry& e : log)
      if (e.color == RGB(0, 0, 255) && e.text.Find(L'.') > 0 && e.text.Find(L' ') < 0) {
        ++powers;
        EXPECT_TRUE(Ringed(log, e)) << "the flat power \"" << e.text.ToUtf8() << "\"";
      }
  }
  EXPECT_GT(powers, 0) << "the zones' flat powers";

  Press(417);
  auto* check = dynamic_cast<CWFCTTorAliWnd*>(main->m_Display);
  ASSERT_NE(check, nullptr);
  PressAndWait(check->m_PlannerButton);
  KeepAs("toric-check-plan");
  CPlanWnd* plan = FindUnder<CPlanWnd>(check);
  ASSERT_NE(plan, nullptr);
  const std::vector<DCTextEntry> log = TextsOf(plan);
  int rotation = 0;
  for (const DCTextEntry& e : log)
    if (e.color == plan->rotationColour && e.text.Find(L'\u00b0') > 0) {
      ++rotation;
      EXPECT_TRUE(Ringed(log, e)) << "the rotation label \"" << e.text.ToUtf8() << "\"";
    }
  EXPECT_GT(rotation, 0) << "the rotation label";
}

// The depth-of-focus comparison with the exam a year later: both spherical-equivalent labels end
// inside the window's frame; the single depth-of-focus chart's "DOF = " label lies off its curve.
TEST_P(LegibleScreensTest, DepthOfFocusLabelsInsideAndOffTheCurve)
{
  OfferWFDisplays(true);
  ViewExams(normal.patient, {normal.od.wf});
  ASSERT_FALSE(HasFatalFailure());
  PressPicking(1047, normal.laterOD.wf);
  ASSERT_FALSE(HasFatalFailure());
  KeepAs("dof-comparison");
  auto* both = FindUnder<CDOFCWnd>(main->m_Display);
  ASSERT_NE(both, nullptr);
  int se = 0;
  for (const DCTextEntry& e : TextsOf(both)) {
    if (e.text.Right(1) != L"D" || e.text.Find(L' ') >= 0) continue;
    ++se;
    const CRect ink = LineBox(both->m_MemDC, e);
    EXPECT_LE(ink.bottom, both->m_h - 1) << "\"" << e.text.ToUtf8() << "\" in a window " << both->m_h << " high";
  }
  EXPECT_EQ(se, 2) << "the two spherical equivalents";

  OfferWFDisplays(false);
  ViewExams(normal.patient, {normal.od.wf});
  ASSERT_FALSE(HasFatalFailure());
  CDOFWnd* single = nullptr;
  for (int id = 300; id < 1200 && !single; ++id) {
    CBtn* b = main->Button(id);
    if (!b || !b->IsWindowVisible() || b->m_Text.Find(L"Depth of Focus") < 0) continue;
    Press(id);
    ASSERT_FALSE(HasFatalFailure());
    single = FindUnder<CDOFWnd>(main->m_Display);
  }
  ASSERT_NE(single, nullptr) << "a screen with the depth-of-focus chart";
  KeepAs("dof-single");
  bool labelled = false;
  for (const DCTextEntry& e : TextsOf(single)) {
    if (e.text.Find(L"DOF = ") != 0) continue;
    labelled = true;
    const CRect ink = LineBox(single->m_MemDC, e);
    int onCurve = 0;
    for (int y = std::max(0, (int)ink.top); y < std::min(single->m_h, (int)ink.bottom); ++y)
      for (int x = std::max(0, (int)ink.left); x < std::min(single->m_w, (int)ink.right); ++x)
        onCurve += PixelAt(single->m_MemDC, x, y) == RGB(255, 0, 0);
    EXPECT_EQ(onCurve, 0) << "curve pixels under \"" << e.text.ToUtf8() << "\"";
  }
  EXPECT_TRUE(labelled) << "the depth-of-focus label";
}

// The wavefront screens: the cell's context menu shows its longest item whole, the RMS tile its
// secondary astigmatism whole.
TEST_P(LegibleScreensTest, MenuItemAndTileCaptionWhole)
{
  OfferWFDisplays(false);
  ViewExams(normal.patient, {normal.od.wf});
  ASSERT_FALSE(HasFatalFailure());
  CRMSWnd* tiles = nullptr;
  int tilesId = 0;
  for (int id : {1044, 409, 1046, 411, 1049}) {
    Press(id);
    ASSERT_FALSE(HasFatalFailure());
    for (CMemWnd* w : Shown()->m_pDispWnd)
      if (auto* r = dynamic_cast<CRMSWnd*>(w); r && !r->tableMode && !r->m_Is3D && !tiles) tiles = r, tilesId = id;
    if (tiles) break;
  }
  ASSERT_NE(tiles, nullptr) << "a screen with the RMS tiles";
  KeepAs("wf-rms-tiles");
  // On one line, or (a narrow tile at the least type) broken between its words.
  bool whole = false;
  const std::vector<DCTextEntry> texts = TextsOf(tiles);
  for (size_t i = 0; i < texts.size(); ++i) {
    const DCTextEntry& e = texts[i];
    if (e.text.Find(L"Secondary") < 0 || e.text.Find(L"Secondary") > 1) continue;
    CString name = e.text;
    name.Trim();
    EXPECT_LE(LineBox(tiles->m_MemDC, e).right, e.rect.right) << "the caption fits its tile";
    if (name == L"Secondary" && i + 1 < texts.size()) {
      CString next = texts[i + 1].text;
      next.Trim();
      name += L" " + next;
      EXPECT_LE(LineBox(tiles->m_MemDC, texts[i + 1]).right, texts[i + 1].rect.right) << "the caption fits its tile";
    }
    whole = name == L"Secondary Astigmatism";
  }
  EXPECT_TRUE(whole) << "the tile's caption whole";

  // The longest item of a map cell's menu, seen while the menu is open.
  Press(tilesId == 1044 ? 409 : 1044);
  ASSERT_FALSE(HasFatalFailure());
  bool seen = false;
  for (CMemWnd* w : Shown()->m_pDispWnd) {
    if (!w || seen) continue;
    ui::UiScript script;
    script.InspectMenu([&](const CMenu& menu) {
      const auto* xp = dynamic_cast<const CXPMenu*>(&menu);
      if (!xp || xp->Dump().Find(L"Save Zernike coefficients into file") < 0) return;
      seen = true;
      korvane::ui::test::ClearTextFitFindings();
      for (CWnd* popup : korvane::ui::OpenPopupMenus()) {
        CBitmap picture;
        EXPECT_TRUE(ui::RenderToBitmap(popup, picture));
      }
      for (const auto& f : korvane::ui::test::TextFitFindings())
        ADD_FAILURE() << "the menu cuts \"" << f.text.ToUtf8() << "\"";
      korvane::ui::test::ClearTextFitFindings();
    });
    script.AnswerMenu(0);
    ui::Click(w, CPoint(w->m_w / 2, w->m_h / 2), ui::Button::Right);
    ui::RunUntilIdle();
  }
  EXPECT_TRUE(seen) << "a cell's menu with \"Save Zernike coefficients into file\"";
}

// The overview's rule under its header runs by the logo, not through it: where it would, the
// logo's pixels are as the logo alone draws them.
TEST_P(LegibleScreensTest, OverviewRuleOffTheLogo)
{
  OfferCombinedDisplays({0, 1, 2, 3, 4, 5, 6});
  ViewExams(normal.patient, {normal.od.wf, normal.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  PressCalled(L"OU Overview");
  ASSERT_FALSE(HasFatalFailure());
  CSumWnd* screen = Shown();
  screen->RepaintMemDC();
  CKorvaneLogo logo(0);
  ASSERT_TRUE(logo.HasPixels());
  const int x0 = (int)std::floor(0.5 * screen->m_w + 0.5) - logo.m_width / 2, y0 = (int)std::floor(0.05 * screen->m_h + 0.5) - logo.m_height / 2;
  CMDC alone;
  ASSERT_TRUE(alone.Create(logo.m_width, logo.m_height));
  alone.FillSolidRect(0, 0, logo.m_width, logo.m_height, RGB(0, 0, 0));
  alone.DrawImage(logo, 0, 0, 0, 0, TRUE);
  int changed = 0;
  for (int y = 0; y < logo.m_height; ++y)
    for (int x = 0; x < logo.m_width; ++x)
      changed += PixelAt(screen->m_MemDC, x0 + x, y0 + y) != PixelAt(alone, x, y);
  int firstX = -1, firstY = -1;
  for (int y = 0; y < logo.m_height && firstX < 0; ++y)
    for (int x = 0; x < logo.m_width && firstX < 0; ++x)
      if (PixelAt(screen->m_MemDC, x0 + x, y0 + y) != PixelAt(alone, x, y)) firstX = x, firstY = y;
  EXPECT_EQ(changed, 0) << "pixels of the logo drawn over, first at " << firstX << "," << firstY << " of " << logo.m_width << " x "
                        << logo.m_height;
}

// A white label without its ring, planted on the eye photograph of a cell of the toric check and on
// that of its planner's plan, is found by the screen text check: the photographs are held against
// every label the tours draw on them.
TEST_P(LegibleScreensTest, AWhiteLabelOverAPhotographFails)
{
  OfferCombinedDisplays({0, 1, 10});
  ViewExams(toric.patient, {toric.od.wf, toric.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  Press(417);
  auto* check = dynamic_cast<CWFCTTorAliWnd*>(main->m_Display);
  ASSERT_NE(check, nullptr);
  KeepAs("toric-check");
  const auto plant = [&](CMemWnd* w, const std::string& where) {
    CMFont font(RoundToInt(0.045 * w->m_h), 400, L"Arial");
    const CPoint c(w->m_w / 2 + w->m_w / 8, w->m_h / 2 + w->m_h / 8);
    w->m_MemDC.DrawTextAligned(L"temporal", CRect(c.x - 60, c.y - 15, c.x + 60, c.y + 15), &font, RGB(255, 255, 255), 1, (COLORREF)-1);
    int found = 0;
    for (const auto& f : korvane::ui::test::TextCollisions()) found += f.text == CString(L"temporal") && f.over == CString(L"[photograph]");
    EXPECT_GT(found, 0) << where << ": the planted label";
    w->Repaint();
  };
  CEyeWnd* eye = nullptr;
  Walk(check, [&](CWnd* w) {
    auto* e = dynamic_cast<CEyeWnd*>(w);
    if (!eye && e && e->IsWindowVisible() && e->m_ShowImage && !e->m_Is3D) eye = e;
  });
  ASSERT_NE(eye, nullptr) << "a cell of the toric check showing the eye";
  plant(eye, "the toric check's cell");

  PressAndWait(check->m_PlannerButton);
  CPlanWnd* plan = FindUnder<CPlanWnd>(check);
  ASSERT_NE(plan, nullptr);
  plant(plan, "the plan");
  KeepAs("toric-check-plan-again");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LegibleScreensTest, ::testing::Values(std::pair{1500, 900}), TourSizeName);

}  // namespace
}  // namespace apptest
