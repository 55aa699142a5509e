/*
 * Lays out and draws the text around a display's picture, puts the standard buttons over it and
 * turns mouse drags into 3-D angles. Before DrawLabels runs, the picture can ask CaptionLines,
 * BottomLeftLines and StackedTypeLineBottom where the text will stand, and record its own labels
 * in m_LabelKeepOut or m_LabelLetters. DrawLabels then shrinks lines to end before those boxes and
 * empties both lists, so measuring has to come first. Measuring and drawing share the same margin,
 * row and font helpers and must change together. Button clicks and rotations go to the parent as
 * posted messages that carry this window.
 */
#include "display/DispWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "platform/ui/Font.h"
#include "settings/RunState.h"

#include <algorithm>
#include <functional>

// DrawLabels reads it for the bottom-right lines: nonzero takes their height from 0.9 to 0.5 of
// the label height, with the least type still the floor.
int g_WFDisplayIndex2 = 0;

namespace {
// Marks that no mouse position is known. It has to equal the starting value of m_LastMouse in the
// header, or the first move would count as the continuation of a drag.
constexpr int kNone = 1000000000;

// True as soon as one of the words occurs anywhere in s, so a word inside a longer one counts too;
// an empty list gives false.
bool HasAny(const CString& s, std::initializer_list<const wchar_t*> words)
{
  for (const wchar_t* w : words)
    if (s.Find(w) >= 0) return true;
  return false;
}

// The order inside these tables matters, since ButtonPictureId picks by position: three small
// pictures first, then three large.
const int kZoneLarger[6] = {262, 263, 264, 265, 266, 267};
const int kZoneSmaller[6] = {268, 269, 270, 271, 272, 273};
const int kDetailsHide[6] = {390, 391, 392, 396, 397, 398};
const int kDetailsShow[6] = {387, 388, 389, 393, 394, 395};
const int kCorrection0[6] = {345, 346, 347, 348, 349, 350};
// The numbers do not rise steadily here: 340 is the first of the large set. An id therefore has to
// be looked up and cannot be computed from the first entry.
const int kCorrection4[6] = {339, 341, 342, 340, 343, 344};
const int kCorrection9[6] = {439, 440, 441, 442, 443, 444};
}  // namespace

int ButtonPictureId(const int (&ids)[6], int smallButtons, int screenWidth)
{
  // Only the exact widths 1600 and 1920 have entries of their own; a width of 2560 takes entry 0
  // like any other.
  int size = screenWidth == 1920 ? 2 : screenWidth == 1600 ? 1 : 0;
  // Large buttons on a 1920 screen give 3 + 2 = 5, which is 267 in kZoneLarger; small ones at 1600
  // give entry 1, which is 263.
  return ids[(smallButtons ? 0 : 3) + size];
}

CDispWnd::CDispWnd(const RECT& rect, CWnd* parent) { CMemWnd::Create(rect, parent); }

CDispWnd::~CDispWnd()
{
  // The window owns these four buttons, and deleting a null pointer does nothing for those never
  // made. A button that a caller makes through MakeButton and keeps elsewhere is not deleted here.
  for (CBtn* b : {m_ZoneLargerButton, m_ZoneSmallerButton, m_DetailsButton, m_CorrectionButton}) delete b;
}

// A window 600 wide gives 34.8, so 35; one 400 wide gives 23 and is raised to 25.
int CDispWnd::ButtonSide() const { return std::max(25, RoundToInt(m_w * 0.058)); }

