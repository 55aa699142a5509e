// Popup menus: built item by item, shown at a screen point, returning or posting the command.
#pragma once

#include "platform/ui/OwnerDraw.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <vector>

enum : UINT { MF_STRING = 0x0, MF_ENABLED = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2,
              MF_UNCHECKED = 0x0, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_OWNERDRAW = 0x100, MF_SEPARATOR = 0x800,
              MF_BYCOMMAND = 0x0, MF_BYPOSITION = 0x400 };
enum : UINT { TPM_LEFTALIGN = 0x0, TPM_CENTERALIGN = 0x4, TPM_RIGHTALIGN = 0x8,
              TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100 };

class CMenu {
public:
  CMenu() = default;
  virtual ~CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrSubmenu = 0, LPCTSTR text = nullptr);
  UINT CheckMenuItem(UINT id, UINT check);
  UINT EnableMenuItem(UINT id, UINT enable);
  int GetMenuItemCount() const { return (int)m_items.size(); }
  UINT GetMenuItemID(int position) const;
  CString GetItemText(int position) const;
  UINT GetItemFlags(int position) const;
  // With TPM_RETURNCMD returns the chosen command (0 when none); otherwise posts WM_COMMAND
  // to owner and returns whether one was chosen.
  // A menu with MF_OWNERDRAW items is shown as this layer's own popup, each item measured by
  // MeasureItem and painted by DrawItem (of the menu that holds it).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT = nullptr);
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

  struct Item {
    UINT flags;
    UINT id;
    CString text;
    CMenu* submenu;
    DWORD_PTR data;  // MF_OWNERDRAW: the item data given in place of the text
  };
  const std::vector<Item>& Items() const { return m_items; }

private:
  Item* Find(UINT id, UINT flags);
  std::vector<Item> m_items;
  bool m_created = false;
};

namespace korvane::ui {
// Answers a popup menu instead of showing it (a test driver); returns the command, 0 = none.
using MenuHook = std::function<UINT(const CMenu&)>;
void SetMenuHook(MenuHook hook);
// Shows a menu with owner-drawn items; the chosen command, 0 = none.
UINT TrackOwnerDrawnMenu(CMenu& menu, int x, int y, CWnd* owner);
// A test's operator of the next owner-drawn menu: that menu is tracked as on the desktop, even off
// screen, and operate runs once inside its loop (pressing keys as the operator does); a menu it
// leaves open is closed after it, and LastOperatedMenuLeftOpen says so.
void OperateNextMenu(std::function<void()> operate);
bool LastOperatedMenuLeftOpen();
// The popups of an owner-drawn menu being shown (outermost first), for a test driver.
std::vector<CWnd*> OpenPopupMenus();
}  // namespace korvane::ui
