// The popup of a menu with owner-drawn items: one window per open level, items measured and
// painted by the menu that holds them, a submenu opened beside the item under the pointer.
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include "platform/ui/DC.h"
#include "platform/ui/WndImpl.h"

#include "platform/base/ProgramEnd.h"
#include "platform/ui/ModalLoops.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace korvane::ui {

const MenuHook& CurrentMenuHook();

namespace {

constexpr int kBorder = 2;

// The outcome shared by every level of one tracked menu. The first Finish decides: later calls,
// such as the cancel after an operator's choice, change nothing. loop stays null when a hook
// answers the menu.
struct Tracking {
  UINT result = 0;
  bool done = false;
  bool interactive = false;
  QEventLoop* loop = nullptr;
  void Finish(UINT command)
  {
    if (done) return;
    result = command;
    done = true;
    if (loop) loop->quit();
  }
};

class CPopupMenuWnd;
// The levels now shown, the menu itself first and the innermost submenu last. Keys go to the last
// one, and pointer lookups search from the end.
std::vector<CPopupMenuWnd*>& Open()
{
  static std::vector<CPopupMenuWnd*> open;
  return open;
}

class CPopupMenuWnd : public CWnd {
public:
  CPopupMenuWnd(CMenu& menu, CWnd* owner, Tracking& tracking, CPopupMenuWnd* parent = nullptr)
      : m_menu(menu), m_owner(owner), m_tracking(tracking), m_parent(parent)
  {
  }
  ~CPopupMenuWnd() override
  {
    // Deeper levels go first, while this one is still whole; each takes itself out of Open().
    m_sub.reset();
    Open().erase(std::remove(Open().begin(), Open().end(), this), Open().end());
    DestroyWindow();
  }

  // Measures the items, fixes their rows in m_rects, then creates and shows the window. On FALSE
  // the popup was never added to Open() and the caller drops it.
  BOOL Show(int x, int y)
  {
    const auto& items = m_menu.Items();
    int width = 0, top = kBorder;
    for (const CMenu::Item& it : items) {
      int w = 0, h = 0;
      if (it.flags & MF_OWNERDRAW) {
        MEASUREITEMSTRUCT mi{ODT_MENU, 0, it.id, 0, 0, it.data};
        m_menu.MeasureItem(&mi);
        w = (int)mi.itemWidth;
        h = (int)mi.itemHeight;
      } else if (it.flags & MF_SEPARATOR) {
        h = 8;
      } else {
        // No window exists yet, so the text is measured on a throwaway one-pixel picture. Of the
        // 40 extra pixels, OnPaint uses 20 as the left indent.
        CBitmap picture;
        picture.CreateDIBSection(1, 1);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&picture);
        CSize s = dc.GetTextExtent(it.text);
        w = s.cx + 40;
        h = std::max<int>(s.cy + 6, 18);
      }
      m_rects.emplace_back(kBorder, top, kBorder + w, top + h);
      width = std::max(width, w);
      top += h;
    }
    // Every row gets the widest item's width, so highlight and pointer hits span the popup. A 100
    // by 20 item and a separator give rows at 2 to 22 and 22 to 30, and a window of 104 by 32.
    for (CRect& r : m_rects) r.right = kBorder + width;
    int cx = width + 2 * kBorder, cy = top + kBorder;
    // The popup stays on the screen.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1024 wide, a popup 104 wide asked for at 1000 moves to 920. One larger than the
    // screen starts at 0.
    if (x + cx > sw) x = std::max(0, sw - cx);
    if (y + cy > sh) y = std::max(0, sh - cy);
    if (!CreateEx(WS_EX_TOPMOST, nullptr, L"", WS_POPUP, CRect(x, y, x + cx, y + cy), m_owner, 0)) return FALSE;
    if (m_tracking.interactive) {
      QWidget* w = WidgetOf(this);
      // Qt hides a widget whose window flags change, so this has to come before ShowWindow.
      w->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
      w->setGeometry(x, y, cx, cy);
    }
    Open().push_back(this);
    ShowWindow(SW_SHOWNA);
    return TRUE;
  }