// Returns a raw pointer that the caller has to keep and delete. The button starts hidden, because
// the style lacks WS_VISIBLE, and is shown only once its picture, colours and tip are set.
CBtn* CDispWnd::MakeButton(UINT id, const RECT& rect, int pictureId, const CString& tip, ImageResourceModule pictures)
{
  auto* b = new CBtn;
  b->Create(L"", L"", WS_CHILD, rect, this, id);
  // Zero means no picture: the button is made all the same and stays clickable.
  if (pictureId > 0) b->SetImage(pictureId, pictures);
  b->m_Themed = 0;
  b->m_BkColor = 0;
  b->SetTip(tip);
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  // Takes the button's rectangle out of the window's region, with m_Rgn as both source and target,
  // so the cuts of successive buttons add up.
  m_Rgn.CombineRgn(&m_Rgn, &cut, RGN_DIFF);
  m_ButtonRects.emplace_back(rect);
  b->ShowWindow(SW_SHOW);
  return b;
}

void CDispWnd::CreateZoneButtons()
{
  const int W = m_w, H = m_h, s = ButtonSide(), screen = GetSystemMetrics(SM_CXSCREEN);
  // The pair sits two pixels inside the lower right corner and touches: at 600 by 600 the side is
  // 35, the larger button spans x 563 to 598 and the smaller one 528 to 563.
  m_ZoneLargerButton = MakeButton(IDC_ZONE_LARGER, CRect(W - s - 2, H - 2 - s, W - 2, H - 2),
                                  ButtonPictureId(kZoneLarger, m_SmallButtons, screen), L"Increase zone size");
  m_ZoneSmallerButton = MakeButton(IDC_ZONE_SMALLER, CRect(W - 2 * s - 2, H - 2 - s, W - s - 2, H - 2),
                                   ButtonPictureId(kZoneSmaller, m_SmallButtons, screen), L"Decrease zone size");
}

void CDispWnd::CreateSmallZoneButtons()
{
  // Here 15 pixels is the upper limit, where ButtonSide has a lower one, and the pair goes to the
  // top right. A width of 200 gives t = 12: larger at x 181 to 193, smaller at 164 to 176, five
  // pixels apart.
  const int W = m_w, t = std::min(15, RoundToInt(W * 0.058)), screen = GetSystemMetrics(SM_CXSCREEN);
  m_ZoneLargerButton = MakeButton(IDC_ZONE_LARGER, CRect(W - t - 7, 3, W - 7, t + 3),
                                  ButtonPictureId(kZoneLarger, m_SmallButtons, screen), L"Increase zone size");
  m_ZoneSmallerButton = MakeButton(IDC_ZONE_SMALLER, CRect(W - 2 * t - 12, 3, W - t - 12, t + 3),
                                   ButtonPictureId(kZoneSmaller, m_SmallButtons, screen), L"Decrease zone size");
}

void CDispWnd::CreateCorrectionButton(int maskType, int position)
{
  const int W = m_w, H = m_h, s = ButtonSide(), screen = GetSystemMetrics(SM_CXSCREEN);
  // Position 1 leaves two pixels to the zone buttons: with W = 620 and s = 36 this button ends at
  // x = 544 and the smaller zone button starts at 546. Position 2 leaves the same two pixels above
  // them.
  int x = position == 1 ? W - 2 - (2 * s + 2) : W - 2;
  int bottom = position == 2 ? H - 2 - (s + 2) : H - 2;
  // Half as wide again as the other buttons, measured leftwards from its right edge.
  CRect r(RoundToInt(x - 1.5 * s), bottom - s, x, bottom);
  // Stays 0 for a mask type without artwork, which makes MakeButton skip the picture; the button
  // still sends its command.
  int picture = 0;
  CString tip;
  if (maskType == 0) {
    picture = ButtonPictureId(kCorrection0, m_SmallButtons, screen);
    tip = L"Displayed without spectacle correction";
  } else if (maskType == 4) {
    picture = ButtonPictureId(kCorrection4, m_SmallButtons, screen);
    tip = L"Displayed with spectacle correction";
  } else if (maskType == 9) {
    picture = ButtonPictureId(kCorrection9, m_SmallButtons, screen);
    tip = L"Displayed with spherical correction only";
  }
  m_CorrectionButton = MakeButton(IDC_CORRECTION, r, picture, tip);
}

