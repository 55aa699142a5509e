/*
 * Wraps GDI drawing for a 24-bit memory picture and for the child window that shows it. CMDC owns
 * a bitmap whose rows lie bottom-up, so code touching m_RGBData directly flips y, while lines,
 * shapes and text go through GDI. Turned labels pass through a process-wide cache that replays
 * their pixels when the same label meets the same background. CMemWnd::Create must run before
 * drawing; Repaint then redraws the picture through RepaintMemDC and forces a paint that copies it
 * to the screen. SaveBits and RestoreBits put an earlier state of the picture back without drawing
 * it again.
 */
#include "display/MemWnd.h"

#include "display/MFont.h"
#include "exam/BasicImage.h"
#include "foundation/Contrast.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/PictureBytes.h"

#include "platform/base/Assert.h"
#include "platform/base/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Non-zero switches the window background to white and the frame to light grey.
int g_Printing = 0;

namespace {
// Halves go up for negative values too: -2.5 gives -2 and 2.5 gives 3.
int RoundInt(double v) { return (int)std::floor(v + 0.5); }
}  // namespace

int ReduceAngle(int angle)
{
  // The remainder keeps the sign of the angle, so -30 stays -30 here and becomes 330 below.
  int a = angle % 360;
  return a < 0 ? a + 360 : a;
}

void SetArrowCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

BOOL CMDC::Create(int width, int height)
{
  CreateCompatibleDC(nullptr);
  SetMapMode(MM_TEXT);
  SetROP2(R2_COPYPEN);
  SetStretchBltMode(COLORONCOLOR);
  SetBkMode(TRANSPARENT);
  // On failure the pointer is null and m_w and m_h keep their former values; BlendPixel tests the
  // pointer before it writes.
  m_RGBData = m_bitmap.CreateDIBSection(width, height);
  if (!m_RGBData) return FALSE;
  m_w = width;
  m_h = height;
  SelectObject(&m_bitmap);
  return TRUE;
}

void CMDC::BlendPixel(int x, int y, int r, int g, int b, int alpha)
{
  if (!m_RGBData || x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  // The top line of the picture is the last row in memory: in a picture 100 high, y 0 is row 99.
  // Each pixel is stored as blue, green, red.
  BYTE* px = m_RGBData + (size_t)(m_h - 1 - y) * Stride() + 3 * (size_t)x;
  if (alpha > 254) {
    px[0] = (BYTE)b;
    px[1] = (BYTE)g;
    px[2] = (BYTE)r;
    return;
  }
  // Expects alpha from 0 to 255. A source of 200 at alpha 64 over black gives 200 * 64 / 255 = 50.
  px[0] = (BYTE)((b * alpha + px[0] * (255 - alpha)) / 255);
  px[1] = (BYTE)((g * alpha + px[1] * (255 - alpha)) / 255);
  px[2] = (BYTE)((r * alpha + px[2] * (255 - alpha)) / 255);
}

void DrawLine(CDC& dc, int x1, int y1, int x2, int y2, int width, COLORREF color)
{
  CPen pen(PS_SOLID, width, color);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(x1, y1);
  // LineTo leaves out its end point, so a thin line that should reach the last pixel needs an end
  // one past it, as DrawFrame passes.
  dc.LineTo(x2, y2);
  // The pen has to leave the context before it is destroyed at the end of this function.
  dc.SelectObject(old);
}

void CMDC::DrawLine(int x1, int y1, int x2, int y2, int width, COLORREF color) { ::DrawLine(*this, x1, y1, x2, y2, width, color); }

void CMDC::DrawDottedHLine(int x1, int x2, int y, COLORREF color)
{
  if (color == (COLORREF)-1) return;
  // Starting from the smaller end makes the dots independent of the argument order: 10 to 4 and 4
  // to 10 both set 4, 6, 8 and 10.
  for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2) SetPixel(x, y, color);
}

void CMDC::DrawDottedVLine(int x, int y1, int y2, COLORREF color)
{
  if (color == (COLORREF)-1) return;
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2) SetPixel(x, y, color);
}

