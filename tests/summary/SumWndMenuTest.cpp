// The shared context submenus, read back as text.
#include "exam/ZernikeMask.h"
#include "settings/RunState.h"
#include "tests/summary/SummaryFixture.h"

#include <algorithm>

namespace {

using namespace korvane::test;

// Compares the context menu with its text dump, where each item is a line of number, mark, label
// and shortcut column, separated by tabs. A mark of C is a check, R a radio dot and - none;
// submenus start with > and separators are dashes. Tests set record fields, then MenuOf builds the
// menu for one display, Line picks one item, or an empty text if it is absent, and Marked lists
// the marked numbers in menu order.
class MenuTest : public SummaryTest {};

bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

TEST_F(MenuTest, AberrationMenuFollowsTheMaskAndTheEdition)
{
  SetEdition(1);
  Build();
  records[0].pistonFlag = 0;
  records[0].tiltFlag = 1;
  std::string dump = MenuOf(0);
  EXPECT_NE(dump.find("> Aberrations\n  5111\t-\tPiston\tZ0\n  5112\tC\tTilt\tZ1, Z2\n  ---\n  5113\t-\tTotal\tZ3 - Z44\n"
                      "  5123\t-\tTotal, no Defocus\tZ3, Z5, Z6 - Z44\n  ---\n"),
            std::string::npos)
      << dump;
  EXPECT_EQ(Line(dump, 5117), "5117\tR\tHO Total\tZ6 - Z44");
  EXPECT_EQ(Line(dump, 5121), "5121\t-\tSecondary Astigmatism\tZ11, Z13");
  EXPECT_EQ(Line(dump, 5122), "5122\t-\tOther...\t");
  std::vector<UINT> marked = Marked(dump);
  // Tilt is a check of its own and HO Total the radio choice of the mask, so exactly these two may
  // be marked in the range.
  for (UINT id = 5111; id <= 5123; ++id) EXPECT_EQ(Has(marked, id), id == 5117 || id == 5112) << id;
  EXPECT_NE(Line(dump, 5142), "") << "custom colours outside the simplified edition";

  // Terms 7 and 12 together match none of the named masks, so the mark must move to the Other
  // entry.
  SetMask(records[0].mask, SettingsMask::Other + 0);
  records[0].mask[12] = 1;
  records[0].mask[7] = 1;
  records[0].mask[8] = 0;  // neither Coma nor Spherical
  EXPECT_TRUE(Has(Marked(MenuOf(0)), 5122));
}

TEST_F(MenuTest, SimplifiedEditionHasTwoAberrationsAndNoCustomColours)
{
  SetEdition(0);
  Build();
  const std::string dump = MenuOf(0);
  EXPECT_NE(dump.find("> Aberrations\n  5113\t-\tTotal\tZ3 - Z44\n  5117\tR\tHO Total\tZ6 - Z44\n> Zone size\n"), std::string::npos)
      << dump;
  EXPECT_EQ(Line(dump, 5142), "");
  EXPECT_NE(dump.find("> Map colors\n  5140\t-\tColors 1\t\n  5141\t-\tColors 2\t\n> Letter\n"), std::string::npos) << dump;
}

// Entries are labelled with the diameter: radius 3000 marks 6 mm, item 5105. On lens-index screens
// the first entry becomes 2.5 mm, radius 1250, and the Other entry is marked along with it.
TEST_F(MenuTest, ZoneMenuMarks)
{
  Build();
  records[0].zoneRadius = 3000;
  std::string dump = MenuOf(0);
  EXPECT_NE(dump.find("> Zone size\n  5101\t-\t 2 mm\t\n  5102\t-\t 3 mm\t\n"), std::string::npos) << dump;
  EXPECT_EQ(Line(dump, 5105), "5105\tR\t 6 mm\t");
  EXPECT_EQ(Line(dump, 5109), "5109\t-\t10 mm\t");
  EXPECT_EQ(Line(dump, 5110), "5110\t-\tOther...\t");
  EXPECT_EQ(Line(dump, 383), "") << "the inlay zone only in the inlay edition";

  screen->m_LensIndex = 1;
  records[0].zoneRadius = 1250;
  dump = MenuOf(0);
  EXPECT_EQ(Line(dump, 5101), "5101\tR\t 2.5 mm\t");
  EXPECT_EQ(Line(dump, 5110), "5110\tR\tOther...\t");
}

TEST_F(MenuTest, InlayEditionMarksTheInlayZone)
{
  SetEdition(5);
  Build();
  screen->m_InlayZone[1] = 1;
  records[1].zoneRadius = 2000;
  std::string dump = MenuOf(1);
  // Building the menu writes to the record here: with the inlay flag set, 2000 is replaced by
  // 1700.
  EXPECT_EQ(records[1].zoneRadius, 1700) << "the inlay display shows the inlay zone";
  EXPECT_EQ(Line(dump, 383), "383\tR\tVessant 2.4mm Zone\t");
  EXPECT_EQ(Line(dump, 5110), "5110\t-\tOther...\t");
  EXPECT_NE(dump.find("  383\tR\tVessant 2.4mm Zone\t\n  ---\n  5110"), std::string::npos) << dump;

  // A radius on the grid ends the inlay choice; the argument hides the item.
  screen->m_InlayZone[2] = 0;
  records[2].zoneRadius = 2500;
  dump = MenuOf(2);
  EXPECT_EQ(Line(dump, 383), "383\t-\tVessant 2.4mm Zone\t");
  // AddZoneMenu appends to the current menu for the active display, so both are set up by hand,
  // with an empty menu replacing the one the screen held.
  screen->m_Active = 2;
  delete screen->m_pMenu;
  screen->m_pMenu = new CXPMenu;
  screen->AddZoneMenu(1);
  EXPECT_EQ(Line(Utf8(screen->m_pMenu->Dump()), 383), "");
}

TEST_F(MenuTest, MapStepMenuByDisplayType)
{
  Build();
  records[0].type = 11;
  CColorScale& s = records[0].GetColorScale();
  s.autoStep = 0;
  s.step = 0.75;
  std::string dump = MenuOf(0);
  EXPECT_NE(dump.find("> Map step size\n  5151\t-\t0.25 D\t\n  5152\t-\t0.50 D\t\n  5153\tR\t0.75 D\t\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  5158\t-\t2.00 D\t\n  ---\n  5145\t-\tAuto\t\n"), std::string::npos) << dump;

  records[0].type = 31;
  records[0].unitsMm = 1;  // millimetres: no dioptre steps
  // The scale is fetched again because s was taken while the type was still 11.
  records[0].GetColorScale().autoStep = 1;
  dump = MenuOf(0);
  EXPECT_NE(dump.find("> Map step size\n  5146\t-\tFixed...\t\n  5145\tR\tAuto\t\n> Map colors"), std::string::npos) << dump;
}

TEST_F(MenuTest, ColourAndLetterMenus)
{
  SetEdition(1);
  Build();
  records[0].SetDefaultColors(1);
  records[0].letterType = 1;
  records[0].letterSize = 70;
  records[0].letterRotation = 180;
  std::string dump = MenuOf(0);
  EXPECT_NE(dump.find("> Map colors\n  5140\t-\tColors 1\t\n  5141\tR\tColors 2\t\n  5142\t-\tCustom...\t\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("> Letter\n  5403\t-\tE\t\n  5404\tR\tC\t\n> Letter size\n  5412\t-\t20 / 200\t\n  5411\t-\t20 / 100\t\n"
                      "  5410\tR\t20 /  70\t\n  5409\t-\t20 /  50\t\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  5405\t-\t20 /  20\t\n> Letter orientation\n  5413\t-\t0°\t\n  5414\t-\t90°\t\n  5415\tR\t180°\t\n"
                      "  5416\t-\t270°\t\n"),
            std::string::npos)
      << dump;
  // Flips the lowest bit of each colour channel. One colour that differs so slightly no longer
  // matches either preset, and the mark moves to Custom.
  records[0].GetColorScale().colors[3] ^= 0x010101;
  EXPECT_EQ(Marked(MenuOf(0)), (std::vector<UINT>{5117, 5105, 5146, 5142, 5404, 5410, 5415}));
  EXPECT_TRUE(Has(Marked(MenuOf(0)), 5142));
}

// A real right click must select the display under the cursor and build the menu from its record:
// radius 4000 marks 8 mm and letter size 25 marks 20 / 25.
TEST_F(MenuTest, RightClickBuildsTheMenuOfTheClickedDisplay)
{
  Build();
  records[2].zoneRadius = 4000;
  records[2].letterSize = 25;
  std::string seen;
  {
    korvane::ui::test::UiScript script;
    // Takes the dump while the menu is open, for comparison with the one read afterwards. It stays
    // empty if the menu is not a CXPMenu, and the comparison is then skipped.
    script.InspectMenu([&](const CMenu& menu) {
      if (auto* xp = dynamic_cast<const CXPMenu*>(&menu)) seen = Utf8(xp->Dump());
    });
    script.AnswerMenu(0);
    korvane::ui::test::Click(screen->m_pDispWnd[2], CPoint(40, 40), korvane::ui::test::Button::Right);
    korvane::ui::test::RunUntilIdle();
    ASSERT_EQ(script.Menus().size(), 1u);
  }
  EXPECT_EQ(screen->m_Active, 2);
  ASSERT_NE(screen->m_pMenu, nullptr) << "the menu lives until the next right click";
  const std::string dump = Utf8(screen->m_pMenu->Dump());
  EXPECT_EQ(dump.rfind("5100\t-\tLarge window\t\n---\n> Aberrations\n", 0), 0u) << dump;
  EXPECT_EQ(Line(dump, 5107), "5107\tR\t 8 mm\t");
  EXPECT_EQ(Line(dump, 5406), "5406\tR\t20 /  25\t");
  if (!seen.empty()) {
    EXPECT_EQ(seen, dump);
  }
}

}  // namespace