void CDispWnd::CreateDetailsButton(int hide)
{
  const int W = m_w, H = m_h, s = ButtonSide(), screen = GetSystemMetrics(SM_CXSCREEN);
  // The right edge lies two pixels left of the window's middle: a width of 600 puts the button at
  // x 263 to 298.
  const int c = RoundToInt(W * 0.5 - 2);
  // Picture and tip name what a click will do, not the present state. IDC_DETAILS has no entry in
  // this class's message map, so the command must be handled elsewhere.
  m_DetailsButton = MakeButton(IDC_DETAILS, CRect(c - s, H - 2 - s, c, H - 2),
                               ButtonPictureId(hide ? kDetailsHide : kDetailsShow, m_SmallButtons, screen),
                               hide ? L"Hide Details" : L"Show Details");
}

// What keeps a line apart from a label beside it: a line that ends closer reads on into it.
int CDispWnd::LabelGap(int fontHeight) { return std::max(2, std::abs(fontHeight) / 4); }

// Half the label height reads on a large picture only: never under the least type.
int CDispWnd::BottomLeftFontHeight() const { return std::max(RoundToInt(m_LabelFactor * 0.5 * m_h), LeastTypeHeight()); }

namespace {
// The corner blocks lie over the picture with their rings: two pixels more than the type keep
// the rings of neighbouring lines apart.
int CornerRowHeight(int fontHeight) { return std::max(RoundToInt(0.9 * fontHeight), TypeSizeOf(fontHeight) + 2); }
}  // namespace

int CDispWnd::BottomLeftBase() const
{
  const int margin = m_h - RoundToInt(m_h * 0.012);
  // An end below the margin is ignored: with a height of 500 the margin is 494, so 450 is used as
  // given while 498 becomes 494.
  return m_BottomLeftEnd > 0 ? std::min(m_BottomLeftEnd, margin) : margin;
}

// Uses the row formula of DrawLabels, so the boxes match what is painted; a change to one has to
// be made in the other.
std::vector<CRect> CDispWnd::BottomLeftLines()
{
  int left = 0, right = 0, top = 0;
  LabelMargins(left, right, top);
  const int bottom = BottomLeftBase();
  const int f = BottomLeftFontHeight(), rowH = CornerRowHeight(f);
  CMFont font(f, 400, L"Arial");
  CFont* old = m_MemDC.SelectObject(&font);
  std::vector<CRect> lines;
  for (int i = 0; i < 11; ++i)
    if (!m_BottomLeft[i].IsEmpty()) {
      // Slots count up from the bottom and an empty slot keeps its row. With bottom 494 and rows
      // of 13, slot 10 starts at 481 and slot 0 at 351, whatever lies between.
      const int y = bottom - (11 - i) * rowH;
      lines.emplace_back(left - LabelGap(f), y, left + m_MemDC.GetTextExtent(m_BottomLeft[i]).cx + LabelGap(f), y + rowH);
    }
  // The font must be out of the DC before it is destroyed at the end of the method.
  m_MemDC.SelectObject(old);
  return lines;
}

// For a label 12 high, a 40 font needs 12 pixels, since its quarter is only 10; a 60 font needs
// 15.
int CDispWnd::CaptionGap(const CRect& label, int fontHeight) { return std::max(LabelGap(fontHeight), (int)label.Height()); }

