// The keys of an owner-drawn popup menu while it is open, pressed where the window system brings
// them (at the owner's window): the menu keeps them from the owner, as a desktop menu does.
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

using namespace korvane::ui;

class CItemsMenu : public CMenu {
public:
  void MeasureItem(LPMEASUREITEMSTRUCT mi) override
  {
    mi->itemWidth = 120;
    mi->itemHeight = 20;
  }
};

class COwner : public CWnd {
public:
  void OnKeyDown(UINT key, UINT, UINT) override { keys.push_back(key); }
  std::vector<UINT> keys;
};

struct MenuKeysTest : ::testing::Test {
  void SetUp() override
  {
    EnsureApplication();
    ASSERT_TRUE(owner.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_OWNERDRAW, 31, (LPCTSTR)1);
    sub.AppendMenu(MF_OWNERDRAW, 32, (LPCTSTR)2);
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_OWNERDRAW, 11, (LPCTSTR)3);
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_OWNERDRAW | MF_GRAYED, 12, (LPCTSTR)4);
    menu.AppendMenu(MF_OWNERDRAW, 13, (LPCTSTR)5);
    menu.AppendMenu(MF_POPUP | MF_OWNERDRAW, (UINT_PTR)&sub, (LPCTSTR)6);
  }
  // The command chosen with those keys; open, the levels still open after the last key.
  UINT Track(std::initializer_list<UINT> keys, size_t* open = nullptr)
  {
    OperateNextMenu([&] {
      for (UINT k : keys) test::PressKeyAtWindow(&owner, k);
      if (open) *open = OpenPopupMenus().size();
    });
    const UINT chosen = (UINT)menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner);
    test::RunUntilIdle();
    return chosen;
  }
  COwner owner;
  CItemsMenu menu, sub;
};

TEST_F(MenuKeysTest, ArrowsPassSeparatorsAndGreyedItemsAndWrapRound)
{
  struct Case {
    std::initializer_list<UINT> keys;
    UINT chosen;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, 11},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 13},                    // past the separator and the greyed item
      {{VK_UP, VK_UP, VK_RETURN}, 13},                        // from the end
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 11},  // round the end
      {{VK_RETURN}, 0},                                       // nothing selected yet: the menu stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Track(c.keys), c.chosen);
    EXPECT_EQ(LastOperatedMenuLeftOpen(), c.chosen == 0);
  }
  EXPECT_TRUE(owner.keys.empty()) << "no key reached the owner";
}

TEST_F(MenuKeysTest, SubmenuOpensWithRightOrEnterAndEscClosesItAlone)
{
  EXPECT_EQ(Track({VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}), 32u);
  EXPECT_EQ(Track({VK_UP, VK_RETURN, VK_RETURN}), 31u);
  size_t open = 0;
  EXPECT_EQ(Track({VK_UP, VK_RIGHT, VK_ESCAPE}, &open), 0u);
  EXPECT_EQ(open, 1u) << "Esc closed the submenu, the menu stayed";
  EXPECT_EQ(Track({VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}), 13u) << "Left back to the menu, its selection kept";
  EXPECT_EQ(Track({VK_ESCAPE}), 0u);
  EXPECT_FALSE(LastOperatedMenuLeftOpen()) << "Esc closed the menu";
  EXPECT_TRUE(owner.keys.empty()) << "no key reached the owner";
}

}  // namespace
