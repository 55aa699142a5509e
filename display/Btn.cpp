/*
 * Draws a push button into an off-screen bitmap and copies it to the screen on demand. The mouse
 * and show handlers change the state fields and call Repaint, which builds the whole picture anew
 * in m_MemDC; OnPaint only copies it. Code that changes a field directly therefore sees no effect
 * until Repaint runs. The free caption functions wrap, place and shrink text for any device
 * context, and Repaint uses the first two.
 */
#include "display/Btn.h"

#include "display/ControlClass.h"
#include "display/MFont.h"
#include "display/ThemedPart.h"
#include "display/TipWnd.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/ui/OwnerDraw.h"

#include <map>
#include <mutex>

CBtn::CBtn() : m_BkColor(GetSysColor(COLOR_BTNFACE)) { m_MemDC.SetTextFitOwner(this); }

CBtn::~CBtn()
{
  // Withdraws the box that NoteOverParent recorded under this pointer, which must not outlive the
  // button.
  korvane::ui::ForgetTextBox(this);
  CloseTip();
}

// The button hides whatever its parent draws under it.
void CBtn::NoteOverParent()
{
  CWnd* parent = GetParent();
  if (!parent || !IsWindowVisible()) return;
  CRect r;
  GetWindowRect(&r);
  parent->ScreenToClient(&r);
  korvane::ui::NoteTextBox(parent, this, r, L"button");
}

BOOL CBtn::PreCreateWindow(CREATESTRUCT& cs)
{
  UseControlClass(cs, CS_DBLCLKS);
  // The bitmap takes the creation size here, and Repaint does nothing as long as it has no pixels.
  m_MemDC.Create(cs.cx, cs.cy);
  return TRUE;
}

void CBtn::SetImage(int resourceId)
{
  CBasicImage image;
  // A failed or empty load leaves the previous picture in place.
  if (image.LoadFromResource(resourceId) && image.HasPixels()) m_Image = image;
}

namespace {
// A display's buttons are made again with each rebuild, a drag's step included: each picture is
// decoded once. The pictures are compiled in, so their bytes are their name.
bool DecodedPicture(const CImageResource& resource, CBasicImage& image)
{
  static std::mutex lock;
  // The map is allocated and never freed, so it stays usable while other static objects are
  // destroyed at exit.
  static auto* decoded = new std::map<const BYTE*, CBasicImage>;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = decoded->find(resource.data);
    if (it != decoded->end()) {
      image = it->second;
      return true;
    }
  }
  // Decoding runs outside the lock so that a slow picture holds up nobody. Two threads may then
  // decode the same one; emplace keeps the first entry and both callers still get their image.
  if (!image.LoadFromMemory((int)resource.size, resource.data) || !image.HasPixels()) return false;
  std::lock_guard<std::mutex> hold(lock);
  decoded->emplace(resource.data, image);
  return true;
}
}  // namespace

void CBtn::SetImage(int resourceId, ImageResourceModule module)
{
  const CImageResource* resource = FindImageResource(resourceId, module);
  // LoadFromMemory is given the size as an int, so larger resources are refused before the cast.
  if (!resource || resource->size > 0x7FFFFFFF) return;
  CBasicImage image;
  if (DecodedPicture(*resource, image)) m_Image = image;
}

void CBtn::CloseTip()
{
  delete m_pTip;
  // ShowTip opens a tip only while this pointer is null.
  m_pTip = nullptr;
}

// Takes the longest prefix that fits, then goes back to its last blank. With room for 13
// characters, "Manual Full Scan" first yields "Manual Full S", is cut after the blank at index 11,
// and leaves "Scan" for the next line. Text beyond the eighth line is dropped, and empty text
// gives no lines.
std::vector<CString> WrapCaption(CDC& dc, const CString& text, int width)
{
  auto fits = [&](const CString& part) {
    CRect r(0, 0, 0, 0);
    dc.DrawText(part, &r, DT_SINGLELINE | DT_CALCRECT);
    return r.Width() <= width;
  };
  std::vector<CString> lines;
  CString rest = text;
  while ((int)lines.size() < 8 && !rest.IsEmpty()) {
    int len = rest.GetLength();
    if (fits(rest)) {
      lines.push_back(rest);
      break;
    }
    int n = 0;
    while (n < len && fits(rest.Left(n + 1))) ++n;
    // Not even one character fits: without this exit the rest would never get shorter.
    if (n == 0) break;
    for (int i = n - 1; i >= 0; --i)
      if (rest[i] == L' ') {
        n = i + 1;
        break;
      }
    CString line = rest.Left(n);
    if (line[n - 1] == L' ') line = line.Left(n - 1);
    lines.push_back(line);
    rest = rest.Mid(n);
  }
  return lines;
}