namespace {
// Selects a solid pen and brush, or the null ones for -1, and puts the old ones back.
struct Tools {
  Tools(CDC& dc, int width, COLORREF outline, COLORREF fill) : dc(dc)
  {
    if (outline != (COLORREF)-1) pen.CreatePen(PS_SOLID, width, outline);
    if (fill != (COLORREF)-1) brush.CreateSolidBrush(fill);
    oldPen = outline != (COLORREF)-1 ? dc.SelectObject(&pen) : static_cast<CPen*>(dc.SelectStockObject(NULL_PEN));
    oldBrush = fill != (COLORREF)-1 ? dc.SelectObject(&brush) : static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
  }
  // The body runs before the members are destroyed, so pen and brush are out of the context when
  // their handles are deleted.
  ~Tools()
  {
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  }
  CDC& dc;
  CPen pen;
  CBrush brush;
  CPen* oldPen;
  CBrush* oldBrush;
};
}  // namespace

void DrawRect(CDC& dc, const RECT& r, COLORREF outline, COLORREF fill)
{
  Tools t(dc, 1, outline, fill);
  dc.Rectangle(&r);
}

void DrawCircle(CDC& dc, int x, int y, int r, int width, COLORREF outline, COLORREF fill)
{
  Tools t(dc, width, outline, fill);
  // Ellipse excludes the right and bottom edges; the extra 1 keeps the circle symmetric, so radius
  // 3 at x 10 covers 7 to 13.
  dc.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
}

void CMDC::DrawRect(const RECT& r, COLORREF outline, COLORREF fill) { ::DrawRect(*this, r, outline, fill); }
void CMDC::DrawCircle(int x, int y, int r, int width, COLORREF outline, COLORREF fill) { ::DrawCircle(*this, x, y, r, width, outline, fill); }

void CMDC::DrawEllipse(int x, int y, int rx, int ry, int width, COLORREF outline, COLORREF fill)
{
  Tools t(*this, width, outline, fill);
  Ellipse(x - rx, y - ry, x + rx + 1, y + ry + 1);
}

void CMDC::DrawArc(int x, int y, int r, int width, int startAngle, int endAngle, COLORREF color)
{
  int a1 = ReduceAngle(startAngle), a2 = ReduceAngle(endAngle);
  // Angles that reduce to the same value draw nothing, which includes 0 to 360; a full circle
  // needs DrawCircle.
  if (a1 == a2) return;
  Tools t(*this, width, color, (COLORREF)-1);
  double t1 = a1 * M_PI / 180, t2 = a2 * M_PI / 180;
  // Arc runs anticlockwise from the first point to the second, and y is subtracted because screen
  // rows grow downwards. From 350 to 10 degrees it draws the short arc through 0.
  Arc(x - r, y - r, x + r + 1, y + r + 1, x + RoundInt(r * std::cos(t1)), y - RoundInt(r * std::sin(t1)),
      x + RoundInt(r * std::cos(t2)), y - RoundInt(r * std::sin(t2)));
}

void CMDC::DrawTriangle(POINT a, POINT b, POINT c, COLORREF outline, COLORREF fill)
{
  Tools t(*this, 1, outline, fill);
  POINT pts[3] = {a, b, c};
  Polygon(pts, 3);
}

void DrawTextAligned(CDC& dc, const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background,
                     UINT extraFormat)
{
  // Text colour and background mode stay changed afterwards; the font alone is put back.
  dc.SetTextColor(color);
  if (background == (COLORREF)-1) {
    dc.SetBkMode(TRANSPARENT);
  } else {
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(background);
  }
  CFont* old = dc.SelectObject(font);
  UINT h = align == 1 ? DT_CENTER : align == 2 ? DT_RIGHT : DT_LEFT;
  RECT r = rect;
  dc.DrawText(text, &r, h | DT_SINGLELINE | DT_VCENTER | extraFormat);
  dc.SelectObject(old);
}

void DrawFittedTextAligned(CDC& dc, const CString& text, const RECT& rect, int height, int weight, const CString& face,
                           COLORREF color, int align, COLORREF background)
{
  const int width = rect.right - rect.left;
  if (width <= 0) return;
  // The lower limit is capped at the requested height, so a request already below kLeastNameHeight
  // is not given a limit above itself.
  const int fitted = FitTextHeight(height, weight, face, {text}, width, std::min(std::abs(height), kLeastNameHeight));
  CMFont font(fitted, weight, face);
  // Text still too wide at the fitted height ends in an ellipsis.
  DrawTextAligned(dc, text, rect, &font, color, align, background, DT_END_ELLIPSIS);
}

