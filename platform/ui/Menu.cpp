/*
 * Keeps a menu as a list of items, with submenus held by pointer, and turns it into a command when
 * it is tracked. CheckMenuItem and EnableMenuItem change the stored flags through Find, and
 * TrackPopupMenu reads them at the moment of showing. The command comes from the owner-drawn
 * popup, the installed hook or a Qt menu built for that one call, and is then returned or posted
 * to the owner.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/QtText.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace korvane::ui {
namespace {
MenuHook& Hook()
{
  static MenuHook h;
  return h;
}
}  // namespace
void SetMenuHook(MenuHook hook) { Hook() = std::move(hook); }
const MenuHook& CurrentMenuHook() { return Hook(); }
}  // namespace korvane::ui

using namespace korvane::ui;

BOOL CMenu::CreatePopupMenu()
{
  m_items.clear();
  m_created = true;
  return TRUE;
}

BOOL CMenu::DestroyMenu()
{
  m_items.clear();
  m_created = false;
  return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubmenu, LPCTSTR text)
{
  bool owner = flags & MF_OWNERDRAW;
  // With MF_POPUP the second argument is a pointer to another menu, kept without ownership, so
  // that menu must outlive its use here. With MF_OWNERDRAW the text argument is stored as a plain
  // value and not read as a string.
  Item it{flags, (flags & MF_POPUP) ? 0u : (UINT)idOrSubmenu, owner ? CString() : CString(text),
          (flags & MF_POPUP) ? (CMenu*)idOrSubmenu : nullptr, owner ? (DWORD_PTR)text : 0};
  m_items.push_back(it);
  return TRUE;
}

// By position, id is an index into this menu alone. By command, the search goes depth first
// through the submenus and the first match wins; popups and separators themselves are passed over.
CMenu::Item* CMenu::Find(UINT id, UINT flags)
{
  if (flags & MF_BYPOSITION) return id < m_items.size() ? &m_items[id] : nullptr;
  for (Item& it : m_items) {
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return &it;
    if (it.submenu)
      if (Item* sub = it.submenu->Find(id, flags)) return sub;
  }
  return nullptr;
}

UINT CMenu::CheckMenuItem(UINT id, UINT check)
{
  Item* it = Find(id, check);
  if (!it) return (UINT)-1;
  UINT old = it->flags & MF_CHECKED;
  // check also told Find how to look, so only its MF_CHECKED bit is taken: flags 0x1 with check
  // 0x8 become 0x9, and the old state returned is 0.
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable)
{
  Item* it = Find(id, enable);
  if (!it) return (UINT)-1;
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT CMenu::GetMenuItemID(int position) const
{
  if (position < 0 || position >= (int)m_items.size()) return (UINT)-1;
  const Item& it = m_items[position];
  return it.submenu ? (UINT)-1 : (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

CString CMenu::GetItemText(int position) const
{
  return position >= 0 && position < (int)m_items.size() ? m_items[position].text : CString();
}

UINT CMenu::GetItemFlags(int position) const
{
  return position >= 0 && position < (int)m_items.size() ? m_items[position].flags : 0;
}

namespace {
void Fill(QMenu* q, const CMenu& m)
{
  for (const CMenu::Item& it : m.Items()) {
    if (it.flags & MF_SEPARATOR) {
      q->addSeparator();
    } else if (it.submenu) {
      QMenu* sub = q->addMenu(ToQ(it.text));
      sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      Fill(sub, *it.submenu);
    } else {
      QAction* a = q->addAction(ToQ(it.text));
      // TrackPopupMenu reads the chosen command back from this data.
      a->setData(it.id);
      a->setCheckable(it.flags & MF_CHECKED);
      a->setChecked(it.flags & MF_CHECKED);
      a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    }
  }
}
}  // namespace

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
  return OnUiThread([&]() -> BOOL {
    EnsureApplication();
    UINT cmd = 0;
    // Only this menu's own items are looked at, not those of its submenus.
    bool ownerDrawn = std::any_of(m_items.begin(), m_items.end(), [](const Item& it) { return it.flags & MF_OWNERDRAW; });
    if (ownerDrawn) {
      cmd = TrackOwnerDrawnMenu(*this, x, y, owner);
    } else if (Hook()) {
      cmd = Hook()(*this);
    } else if (!NobodyCanAnswer()) {
      QMenu menu(owner ? WidgetOf(owner) : nullptr);
      Fill(&menu, *this);
      QAction* chosen = menu.exec(QPoint(x, y));
      cmd = chosen ? chosen->data().toUInt() : 0;
    }
    if (flags & TPM_RETURNCMD) return (BOOL)cmd;
    if (cmd && owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    return cmd != 0;
  });
}