void DrawCaptionLines(CDC& dc, const std::vector<CString>& lines, const RECT& t, CFont* font, COLORREF color, COLORREF background)
{
  const int n = (int)lines.size();
  // n lines share n + 1 gaps: in a box 60 high, two lines have their middles at 20 and 40. With a
  // line height of 24 the block rule below moves them to 18 and 42.
  int step = (t.bottom - t.top) / (n + 1), first = t.top + step;
  // Rows closer than a line's height would run the lines into each other: such lines are set a
  // line's height apart instead, as one block centred on the box.
  CFont* old = dc.SelectObject(font);
  const int line = dc.GetTextExtent(L"Ag").cy;
  dc.SelectObject(old);
  if (n > 1 && step < line) {
    step = line;
    first = (t.top + t.bottom) / 2 - (n - 1) * line / 2;
  }
  for (int k = 0; k < n; ++k) {
    const int middle = first + k * step;
    DrawTextAligned(dc, lines[k], CRect(t.left, middle - step, t.right, middle + step), font, color, 1, background);
  }
}

int FitCaptionHeight(CDC& dc, const CString& text, int width, int boxHeight, int height, std::vector<CString>& lines)
{
  for (int h = height;; --h) {
    CMFont font(h, 400, L"Arial");
    CFont* old = dc.SelectObject(&font);
    lines = WrapCaption(dc, text, width);
    const int line = dc.GetTextExtent(L"Ag").cy;
    dc.SelectObject(old);
    // Each line is centred on its own row of boxHeight / (lines + 1).
    if (h <= 8 || line * ((int)lines.size() + 1) <= boxHeight) return h;
  }
}

