#include "platform/ui/OwnerDraw.h"

#include "platform/ui/DC.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"

#include <QApplication>
#include <QPalette>

#include <atomic>

namespace {

// The face of buttons drawn by the program is the face the dialogs are painted with, so that a
// button sits on its dialog without a box of another colour around it.
// Read once the application exists; drawing threads then only read the kept value.
COLORREF DialogFace()
{
  static std::atomic<long long> kept{-1};
  const long long k = kept.load();
  if (k >= 0) return (COLORREF)k;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return RGB(240, 240, 240);
  const QColor c = QApplication::palette().color(QPalette::Active, QPalette::Window);
  const COLORREF face = RGB(c.red(), c.green(), c.blue());
  kept = face;
  return face;
}

}  // namespace

COLORREF GetSysColor(int index)
{
  switch (index) {
  case COLOR_SCROLLBAR: return RGB(212, 208, 200);
  case COLOR_BACKGROUND: return RGB(0, 78, 152);
  case COLOR_MENU: return RGB(255, 255, 255);
  case COLOR_WINDOW: return RGB(255, 255, 255);
  case COLOR_MENUTEXT: case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: return RGB(0, 0, 0);
  case COLOR_HIGHLIGHT: return RGB(49, 106, 197);
  case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
  case COLOR_BTNFACE: return DialogFace();
  case COLOR_BTNSHADOW: return RGB(172, 168, 153);
  case COLOR_GRAYTEXT: return RGB(172, 168, 153);
  case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
  case COLOR_3DDKSHADOW: return RGB(113, 111, 100);
  case COLOR_3DLIGHT: return RGB(241, 239, 226);
  default: return RGB(0, 0, 0);
  }
}

void CDC::DrawFocusRect(const RECT* rect)
{
  if (!rect) return;
  // Every other pixel of the outline inverted, as the focus frame is drawn.
  auto flip = [this](int x, int y) {
    // A window's painting cannot be read back: there the dots are black.
    COLORREF c = GetPixel(x, y);
    SetPixel(x, y, c == (COLORREF)-1 ? RGB(0, 0, 0) : RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
  };
  const RECT& r = *rect;
  for (int x = r.left; x < r.right; x += 2) {
    flip(x, r.top);
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
}

namespace korvane::ui {

bool ReflectOwnerDraw(CWnd* receiver, UINT msg, LPARAM lParam)
{
  if (!lParam) return false;
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (d->CtlType == ODT_MENU) {
      if (!d->hwndItem) return false;
      static_cast<CMenu*>(d->hwndItem)->DrawItem(d);
      return true;
    }
    CWnd* control = CWnd::FromHandle(d->hwndItem);
    if (auto* list = dynamic_cast<CListCtrl*>(control)) {
      list->DrawItem(d);
      return true;
    }
    if (auto* header = dynamic_cast<CHeaderCtrl*>(control)) {
      header->DrawItem(d);
      return true;
    }
    return false;
  }
  if (msg == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (mi->CtlType != ODT_LISTVIEW) return false;
    // This layer's lists name themselves in the item data; others are found by their id.
    CWnd* control = CWnd::FromHandle((HWND)mi->itemData);
    if (!control && receiver) control = receiver->GetDlgItem((int)mi->CtlID);
    if (auto* list = dynamic_cast<CListCtrl*>(control)) {
      list->MeasureItem(mi);
      return true;
    }
  }
  return false;
}

}  // namespace korvane::ui