  void OnPaint() override
  {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_MENU));
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* old = dc.SelectObject(&dark);
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    dc.Rectangle(&client);
    dc.SelectObject(old);
    dc.SelectObject(oldBrush);
    const auto& items = m_menu.Items();
    for (int i = 0; i < (int)items.size() && i < (int)m_rects.size(); ++i) {
      const CMenu::Item& it = items[i];
      UINT state = (i == m_selected ? (UINT)ODS_SELECTED : 0u) | ((it.flags & MF_CHECKED) ? (UINT)ODS_CHECKED : 0u) |
                   ((it.flags & (MF_GRAYED | MF_DISABLED)) ? (UINT)(ODS_GRAYED | ODS_DISABLED) : 0u);
      DRAWITEMSTRUCT d{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, (HWND)&m_menu, dc.GetSafeHdc(), m_rects[i], it.data};
      if (it.flags & MF_OWNERDRAW) {
        m_menu.DrawItem(&d);
      } else if (it.flags & MF_SEPARATOR) {
        dc.FillSolidRect(m_rects[i].left + 2, m_rects[i].CenterPoint().y, m_rects[i].Width() - 4, 1, GetSysColor(COLOR_BTNSHADOW));
      } else {
        CRect r = m_rects[i];
        if (state & ODS_SELECTED) dc.FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor((state & ODS_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                        : (state & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT));
        r.left += 20;
        dc.DrawText(it.text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
    }
  }

  // Separators and the border give -1. Greyed items are still found: they can be highlighted, and
  // the callers refuse to open or choose them.
  int ItemAt(CPoint p) const
  {
    for (int i = 0; i < (int)m_rects.size(); ++i)
      if (m_rects[i].PtInRect(p) && !(m_menu.Items()[i].flags & MF_SEPARATOR)) return i;
    return -1;
  }

  // While a popup grabs the pointer it gets the moves over the others too.
  CPopupMenuWnd* Under(CPoint& p)
  {
    // p comes in as this window's client point and, when a level is found, goes out as that
    // level's own. It is unchanged when null is returned.
    POINT s = p;
    ClientToScreen(&s);
    // Searched from the innermost level, so that a submenu overlapping its parent wins.
    for (auto it = Open().rbegin(); it != Open().rend(); ++it) {
      CRect r;
      (*it)->GetWindowRect(&r);
      if (r.PtInRect(s)) {
        p = s;
        (*it)->ScreenToClient(&p);
        return *it;
      }
    }
    return nullptr;
  }

  void OnMouseMove(UINT, CPoint point) override
  {
    CPopupMenuWnd* target = Under(point);
    if (target) target->Hover(point);
  }

  void Hover(CPoint point)
  {
    int i = ItemAt(point);
    // Staying on the same item must not close and reopen its submenu at each move.
    if (i == m_selected) return;
    m_selected = i;
    Invalidate(FALSE);
    // The old submenu belongs to the item just left. Moving onto a separator closes it too, while
    // a pointer outside all levels never gets here and leaves everything open.
    m_sub.reset();
    if (i < 0) return;
    const CMenu::Item& it = m_menu.Items()[i];
    if (!it.submenu || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    OpenSubmenu(i);
  }

  void OpenSubmenu(int i)
  {
    const CMenu::Item& it = m_menu.Items()[i];
    // The submenu starts at this popup's outer edge, raised by its own border so that its first
    // row lines up: an item at 22 opens a window at 20 whose first row is at 22.
    POINT corner{m_rects[i].right + kBorder, m_rects[i].top - kBorder};
    ClientToScreen(&corner);
    m_sub = std::make_unique<CPopupMenuWnd>(*it.submenu, m_owner, m_tracking, this);
    if (!m_sub->Show(corner.x, corner.y)) m_sub.reset();
  }

  bool Selectable(int i) const
  {
    const CMenu::Item& it = m_menu.Items()[i];
    return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
  }

  // The next selectable item from the selected one in that direction, round the ends.
  void Step(int direction)
  {
    const int n = (int)m_menu.Items().size();
    if (n == 0) return;
    // With nothing selected the walk starts just outside the list, so down finds the first item
    // and up the last.
    int i = m_selected < 0 ? (direction > 0 ? -1 : n) : m_selected;
    for (int k = 0; k < n; ++k) {
      // Adding n keeps the remainder positive: with three items, up from 0 gives (-1 + 3) % 3 = 2.
      // The loop makes at most n tries, so a menu with nothing selectable ends with its selection
      // unchanged.
      i = ((i + direction) % n + n) % n;
      if (!Selectable(i)) continue;
      if (i != m_selected) {
        m_selected = i;
        m_sub.reset();
        Invalidate(FALSE);
      }
      return;
    }
  }

  // Opens the selected item's submenu with its first item selected, as a desktop menu does.
  bool EnterSubmenu()
  {
    if (m_selected < 0 || !m_menu.Items()[m_selected].submenu || !Selectable(m_selected)) return false;
    if (!m_sub) OpenSubmenu(m_selected);
    if (m_sub) m_sub->Step(1);
    return m_sub != nullptr;
  }

  // The keys of the innermost open level: a level closes alone, the pointer's hover and the
  // keys share one selection.
  void Key(UINT key)
  {
    switch (key) {
    case VK_ESCAPE:
    case VK_LEFT:
      // Resetting the parent's m_sub deletes this object, so nothing of it may be touched before
      // the return. At the outermost level Esc cancels the menu and Left does nothing.
      if (m_parent) {
        m_parent->m_sub.reset();  // this level ends here
        return;
      }
      if (key == VK_ESCAPE) m_tracking.Finish(0);
      return;
    case VK_UP: Step(-1); return;
    case VK_DOWN: Step(1); return;
    case VK_RIGHT: EnterSubmenu(); return;
    case VK_RETURN:
    case VK_SPACE:
      if (m_selected < 0 || !Selectable(m_selected) || EnterSubmenu()) return;
      // An item whose submenu could not be shown also arrives here; it is not a command, so the
      // menu stays open.
      if (!m_menu.Items()[m_selected].submenu) m_tracking.Finish(m_menu.Items()[m_selected].id);
      return;
    default: return;
    }
  }

  // While the menu is open it keeps the keyboard: no key reaches the windows under it (the
  // owner's chain would take Esc as leaving its screen).
  BOOL PreTranslateMessage(MSG* msg) override
  {
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    // The innermost level gets the key whichever window received it. Keys that Key does not know
    // are swallowed as well.
    if (!Open().empty()) Open().back()->Key((UINT)msg->wParam);
    return TRUE;
  }

  void OnLButtonUp(UINT, CPoint point) override
  {
    CPopupMenuWnd* target = Under(point);
    if (target) target->Choose(point);
  }

  // Choosing happens on release. A submenu item only opens its submenu, which stays open if it
  // already was, and a greyed item leaves the menu as it is.
  void Choose(CPoint point)
  {
    int i = ItemAt(point);
    if (i < 0) return;
    const CMenu::Item& it = m_menu.Items()[i];
    if (it.submenu) {
      Hover(point);
      return;
    }
    if (!(it.flags & (MF_GRAYED | MF_DISABLED))) m_tracking.Finish(it.id);
  }

  void OnLButtonDown(UINT, CPoint point) override
  {
    // A press outside every level cancels; one inside waits for the release.
    if (!Under(point)) m_tracking.Finish(0);
  }
  void OnKeyDown(UINT key, UINT, UINT) override
  {
    if (!Open().empty()) Open().back()->Key(key);
  }
  void OnClose() override { m_tracking.Finish(0); }

private:
  CMenu& m_menu;
  CWnd* m_owner;
  Tracking& m_tracking;
  CPopupMenuWnd* m_parent;  // the level this submenu opened from, null for the menu itself
  std::vector<CRect> m_rects;
  int m_selected = -1;
  // Owns the next level, and through it all deeper ones: resetting it closes the whole chain
  // below.
  std::unique_ptr<CPopupMenuWnd> m_sub;
};

// Operators waiting for menus, first in, first out; each tracked menu takes one, even if it then
// fails to show.
std::deque<std::function<void()>>& Operators()
{
  static std::deque<std::function<void()>> operators;
  return operators;
}
bool g_leftOpen = false;

}  // namespace

void OperateNextMenu(std::function<void()> operate) { Operators().push_back(std::move(operate)); }
bool LastOperatedMenuLeftOpen() { return g_leftOpen; }

// The pointers are borrowed and hold only as long as their levels stay open.
std::vector<CWnd*> OpenPopupMenus() { return std::vector<CWnd*>(Open().begin(), Open().end()); }

// Shows the menu and returns the chosen item's id, or 0 when it was cancelled or could not be
// shown. All levels are gone on return, since root owns them.
UINT TrackOwnerDrawnMenu(CMenu& menu, int x, int y, CWnd* owner)
{
  std::function<void()> operate;
  if (!Operators().empty()) {
    operate = std::move(Operators().front());
    Operators().pop_front();
  }
  // A queued operator takes precedence over the hook. The conditional makes a copy, which lives as
  // long as this reference.
  const MenuHook& hook = operate ? MenuHook() : CurrentMenuHook();
  // With nobody to choose an item the loop below would never end.
  if (!hook && !operate && NobodyCanAnswer()) return 0;
  if (IsProgramEnding()) return 0;
  Tracking tracking;
  tracking.interactive = !hook;
  CPopupMenuWnd root(menu, owner, tracking);
  if (!root.Show(x, y)) return 0;
  // A hook answers while the popup is up, without any event loop.
  if (hook) return hook(menu);
  g_leftOpen = false;
  QEventLoop loop;
  tracking.loop = &loop;
  ModalLoopScope scope("menu", [&tracking] { tracking.Finish(0); });
  // Runs on the first turn of the loop, with the menu already open. The loop as context drops the
  // call if the loop is gone before then.
  if (operate)
    QTimer::singleShot(0, &loop, [&tracking, operate] {
      operate();
      // A menu its operator left open is closed for it, and says so.
      g_leftOpen = !tracking.done;
      tracking.Finish(0);
    });
  // quit() has no effect on a loop not yet running, so a Finish that came earlier has to be
  // noticed here or exec would wait on.
  if (!tracking.done) loop.exec();
  return tracking.result;
}

}  // namespace korvane::ui
