/*
 * Shows an eye photograph as a zoomable overlay with a degree ring, two measuring rays, rulers, a
 * disk and the patient's name. The constructor copies the exam's picture, samples it once into
 * m_Base, lays out the side panel and paints. After that the handlers that alter the view change
 * shared state such as m_Level, the pan or the rays, then repaint the whole memory bitmap through
 * Redraw. A repaint starts with the zoomed picture, because that step sets m_cx and m_cy, from
 * which Mapping and Vertex place the marks drawn after it. Edits reach the exam only through
 * OnEditImage, once its dialog is confirmed.
 */
#include "screens/topography/CTBrennAliWnd.h"

#include "database/Database.h"
#include "display/Btn.h"
#include "display/DispWnd.h"
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/ExamHooks.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "screens/topography/PupilByHough.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// RGB leaves the top byte zero, so this all-ones value can never equal a colour built with it and
// can stand for no colour.
constexpr COLORREF kNone = (COLORREF)-1;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Gives null instead of throwing when memory runs short; the drawing code tests a frame pointer
// before it copies through it.
BYTE* AllocateFrame(size_t bytes) { return new (std::nothrow) BYTE[bytes]; }

struct DisplayCommand {
  UINT id;
  int type;
  const wchar_t* text;
};
// The order here is the order in the context menu. An id also needs a range in DispatchMapped that
// covers it: 5059 lies apart from the others and has an entry of its own.
constexpr DisplayCommand kDisplays[] = {
    {5070, 30, L"Eye Image"},        {5071, 31, L"Axial Map"},        {5072, 32, L"Local ROC Map"},
    {5073, 33, L"Refractive Map"},   {5074, 34, L"Z Elevation Map"},  {5075, 35, L"Wavefront Map"},
    {5076, 36, L"Root Mean Square"}, {5081, 51, L"Keratometry Map"}, {5059, 14, L"Visual Acuity Chart"},
};

// The % operator keeps the sign of its left operand, so -30 gives -30 first and 330 after the
// shift by a full turn.
int Mod360(int a) { return ((a % 360) + 360) % 360; }

// Measures in Arial at weight 400, so the result holds only for text drawn in that face and
// weight, as the name lines below are.
int TextWidth(CDC& dc, const CString& text, int height)
{
  CMFont font(height, 400, L"Arial");
  CFont* old = dc.SelectObject(&font);
  const int cx = dc.GetTextExtent(text).cx;
  // The font must leave the device context before it goes out of scope and is destroyed.
  dc.SelectObject(old);
  return cx;
}

// Words of a name as its lines may break: after a blank, and after a hyphen of a double name.
std::vector<CString> NamePieces(const CString& name)
{
  // "AB-C D" comes out as "AB-", "C" and "D": the hyphen stays with the piece it ends, the blank
  // is dropped.
  std::vector<CString> pieces;
  CString piece;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    if (c == L' ') {
      // Leading or doubled blanks add no empty piece.
      if (!piece.IsEmpty()) pieces.push_back(piece);
      piece.Empty();
      continue;
    }
    piece += c;
    if (c == L'-') pieces.push_back(piece), piece.Empty();
  }
  if (!piece.IsEmpty()) pieces.push_back(piece);
  return pieces;
}

// A piece wider than the band is broken between its letters, each part but the last ending in an
// added hyphen, so that the name keeps its type and every letter.
std::vector<CString> BreakWidePieces(CDC& dc, const std::vector<CString>& pieces, int width, int height)
{
  std::vector<CString> parts;
  for (CString rest : pieces) {
    // A single letter wider than the band is let through, as it cannot be divided further.
    while (rest.GetLength() > 1 && TextWidth(dc, rest, height) > width) {
      // The whole is already known to be too wide, so the search starts one letter short of it. At
      // least one letter is taken in each pass, which makes the outer loop end.
      int n = rest.GetLength() - 1;
      while (n > 1 && TextWidth(dc, rest.Left(n) + L"-", height) > width) --n;
      // A hyphen of the name itself where the break falls stands for the added one.
      const CString head = rest.Left(n);
      parts.push_back(head.Right(1) == L"-" ? head : head + L"-");
      rest = rest.Mid(n);
    }
    if (!rest.IsEmpty()) parts.push_back(rest);
  }
  return parts;
}

// The pieces filled into lines no wider than width at that height; a blank joins two words, a
// hyphen ends its piece.
std::vector<CString> FillLines(CDC& dc, const std::vector<CString>& pieces, int width, int height)
{
  std::vector<CString> lines;
  for (const CString& p : pieces) {
    if (!lines.empty()) {
      const CString& last = lines.back();
      const CString joined = last + (last.Right(1) == L"-" ? L"" : L" ") + p;
      if (TextWidth(dc, joined, height) <= width) {
        lines.back() = joined;
        continue;
      }
    }
    // A piece wider than the band still gets a line to itself. The caller has to deal with that,
    // by breaking pieces beforehand or by shortening the line afterwards.
    lines.push_back(p);
  }
  return lines;
}