void CBtn::Repaint()
{
  if (!m_MemDC.m_RGBData) return;
  CRect r;
  GetClientRect(&r);
  // Disabled outranks pressed, and pressed outranks hovered; m_Down keeps the pressed look without
  // the mouse.
  int state = !m_Enabled ? 4 : (m_Pressed || m_Down) ? 3 : m_Tracking ? 2 : 1;
  if (m_BkColor != (COLORREF)-1) {
    if (m_FrameColor != (COLORREF)-1) {
      CRect outer = r;
      outer.InflateRect(2, 2);
      // The frame colour fills everything, and the face then covers all but a one-pixel border.
      m_MemDC.FillSolidRect(&outer, m_FrameColor);
      CRect inner = r;
      inner.DeflateRect(1, 1);
      m_MemDC.FillSolidRect(&inner, m_BkColor);
    } else {
      m_MemDC.FillSolidRect(&r, m_BkColor);
    }
  }
  if (m_Themed && !DrawThemedPart(0, m_hWnd, m_MemDC.GetSafeHdc(), state, &r)) {
    // Without a theme the latched button of the screen on show must still look pressed: a
    // sunken face inside a doubled frame.
    const COLORREF frame = m_FrameColor == (COLORREF)-1 ? RGB(0, 0, 0) : m_FrameColor;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (state == 3) {
      const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
      m_MemDC.DrawRect(r, frame, RGB((GetRValue(face) + GetRValue(shadow)) / 2, (GetGValue(face) + GetGValue(shadow)) / 2,
                                     (GetBValue(face) + GetBValue(shadow)) / 2));
      CRect inner = r;
      inner.DeflateRect(1, 1);
      m_MemDC.DrawRect(inner, frame, (COLORREF)-1);
    } else {
      m_MemDC.DrawRect(r, frame, face);
    }
  }
  if (m_Image.HasPixels()) {
    // The offset is a fraction of the button's width from its centre: at width 200 and offset 0.25
    // the picture is centred on x = 100 + 50 + 3 = 153.
    int x = (r.left + r.right) / 2 + RoundToInt(r.Width() * m_ImageOffset) + (m_ImageOffset != 0 ? 3 : 0);
    int y = (r.top + r.bottom) / 2;
    if (m_Pressed) {
      ++x;
      ++y;
    }
    m_MemDC.DrawImage(m_Image, x, y, 1, 1, m_Enabled);
  }
  if (!m_Text.IsEmpty()) {
    COLORREF color = m_Enabled ? m_TextColor : RGB(160, 160, 160);
    if (m_ImageOffset != 0) m_FontHeight = 15;
    if (HasNonLatinChar(m_Text)) m_FontName = L"宋体";
    CRect t(r.left + 4, r.top, r.left + RoundToInt(r.Width() * m_TextWidth) - 4, r.bottom);
    // Beside a picture set off to the right, the caption wraps before the picture's left edge.
    if (m_Image.HasPixels() && m_ImageOffset > 0) {
      const int imageLeft = (r.left + r.right) / 2 + RoundToInt(r.Width() * m_ImageOffset) + 3 - m_Image.m_width / 2;
      if (imageLeft - 4 > t.left) t.right = std::min(t.right, (LONG)(imageLeft - 4));
    }
    if (m_Pressed || m_Down) {
      if (m_TextWidth == 1.0) {
        t.left += 3;
        t.top += 2;
      } else {
        t.OffsetRect(1, 1);
      }
    }
    // The caption comes down in size, never below a readable 11 pixels, until its lines fit the
    // button's height together and, beside a picture, no long word is broken inside.
    std::vector<CString> lines;
    int height = m_FontHeight;
    for (;; --height) {
      CMFont trial(height, m_FontWeight, m_FontName);
      CFont* old = m_MemDC.SelectObject(&trial);
      lines = WrapCaption(m_MemDC, m_Text, t.Width());
      const int line = m_MemDC.GetTextExtent(L"Ag").cy;
      bool whole = true;
      if (m_ImageOffset != 0) {
        int at = 0;
        for (CString word = m_Text.Tokenize(L" ", at); at >= 0; word = m_Text.Tokenize(L" ", at))
          whole = whole && m_MemDC.GetTextExtent(word).cx <= t.Width();
      }
      m_MemDC.SelectObject(old);
      if (height <= 11 || (whole && (int)lines.size() * line <= t.Height())) break;
    }
    CMFont font(height, m_FontWeight, m_FontName);
    DrawCaptionLines(m_MemDC, lines, t, &font, color, (COLORREF)-1);
  }
  // No erase is needed, because OnPaint covers the whole client area.
  Invalidate(FALSE);
}

void CBtn::ShowTip()
{
  if (m_Tip.IsEmpty() || m_pTip) return;
  CRect r;
  GetWindowRect(&r);
  m_pTip = new CTipWnd(r, this, m_Tip);
}

void CBtn::OnPaint()
{
  // Noted at each paint, so the record follows the button's current position.
  NoteOverParent();
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  dc.BitBlt(0, 0, r.Width(), r.Height(), &m_MemDC, 0, 0, SRCCOPY);
}

void CBtn::OnShowWindow(BOOL show, UINT status)
{
  if (show) Repaint();
  else korvane::ui::ForgetTextBox(this);
  CWnd::OnShowWindow(show, status);
}

void CBtn::OnLButtonDown(UINT, CPoint)
{
  if (!m_Enabled) return;
  CloseTip();
  m_Pressed = 1;
  Repaint();
}

void CBtn::OnLButtonUp(UINT, CPoint)
{
  // A release counts only if the press began here and the pointer has not left since, as
  // OnMouseLeave clears m_Pressed.
  if (!m_Pressed) return;
  m_Pressed = 0;
  Repaint();
  // Posted, not sent, so the parent's handler runs after this method has returned.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), (LPARAM)m_hWnd);
}

void CBtn::OnMouseMove(UINT, CPoint)
{
  // One tracking request per visit is enough; m_Tracking stays set until the leave message, which
  // also ends the hover look.
  if (m_Tracking) return;
  m_Tracking = 1;
  TrackMouseEvent(TME_LEAVE | TME_HOVER, 500);
  Repaint();
}

void CBtn::OnMouseLeave()
{
  m_Tracking = 0;
  m_Pressed = 0;
  CloseTip();
  Repaint();
}

void CBtn::OnMouseHover(UINT, CPoint)
{
  if (m_Enabled && !m_Pressed) ShowTip();
}
