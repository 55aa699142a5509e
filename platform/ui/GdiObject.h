// The drawing objects a device context selects, the drawing constants and the stock objects.
// Pictures are 24-bit, bottom-up, rows padded to 4 bytes; everything is drawn aliased, as the
// original platform draws it.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/UiTypes.h"

class CDC;
class CWnd;

// These constants and those below keep their Win32 values, so styles written as plain numbers mean
// the same here.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
             HS_CROSS = 4, HS_DIAGCROSS = 5 };
// HOLLOW_BRUSH is a second name for NULL_BRUSH. The numbers have gaps, and GetStockObject returns
// null for an index in one.
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
             NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
             SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_COPYPEN = 13, R2_WHITE = 16 };
enum : int { MM_TEXT = 1 };
enum : int { BLACKONWHITE = 1, COLORONCOLOR = 3, HALFTONE = 4 };
// Some values share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24) contains
// TA_BOTTOM (8). Compare under the full mask instead of testing a single bit.
enum : UINT { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
              TA_BASELINE = 24, TA_NOUPDATECP = 0, TA_UPDATECP = 1 };
enum : DWORD { SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
               SRCINVERT = 0x00660046, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
               PATCOPY = 0x00F00021, DSTINVERT = 0x00550009 };
// DT_TOP and DT_LEFT are zero, so they cannot be tested with &; they hold when the other
// alignments are absent.
enum : UINT {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
  DT_PATH_ELLIPSIS = 0x4000, DT_WORD_ELLIPSIS = 0x40000,
};
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
             FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900 };
// Values repeat because they belong to different LOGFONT fields. Only pitch and family share one,
// joined with |: FIXED_PITCH and FF_MODERN give 49.
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134,
              OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, CLIP_DEFAULT_PRECIS = 0,
              DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4,
              CLEARTYPE_QUALITY = 5, DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2,
              FF_DONTCARE = 0, FF_ROMAN = 16, FF_SWISS = 32, FF_MODERN = 48 };

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 characters and the terminating zero; longer names are cut.
  wchar_t lfFaceName[32];
};

struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};

// Base of the drawing objects. The kind is fixed at construction and tells which derived class a
// pointer may be cast to. Copying is disabled because the object's address serves as its handle.
class CGdiObject {
public:
  enum Kind { None, Pen, Brush, Font, Region, Bitmap };
  explicit CGdiObject(Kind kind) : m_kind(kind) {}
  virtual ~CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  Kind GetKind() const { return m_kind; }
  bool IsCreated() const { return m_created; }
  virtual BOOL DeleteObject();
  // The handle is the object itself, so it is valid only while the object lives, and null before
  // creation and after DeleteObject.
  HANDLE GetSafeHandle() const { return m_created ? (HANDLE)this : nullptr; }

protected:
  Kind m_kind;
  bool m_created = false;
};

class CPen : public CGdiObject {
public:
  CPen() : CGdiObject(Pen) {}
  CPen(int style, int width, COLORREF color) : CGdiObject(Pen) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  int m_style = PS_SOLID;
  int m_width = 1;
  COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
  CBrush() : CGdiObject(Brush) {}
  explicit CBrush(COLORREF color) : CGdiObject(Brush) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  // Marks a brush that paints nothing; its m_color is then not to be used.
  bool m_null = false;
  // An HS_ value, or -1 for a solid brush, since 0 is already HS_HORIZONTAL.
  int m_hatch = -1;
  COLORREF m_color = 0;
};


// The shared objects of the system (WHITE_BRUSH, BLACK_PEN, DEFAULT_GUI_FONT ...), made on first
// use and never changed; null for an index that has none.
CGdiObject* GetStockObject(int index);