// The name ties the photograph to its patient, so it shows whole: on one line, or the given
// names over the surname, each as large as the band allows down to the least type; a band too
// narrow for that breaks the names after their blanks and hyphens, and a surname piece wider than
// the band between its letters; the type never goes under the least. Only a given name wider than
// the band on its own ends in an ellipsis; the surname is never cut. Returns the bottom of the
// lines drawn.
int DrawPatientName(CDC& dc, const CPatient& p, const CRect& band, int large, COLORREF colour, COLORREF background)
{
  // If the requested size is already under the least type, that size becomes the floor, so fitting
  // never enlarges the text.
  const int width = band.Width(), least = std::min(std::abs(large), LeastTypeHeight());
  // The photograph can push the band's left edge past its right one. Nothing is drawn then, and
  // the rows below stay where they are.
  if (width <= 0) return band.bottom;
  CString given = DecodeNonLatinName(p.firstName);
  if (const CString middle = DecodeNonLatinName(p.middleName); !middle.IsEmpty()) given += (given.IsEmpty() ? L"" : L" ") + middle;
  const CString surname = DecodeNonLatinName(p.lastName), whole = p.GetFullName();
  const int one = FitTextHeight(large, 400, L"Arial", {whole}, width, least);
  // One line is kept only while its type is at least half the band high, since two lines could
  // otherwise be larger. In a band 27 high the limit is 13: a full name that fits only at 12 goes
  // on to two lines, unless one of its two parts is empty.
  if (TextWidth(dc, whole, one) <= width && (given.IsEmpty() || surname.IsEmpty() || one >= band.Height() / 2)) {
    CMFont font(one, 400, L"Arial");
    DrawTextAligned(dc, whole, band, &font, colour, 2, background);
    return band.bottom;
  }
  struct Line {
    CString text;
    int height;
  };
  std::vector<Line> lines;
  const int two = FitTextHeight(std::max(least, std::min(large, (int)band.Height() / 2)), 400, L"Arial", {given, surname}, width, least);
  if (TextWidth(dc, given, two) <= width && TextWidth(dc, surname, two) <= width) {
    for (const CString& t : {given, surname})
      if (!t.IsEmpty()) lines.push_back({t, two});
  } else {
    for (CString t : FillLines(dc, NamePieces(given), width, least)) {
      // Each pass drops the ellipsis added before and one more letter: "ABCDE" becomes "ABCD…",
      // then "ABC…". The first letter always stays.
      for (int n = t.GetLength() - 1; n > 0 && TextWidth(dc, t, least) > width; --n) t = t.Left(n) + L"\u2026";
      lines.push_back({t, least});
    }
    for (const CString& t : FillLines(dc, BreakWidePieces(dc, NamePieces(surname), width, least), width, least))
      lines.push_back({t, least});
  }
  // Two lines share the band; more run on below it.
  int top = band.top;
  // A pitch of 0 means that each line takes its own text height. With one or two lines the pitch
  // is half the band, or the type height if that is larger.
  const int pitch = lines.size() <= 2 ? std::max((int)band.Height() / 2, lines.front().height) : 0;
  for (const Line& l : lines) {
    CMFont font(l.height, 400, L"Arial");
    CFont* old = dc.SelectObject(&font);
    const int h = pitch ? pitch : (int)dc.GetTextExtent(l.text).cy;
    dc.SelectObject(old);
    DrawTextAligned(dc, l.text, CRect(band.left, top, band.right, top + h), &font, colour, 2, background);
    top += h;
  }
  // Never less than the band's bottom, so the caller can use the difference as a downward shift
  // without testing its sign.
  return std::max((int)band.bottom, top);
}

}  // namespace

// The constructor gets its frame buffers through this pointer, so a replacement must be set before
// a window is made. It may return null.
CCTBrennAliWnd::FrameAllocator CCTBrennAliWnd::s_AllocateFrame = &AllocateFrame;

// The order matters: the sizes are read after Create, the centre and scale must be set before
// RenderBasePicture samples with them, and the picture's extent must be known before the first
// repaint.
CCTBrennAliWnd::CCTBrennAliWnd(CWnd* parent, const RECT& rect, CCTExam* exam, int mode) : m_Exam(exam), m_Mode(mode)
{
  m_pMenu = new CXPMenu;
  Create(rect, parent);
  const int W = m_w, H = m_h;
  m_Base.Create(W, H);
  // A buffer that cannot be had leaves its level uncached; the window still shows the exam.
  const size_t bytes = (size_t)m_MemDC.Stride() * H;
  for (int k = 0; k < kLevels; ++k) {
    if (bytes > 0) m_Frames[k].reset(s_AllocateFrame(bytes));
    m_LevelCentre[k][0] = W / 2.0;
    m_LevelCentre[k][1] = H / 2.0;
  }
  m_cx = W / 2.0;
  m_cy = H / 2.0;
  // The window's height spans 12000 eye units on both axes' scale. DrawTexts turns units into
  // millimetres by 0.001, so that is 12 mm; a window 600 high has 0.05 pixels to the unit.
  m_sx = m_sy = H > 0 ? H / 12000.0 : 0.0;

  if (m_Exam) {
    // The overlay prepares and mends a picture of its own: being shown never changes the exam,
    // whose picture takes the marks only when an edit of them is confirmed.
    const bool colour = m_Exam->m_colorImage.HasPixels();
    m_ShownImage = std::make_unique<CEyeImage>(colour ? m_Exam->m_colorImage : m_Exam->m_eyeImage);
    m_Image = m_ShownImage.get();
    if (colour) PrepareColorImage(*m_Image, m_Exam->m_eyeImage, 1);
  }
  RenderBasePicture();
  Layout();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
}

CCTBrennAliWnd::~CCTBrennAliWnd()
{
  for (CBtn*& b : m_Marker) {
    delete b;
    b = nullptr;
  }
  delete m_pMenu;
  FreeFrameBuffers();
}

void CCTBrennAliWnd::FreeFrameBuffers()
{
  for (int k = 0; k < kLevels; ++k) {
    m_Frames[k].reset();
    // The flag goes with its buffer, so no level counts as filled without a frame.
    m_Filled[k] = 0;
  }
}

