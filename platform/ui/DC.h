// Drawing as the system's code does it: device contexts with selected pens, brushes, fonts
// and bitmaps. Pictures are 24-bit, bottom-up, rows padded to 4 bytes; everything is drawn
// aliased, as the original platform draws it.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/UiTypes.h"

#include <memory>
#include <vector>

class QFont;
class QImage;
class QPainter;
class QRegion;
class CDC;
class CWnd;

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
             HS_CROSS = 4, HS_DIAGCROSS = 5 };
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
             NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
             SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_COPYPEN = 13, R2_WHITE = 16 };
enum : int { MM_TEXT = 1 };
enum : int { BLACKONWHITE = 1, COLORONCOLOR = 3, HALFTONE = 4 };
enum : UINT { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
              TA_BASELINE = 24, TA_NOUPDATECP = 0, TA_UPDATECP = 1 };
enum : DWORD { SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
               SRCINVERT = 0x00660046, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
               PATCOPY = 0x00F00021, DSTINVERT = 0x00550009 };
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
  bool m_null = false;
  int m_hatch = -1;
  COLORREF m_color = 0;
};

// Face names map to metric-compatible installed faces; heights are pixels (negative: the
// character height, positive: the cell height), escapement in tenths of a degree.
class CFont : public CGdiObject {
public:
  CFont();
  ~CFont() override;
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                  BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  // Size in tenths of a point at the screen's 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const;
  BOOL DeleteObject() override;
  const QFont& GetQFont() const;
  // The installed face that stands for a face name of the system.
  static CString MapFaceName(const CString& face);

private:
  LOGFONT m_logFont{};
  std::unique_ptr<QFont> m_qfont;
};

class CRgn : public CGdiObject {
public:
  CRgn();
  ~CRgn() override;
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
  void SetRectRgn(int left, int top, int right, int bottom);
  void SetRectRgn(const RECT* rect);
  // a OP b into this region; returns the kind of the result.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* source);
  int OffsetRgn(int dx, int dy);
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(const RECT* rect) const;
  int GetRgnBox(LPRECT rect) const;
  BOOL EqualRgn(const CRgn* other) const;
  BOOL DeleteObject() override;
  const QRegion& GetQRegion() const;
  void SetQRegion(const QRegion& region);

private:
  std::unique_ptr<QRegion> m_region;
};

// A picture in the system's layout: 24 bits a pixel, blue-green-red, bottom row first, rows
// padded to a multiple of 4 bytes.
class CBitmap : public CGdiObject {
public:
  CBitmap();
  ~CBitmap() override;
  static int Stride(int width) { return (3 * width + 3) & ~3; }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // The picture's bytes, owned by the bitmap; null when it could not be allocated.
  BYTE* CreateDIBSection(int width, int height);
  BOOL DeleteObject() override;
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  BYTE* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
  const BYTE* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
  // Copies all rows out in the picture layout (height × stride bytes) or in from it.
  int GetDibBits(BYTE* out, size_t size) const;
  int SetDibBits(const BYTE* in, size_t size);
  // The bytes seen as a Qt image (rows stored bottom-up), for this layer's code.
  QImage& GetStoredImage();

private:
  friend class CDC;
  CDC* m_selectedIn = nullptr;
  int m_width = 0;
  int m_height = 0;
  std::vector<BYTE> m_bits;
  std::unique_ptr<QImage> m_image;
};

namespace korvane::ui {
struct DCImpl;
}

class CDC {
public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HANDLE m_hDC = nullptr;
  HANDLE GetSafeHdc() const { return m_hDC; }

  // A memory device context; a bitmap selected into it becomes its picture.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  CGdiObject* SelectObject(CGdiObject* object);
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectStockObject(int index);
  int SelectClipRgn(CRgn* region);  // null removes the clip
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;
  int SetROP2(int mode);
  int SetMapMode(int mode);
  int SetStretchBltMode(int mode);

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // The end point itself is not drawn.
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  // Counter-clockwise from the radial through start to the radial through end.
  BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  BOOL Polygon(const POINT* points, int count);
  BOOL Polyline(const POINT* points, int count);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillRect(const RECT* rect, CBrush* brush);
  void FrameRect(const RECT* rect, CBrush* brush);
  // The dotted focus frame (drawn again, it is gone).
  void DrawFocusRect(const RECT* rect);
  BOOL FillRgn(CRgn* region, CBrush* brush);
  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

  BOOL TextOut(int x, int y, const CString& text);
  // Returns the text's height; DT_CALCRECT only measures and widens or heightens rect.
  int DrawText(const CString& text, LPRECT rect, UINT format);
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, DWORD rop);

  // The picture behind a memory device context (null for a window's).
  int GetPictureWidth() const;
  int GetPictureHeight() const;

  // This layer's side: draw through a painter the caller owns (a window's paint) or over an
  // image of the system's layout.
  void AttachPainter(QPainter* painter, int width, int height);
  void DetachPainter();
  korvane::ui::DCImpl* Impl() const { return m_impl.get(); }

private:
  std::unique_ptr<korvane::ui::DCImpl> m_impl;
};

struct PAINTSTRUCT {
  HANDLE hdc;
  BOOL fErase;
  RECT rcPaint;
};

// Painting of a window inside its WM_PAINT; clipped to the invalid part.
class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
  // The part of the window being painted.
  void GetPaintRgn(CRgn* region) const;

private:
  CWnd* m_wnd;
};

// A device context over a window's client area outside painting: it measures text in the
// window's font and draws into a picture that the next paint replaces.
class CClientDC : public CDC {
public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

private:
  CBitmap m_scratch;
};

CGdiObject* GetStockObject(int index);
