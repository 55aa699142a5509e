/*
 * Builds an owner-drawn popup menu, measures and paints its entries, and can list them as text.
 * Appending stores a record in m_Items and gives the menu that record's address as item data;
 * MeasureItem, DrawItem and the dump cast it back. A stored record must therefore stay in place
 * for as long as the menu can be shown.
 */
#include "display/XPMenu.h"

#include "display/MFont.h"
#include "display/MemWnd.h"
#include "foundation/Helpers.h"

#include <algorithm>

// Both sizes follow the screen height: 1080 pixels give entries 302 wide and 30 high.
CXPMenu::CXPMenu()
    : m_ItemWidth(RoundToInt(0.28 * GetSystemMetrics(SM_CYSCREEN))), m_ItemHeight(RoundToInt(0.028 * GetSystemMetrics(SM_CYSCREEN)))
{
  CreatePopupMenu();
}

CXPMenu::~CXPMenu()
{
  // The menu goes first, while the records its entries point at still exist. Deleting a submenu
  // runs this destructor for it, so nested menus go too; plain items hold null, which delete
  // ignores.
  DestroyMenu();
  for (auto* node = m_Items.head; node; node = node->next) delete node->item.m_pSubMenu;
  m_Items.RemoveAll();
}

void CXPMenu::AppendItem(UINT id, int radio, int check, const CString& text, const CString& rightText)
{
  CXPMenuItem item{id, radio, check, text, rightText, nullptr};
  // The menu gets the address of the stored copy, as the local item ends with this call. If
  // storing fails, no entry is added.
  if (CXPMenuItem* stored = m_Items.AddTail(&item)) AppendMenu(MF_OWNERDRAW, id, (LPCTSTR)stored);
}

CXPMenu* CXPMenu::AppendSubMenu(const CString& text, const CString& rightText)
{
  CXPMenuItem item{0, 0, 0, text, rightText, nullptr};
  CXPMenuItem* stored = m_Items.AddTail(&item);
  if (!stored) return nullptr;
  // The submenu is set on the stored record, where the destructor finds it. Callers fill the
  // returned menu but must not delete it.
  stored->m_pSubMenu = new CXPMenu;
  AppendMenu(MF_OWNERDRAW | MF_POPUP, (UINT_PTR)stored->m_pSubMenu, (LPCTSTR)stored);
  return stored->m_pSubMenu;
}

namespace {
void DumpInto(const CMenu& menu, const CString& indent, CString& out)
{
  for (const CMenu::Item& it : menu.Items()) {
    if (it.flags & MF_SEPARATOR) {
      out += indent + L"---\n";
      continue;
    }
    // Only owner-drawn entries carry a record in their data; others fall back to the menu's own
    // text.
    const auto* item = (it.flags & MF_OWNERDRAW) ? reinterpret_cast<const CXPMenuItem*>(it.data) : nullptr;
    const CString text = item ? item->m_Text : it.text;
    if (it.submenu) {
      out += indent + L"> " + text + L"\n";
      DumpInto(*it.submenu, indent + L"  ", out);
      continue;
    }
    CString line;
    // Radio is tested before check, as in DrawItem, so an item with both reads R.
    line.Format(L"%u\t%s\t", it.id, item && item->m_Radio ? L"R" : item && item->m_Check ? L"C" : L"-");
    out += indent + line + text + L"\t" + (item ? item->m_RightText : CString()) + L"\n";
  }
}
}  // namespace

CString CXPMenu::Dump() const
{
  CString out;
  DumpInto(*this, CString(), out);
  return out;
}

namespace {
// The item's texts start 27 pixels in and end 5 before the right edge (DrawItem).
constexpr int kTextLeft = 27, kTextRight = 5;
}  // namespace

void CXPMenu::MeasureItem(LPMEASUREITEMSTRUCT mi)
{
  // The usual size is set first, so the early returns below still leave a valid one.
  mi->itemWidth = (UINT)m_ItemWidth;
  mi->itemHeight = (UINT)m_ItemHeight;
  // A text longer than the usual width widens the popup rather than lose its end.
  const auto* item = reinterpret_cast<const CXPMenuItem*>(mi->itemData);
  if (!item) return;
  CMDC dc;
  if (!dc.Create(1, 1)) return;
  // Must match the font in DrawItem, or the measured width would not fit the drawn text.
  CMFont font(RoundToInt(0.7 * m_ItemHeight), 400, L"Arial");
  CFont* old = dc.SelectObject(&font);
  // The three blanks keep the two texts apart. With a usual width of 302, a text of 250 and a
  // right-hand part of 60 need 27 + 250 + 5 + 60 = 342, so the popup widens to 342.
  int need = kTextLeft + dc.GetTextExtent(item->m_Text).cx + kTextRight;
  if (!item->m_RightText.IsEmpty()) need += dc.GetTextExtent(L"   " + item->m_RightText).cx;
  // The font must leave the context before it is destroyed at the end of this method.
  dc.SelectObject(old);
  mi->itemWidth = (UINT)std::max(m_ItemWidth, need);
}

void CXPMenu::DrawItem(LPDRAWITEMSTRUCT d)
{
  const auto* item = reinterpret_cast<const CXPMenuItem*>(d->itemData);
  if (!item) return;
  CDC& dc = *DCFromHandle(d->hDC);
  const CRect R(d->rcItem);
  const COLORREF M = GetSysColor(COLOR_MENU);
  const int r = GetRValue(M), g = GetGValue(M), b = GetBValue(M);
  // The highlight scales the system menu colour, so it follows the user's scheme: a red of 240
  // gives 240 * 159 / 255 = 149 and 240 * 219 / 255 = 206, fractions dropped.
  if (d->itemState & ODS_SELECTED)
    DrawRect(dc, R, RGB(r * 159 / 255, g * 156 / 255, b * 154 / 255), RGB(r * 219 / 255, g * 223 / 255, b * 207 / 255));
  else
    dc.FillSolidRect(&R, M);
  if (item->m_Radio) {
    DrawCircle(dc, R.left + 12, (R.top + R.bottom) / 2, 2, 1, RGB(175, 0, 0), RGB(175, 0, 0));
  } else if (item->m_Check) {
    // The check mark is seven short vertical strokes side by side; their tops sink from 9 to 11
    // and then climb to 7.
    static const int kTops[7] = {9, 10, 11, 10, 9, 8, 7};
    for (int i = 0; i < 7; ++i) DrawLine(dc, R.left + 9 + i, R.top + kTops[i], R.left + 9 + i, R.top + kTops[i] + 3, 1, RGB(0, 159, 0));
  }
  CMFont font(RoundToInt(0.7 * m_ItemHeight), 400, L"Arial");
  CRect t(R.left + kTextLeft, R.top, R.right - kTextRight, R.bottom);
  // Both texts share one rectangle, at opposite ends; the width from MeasureItem keeps them from
  // overlapping.
  DrawTextAligned(dc, item->m_Text, t, &font, RGB(0, 0, 0), 0, (COLORREF)-1);
  DrawTextAligned(dc, item->m_RightText, t, &font, RGB(128, 128, 128), 2, (COLORREF)-1);
}