// Each level enlarges by five percent on the one before: level 0 gives exactly 1, level 10 about
// 1.63.
double CCTBrennAliWnd::Zoom() const
{
  double f = 1.0;
  for (int k = 0; k < m_Level; ++k) f *= 1.05;
  return f;
}

EyeMapping CCTBrennAliWnd::Mapping() const { return EyeMapping{m_cx, m_cy, m_sx, m_sy, Zoom(), 0.0, 0.0}; }

// The origin of the ring and the rays in window pixels. Without a found vertex it falls back to
// the mapped centre, so both can still be drawn.
POINT CCTBrennAliWnd::Vertex() const
{
  if (m_Image && m_Image->m_vertexFound) return Mapping().At(m_Image->m_vertexX, m_Image->m_vertexY);
  return {RoundToInt(m_cx), RoundToInt(m_cy)};
}

// Samples the eye picture at zoom 1 around the window's centre and keeps the result as the source
// for all later zooming. It reads m_cx and m_cy, so it has to run while they still hold that
// centre.
void CCTBrennAliWnd::RenderBasePicture()
{
  const int W = m_w, H = m_h;
  // Cleared before the early return, so that m_x1 > m_x0 can serve elsewhere as the test for a
  // visible picture.
  m_x0 = m_x1 = m_y0 = 0;
  m_rw = 0;
  m_rh = 0;
  if (!m_MemDC.m_RGBData || !m_Base.m_RGBData) return;
  ClearBackground();
  std::memset(m_MemDC.m_RGBData, 0, (size_t)m_MemDC.Stride() * H);
  // These starting values make last smaller than first until a pixel is found, so an empty picture
  // leaves the extent at zero.
  int first = W, last = -1, top = H;
  if (m_Image && m_Image->CanSample() && m_sx > 0) {
    const int stride = m_MemDC.Stride();
    for (int i = 0; i < H; ++i) {
      BYTE* row = m_MemDC.m_RGBData + (size_t)i * stride;  // bottom-up: row i from the bottom
      const double y = (i - m_cy) / m_sy;
      for (int j = 0; j < W; ++j) {
        double r, g, b;
        // Pixels outside the picture keep the black they were cleared to and do not count towards
        // its extent.
        if (!m_Image->SampleInPicture((j - m_cx) / m_sx, y, &r, &g, &b)) continue;
        BYTE* px = row + 3 * (size_t)j;
        // The bitmap stores blue first, then green, then red.
        px[0] = (BYTE)b, px[1] = (BYTE)g, px[2] = (BYTE)r;
        first = std::min(first, j);
        last = std::max(last, j);
        top = std::min(top, H - 1 - i);
      }
    }
  }
  if (last >= first) {
    m_x0 = first;
    m_x1 = last;
    m_y0 = top;
  }
  // The distance between the first and last columns, one less than their count. The height below
  // is taken down to the window's bottom edge, not to the last sampled row.
  m_rw = m_x1 - m_x0;
  m_rh = H - m_y0;
  // How far the picture's middle lies from the window's; DrawZoomedPicture takes it off again when
  // it works out the centre for a zoom level.
  m_OffX = m_rw / 2.0 + m_x0 - W / 2.0;
  m_OffY = m_rh / 2.0 + m_y0 - H / 2.0;
  std::memcpy(m_Base.m_RGBData, m_MemDC.m_RGBData, (size_t)m_MemDC.Stride() * H);
}

// Call it once only: it creates the two marker buttons, and the pointers it sets are deleted
// nowhere but in the destructor.
void CCTBrennAliWnd::Layout()
{
  const int W = m_w, H = m_h, u = RoundToInt(0.02 * W), r = RoundToInt(0.1 * W);
  m_MarkerRect[0] = CRect(W - r - 2, H - 2 * u - 8, W - r + 14, H - u - 8);
  m_MarkerRect[1] = CRect(W - r - 2, H - u - 8, W - r + 14, H - 8);
  // The mode labels start where their markers end.
  m_ModeRect[0] = CRect(W - r + 15, H - 2 * u - 8, W - 2, H - u - 8);
  m_ModeRect[1] = CRect(W - r + 15, H - u - 8, W - 2, H - 8);
  m_NameRect = CRect(W - 5 * r, 3, W - 8, RoundToInt(1.5 * u));
  m_IdRect = CRect(W - 5 * r, RoundToInt(1.5 * u), W - 8, 3 * u);
  m_EyeRect = CRect(W - r - 2, 3 * u, W - 2, RoundToInt(4.5 * u));
  // Rows count upwards from the bottom. With u = 20 and a height of 1000, row 1 runs from 972 to
  // 992. Rows 4 and 7 stay empty to part the three groups.
  auto row = [&](int n) { return CRect(8, H - n * u - 8, 2 * r, H - (n - 1) * u - 8); };
  m_LinearRect[0] = row(9), m_LinearRect[1] = row(8);
  m_RadialRect[0] = row(6), m_RadialRect[1] = row(5);
  m_DiskRect[0] = row(3), m_DiskRect[1] = row(2), m_DiskRect[2] = row(1);
  for (int i = 0; i < 2; ++i) {
    m_Marker[i] = new CBtn;
    m_Marker[i]->Create(L"", L"", WS_CHILD, m_MarkerRect[i], this, i == 0 ? IDC_DYNAMIC_IMAGE : IDC_DYNAMIC_SCALE);
    m_Marker[i]->SetImage(374, &RegisterDisplayPictures);
    m_Marker[i]->m_Themed = 0;
    m_Marker[i]->m_BkColor = 0;
    m_Marker[i]->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
  }
}

