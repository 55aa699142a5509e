// The owner-drawn context menu of the summary screens: items with a radio dot or a check mark,
// a text and a right-hand text, and submenus. The menu owns its items and they their submenus.
#pragma once

#include "foundation/Structures.h"
#include "platform/ui/Menu.h"

class CXPMenu;

struct CXPMenuItem {
  UINT m_ID = 0;  // 0 for a submenu entry
  int m_Radio = 0;
  int m_Check = 0;
  CString m_Text;
  CString m_RightText;
  CXPMenu* m_pSubMenu = nullptr;
};

class CXPMenu : public CMenu {
public:
  CXPMenu();
  ~CXPMenu() override;

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;

  void AppendItem(UINT id, int radio, int check, const CString& text, const CString& rightText);
  CXPMenu* AppendSubMenu(const CString& text, const CString& rightText);
  // The menu as text for tests, a line an item: "id<TAB>marks<TAB>text<TAB>right-hand text",
  // marks "R" radio, "C" check, "-" none; "---" a separator; "> text" a submenu, whose items
  // follow indented by two blanks.
  CString Dump() const;

  List<CXPMenuItem> m_Items;
  int m_ItemWidth;
  int m_ItemHeight;
};
