// Every wavefront screen at the two screen sizes the program is run at, with both eyes and a pair
// of exams of one eye: each text of each screen keeps off every other text, box and button, and
// no value shows as "-0" (the screen text check of this test program).
#include "screens/detail/DetailDisplays.h"
#include "screens/wavefront/WFDOFCWnd.h"
#include "screens/wavefront/WFDoubleQuenbyWnd.h"
#include "screens/wavefront/WFDoubleSumWnd.h"
#include "screens/wavefront/WFQuenbyCmpWnd.h"
#include "screens/wavefront/WFQuenbyVfaWnd.h"
#include "screens/wavefront/WFSingleCmpWnd.h"
#include "screens/wavefront/WFSingleQuenbyWnd.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/common/CellContent.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace korvane::test;

// The other eye: smaller pupil, less myopia, another astigmatism, coma and spherical aberration.
CWFExam LeftEye()
{
  CWFExam x;
  wftest::MakeExam(x, wftest::MakeSurface(3000.0, {{3, -0.4}, {4, 1.2}, {5, 0.3}, {7, 0.15}, {12, -0.1}}), 2500.0);
  x.m_header.examId = GUID{0x5a5a0104, 1, 2, {6}};
  x.m_header.eye = 2;
  x.m_header.type = 1;
  x.Process();
  return x;
}

class ScreenSizesTest : public WavefrontTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
  void SetUp() override
  {
    WavefrontTest::SetUp();
    // The screens as the program shows them: the real detail displays, no stand-ins.
    ClearDetailHooks();
    RegisterDetailDisplays();
    left = LeftEye();
    // A second exam of the right eye a year on: less myopic, with some astigmatism.
    wftest::MakeExam(later, wftest::MakeSurface(3000.0, {{3, 0.3}, {4, 2.0}, {5, -0.5}, {7, 0.2}, {12, 0.15}}), 3000.0);
    later.m_header.examId = GUID{0x5a5a0105, 1, 2, {7}};
    later.m_header.eye = 1;
    later.m_header.type = 1;
    later.m_header.year = exam.m_header.year + 1;
    later.Process();
    const auto [w, h] = GetParam();
    korvane::ui::test::PretendScreen(w, h, CRect(0, 0, w, h - 40));
    host.MoveWindow(CRect(0, 0, w, h));
    area = CRect(0, 0, w, h);
    size = std::to_string(w) + "x" + std::to_string(h);
  }
  void TearDown() override
  {
    screen.reset();
    WavefrontTest::TearDown();
  }
  void Show(CSumWnd* s, const std::string& name)
  {
    screen.reset(s);
    korvane::ui::test::RunUntilIdle();
    SaveRender(&host, ("sizes-" + name + "-" + size).c_str());
    // Each cell shows what it is about: a cell with nothing under its caption (a display too
    // small for its layout, one not built) is no display.
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CDispWnd*>(screen->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible()) continue;
      EXPECT_FALSE(ShowsOnlyItsCaption(*cell))
          << name << " at " << size << ": cell " << c << " shows only its caption \"" << cell->m_TypeLines[0].ToUtf8() << "\"";
    }
  }

  CWFExam left, later;
  CRect area;
  std::string size;
  std::unique_ptr<CSumWnd> screen;
};

TEST_P(ScreenSizesTest, SummaryScreensOfEachEye)
{
  for (CWFExam* e : {&exam, &left}) {
    for (int kind : {0, 1}) {
      Close();
      CWFExam shown = *e;
      auto* s = new CWFSingleSumWnd(&host, area, nullptr, &shown, records, kind);
      Show(s, "summary-" + std::to_string(kind) + (e == &left ? "-os" : "-od"));
      screen.reset();
    }
  }
}

TEST_P(ScreenSizesTest, ComparisonScreensOfAPairAndOfBothEyes)
{
  CMapSettings compare = g_Settings.maps[20];
  Show(new CWFSingleCmpWnd(&host, area, nullptr, &exam, &later, &compare), "compare");
  compare.hideDetails = !compare.hideDetails;
  Show(new CWFSingleCmpWnd(&host, area, nullptr, &exam, &later, &compare), "compare-other-details");
  CMapSettings dof[4];
  for (int i = 0; i < 4; ++i) dof[i] = g_NewSettings.dofComparisonMaps[i];
  Show(new CWFDOFCWnd(&host, area, nullptr, &exam, new CWFExam(later), dof), "dof-compare");
  CMapSettings six[6];
  for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];
  Show(new CWFDoubleSumWnd(&host, area, nullptr, &exam, &left, six), "vfa");
  six[0].hideDetails = !six[0].hideDetails;
  Show(new CWFDoubleSumWnd(&host, area, nullptr, &exam, &left, six), "vfa-other-details");
}

TEST_P(ScreenSizesTest, SimplifiedScreens)
{
  // The simplified screens are those of the simplified edition (its RMS display's compact table).
  SetEdition(0);
  CMapSettings four[4];
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyAberrationMaps[i];
  auto* aberration = new CWFSingleQuenbyWnd(&host, area, nullptr, &exam, four);
  Show(aberration, "quenby-aberration");
  {
    // The zone label's letters a few pixels off the frames either side of its gap: the middle
    // column's cells and the panel.
    CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    const CRect& r = aberration->labelRect;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = aberration->m_MemDC.GetPixel(x, y);
        if (GetRValue(c) > 96 && GetGValue(c) < 64 && GetBValue(c) < 64)
          ink = CRect(std::min<int>(ink.left, x), std::min<int>(ink.top, y), std::max<int>(ink.right, x + 1), std::max<int>(ink.bottom, y + 1));
      }
    ASSERT_LT(ink.left, ink.right) << "the zone label drawn";
    CRect cell;
    aberration->m_pDispWnd[2]->GetWindowRect(&cell);
    aberration->ScreenToClient(&cell);
    EXPECT_GE(ink.left - cell.right, 3) << "off the middle column at " << size;
    EXPECT_GE(aberration->infoRect.left - ink.right, 3) << "off the panel at " << size;
  }
  CMapSettings compare = g_Settings.maps[20];
  for (int details : {0, 1}) {
    compare.hideDetails = details;
    Show(new CWFQuenbyCmpWnd(&host, area, nullptr, &exam, &left, &compare), "quenby-compare-" + std::to_string(details));
  }
  CMapSettings six[6];
  for (int i = 0; i < 6; ++i) six[i] = g_Settings.maps[21 + i];
  for (int details : {0, 1}) {
    six[0].hideDetails = details;
    Show(new CWFQuenbyVfaWnd(&host, area, nullptr, &exam, &left, six), "quenby-vfa-" + std::to_string(details));
  }
  for (int i = 0; i < 4; ++i) four[i] = g_NewSettings.quenbyRefractionMaps[i];
  Show(new CWFDoubleQuenbyWnd(&host, area, nullptr, &exam, &left, four), "quenby-both-eyes");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizesTest, ::testing::Values(std::pair{1500, 900}, std::pair{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

}  // namespace