void CMDC::DrawTextAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background)
{
  ::DrawTextAligned(*this, text, rect, font, color, align, background);
}

COLORREF CMDC::OutlineColor(COLORREF color) { return BlackOrWhiteOn(color); }

namespace {
// The eight neighbours of a pixel: text drawn at these offsets leaves a one-pixel outline round
// the text drawn last in the middle.
constexpr POINT kRing[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

struct RotatedPass {
  POINT offset;
  COLORREF color;
};

// A map repaints the same turned labels at every step of a drag, mostly over the same black:
// shaping and turning their glyphs once per pass is most of its paint. A label's result is
// kept with the pixels of the box round it before it was drawn, and is copied in again where
// the same label meets the same pixels in a picture of the same size.
std::atomic<bool> s_keepLabels{true};

struct KeptLabel {
  CRect box;
  // Rows of the box from top to bottom, three bytes a pixel and without the padding of the
  // bitmap's rows.
  std::vector<BYTE> before, after;
  // The cache clock at the last use; the smallest value is the first to be dropped.
  uint64_t used = 0;
};

class KeptLabels {
public:
  static KeptLabels& Instance()
  {
    // Never deleted, so the cache stays usable while static objects are being destroyed at exit.
    static KeptLabels* kept = new KeptLabels;
    return *kept;
  }
  // True when the box's pixels are those the label was drawn over: they are then replaced.
  bool Apply(const std::wstring& key, CMDC& dc)
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_labels.find(key);
    // The key contains the picture's size, so a box found under it lies within this picture and
    // the row reads stay in bounds.
    if (it == m_labels.end() || !Holds(dc, it->second.box, it->second.before)) return false;
    Copy(dc, it->second.box, it->second.after);
    it->second.used = ++m_clock;
    return true;
  }
  void Keep(const std::wstring& key, KeptLabel label)
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A key already present is overwritten, as when its background changed, so room is made just
    // for new ones. The scan for the oldest goes through at most 384 entries.
    if (m_labels.size() >= kMostKept && !m_labels.count(key)) {
      auto oldest = std::min_element(m_labels.begin(), m_labels.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      m_labels.erase(oldest);
    }
    label.used = ++m_clock;
    m_labels[key] = std::move(label);
  }
  static BYTE* Row(CMDC& dc, int y) { return dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride(); }
  static std::vector<BYTE> Pixels(CMDC& dc, const CRect& box)
  {
    std::vector<BYTE> out;
    out.reserve((size_t)box.Width() * box.Height() * 3);
    for (int y = box.top; y < box.bottom; ++y) {
      const BYTE* row = Row(dc, y) + 3 * (size_t)box.left;
      out.insert(out.end(), row, row + 3 * (size_t)box.Width());
    }
    return out;
  }

private:
  static constexpr size_t kMostKept = 384;
  static bool Holds(CMDC& dc, const CRect& box, const std::vector<BYTE>& pixels)
  {
    const size_t w = 3 * (size_t)box.Width();
    for (int y = box.top; y < box.bottom; ++y)
      if (std::memcmp(Row(dc, y) + 3 * (size_t)box.left, pixels.data() + (y - box.top) * w, w)) return false;
    return true;
  }
  static void Copy(CMDC& dc, const CRect& box, const std::vector<BYTE>& pixels)
  {
    const size_t w = 3 * (size_t)box.Width();
    for (int y = box.top; y < box.bottom; ++y) std::memcpy(Row(dc, y) + 3 * (size_t)box.left, pixels.data() + (y - box.top) * w, w);
  }
  // Guards the map and the clock, not the pixels of the picture being drawn.
  std::mutex m_lock;
  std::unordered_map<std::wstring, KeptLabel> m_labels;
  uint64_t m_clock = 0;
};

// Whether any pixel of wide outside box changed from before (pixels of wide).
bool ChangedOutside(CMDC& dc, const CRect& wide, const CRect& box, const std::vector<BYTE>& before)
{
  const std::vector<BYTE> after = KeptLabels::Pixels(dc, wide);
  const int w = wide.Width();
  for (int y = wide.top; y < wide.bottom; ++y)
    for (int x = wide.left; x < wide.right; ++x) {
      if (box.PtInRect(CPoint(x, y))) continue;
      // The copies of wide have no row padding, so the index uses its width and not the bitmap's
      // stride.
      const size_t i = 3 * ((size_t)(y - wide.top) * w + (x - wide.left));
      if (std::memcmp(&after[i], &before[i], 3)) return true;
    }
  return false;
}

std::wstring LabelKey(const CMDC& dc, const CString& text, int x, int y, int angle, int height, int weight, const CString& face,
                      const std::vector<RotatedPass>& passes)
{
  // The separator keeps neighbouring fields apart: without it, x 1 with y 23 and x 12 with y 3
  // would give the same key.
  std::wstring key = text.GetString();
  key += L'\x1f';
  key += face.GetString();
  for (long v : {(long)x, (long)y, (long)angle, (long)height, (long)weight, (long)dc.m_w, (long)dc.m_h}) {
    key += L'\x1f';
    key += std::to_wstring(v);
  }
  for (const RotatedPass& p : passes) {
    key += L'\x1f';
    key += std::to_wstring(p.offset.x) + L',' + std::to_wstring(p.offset.y) + L',' + std::to_wstring(p.color);
  }
  return key;
}

// Writes the text turned by angle about its centre at (x, y), once per pass at the pass's offset
// and colour: an outline's passes share one placement and one turned font.
void DrawRotatedPasses(CMDC& dc, const CString& text, int x, int y, int angle, int height, int weight, const CString& face,
                       const std::vector<RotatedPass>& passes)
{
  int a = ReduceAngle(angle);
  CFont flat;
  flat.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
  CFont* old = dc.SelectObject(&flat);
  // The size comes from the unturned font, since the placement below turns that upright box
  // itself.
  CSize ext = dc.GetTextExtent(text);
  dc.SelectObject(old);
  // Half the diagonal and its slope lead from the text's centre to its top left corner, the point
  // TextOut is given.
  double d = std::hypot(ext.cx / 2.0, ext.cy / 2.0);
  double phi = std::atan2(ext.cy / 2.0, ext.cx / 2.0);
  double theta = a * M_PI / 180;

  // The box round the turned text, with room for the passes' offsets and glyphs that reach past
  // their advances; a wider one round it shows whether the drawing kept to it.
  const bool keep = s_keepLabels && dc.MayUseKeptLabels();
  std::wstring key;
  CRect box, wide;
  std::vector<BYTE> wideBefore;
  if (keep) {
    key = LabelKey(dc, text, x, y, a, height, weight, face, passes);
    if (KeptLabels::Instance().Apply(key, dc)) {
      // The context as the passes leave it.
      dc.SetBkMode(TRANSPARENT);
      // Needs at least one pass, which both callers supply.
      dc.SetTextColor(passes.back().color);
      return;
    }
    // Half the width and height of the upright box that encloses the turned text.
    const int hx = (int)std::ceil(std::abs(ext.cx / 2.0 * std::cos(theta)) + std::abs(ext.cy / 2.0 * std::sin(theta)));
    const int hy = (int)std::ceil(std::abs(ext.cx / 2.0 * std::sin(theta)) + std::abs(ext.cy / 2.0 * std::cos(theta)));
    // For height 20 the margin is 14, so an unturned text of 40 by 20 gets a box from x - 34 to x
    // + 35; the wider check box uses 42 instead.
    const int m = std::abs(height) / 2 + 4;
    const CRect picture(0, 0, dc.m_w, dc.m_h);
    // Clipping to the picture keeps the direct pixel access in bounds; a label wholly outside
    // leaves an empty box and is not kept.
    box.IntersectRect(CRect(x - hx - m, y - hy - m, x + hx + m + 1, y + hy + m + 1), picture);
    wide.IntersectRect(CRect(x - hx - 3 * m, y - hy - 3 * m, x + hx + 3 * m + 1, y + hy + 3 * m + 1), picture);
    // Has to be taken before the passes draw, as it serves both the check for stray pixels and the
    // background stored with the label.
    if (!box.IsRectEmpty()) wideBefore = KeptLabels::Pixels(dc, wide);
  }

  // For a 40 by 20 text, angle 0 starts at x - 20, y - 10, and angle 90 starts at x - 10, y + 20
  // and runs upwards.
  int x0 = x - RoundInt(d * std::cos(theta - phi));
  int y0 = y + RoundInt(d * std::sin(theta - phi));
  CFont turned;
  // CreateFont takes its angles in tenths of a degree.
  turned.CreateFont(height, 0, a * 10, a * 10, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
  old = dc.SelectObject(&turned);
  UINT oldAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
  dc.SetBkMode(TRANSPARENT);
  for (const RotatedPass& p : passes) {
    dc.SetTextColor(p.color);
    dc.TextOut(x0 + p.offset.x, y0 + p.offset.y, text);
  }
  dc.SetTextAlign(oldAlign);
  dc.SelectObject(old);

  // If the drawing reached beyond the box, a replay would lose those pixels, so such a label is
  // not kept and is drawn anew next time.
  if (keep && !box.IsRectEmpty() && !ChangedOutside(dc, wide, box, wideBefore)) {
    KeptLabel label;
    label.box = box;
    // The box lies inside wide, because it has the smaller margin and the same clipping, so its
    // old pixels can be cut from that copy.
    CRect inWide = box;
    inWide.OffsetRect(-wide.left, -wide.top);
    for (int yy = inWide.top; yy < inWide.bottom; ++yy) {
      const BYTE* row = wideBefore.data() + 3 * ((size_t)yy * wide.Width() + inWide.left);
      label.before.insert(label.before.end(), row, row + 3 * (size_t)box.Width());
    }
    label.after = KeptLabels::Pixels(dc, box);
    KeptLabels::Instance().Keep(key, std::move(label));
  }
}
}  // namespace

// Returns the former setting, so that a caller can put it back.
bool KeepTurnedLabels(bool keep) { return s_keepLabels.exchange(keep); }

CGdiObject* CMDC::SelectObject(CGdiObject* object)
{
  // A region is sent through SelectClipRgn so that m_Clipped stays right. The result is then null
  // and cannot be used to restore an earlier region; passing a null region to SelectClipRgn ends
  // the clipping.
  if (object && object->GetKind() == CGdiObject::Region) return SelectObject(static_cast<CRgn*>(object));
  return CDC::SelectObject(object);
}

CGdiObject* CMDC::SelectObject(CRgn* region)
{
  SelectClipRgn(region);
  return nullptr;
}

int CMDC::SelectClipRgn(CRgn* region)
{
  m_Clipped = region != nullptr;
  return CDC::SelectClipRgn(region);
}

void CMDC::SetTextLog(std::vector<DCTextEntry>* log)
{
  // Noted because a replayed label makes no text call and would be missing from the log.
  m_TextsLogged = log != nullptr;
  CDC::SetTextLog(log);
}

// Replaying copies straight into the bitmap, past GDI, so it would ignore a clip region and leave
// no entry in a text log.
bool CMDC::MayUseKeptLabels() const { return m_RGBData && !m_Clipped && !m_TextsLogged && !TextFitChecked(); }

void CMDC::DrawOutlinedTextAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align)
{
  const COLORREF ring = OutlineColor(color);
  for (POINT d : kRing) {
    CRect r(rect);
    r.OffsetRect(d.x, d.y);
    // A ring pass beyond the picture's edge would only be cut away there.
    if (r.left < 0 || r.top < 0 || r.right > m_w || r.bottom > m_h) continue;
    DrawTextAligned(text, r, font, ring, align, (COLORREF)-1);
  }
  DrawTextAligned(text, rect, font, color, align, (COLORREF)-1);
}