// Later steps paint over earlier ones, so the angle's arc lies under the rays while its text comes
// after the ring and features. DrawDegreeRing must also precede DrawFeatures, which hands the
// ring's label boxes to the disk drawing.
void CCTBrennAliWnd::RepaintMemDC()
{
  ClearBackground();
  DrawZoomedPicture();
  DrawRayAngle();
  DrawRay(0);
  DrawRay(1);
  DrawDegreeRing();
  DrawFeatures();
  DrawRayAngleText();
  DrawTexts();
}

// Fills the window from m_Base, from a cached frame or by stretching, and sets m_cx and m_cy to
// match what it put there.
void CCTBrennAliWnd::DrawZoomedPicture()
{
  BYTE* window = m_MemDC.m_RGBData;
  if (!window || !m_Base.m_RGBData) return;
  // Light and dark all over: the ring's labels, the gap values and the angle between the rays read
  // on it by their contrasting rings.
  if (m_x1 > m_x0) m_MemDC.NotePhotograph(CRect(m_x0, m_y0, m_x1 + 1, m_y0 + m_rh), L"photograph");
  const int W = m_w, H = m_h;
  const size_t bytes = (size_t)m_MemDC.Stride() * H;
  const int k = std::clamp(m_Level, 0, kLevels - 1);
  if (k == 0) {
    std::memcpy(window, m_Base.m_RGBData, bytes);
    if (m_Frames[0]) std::memcpy(m_Frames[0].get(), window, bytes), m_Filled[0] = 1;
    // Level 0 has no pan, so dragging is disarmed and the frames of the other levels, which may
    // hold a panned view, are dropped.
    m_PanArmed = 0;
    std::fill(m_Filled + 1, m_Filled + kLevels, 0);
    m_cx = W / 2.0;
    m_cy = H / 2.0;
    return;
  }
  // A frame comes back together with the centre stored for it; restoring only the pixels would
  // shift the marks against the eye.
  if (m_Frames[k] && m_Filled[k]) {
    std::memcpy(window, m_Frames[k].get(), bytes);
    m_cx = m_LevelCentre[k][0];
    m_cy = m_LevelCentre[k][1];
    return;
  }
  const double f = Zoom();
  const int w = m_rw, h = m_rh, x0 = m_x0, y0 = m_y0;
  // a and b are the size of the part of the base that fills the picture's area at this zoom; c and
  // d are the size the whole picture would have when enlarged.
  const int a = RoundToInt(w / f), b = RoundToInt(h / f), c = RoundToInt(w * f), d = RoundToInt(h * f);
  int Dx = x0 - RoundToInt((c - w) / 2.0) + m_PanX, Dy = y0 - RoundToInt((d - h) / 2.0) + m_PanY;
  int Sx = x0 - RoundToInt(m_PanX / f) + RoundToInt((w - a) / 2.0), Sy = y0 - RoundToInt(m_PanY / f) + RoundToInt((h - b) / 2.0);
  // The source part is held inside the picture, and Dx or Dy moves with it so that the stored
  // centre fits the view. At level 10 a picture 1000 wide has a = 614 and starts at x0 + 193; a
  // pan of 400 would take it to x0 - 53, so it is held at x0.
  if (Sx < x0) Sx = Dx = x0;
  if (Sx + a > x0 + w) Sx = x0 + w - a, Dx = x0 + w - c;
  if (Sy < y0) Sy = Dy = y0;
  if (Sy + b > y0 + h) Sy = y0 + h - b, Dy = y0 + h - d;
  // The base goes in first so that the area around the picture is filled too, and something shows
  // if the stretch is skipped.
  std::memcpy(window, m_Base.m_RGBData, bytes);
  if (w > 0 && h > 0 && a > 0 && b > 0) m_MemDC.StretchBlt(x0, y0, w, h, &m_Base, Sx, Sy, a, b, SRCCOPY);
  if (m_Frames[k]) std::memcpy(m_Frames[k].get(), window, bytes), m_Filled[k] = 1;
  m_LevelCentre[k][0] = Dx + RoundToInt(c / 2.0) - m_OffX;
  m_LevelCentre[k][1] = Dy + RoundToInt(d / 2.0) - m_OffY;
  m_cx = m_LevelCentre[k][0];
  m_cy = m_LevelCentre[k][1];
}

void CCTBrennAliWnd::DrawRayAngle()
{
  if (!m_RaysShown || m_RayLength[0] == 0.0 || m_RayLength[1] == 0.0) return;
  const int A = m_RayAngle[0], B = m_RayAngle[1];
  const POINT v = Vertex();
  const int r = RoundToInt(std::min(m_RayLength[0], m_RayLength[1]) * 0.9 * Zoom() * m_sx);
  // The ends are passed so that the turn from first to second is at most 180 degrees. Rays at 20
  // and 350 give 330, so the arc is drawn from 350 to 20.
  if (Mod360(B - A) < 180)
    m_MemDC.DrawArc(v.x, v.y, r, std::max(1, RoundToInt(0.002 * m_h)), A, B, kBlack);
  else
    m_MemDC.DrawArc(v.x, v.y, r, std::max(1, RoundToInt(0.002 * m_h)), B, A, kBlack);
}

