// Window messages, styles, keys and flags with the values the system's code passes and tests.
#pragma once

#include "platform/base/Types.h"

// The forward declaration is enough here, because this header only declares pointers to CWnd and
// never looks inside one.
class CWnd;

typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

// These are unscoped with UINT as their base, so they pass as a message number without a cast and
// serve as case labels in WindowProc.
enum : UINT {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020, WM_NOTIFY = 0x004E, WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
  WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_MOUSEHOVER = 0x02A1,
  WM_MOUSELEAVE = 0x02A3, WM_DEVICECHANGE = 0x0219, WM_QUIT = 0x0012, WM_USER = 0x0400,
  WM_APP = 0x8000,
};

// The edit control's clear command: deletes the selected text, if any.
enum : UINT { WM_CLEAR = 0x0303 };

// What a WM_CTLCOLOR handler is asked to colour.
enum : UINT { CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3,
              CTLCOLOR_DLG = 4, CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6 };
// An untyped handle like any other HANDLE, so the compiler does not catch a different kind of
// handle passed in its place.
typedef HANDLE HBRUSH;

// Mouse-message key flags (wParam of the mouse messages).
enum : UINT { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// Control notification codes carried in the high word of WM_COMMAND's wParam.
enum : UINT {
  // Values repeat between control kinds: BN_CLICKED and STN_CLICKED are both 0, CBN_SELCHANGE and
  // LBN_SELCHANGE both 1, BN_DOUBLECLICKED and CBN_EDITCHANGE both 5. A handler must know from the
  // control id which kind sent the code, and two equal codes cannot be cases of one switch.
  BN_CLICKED = 0, BN_DOUBLECLICKED = 5, EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200,
  EN_CHANGE = 0x300, EN_UPDATE = 0x400, CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_EDITCHANGE = 5,
  CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, LBN_SELCHANGE = 1, LBN_DBLCLK = 2,
  STN_CLICKED = 0,
};

// WM_NOTIFY codes.
enum : int {
  // The codes are negative, so they are kept in an int, like NMHDR::code; held in a UINT, -2 would
  // read as 4294967294.
  NM_CLICK = -2, NM_DBLCLK = -3, NM_RCLICK = -5, NM_CUSTOMDRAW = -12,
  LVN_ITEMCHANGED = -101, LVN_COLUMNCLICK = -108, LVN_KEYDOWN = -155,
  UDN_DELTAPOS = -722, TRBN_THUMBPOSCHANGING = -1502,
};

// The common head of every WM_NOTIFY structure. A handler reads lParam as an NMHDR first and casts
// to the larger structure only once code tells which one it is.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  int code;
};
// The header must stay the first member, since the same address is read as NMHDR and as
// NMLISTVIEW. The other notification structures here follow the same rule.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
// As an up-down control reports it, iPos is the position before the step and iDelta the change
// proposed, so the new value would be iPos + iDelta.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x0;
// Zero-valued styles such as this one, BS_PUSHBUTTON, SS_LEFT and TBS_HORZ cannot be tested with
// &; they hold when the competing bits are absent.
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits together: WS_BORDER 0x00800000 plus WS_DLGFRAME 0x00400000. A plain & test is therefore
// nonzero when either one is set.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// The same bits as WS_GROUP and WS_TABSTOP above. What they mean depends on the window: grouping
// and tab order for a control in a dialog, caption buttons for a top-level window.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION 0xC00000, WS_SYSMENU 0x80000, WS_THICKFRAME 0x40000, WS_MINIMIZEBOX
// 0x20000 and WS_MAXIMIZEBOX 0x10000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Extended styles travel in a word of their own (dwExStyle). Their bits overlap those of the
// control styles, so the two words must not be mixed.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;