void CMDC::DrawLabelAligned(const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background)
{
  if (background == (COLORREF)-1) DrawOutlinedTextAligned(text, rect, font, color, align);
  else DrawTextAligned(text, rect, font, color, align, background);
}

void CMDC::DrawOutlinedRotatedText(const CString& text, int x, int y, int angle, int height, int weight, const CString& face,
                                   COLORREF color)
{
  const COLORREF ring = OutlineColor(color);
  std::vector<RotatedPass> passes;
  for (POINT d : kRing) passes.push_back({d, ring});
  // The text comes last so that it covers the ring, and its colour is the one the context is left
  // with.
  passes.push_back({{0, 0}, color});
  DrawRotatedPasses(*this, text, x, y, angle, height, weight, face, passes);
}

void DrawTextAlignedHdc(HANDLE hdc, const CString& text, const RECT& rect, CMFont* font, COLORREF color, int align, COLORREF background)
{
  // A handle for which no CDC is found draws nothing.
  if (CDC* dc = DCFromHandle(hdc)) ::DrawTextAligned(*dc, text, rect, font, color, align, background);
}

void CMDC::DrawRotatedText(const CString& text, int x, int y, int angle, int height, int weight, const CString& face, COLORREF color)
{
  DrawRotatedPasses(*this, text, x, y, angle, height, weight, face, {{{0, 0}, color}});
}

