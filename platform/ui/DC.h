// Drawing as the system's code does it: device contexts with selected pens, brushes, fonts
// and bitmaps. Pictures are 24-bit, bottom-up, rows padded to 4 bytes; everything is drawn
// aliased, as the original platform draws it.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Rgn.h"
#include "platform/ui/UiTypes.h"

#include <memory>
#include <vector>

namespace korvane::ui {
struct DCImpl;
}
class CWnd;

// One text as a device context drew it, for tests that read back what a picture says.
struct DCTextEntry {
  CString text;
  RECT rect;  // TextOut: the reference point as an empty rectangle
  UINT format;  // DrawText's format, or TextOut's alignment
  COLORREF color;
  int fontHeight;  // pixels of the selected font
};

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
  // While a log is set, every drawn text (not a measurement) is added to it; null stops.
  void SetTextLog(std::vector<DCTextEntry>* log) { m_textLog = log; }
  // The window whose picture this is (named when a text does not fit); a scratch picture that
  // is never shown opts out of the fit check.
  void SetTextFitOwner(const CWnd* owner) { m_fitOwner = owner; }
  void SkipTextFitCheck() { m_fitCheck = false; }
  // Texts of this context and of every other drawn for the same window paint over each other
  // (a window's paint and its picture): both record under the window.
  void ShareTextsWith(const CWnd* wnd) { m_textKey = wnd; }
  // The texts and boxes drawn here, as a saved copy of the picture keeps them; Restore brings
  // them back with the picture's bits.
  void KeepDrawnTexts();
  void RestoreDrawnTexts();
  // A picture (a logo, a photograph) drawn over rect: the window's texts lie on it, drawn after
  // it and wholly inside, or off it; one running onto it or left under it collides with it,
  // unless it is outlined (it reads on both sides of the edge).
  void NotePicture(const RECT& rect, const wchar_t* kind);
  // A photograph or a colour map over rect (round: the ellipse inside it), light and dark all
  // over: a text on it reads only with its contrasting ring or on a background of its own,
  // wholly inside it too.
  void NotePhotograph(const RECT& rect, const wchar_t* kind, bool round = false);
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, DWORD rop);

  // The picture behind a memory device context (null for a window's).
  int GetPictureWidth() const;
  int GetPictureHeight() const;

  // This layer's side of the device context.
  korvane::ui::DCImpl* Impl() const { return m_impl.get(); }

protected:
  bool TextFitChecked() const;
  // A fill, a copied picture or an opaque text background over r hides what was drawn under it.
  void CoverDrawnTexts(const RECT& r) const;

private:
  // Where text's ink lies now, until something is painted over all of it; its advance runs
  // from advanceFrom to advanceTo across.
  void NoteDrawnText(const CString& text, const RECT& ink, double advanceFrom, double advanceTo) const;
  void NotePictureBox(const RECT& rect, const wchar_t* kind, bool ringed, bool round);
  // The same for a text turned counter-clockwise by turn degrees about (x, y): inFrame is its ink
  // and the advance its span along the baseline, both in its own frame from (x, y); upright (turn
  // 0), upright is the ink on the picture.
  void NoteTurnedText(const CString& text, double turn, double x, double y, const RECT& inFrame, const RECT& upright,
                      double advanceFrom, double advanceTo) const;
  void LogText(const CString& text, const RECT& rect, UINT format) const;
  void CheckTextFit(const CString& text, const RECT& rect, const RECT& extent, bool rectBinds, bool lines = false) const;
  const void* DrawnTextKey() const { return m_textKey ? m_textKey : this; }
  friend class CTextBox;
  std::unique_ptr<korvane::ui::DCImpl> m_impl;
  std::vector<DCTextEntry>* m_textLog = nullptr;
  const CWnd* m_fitOwner = nullptr;
  const void* m_textKey = nullptr;
  long m_openBox = -1;
  bool m_fitCheck = true;
};

// A legend, a value block or any other block of texts drawn as one: texts dc draws while the
// box is alive are its own, any other text of the window drawn over it collides with it.
class CTextBox {
public:
  CTextBox(CDC& dc, const RECT& rect, const wchar_t* kind);
  // A block of values whose box is where its texts are: it grows to take in each one it draws
  // (rows of differing widths are placed by alignment, not by a rectangle known beforehand).
  CTextBox(CDC& dc, const wchar_t* kind);
  ~CTextBox();
  CTextBox(const CTextBox&) = delete;
  CTextBox& operator=(const CTextBox&) = delete;

private:
  static void ReplaceBoxesInside(const void* key, const RECT& rect, long id);
  CDC& m_dc;
  long m_outer;
  long m_id = -1;
  bool m_grows = false;
};

namespace korvane::ui {
// A window of its own over owner's client area (a button), rect in owner's client coordinates:
// owner's texts must keep off it. Noted again as it moves; forgotten when hidden or gone.
void NoteTextBox(const CWnd* owner, const void* source, const RECT& rect, const wchar_t* kind);
void ForgetTextBox(const void* source);
// A window or picture that is gone takes its texts and boxes with it.
void ForgetDrawnTexts(const void* key);
}  // namespace korvane::ui

// The window device contexts come with the device context.
#include "platform/ui/ClientDC.h"
#include "platform/ui/PaintDC.h"