void CCTBrennAliWnd::DrawRayAngleText()
{
  if (!m_RaysShown || m_RayLength[0] == 0.0 || m_RayLength[1] == 0.0) return;
  const int A = m_RayAngle[0], B = m_RayAngle[1];
  const POINT v = Vertex();
  const int r = RoundToInt(std::min(m_RayLength[0], m_RayLength[1]) * 0.9 * Zoom() * m_sx);
  int d = std::abs(A - B);
  if (d > 180) d = 360 - d;
  // The plain mean falls on the wrong side when the smaller angle spans 0 degrees. For 350 and 20
  // it is 185; the half turn brings it to 5, midway between the rays.
  int m = (std::min(A, B) + std::max(A, B)) / 2;
  if (std::abs(A - B) > 180) m = Mod360(m + 180);
  const double at = r + 15;
  CString text;
  text.Format(L"%i°", d);
  m_MemDC.DrawOutlinedRotatedText(text, RoundToInt(v.x + at * g_CosDeg[m]), RoundToInt(v.y - at * g_SinDeg[m]), Mod360(m - 91),
                                  RoundToInt(0.02 * m_h), 400, L"Arial", kBlack);
}

void CCTBrennAliWnd::DrawRay(int which)
{
  if (!m_RaysShown) return;
  const POINT v = Vertex();
  const int t = Mod360(m_RayAngle[which]), p = std::max(1, RoundToInt(0.005 * m_h));
  // Lengths are kept in eye units at zoom 1, so the rays grow with the picture.
  const double len = Zoom() * m_RayLength[which];
  // Angles run anticlockwise while window rows count downwards, hence the minus.
  const int x = RoundToInt(v.x + len * g_CosDeg[t] * m_sx), y = RoundToInt(v.y - len * g_SinDeg[t] * m_sy);
  m_MemDC.DrawLine(v.x, v.y, x, y, p, m_RayColor[which]);
  m_MemDC.DrawCircle(x, y, p, 1, m_RayColor[which], m_RayColor[which]);
}

void CCTBrennAliWnd::DrawDegreeRing()
{
  const POINT v = Vertex();
  const COLORREF color = g_Printing ? kBlack : kWhite;
  const double R = RingRadius();
  m_MemDC.DrawEllipse(v.x, v.y, RoundToInt(R * m_sx), RoundToInt(R * m_sy), 3, color, kNone);
  const int step = m_RingStep;
  for (int a = 0; a < 360; ++a) {
    const bool major = a % 15 == 0;
    // Every degree has a tick. Multiples of 15 are longest; from step 10 on, degrees that are not
    // multiples of 5 become shorter than the rest.
    const double L = major ? 400 : step < 10 || a % 5 == 0 ? 250 : 150;
    const double r0 = R + 100, r1 = R + L;
    m_MemDC.DrawLine(RoundToInt(v.x + r0 * g_CosDeg[a] * m_sx), RoundToInt(v.y - r0 * g_SinDeg[a] * m_sy),
                     RoundToInt(v.x + r1 * g_CosDeg[a] * m_sx), RoundToInt(v.y - r1 * g_SinDeg[a] * m_sy),
                     std::max(1, RoundToInt((major ? 0.006 : 0.003) * m_h)), color);
  }
  // From step 20 on a label stands at every 5 degrees, with those off the multiples of 15 smaller
  // and closer to the ring; below that only every 30 degrees is labelled.
  const int every = step < 20 ? 30 : 5;
  m_RingLabels.clear();
  for (int a = 0; a < 360; a += every) {
    const bool small = step >= 20 && a % 15 != 0;
    const double at = R + (small ? 500 : 900);
    // With half labels the count starts again past 180, so 210 reads 30 while 180 itself stays.
    const int value = g_AngleScaleHalfLabels && a > 180 ? a - 180 : a;
    CString text;
    text.Format(L" %i°", value);
    const POINT p{RoundToInt(v.x + at * g_CosDeg[a] * m_sx), RoundToInt(v.y - at * g_SinDeg[a] * m_sy)};
    const int height = RoundToInt((small ? 0.025 : 0.045) * m_h);
    m_MemDC.DrawOutlinedRotatedText(text, p.x, p.y, a - 90, height, 400, L"Arial", color);
    CMFont font(height, 400, L"Arial");
    m_RingLabels.push_back(RotatedTextBox(m_MemDC, text, p, a - 90, font));
  }
}

void CCTBrennAliWnd::DrawFeatures()
{
  if (!m_Image) return;
  CEyeImage& im = *m_Image;
  const EyeMapping m = Mapping();
  DrawVertexCross(m_MemDC, m, im);
  if (m_ShowLimbus && im.m_limbusFound) {
    DrawFeatureCross(m_MemDC, m.At(im.m_limbusX, im.m_limbusY), 3, RGB(0, 0, 255));
    DrawFeatureCircle(m_MemDC, m, im.m_limbusX, im.m_limbusY, im.m_limbusMeanR, 3, RGB(0, 0, 255));
  }
  if (m_ShowPupil && im.m_pupilFound) DrawFeatureOutline(m_MemDC, m, im.m_pupilX, im.m_pupilY, im.m_pupilR, 3, RGB(0, 255, 0));
  if (m_ShowRadialRuler) DrawRadialRuler(m_MemDC, m, im);
  if (m_ShowLinearRuler) DrawLinearRuler(m_MemDC, m, im);
  if (m_ShowDisk && im.m_diskSet == 1) DrawDiskAndGaps(m_MemDC, m, im, DiskStyle{0, 30, 0, RoundToInt(0.02 * m_h), &m_RingLabels});
}