void CMDC::DrawImage(const CBasicImage& image, int x, int y, int hAlign, int vAlign, BOOL enabled)
{
  const int w = image.m_width, h = image.m_height;
  // A picture whose pixels are missing or short (a failed decoding, a lent frame) draws nothing
  // rather than reading past its matrix.
  if (h <= 0 || w <= 0 || !image.HasPixels()) return;
  // 0 puts x at the left edge, 1 at the centre and other values at the right edge; vAlign does the
  // same for top, middle and bottom.
  if (hAlign == 1) x -= w / 2;
  else if (hAlign) x -= w;
  if (vAlign == 1) y -= h / 2;
  else if (vAlign) y -= h;
  const Matrix<unsigned char>& alpha = image.m_alpha;
  // An alpha matrix smaller than the picture is ignored and the picture is drawn opaque.
  const bool hasAlpha = alpha.data && alpha.rows >= h && alpha.cols >= w;
  // Where the picture shows (its clear margins are not), for the texts beside it.
  int left = w, right = -1, top = h, bottom = -1;
  for (int i = 0; i < h; ++i) {
    const unsigned char* row = image.m_pixels.data + (size_t)i * image.m_pixels.cols;
    for (int j = 0; j < w; ++j) {
      int b = row[3 * j], g = row[3 * j + 1], r = row[3 * j + 2];
      // The disabled look is the average of the pixel's grey and white: black becomes 127 and
      // white stays 255.
      if (!enabled) r = g = b = (r + g + b + 765) / 6;
      int a = hasAlpha ? alpha.data[(size_t)i * alpha.cols + j] : 255;
      // Row 0 of the image is its bottom line, so it lands at y + h - 1.
      BlendPixel(x + j, y + h - 1 - i, r, g, b, a);
      if (a >= 64) {
        left = std::min(left, j), right = std::max(right, j);
        top = std::min(top, h - 1 - i), bottom = std::max(bottom, h - 1 - i);
      }
    }
  }
  // The bounds start out crossed, so a picture with no pixel of alpha 64 or more notes nothing.
  if (right >= left) NotePicture(CRect(x + left, y + top, x + right + 1, y + bottom + 1), L"picture");
}

