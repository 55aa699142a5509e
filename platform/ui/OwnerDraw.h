// Owner drawing: controls and menus that the system paints item by item. The control (or the
// menu's owner window) receives WM_MEASUREITEM / WM_DRAWITEM and hands them back to the control
// or menu, whose virtual MeasureItem / DrawItem does the work.
#pragma once

#include "platform/ui/UiTypes.h"

class CDC;
class CWnd;

enum : UINT { WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C };
enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5,
              ODT_HEADER = 100, ODT_LISTVIEW = 102 };
enum : UINT { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : UINT { ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
              ODS_FOCUS = 0x10, ODS_HOTLIGHT = 0x40 };

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;  // the control, or the menu (a CMenu*) for ODT_MENU
  HANDLE hDC;     // see DCFromHandle
  RECT rcItem;
  DWORD_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  DWORD_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// The device context behind a handle that this layer hands out (CDC::m_hDC).
inline CDC* DCFromHandle(HANDLE hdc) { return static_cast<CDC*>(hdc); }

// System colours, fixed so that renders are the same everywhere.
enum : int { COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_WINDOW = 5, COLOR_MENU = 4,
             COLOR_WINDOWTEXT = 8, COLOR_MENUTEXT = 7, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14,
             COLOR_BTNFACE = 15, COLOR_3DFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
             COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22 };
COLORREF GetSysColor(int index);

namespace korvane::ui {
// WM_MEASUREITEM / WM_DRAWITEM reaching a window: handed to the control or menu they are about.
// True when one took it.
bool ReflectOwnerDraw(CWnd* receiver, UINT msg, LPARAM lParam);
}  // namespace korvane::ui