std::vector<CRect> CDispWnd::CaptionLines(bool stacked)
{
  std::vector<CRect> lines;
  // The title is drawn even when the screen writes the type lines itself, so only a window without
  // a title has nothing to report here.
  if (m_TypeLinesAbove && m_Title[0].IsEmpty()) return lines;
  int left = 0, right = 0, top = 0;
  LabelMargins(left, right, top);
  // At the least type a line comes down to; as high as its letters, which stand in the middle of
  // their row.
  const auto place = [&](const CString& text, int f, int y, int rowH) {
    // Measures at the smallest size that fitting may reach. A label clear of this box can stay,
    // because the line can still shrink to end before it.
    CMFont font(std::min(f, LeastTypeHeight()), 400, L"Arial");
    CFont* old = m_MemDC.SelectObject(&font);
    const CSize size = m_MemDC.GetTextExtent(text);
    m_MemDC.SelectObject(old);
    // Text taller than its row starts at the row's top and is not moved above it.
    const int top = y + std::max(0, rowH - (int)size.cy) / 2;
    // The gap is added on the left only; on the right the caller reckons with CaptionGap.
    lines.emplace_back(left - LabelGap(size.cy), top, left + size.cx, top + size.cy);
  };
  const int e = LabelUnit();
  if (!m_Title[0].IsEmpty()) {
    place(TitleLine(), TitleFontHeight(), top, RoundToInt(0.9 * e));
  } else if (!stacked) {
    const CString text = JoinedTypeLines();
    if (!text.IsEmpty()) place(text, m_LargeLabels ? RoundToInt(1.5 * e) : e, top, m_LargeLabels ? RoundToInt(1.4 * e) : RoundToInt(0.9 * e));
  } else {
    // Row tops do not depend on the kept-out labels, as only the font height reacts to them, so
    // the rows found here hold after further labels are recorded.
    ForStackedRows([&](int i, int y, int rowH, int f) {
      place(m_TypeLines[i], f, y, rowH);
      return true;
    });
  }
  return lines;
}

int CDispWnd::LabelUnit() const { return std::max(RoundToInt(m_h * m_LabelFactor), LeastTypeHeight()); }

int CDispWnd::TitleFontHeight() const
{
  // The "iol sel" layout follows the window's height through the label unit, other titles its
  // width: 600 wide gives 30.
  return m_Title[3] == L"iol sel" ? RoundToInt(1.3 * LabelUnit()) : std::max(RoundToInt(m_w * 0.05), LeastTypeHeight());
}

// The two blanks here must match those that DrawLabels measures to place the second part, or the
// fitted width would differ from the drawn one.
CString CDispWnd::TitleLine() const { return m_Title[1].IsEmpty() ? m_Title[0] : m_Title[0] + L"  " + m_Title[1]; }

CString CDispWnd::JoinedTypeLines() const
{
  CString text = m_TypeLines[0];
  // Only slots 0 to 2 take part; slots 3 and 4 appear only when the lines are stacked.
  for (int i = 1; i < 3; ++i)
    if (!m_TypeLines[i].IsEmpty()) text += L"   " + m_TypeLines[i];
  return text;
}

// DrawLabels walks the rows in a loop of its own with the same steps, so the order, the skipping
// and the advance have to stay alike in both.
void CDispWnd::ForStackedRows(const std::function<bool(int i, int y, int rowH, int f)>& row) const
{
  int left = 0, right = 0, y = 0;
  LabelMargins(left, right, y);
  for (int i = 0; i < 5; ++i) {
    // An empty line takes no height and the next one moves up, unlike the corner blocks, where an
    // empty slot keeps its row.
    if (m_TypeLines[i].IsEmpty()) continue;
    int rowH = 0, f = 0;
    StackedTypeRow(i, y, rowH, f);
    if (!row(i, y, rowH, f)) return;
    y += rowH;
  }
}

void CDispWnd::LabelMargins(int& left, int& right, int& top) const
{
  // The indent shifts the left edge only: a width of 500 gives 6 plus the indent on the left and
  // 494 on the right.
  left = RoundToInt(m_w * 0.012) + m_LabelIndent;
  right = m_w - RoundToInt(m_w * 0.012);
  top = RoundToInt(m_h * 0.012);
}