CMemWnd::CMemWnd()
{
  // Gives the region a handle, which SetRectRgn in Create needs before it can set the real size.
  m_Rgn.CreateRectRgn(0, 0, 1, 1);
  m_MemDC.SetTextFitOwner(this);
}
// Hands the buffer over for reuse; SaveBits asks for one through TakePictureBytes.
CMemWnd::~CMemWnd() { GivePictureBytes(std::move(m_SavedBits)); }

BOOL CMemWnd::Create(const RECT& rect, CWnd* parent)
{
  if (!CWnd::CreateEx(0, L"KorvaneChild", L"", WS_CHILD, rect, parent, 0)) return FALSE;
  m_w = rect.right - rect.left;
  m_h = rect.bottom - rect.top;
  m_MemDC.Create(m_w, m_h);
  m_Rgn.SetRectRgn(0, 0, m_w, m_h);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CMemWnd::Repaint()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  // Paints at once instead of waiting for the message queue, so the new picture is on screen when
  // Repaint returns.
  UpdateWindow();
}

void CMemWnd::ClearBackground() { m_MemDC.FillSolidRect(0, 0, m_w, m_h, g_Printing ? 0xFFFFFF : 0); }

void CMemWnd::DrawFrame()
{
  if (m_FrameStyle != 1) {
    m_MemDC.DrawRect(CRect(0, 0, m_w, m_h), g_Printing ? 0xC0C0C0 : 0x404040, (COLORREF)-1);
    return;
  }
  COLORREF light = g_Printing ? 0xC0C0C0 : 0xFFFFFF, dark = g_Printing ? 0xC0C0C0 : 0x404040;
  // m_LightSides counts left, top, right, bottom. Later lines overwrite the shared corners, so the
  // right side's colour wins both of its corners.
  m_MemDC.DrawLine(0, m_h - 1, m_w, m_h - 1, 1, m_LightSides[3] ? light : dark);
  m_MemDC.DrawLine(0, 0, 0, m_h, 1, m_LightSides[0] ? light : dark);
  m_MemDC.DrawLine(0, 0, m_w, 0, 1, m_LightSides[1] ? light : dark);
  m_MemDC.DrawLine(m_w - 1, 0, m_w - 1, m_h, 1, m_LightSides[2] ? light : dark);
}