void CCTBrennAliWnd::DrawTexts()
{
  CMFont small(RoundToInt(0.02 * m_h), 400, L"Arial"), large(RoundToInt(0.03 * m_h), 400, L"Arial");
  // The side panel's texts start a blank past the photograph: a long one comes down in size,
  // then ends in an ellipsis, rather than run over the eye.
  auto beside = [&](CRect band) {
    // Only bands that reach down to the photograph's top row are narrowed; one wholly above it
    // keeps its width.
    if (m_x1 > m_x0 && m_y0 < band.bottom) band.left = std::max<LONG>(band.left, m_x1 + 1 + large.m_Height / 2);
    return band;
  };
  // The ruler and disk values on the left end a blank before the photograph.
  auto before = [&](CRect band) {
    if (m_x1 > m_x0) band.right = std::min<LONG>(band.right, m_x0 - small.m_Height / 2);
    return band;
  };
  auto value = [&](const CString& text, const CRect& band, COLORREF colour) {
    DrawFittedTextAligned(m_MemDC, text, before(band), small.m_Height, 400, L"Arial", colour, 0, kNone);
  };
  const int on[2] = {m_DynamicImage, m_DynamicScale};
  const wchar_t* modes[2] = {L"  Dynamic Image", L"  Dynamic Scale"};
  for (int i = 0; i < 2; ++i)
    DrawFittedTextAligned(m_MemDC, modes[i], beside(m_ModeRect[i]), small.m_Height, 400, L"Arial", on[i] ? RGB(255, 0, 0) : kWhite, 0, kBlack);
  if (m_Exam) {
    int below = 0;
    if (const CPatient* p = FindPatient(m_Exam->m_header.patientId)) {
      // A name on more lines than its band moves the rows under it down.
      below = DrawPatientName(m_MemDC, *p, beside(m_NameRect), large.m_Height, kWhite, kBlack) - m_NameRect.bottom;
      if (!p->customId.IsEmpty()) {
        CRect id = beside(m_IdRect);
        id.OffsetRect(0, below);
        DrawFittedTextAligned(m_MemDC, L"ID: " + p->customId, id, large.m_Height, 400, L"Arial", kWhite, 2, kBlack);
      }
    }
    const int eye = m_Exam->m_header.eye;
    CRect side = m_EyeRect;
    side.OffsetRect(0, below);
    m_MemDC.DrawTextAligned(eye == 1 || eye == 4 ? L"OD" : L"OS", side, &large, kWhite, 1, kBlack);
  }
  if (!m_Image) return;
  CEyeImage& im = *m_Image;
  CString s;
  if (m_ShowLinearRuler && im.m_linearRulerSet == 1) {
    const double L = Hypot(im.m_linearRulerX2 - im.m_linearRulerX1, im.m_linearRulerY2 - im.m_linearRulerY1);
    if (L > 0) {
      s = FormatShown(L"(D) = (%.3fmm)", L * 0.001);
      CTextBox block(m_MemDC, L"value block");
      value(L"Linear Ruler", m_LinearRect[0], RGB(255, 128, 0));
      value(s, m_LinearRect[1], RGB(255, 128, 0));
    } else {
      // A ruler without length is marked as not set on the window's own copy of the picture, so
      // later repaints pass over it.
      im.m_linearRulerSet = 0;
    }
  }
  if (im.m_radialRulerSet == 1 && im.m_radialRulerR <= 0) im.m_radialRulerSet = 0;
  if (m_ShowRadialRuler && im.m_radialRulerSet == 1) {
    // The factor halves nothing but joins two steps: radius to diameter and thousandths to
    // millimetres. A radius of 1500 shows as 3.000mm.
    s = FormatShown(L"(D) = (%0.3fmm)", im.m_radialRulerR * 0.002);
    CTextBox block(m_MemDC, L"value block");
    value(L"Radial Ruler", m_RadialRect[0], RGB(255, 255, 0));
    value(s, m_RadialRect[1], RGB(255, 255, 0));
  }
  if (m_ShowDisk && im.m_diskSet == 1) {
    CTextBox block(m_MemDC, L"value block");
    value(L"DISK", m_DiskRect[0], kWhite);
    s = FormatShown(L"(D) = (%0.3fmm)", im.m_diskR * 0.002);
    value(s, m_DiskRect[1], kWhite);
    s = FormatShown(L"(Inner D) = (%0.3fmm)", im.m_diskInnerR * 0.002);
    value(s, m_DiskRect[2], kWhite);
  }
}

void CCTBrennAliWnd::Redraw()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// The hand shows only where a drag would pan: inside an enlarged picture in image mode.
void CCTBrennAliWnd::SetCursorFor(bool inside)
{
  const bool hand = inside && m_Level > 0 && m_DynamicImage;
  SetWindowCursor(LoadCursor(nullptr, hand ? IDC_HAND : IDC_ARROW));
}

void CCTBrennAliWnd::OnLButtonDown(UINT flags, CPoint point)
{
  const int x = point.x, y = point.y;
  // A marker and its label act as one button. They are tested before the picture, so a press on
  // them never starts a drag or places a ray.
  if (x >= m_MarkerRect[0].left && x <= m_ModeRect[0].right) {
    if (y >= m_MarkerRect[0].top && y <= m_MarkerRect[0].bottom) {
      OnDynamicImage();
      return;
    }
    if (y >= m_MarkerRect[1].top && y <= m_MarkerRect[1].bottom) {
      OnDynamicScale();
      return;
    }
  }
  if (!InPicture(x, y)) return;
  m_Press = point;
  if (m_Level > 0) {
    m_PanArmed = 1;
    m_ButtonDown = 1;
    if (m_DynamicImage) SetWindowCursor(LoadCursor(nullptr, IDC_HAND));
    // The drag starts from the centre as last drawn, after the clamps, not from the raw pan. A pan
    // pushed beyond the edge therefore leaves no dead travel at the next press.
    m_PressOffX = RoundToInt(m_cx - m_w / 2.0);
    m_PressOffY = RoundToInt(m_cy - m_h / 2.0);
  }
  // Places a ray at once, so that a click without movement is enough.
  if (m_DynamicScale) OnMouseMove(flags | MK_LBUTTON, point);
}