// Control styles (low word, by control kind).
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
// The button kinds are numbers, not flags: BS_AUTOCHECKBOX 3 contains the bits of 1 and 2. Mask
// the style with BS_TYPEMASK and compare the result for equality.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
// Combo kinds are numbers in the lowest two bits as well: CBS_DROPDOWNLIST 3 equals CBS_SIMPLE |
// CBS_DROPDOWN, so compare (style & 3) instead of testing one bit.
inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_MULTIPLESEL = 0x8;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x800;
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_BLACKFRAME = 0x7;
inline constexpr DWORD SS_ETCHEDHORZ = 0x10;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr DWORD TBS_VERT = 0x2;
inline constexpr DWORD TBS_NOTICKS = 0x10;
inline constexpr DWORD UDS_WRAP = 0x1;
inline constexpr DWORD UDS_SETBUDDYINT = 0x2;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x4;
inline constexpr DWORD UDS_AUTOBUDDY = 0x10;
inline constexpr DWORD UDS_ARROWKEYS = 0x20;
inline constexpr DWORD UDS_HORZ = 0x40;
inline constexpr DWORD PBS_SMOOTH = 0x1;
inline constexpr DWORD PBS_VERTICAL = 0x4;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_CENTER = 0x800;


// ShowWindow commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
             SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9 };

// SetWindowPos.
enum : UINT { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8,
              SWP_NOACTIVATE = 0x10, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80 };
// Markers for SetWindowPos, not windows: compare them, but never dereference them.
extern CWnd* const wndTop;
extern CWnd* const wndBottom;
extern CWnd* const wndTopMost;
extern CWnd* const wndNoTopMost;

// Invalidation and redraw.
enum : UINT { RDW_INVALIDATE = 0x1, RDW_ERASE = 0x4, RDW_UPDATENOW = 0x100, RDW_ALLCHILDREN = 0x80 };

// Virtual keys.
enum : UINT {
  // Letters and digits have no names here; their codes are the ASCII characters 'A' to 'Z' and '0'
  // to '9'. VK_F1 to VK_F12 and VK_NUMPAD0 to VK_NUMPAD9 must stay consecutive, because the key
  // translation adds an offset to the first of each.
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
  VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
  VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
  VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
  VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A,
  VK_F12 = 0x7B, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD,
  VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_DECIMAL = 0x6E, VK_OEM_PERIOD = 0xBE,
};

// Scroll codes (low word of WM_HSCROLL / WM_VSCROLL from sliders and spins).
enum : UINT { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
              SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_ENDSCROLL = 8 };

// System metrics and parameters.
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
enum : UINT { SPI_GETWORKAREA = 0x30 };

// Cursors.
typedef const void* HCURSOR;
typedef uintptr_t DWORD_PTR;
// An HCURSOR in this code is one of these ids cast to a pointer: LoadCursor casts it one way and
// the choice of the cursor shape casts it back. It points at nothing.
enum : UINT_PTR { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                  IDC_SIZEALL = 32646, IDC_HAND = 32649, IDC_SIZEWE = 32644, IDC_SIZENS = 32645 };

// The cast to SHORT restores the sign: a low word of 0xFFFB gives -5, where the bare word would
// give 65531. Points left of or above a window need this.
inline int GET_X_LPARAM(LPARAM l) { return (int)(SHORT)LOWORD((uintptr_t)l); }
inline int GET_Y_LPARAM(LPARAM l) { return (int)(SHORT)HIWORD((uintptr_t)l); }
// Each half keeps only 16 bits, so coordinates survive the round trip through GET_X_LPARAM and
// GET_Y_LPARAM from -32768 to 32767.
inline LPARAM MAKELPARAM(int lo, int hi) { return (LPARAM)MAKELONG((WORD)lo, (WORD)hi); }
// For WM_COMMAND the low half is the command or control id and the high half the notification
// code, or 1 from an accelerator.
inline WPARAM MAKEWPARAM(int lo, int hi) { return (WPARAM)MAKELONG((WORD)lo, (WORD)hi); }