void CMemWnd::SaveBits()
{
  // Emptied first, because an empty buffer is how RestoreBits recognises that nothing was saved.
  m_SavedBits.clear();
  if (!m_MemDC.m_RGBData) return;
  size_t size = (size_t)m_h * m_MemDC.Stride();
  try {
    // Clearing keeps the capacity, so a further save of the same size reuses the buffer.
    if (m_SavedBits.capacity() < size) m_SavedBits = TakePictureBytes(size);
    m_SavedBits.assign(m_MemDC.m_RGBData, m_MemDC.m_RGBData + size);
    m_MemDC.KeepDrawnTexts();
  } catch (const std::bad_alloc&) {
    // Running out of memory costs the saved picture but not the window, which can still be
    // repainted in full.
    m_SavedBits.clear();
  }
}

void CMemWnd::RestoreBits()
{
  ASSERT(!m_SavedBits.empty());
  if (m_SavedBits.empty() || !m_MemDC.m_RGBData) return;
  // Copies as many bytes as were saved, so the picture must still have the size it had in
  // SaveBits.
  std::memcpy(m_MemDC.m_RGBData, m_SavedBits.data(), m_SavedBits.size());
  // The record of drawn texts goes back together with the pixels, as SaveBits kept both.
  m_MemDC.RestoreDrawnTexts();
}

void CMemWnd::OnPaint()
{
  CPaintDC dc(this);
  // The part being painted alone: a small update of a full-screen picture converts no more.
  const RECT& r = dc.m_ps.rcPaint;
  if (r.right > r.left && r.bottom > r.top)
    dc.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &m_MemDC, r.left, r.top, SRCCOPY);
}

void CMemWnd::OnLButtonDown(UINT, CPoint)
{
  // Posted, not sent: the parent handles it after this handler has returned and receives this
  // window's pointer.
  if (CWnd* p = GetParent()) p->PostMessage(WM_CHILD_LBUTTONDOWN, (WPARAM)this, 0);
}

void CMemWnd::OnRButtonDown(UINT, CPoint)
{
  if (CWnd* p = GetParent()) p->PostMessage(WM_CHILD_RBUTTONDOWN, (WPARAM)this, 0);
}

void CMemWnd::OnRButtonUp(UINT, CPoint point)
{
  CRect r;
  GetWindowRect(&r);
  // Screen x goes into the high word and y into the low word: 300, 200 packs to 300 * 65536 + 200.
  // The cast of y to WORD keeps a negative y from spilling into x.
  LPARAM l = (LPARAM)((((DWORD)(r.left + point.x)) << 16) | (DWORD)(WORD)(r.top + point.y));
  if (CWnd* p = GetParent()) p->PostMessage(WM_CHILD_RBUTTONUP, (WPARAM)this, l);
}