void CCTBrennAliWnd::OnLButtonUp(UINT, CPoint point)
{
  m_ButtonDown = 0;
  if (InPicture(point.x, point.y) && m_DynamicImage && m_Level > 0) SetWindowCursor(LoadCursor(nullptr, IDC_HAND));
}

void CCTBrennAliWnd::OnMouseMove(UINT flags, CPoint point)
{
  const int x = point.x, y = point.y;
  const bool inside = InPicture(x, y);
  SetCursorFor(inside);
  // Over the scale mode's own row nothing is dragged, so choosing the mode there does not also
  // place a ray.
  if (!inside && x >= m_MarkerRect[1].left && x <= m_ModeRect[0].right && y >= m_MarkerRect[1].top &&
      y <= m_MarkerRect[1].bottom)
    return;
  if (m_DynamicImage && m_PanArmed && m_ButtonDown && m_Level > 0) {
    SetWindowCursor(LoadCursor(nullptr, IDC_HAND));
    m_PanX = m_PressOffX + x - m_Press.x;
    m_PanY = m_PressOffY + y - m_Press.y;
    if (m_PanX != 0 || m_PanY != 0) {
      // Cached frames hold the old pan and would be restored in place of the new view.
      std::fill(m_Filled + 1, m_Filled + kLevels, 0);
      Redraw();
    }
  }
  if (m_DynamicScale && (flags & MK_LBUTTON)) PlaceRay(x, y);
}

void CCTBrennAliWnd::PlaceRay(int x, int y)
{
  if (m_sx <= 0 || m_sy <= 0) return;
  m_RaysShown = 1;
  // Measured from the vertex, where the rays start, so that a ray ends under the pointer.
  const POINT v = Vertex();
  const double dx = (x - v.x) / m_sx, dy = (v.y - y) / m_sy;
  const int theta = Mod360(RoundToInt(PolarAngle(dy, dx) * 180.0 / M_PI));
  // Dividing by the zoom gives the same length for the same spot on the eye at any level. A length
  // of 0 also marks a ray as not yet placed.
  const double length = std::sqrt(dx * dx + dy * dy) / Zoom();
  int which;
  if (m_RayLength[0] == 0.0) {
    which = 0;
  } else if (m_RayLength[1] == 0.0) {
    which = 1;
  } else {
    // Gives the shorter way round: with a ray at 10 and the pointer at 350, the difference of 340
    // folds to 20.
    auto fold = [](int d) {
      d = Mod360(d);
      return d > 180 ? 360 - d : d;
    };
    const int da = fold(theta - m_RayAngle[0]), db = fold(theta - m_RayAngle[1]);
    // When both rays are about equally near in angle, the length decides. With rays at 40 and 60
    // and the pointer at 52, the gaps are 12 and 8, so the ray whose length is closer to the
    // pointer's moves.
    if (std::abs(da - db) < 10)
      which = std::fabs(m_RayLength[0] - length) < std::fabs(m_RayLength[1] - length) ? 0 : 1;
    else
      which = da < db ? 0 : 1;
  }
  m_RayAngle[which] = theta;
  m_RayLength[which] = length;
  Redraw();
}

void CCTBrennAliWnd::HandleMouseWheel(UINT, short delta, int, int)
{
  // Whole notches only: a movement of less than 120 counts as 0.
  const int n = delta / 120;
  if (m_DynamicScale) {
    // The upper limit grows with the zoom, from 30 at level 0 to 50 at level 10, while
    // DrawDegreeRing changes its detail at 10 and 20.
    m_RingStep = std::clamp(m_RingStep + n, -30, 2 * m_Level + 30);
  } else {
    m_Level += n;
    m_RingStep = std::min(m_RingStep, 2 * m_Level + 30);
    // From the second notch on in one direction only every other notch changes the level.
    if (std::abs(m_Level - m_RememberedLevel) > 1) {
      // Rolling up from 0, the first notch gives level 1 and leaves the remembered level at 0. The
      // second reaches 2, which is set back to 1 and remembered; the third gives 2. A larger jump
      // is held to one level past the remembered one in the same way.
      m_Level = m_RememberedLevel + (m_Level > m_RememberedLevel ? 1 : -1);
      m_RememberedLevel = m_Level;
    }
    m_Level = std::clamp(m_Level, 0, kLevels - 1);
  }
  ClearBackground();
  SetWindowCursor(LoadCursor(nullptr, m_Level == 0 || m_DynamicScale ? IDC_ARROW : IDC_HAND));
  if (m_Level == 0) {
    // Back at full view the pan is forgotten, so the next zoom starts centred.
    m_PanX = m_PanY = 0;
    std::fill(m_Filled + 1, m_Filled + kLevels, 0);
  }
  Redraw();
}

// Keeps exactly one of the two modes on after a change and shows only that mode's marker; choosing
// the current mode again does not repaint.
void CCTBrennAliWnd::SelectMode(int scale)
{
  if ((scale ? m_DynamicScale : m_DynamicImage) == 1) return;
  m_DynamicScale = scale ? 1 : 0;
  m_DynamicImage = scale ? 0 : 1;
  if (m_Marker[0]) m_Marker[0]->ShowWindow(scale ? SW_HIDE : SW_SHOW);
  if (m_Marker[1]) m_Marker[1]->ShowWindow(scale ? SW_SHOW : SW_HIDE);
  Redraw();
}