void CDispWnd::StackedTypeRow(int i, int y, int& rowH, int& f) const
{
  const int W = m_w, e = LabelUnit();
  const bool iolSel = m_Title[3] == L"iol sel";
  const CString& line = m_TypeLines[i];
  int left = 0, right = 0, top = 0;
  LabelMargins(left, right, top);
  // The high row needs "Map" as well as one of the three words, while the font below is chosen by
  // a separate test that does not ask for "Map".
  const bool bigRow = line.Find(L"Map") >= 0 && HasAny(line, {L"INTERNAL", L"CORNEA", L"TOTAL"});
  rowH = bigRow ? RoundToInt(W * 0.05) : m_LargeLabels ? RoundToInt(1.4 * e) : RoundToInt(0.9 * e);
  f = e;
  // The first match decides: the exact text in slot 2 keeps its smaller font even with large
  // labels, and large labels go before the keyword size of slot 0.
  if (i == 2 && line == L"Vessant 2.4mm") f = RoundToInt(0.8 * e);
  else if (m_LargeLabels) f = RoundToInt(1.5 * e);
  else if (i == 0 && HasAny(line, {L"INTERNAL", L"CORNEA", L"TOTAL"}))
    f = iolSel ? RoundToInt(1.3 * e) : RoundToInt(W * 0.05);
  f = std::max(f, LeastTypeHeight());
  // A line beside one of the picture's own labels ends an em before it, at the least type still
  // (the picture leaves out a label that such a line would cover even so).
  int room = right - left;
  for (const CRect& k : CaptionKeepOut())
    if (k.top < y + std::max(rowH, f) && k.bottom > y && k.left > left) room = std::min(room, (int)k.left - CaptionGap(k, f) - left);
  // Without any room the font stays as it is, since no size would fit.
  if (room > 0 && room < right - left) f = KeptFitTextHeight(f, 400, L"Arial", {line}, room, LeastTypeHeight());
}

int CDispWnd::StackedTypeLineBottom(int index)
{
  // Mirrors the conditions under which DrawLabels stacks this line; 0 tells the caller that there
  // is nothing to keep clear of. The answer also depends on the labels recorded so far, which can
  // reduce the font.
  if (m_TypeLinesAbove || !m_Title[0].IsEmpty() || !TypeLinesStacked() || index < 0 || index >= 5 || m_TypeLines[index].IsEmpty()) return 0;
  int bottom = 0;
  ForStackedRows([&](int i, int y, int rowH, int f) {
    if (i != index) return true;
    // The text is centred in its row, and its line box may be taller than the row.
    CMFont font(f, 400, L"Arial");
    CFont* old = m_MemDC.SelectObject(&font);
    const int h = m_MemDC.GetTextExtent(m_TypeLines[i]).cy;
    m_MemDC.SelectObject(old);
    // With a row of 18 and text 21 high the offset is -3 / 2 = -1, so the result is y + 21, one
    // pixel below the text box.
    bottom = y + (rowH - h) / 2 + h + 1;
    return false;
  });
  return bottom;
}