void CCTBrennAliWnd::OnDynamicImage() { SelectMode(0); }
void CCTBrennAliWnd::OnDynamicScale() { SelectMode(1); }

// An id that matches none of the first four flips the disk flag, so the message map must send only
// show commands here.
void CCTBrennAliWnd::OnToggle(UINT id)
{
  int* flag = id == IDC_SHOW_LIMBUS ? &m_ShowLimbus
              : id == IDC_SHOW_PUPIL ? &m_ShowPupil
              : id == IDC_SHOW_RADIAL_RULER ? &m_ShowRadialRuler
              : id == IDC_SHOW_LINEAR_RULER ? &m_ShowLinearRuler
                                            : &m_ShowDisk;
  *flag = !*flag;
  Redraw();
}

// The mapped range 5070 to 5081 also takes in ids that the table lacks; those match no entry and
// post nothing.
void CCTBrennAliWnd::OnDisplayCommand(UINT id)
{
  for (const DisplayCommand& d : kDisplays)
    if (d.id == id) {
      // Posted rather than sent, so this handler returns before the parent acts on the message.
      if (CWnd* p = GetParent()) p->PostMessage(WM_CLOSE_IRIS_VIEW, (WPARAM)d.type, (LPARAM)m_SubDisplay);
    }
}

void CCTBrennAliWnd::OnReturnToDefault()
{
  // The type -1 matches no entry in the table and so sets this request apart from a chosen
  // display.
  if (CWnd* p = GetParent()) p->PostMessage(WM_CLOSE_IRIS_VIEW, (WPARAM)(INT_PTR)-1, (LPARAM)m_SubDisplay);
}

void CCTBrennAliWnd::OnEditImage()
{
  if (!m_Exam || !m_Image) return;
  // This must be the same test as in the constructor, since the window's copy was made from the
  // picture chosen there and is written back to the one chosen here.
  const bool colour = m_Exam->m_colorImage.HasPixels();
  // The dialog works on the window's own copy. Without OK the exam is neither changed nor saved.
  if (OpenImageDlg1(this, m_Image, colour ? 0 : 1) != IDOK) return;
  (colour ? m_Exam->m_colorImage : m_Exam->m_eyeImage) = *m_Image;
  Redraw();
  SaveCTExamThroughHook(*m_Exam);
}

// Only appends, and reads the check marks as it does so; it therefore needs a fresh menu each time
// it is called.
void CCTBrennAliWnd::BuildContextMenu()
{
  if (!m_pMenu) return;
  for (const DisplayCommand& d : kDisplays) m_pMenu->AppendItem(d.id, 0, 0, d.text, L"");
  m_pMenu->AppendItem(IDC_IRIS_IMAGING, 1, 0, L"Brenn Iris Imaging", L"");
  m_pMenu->AppendMenu(MF_SEPARATOR);
  m_pMenu->AppendItem(IDC_SHOW_LIMBUS, 0, m_ShowLimbus, L"Show Limbus", L"");
  m_pMenu->AppendItem(IDC_SHOW_PUPIL, 0, m_ShowPupil, L"Show Pupil", L"");
  m_pMenu->AppendItem(IDC_SHOW_RADIAL_RULER, 0, m_ShowRadialRuler, L"Show Radial Ruler", L"");
  m_pMenu->AppendItem(IDC_SHOW_LINEAR_RULER, 0, m_ShowLinearRuler, L"Show Linear Ruler", L"");
  m_pMenu->AppendItem(IDC_SHOW_DISK, 0, m_ShowDisk, L"Show Disk", L"");
  m_pMenu->AppendMenu(MF_SEPARATOR);
  m_pMenu->AppendItem(IDC_EDIT_EYE_IMAGE, 0, 0, L"Edit pupil,limbus,vertex,ruler and disk", L"");
  // Edition 1 offers the return only in mode 0 and not for displays 46 and 15; other editions
  // offer it whatever the mode.
  if (g_Edition != 1 || (m_Mode == 0 && m_DisplayId != 46 && m_DisplayId != 15)) {
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(IDC_IRIS_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
  }
}

void CCTBrennAliWnd::OnRButtonUp(UINT, CPoint point)
{
  delete m_pMenu;
  // A new menu for each right click keeps items from piling up and brings the check marks up to
  // date. It lives until the next right click or the destructor.
  m_pMenu = new CXPMenu;
  BuildContextMenu();
  CPoint at = point;
  ClientToScreen(&at);
  m_pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
}

bool CCTBrennAliWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using W = CCTBrennAliWnd;
  // Built once, on the first message, and shared by all windows of this class, so it may hold
  // nothing that belongs to one window.
  static const MessageMap<W> map{
      MapCommand(IDC_DYNAMIC_IMAGE, &W::OnDynamicImage),
      MapCommand(IDC_DYNAMIC_SCALE, &W::OnDynamicScale),
      MapCommand(IDC_IRIS_RETURN_TO_DEFAULT, &W::OnReturnToDefault),
      MapCommand(IDC_EDIT_EYE_IMAGE, &W::OnEditImage),
      MapCommandRange(IDC_SHOW_LIMBUS, IDC_SHOW_PUPIL, &W::OnToggle),
      MapCommandRange(IDC_SHOW_RADIAL_RULER, IDC_SHOW_LINEAR_RULER, &W::OnToggle),
      MapCommandRange(IDC_SHOW_DISK, IDC_SHOW_DISK, &W::OnToggle),
      MapCommandRange(5070, 5081, &W::OnDisplayCommand),
      MapCommandRange(5059, 5059, &W::OnDisplayCommand),
  };
  // The base class sees only the messages that the map leaves unhandled.
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}