// Call it after the picture has recorded its labels and finished measuring. The parts are
// independent blocks, except that a title takes the place of the type lines.
void CDispWnd::DrawLabels()
{
  const int W = m_w, H = m_h;
  const int mx = RoundToInt(W * 0.012), my = RoundToInt(H * 0.012);
  const int left = mx + m_LabelIndent, right = W - mx, top = my, bottom = H - my;
  // The label unit follows the height, but a small cell keeps its labels readable.
  const int e = LabelUnit();
  // Set at each call, so a colour put into these two members beforehand does not last.
  m_LabelColor = g_Printing ? 0 : 0xFFFFFF;
  m_TopRightColor = g_Printing ? 0 : 0xFFFFFF;
  CMDC& dc = m_MemDC;
  // Shared by the blocks up to the bottom-right one. A background of -1 means none; on paper such
  // text keeps its colour unchanged.
  const auto label = [&](const CString& text, const RECT& rect, CFont* font, COLORREF color, int align, COLORREF background) {
    // A colour of the lines' own (the alpha lines' pure blue, a map's deepest band) too dark for
    // their ground is lightened: the background given, else the window's black on the screen.
    if (background != (COLORREF)-1) color = LegibleOn(color, background);
    else if (!m_LabelsOverPicture && !g_Printing) color = LegibleOn(color, RGB(0, 0, 0));
    if (m_LabelsOverPicture) dc.DrawLabelAligned(text, rect, font, color, align, background);
    else dc.DrawTextAligned(text, rect, font, color, align, background);
  };

  if (!m_Subtitle.IsEmpty()) {
    // Swaps yellow for orange on paper and back on the screen. The member itself changes, so the
    // second test is what restores the yellow after printing.
    if (g_Printing && m_SubtitleColor == 0x00FFFF) m_SubtitleColor = 0x008FFF;
    else if (!g_Printing && m_SubtitleColor == 0x008FFF) m_SubtitleColor = 0x00FFFF;
    CMFont font(e, 400, L"Arial");
    label(m_Subtitle, CRect(left, top + e, right, top + 2 * e), &font, m_SubtitleColor, 1, (COLORREF)-1);
  }

  if (!m_Title[0].IsEmpty()) {
    int f = TitleFontHeight();
    // The title ends before a label of the picture in its row.
    int room = right - left;
    // Only labels that share the title's rows and begin right of its left edge limit it; the
    // nearest one decides.
    for (const CRect& k : CaptionKeepOut())
      if (k.top < top + f && k.bottom > top && k.left > left) room = std::min(room, (int)k.left - CaptionGap(k, f) - left);
    if (room > 0 && room < right - left) f = KeptFitTextHeight(f, 400, L"Arial", {TitleLine()}, room, LeastTypeHeight());
    CMFont font(f, 400, L"Arial");
    CRect row(left, top, right, top + RoundToInt(0.9 * e));
    label(m_Title[2], row, &font, m_LabelColor, 2, m_LabelBkColor);
    CTextBox block(dc, L"title");
    label(m_Title[0], row, &font, m_LabelColor, 0, m_LabelBkColor);
    CFont* old = dc.SelectObject(&font);
    // The second part starts where the first and two blanks end, measured in the fitted font, so
    // both read as the one line that was fitted.
    int after = dc.GetTextExtent(m_Title[0] + L"  ").cx;
    dc.SelectObject(old);
    label(m_Title[1], CRect(left + after, row.top, right, row.bottom), &font, m_LabelColor, 0, m_LabelBkColor);
  } else if (!m_TypeLinesAbove) {
    const int L = m_LargeLabels ? RoundToInt(1.4 * e) : RoundToInt(0.9 * e);
    if (TypeLinesStacked()) {
      int y = top;
      // Has to advance exactly as ForStackedRows does, or the positions already given to the
      // picture would be wrong.
      for (int i = 0; i < 5; ++i) {
        const CString& line = m_TypeLines[i];
        if (line.IsEmpty()) continue;
        int rowH = 0, f = 0;
        StackedTypeRow(i, y, rowH, f);
        CMFont font(f, 400, L"Arial");
        // Each line a block of its own: a turned label may stand beside a shorter line, under a
        // longer one.
        CTextBox block(dc, L"type line");
        label(line, CRect(left, y, right, y + rowH), &font, m_LabelColor, 0, m_LabelBkColor);
        y += rowH;
      }
    } else {
      const CString text = JoinedTypeLines();
      if (!text.IsEmpty()) {
        CMFont font(m_LargeLabels ? RoundToInt(1.5 * e) : e, 400, L"Arial");
        label(text, CRect(left, top, right, top + L), &font, m_LabelColor, 0, m_LabelBkColor);
      }
    }
  }

  {
    CTextBox block(dc, L"value block");
    int y = top;
    for (int i = 0; i < 2; ++i) {
      const CString& line = m_TopRight[i];
      if (i == 0 && line == L"Orlith Index") {
        CMFont font(e, 400, L"Arial");
        int rowH = RoundToInt(0.9 * e);
        // The mark is read too: at the least type, however small the index beside it.
        const int tmHeight = std::max(RoundToInt(0.6 * e), LeastTypeHeight());
        CMFont tm(tmHeight, 400, L"Arial");
        CFont* old = dc.SelectObject(&tm);
        const int tmWidth = dc.GetTextExtent(CString(L"TM")).cx;
        dc.SelectObject(old);
        // The line ends two pixels before the room kept for the mark, which is then set at the
        // block's top right in its smaller font.
        label(line, CRect(left, y, right - tmWidth - 2, y + rowH), &font, m_TopRightColor, 2, m_TopRightBkColor);
        label(L"TM", CRect(right - tmWidth, top, right, top + tmHeight), &tm, m_TopRightColor, 0, m_TopRightBkColor);
        y += rowH;
      } else if (i == 0 && (line == L"FAR" || line == L"NEAR")) {
        int f = RoundToInt(1.5 * e), rowH = RoundToInt(0.9 * f);
        CMFont font(f, 400, L"Arial");
        label(line, CRect(left, y, right, y + rowH), &font, m_TopRightColor, 2, m_TopRightBkColor);
        y += rowH;
      } else {
        int rowH = RoundToInt(0.9 * e);
        if (!line.IsEmpty()) {
          CMFont font(e, 400, L"Arial");
          label(line, CRect(left, y, right, y + rowH), &font, m_TopRightColor, 2, m_TopRightBkColor);
        }
        // Advances for an empty line as well, so the second line keeps its place when the first is
        // missing.
        y += rowH;
      }
    }
  }

  // The grade layout uses slots 0 and 1 only, in a fixed white and at one and a half times the
  // label height: 400 high with a factor of 0.045 gives a font of 27 and rows of 24.
  if (m_BottomRight[0] == L"Grade = " || m_BottomRight[0] == L"Grade ") {
    const int f = RoundToInt(1.5 * m_LabelFactor * H), rowH = RoundToInt(0.9 * f);
    CMFont font(f, 400, L"Arial");
    CTextBox block(dc, L"value block");
    for (int i = 0; i < 2; ++i) {
      int y = bottom - (2 - i) * rowH;
      label(m_BottomRight[i], CRect(left, y, right, y + rowH), &font, 0xFFFFFF, 2, m_BottomBkColor);
    }
  } else {
    int f = std::max(RoundToInt(H * m_LabelFactor * (g_WFDisplayIndex2 ? 0.5 : 0.9)), LeastTypeHeight());
    {
      // Each line ends right of a label of the picture that it would cover in its own row; a
      // label beside an empty row or short of a line's start leaves the font as it is.
      const int full = f, fullRow = RoundToInt(0.9 * full);
      CMFont probe(full, 400, L"Arial");
      CFont* old = dc.SelectObject(&probe);
      for (int i = 0; i < 6; ++i) {
        const CString& line = m_BottomRight[i];
        if (line.IsEmpty()) continue;
        // Tested at the full size and its row height, the layout in use if nothing has to shrink.
        const int width = dc.GetTextExtent(line).cx, y = bottom - (6 - i) * fullRow;
        int room = width;
        for (const CRect& k : m_LabelKeepOut)
          if (k.bottom > y && k.top < y + fullRow && k.right < right && k.right + 2 > right - width)
            room = std::min(room, right - (int)k.right - 2);
        // The block has a single font, so the line with the least room sets the size for the
        // others.
        if (room < width && room > 0) f = std::min(f, KeptFitTextHeight(full, 400, L"Arial", {line}, room, std::min(full, LeastTypeHeight())));
      }
      dc.SelectObject(old);
    }
    // Computed again from the final font, so a reduced block also closes up towards the bottom.
    const int rowH = CornerRowHeight(f);
    CMFont font(f, 400, L"Arial");
    CTextBox block(dc, L"value block");
    for (int i = 0; i < 6; ++i) {
      if (m_BottomRight[i].IsEmpty()) continue;
      COLORREF c = m_BottomRightColors[i];
      // White would not show on white paper; other colours print as they were set.
      if (g_Printing && g_IsVessantEdition && c == 0xFFFFFF) c = 0;
      int y = bottom - (6 - i) * rowH;
      label(m_BottomRight[i], CRect(left, y, right, y + rowH), &font, c, 2, m_BottomBkColor);
    }
  }

  {
    const int f = BottomLeftFontHeight(), rowH = CornerRowHeight(f);
    CMFont font(f, 400, L"Arial");
    CTextBox block(dc, L"value block");
    for (int i = 0; i < 11; ++i) {
      if (m_BottomLeft[i].IsEmpty()) continue;
      // The same base and row step as in BottomLeftLines, which has already told the picture where
      // these lines go.
      int y = BottomLeftBase() - (11 - i) * rowH;
      const COLORREF c = m_BottomBkColor == (COLORREF)-1 ? m_BottomLeftColors[i] : LegibleOn(m_BottomLeftColors[i], m_BottomBkColor);
      dc.DrawLabelAligned(m_BottomLeft[i], CRect(left, y, right, y + rowH), &font, c, 0, m_BottomBkColor);
    }
  }
  // The boxes belong to one picture only. Left in place, they would shorten the lines of the next
  // one for labels that it may not have.
  m_LabelKeepOut.clear();
  m_LabelLetters.clear();
}

void CDispWnd::OnMouseMove(UINT flags, CPoint point)
{
  // The first move after entering only asks for the leave message and stores the position. Windows
  // ends the tracking once that message is sent, so it is requested anew on each entry.
  if (m_LastMouse.x == kNone) {
    TrackMouseEvent(TME_LEAVE);
  } else if ((flags & MK_LBUTTON) && m_Is3D) {
    // Sideways movement turns about Z and vertical movement about X, one unit per pixel: ten
    // pixels to the right take 10 from m_RotZ before ReduceAngle.
    m_RotZ = ReduceAngle(m_RotZ + m_LastMouse.x - point.x);
    m_RotX = ReduceAngle(m_RotX + m_LastMouse.y - point.y);
    Repaint();
    if (CWnd* p = GetParent()) p->PostMessage(WM_VIEW_ROTATED, (WPARAM)this, 0);
  }
  // Stored without a button held too, so a drag starts from the pointer's latest place and does
  // not jump.
  m_LastMouse = point;
}

void CDispWnd::OnMouseLeave() { m_LastMouse = CPoint(kNone, kNone); }

void CDispWnd::ClickThenMove(UINT flags, CPoint point)
{
  CMemWnd::OnLButtonDown(flags, point);
  // Goes through the virtual OnMouseMove, so a derived display's override sees the click as a drag
  // step at that point.
  OnMouseMove(flags | MK_LBUTTON, point);
}

void CDispWnd::OnZoneLarger()
{
  // Posted, not sent: the click handler returns before the parent acts, so a parent that rebuilds
  // this window does not do so in the middle of the button's own message.
  if (CWnd* p = GetParent()) p->PostMessage(WM_ZONE_INCREASE, (WPARAM)this, 0);
}
void CDispWnd::OnZoneSmaller()
{
  if (CWnd* p = GetParent()) p->PostMessage(WM_ZONE_DECREASE, (WPARAM)this, 0);
}
void CDispWnd::OnCorrection()
{
  if (CWnd* p = GetParent()) p->PostMessage(WM_CORRECTION_CYCLE, (WPARAM)this, 0);
}

bool CDispWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  // Built at the first call and shared by all instances, so it can hold member pointers but no
  // state of one window.
  static const MessageMap<CDispWnd> map{
      MapCommand(IDC_ZONE_LARGER, &CDispWnd::OnZoneLarger),
      MapCommand(IDC_ZONE_SMALLER, &CDispWnd::OnZoneSmaller),
      MapCommand(IDC_CORRECTION, &CDispWnd::OnCorrection),
  };
  // The base class sees a message only when this map has not handled it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}
