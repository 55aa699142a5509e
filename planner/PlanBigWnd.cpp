/*
 * Shows a large, zoomable picture of the eye for planning and lets the user place angle marks on
 * it. The constructor samples the view's own copy of the exam picture into a level 0 bitmap. Each
 * redraw copies, restores or stretches that bitmap for the current zoom level and then lays the
 * tools over it. The picture must be drawn first, because that step sets the origin through which
 * the overlays map eye coordinates to the window. The mouse changes zoom, pan or marks, and
 * PlanUsesProtractor() decides whether a drag edits reference marks or the caliper. Edited angles
 * go straight into the exam the caller passed in, so that exam must outlive the view.
 */
#include "planner/PlanBigWnd.h"

#include "database/Database.h"
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/ExamHooks.h"
#include "foundation/Helpers.h"
#include "planner/PlanWnd.h"
#include "planner/PreopToricData.h"
#include "screens/topography/PupilByHough.h"
#include "settings/RunState.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr COLORREF kNone = (COLORREF)-1;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kCyan = RGB(0, 255, 255);

// Goes up in the constructor for each buffer obtained and down in BufferFree, so it returns to its
// earlier value once a view is gone.
int g_liveBuffers = 0;

// Returns null instead of throwing, which is the result the constructor tests for.
BYTE* AllocateBuffer(size_t bytes) { return new (std::nothrow) BYTE[bytes]; }

// Remainder in 0 to m - 1 for negative v as well: Mod(-30, 360) is 330, where v % m alone gives
// -30 and would index the degree tables below their start.
int Mod(int v, int m)
{
  const int r = v % m;
  return r < 0 ? r + m : r;
}

// Keeps angles such as the -1 of an empty slot away from g_SinDeg and g_CosDeg, which are indexed
// directly in places.
bool IsDrawnAngle(int a) { return a >= 0 && a <= 359; }

CString Degrees(int v)
{
  CString s;
  s.Format(L"%i\u00b0", v);
  return s;
}

}  // namespace

// Buffers come through this pointer but are released with delete[], so a replacement must return
// memory from new BYTE[] or null.
CPlanBigWnd::BufferAllocator CPlanBigWnd::s_AllocateBuffer = &AllocateBuffer;

void CPlanBigWnd::BufferFree::operator()(BYTE* p) const
{
  if (!p) return;
  --g_liveBuffers;
  delete[] p;
}

int CPlanBigWnd::LiveZoomBuffers() { return g_liveBuffers; }

// Order matters here: the window has to exist before its size is read, the size fixes the scales
// and buffers, and the base picture needs both. Without an exam the view has no picture and the
// tools that need one draw nothing.
CPlanBigWnd::CPlanBigWnd(CWnd* parent, const RECT* rect, DicomPatientRecord patientRecord, CCTExam* shown)
    : exam(shown), patient(std::move(patientRecord))
{
  const bool protractor = PlanUsesProtractor();
  showCaliper = protractor ? 1 : 0;
  menu = new CXPMenu;

  // For the protractor a negative markAngle1 is the packed code of three reference angles. Other
  // values, such as the 100 that StoreMarks writes after a removal, load no marks.
  if (exam && protractor && exam->m_preopToric.markAngle1 < 0) {
    const CPreopToricData& p = exam->m_preopToric;
    int a[3];
    DecodeReferenceMarks(p.markAngle1, &a[0], &a[1], &a[2]);
    // Slot 0 is the placement axis and slots 1 to 3 are the reference marks; markValues holds
    // their lengths in the same order.
    marks[0] = {p.placementAxis, p.markValues[0]};
    for (int i = 0; i < 3; ++i) marks[i + 1] = {a[i], p.markValues[i + 1]};
    showMarks = 1;
  }

  if (exam) {
    // The view prepares and mends a picture of its own: being shown never changes the exam, whose
    // picture takes the marks only when an edit of them is confirmed.
    const bool colour = exam->m_colorImage.HasPixels();
    shownImage = std::make_unique<CEyeImage>(colour ? exam->m_colorImage : exam->m_eyeImage);
    image = shownImage.get();
    if (colour) PrepareColorImage(*image, exam->m_eyeImage, 1);
  }

  Create(rect ? *rect : RECT{0, 0, 0, 0}, parent);
  // Stretching repeats or drops whole pixels and does not blend them, so a zoomed picture keeps
  // the colours of the original.
  m_MemDC.SetStretchBltMode(COLORONCOLOR);
  const int W = m_w, H = m_h;
  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  // Added to the first picture number of a button, this picks one of three consecutive pictures by
  // screen width.
  const int screenClass = SW == 1920 ? 2 : SW == 1600 ? 1 : 0;

  // Counts whole rows at the bitmap's stride, so a single memcpy moves a complete picture between
  // window, base picture and cache.
  pictureBytes = m_MemDC.Stride() * H;
  origin[0] = W / 2.0;
  origin[1] = H / 2.0;
  // A buffer that cannot be had leaves its level drawn uncached; the view still works.
  for (int z = 0; z < kLevels; ++z) {
    if (pictureBytes > 0) {
      zoomBuffers[z].reset(s_AllocateBuffer((size_t)pictureBytes));
      if (zoomBuffers[z]) ++g_liveBuffers;
    }
    levelOrigins[z][0] = W / 2.0;
    levelOrigins[z][1] = H / 2.0;
  }
  if (H > 0) {
    // Deriving the width from the height makes kx and ky equal, in pixels per µm. Arcs, which are
    // given a radius from kx alone, therefore match rings drawn with both.
    fieldWidth = W * fieldHeight / H;
    kx = W / fieldWidth;
    ky = H / fieldHeight;
  }
  BuildBasePicture();

  // Layout units follow the window width: for W = 1920, u is 38, v is 192 and h is 92. The font
  // height F follows the screen height instead, 22 for 1080.
  const int u = RoundToInt(0.02 * W), v = RoundToInt(5 * (0.02 * W)), h = v / 2 - 4, F = RoundToInt(0.02 * SH);
  MakeCaptionButton(*this, exitButton, IDC_BIG_EXIT, CRect(W - v - 2, H - u - 2, W - 2, H - 2), L"Exit", F);
  MakeCaptionButton(*this, toolButton, IDC_PLAN_TOOL, CRect(W - v - 2, H - 2 * u - 2, W - 2, H - u - 2),
                    protractor ? L"Protractor" : L"Caskel Caliper", F);
  // Each button's rectangle is cut out of m_Rgn, the region that repaints invalidate, so redrawing
  // the picture leaves the buttons alone. They are created hidden and shown further down.
  auto picture = [&](CBtn& b, UINT id, const CRect& r, int image, const wchar_t* tip, bool themed, ImageResourceModule module) {
    b.Create(L"", L"", WS_CHILD, r, this, id);
    if (module)
      b.SetImage(image, module);
    else
      b.SetImage(image);
    b.m_Themed = themed ? 1 : 0;
    b.m_BkColor = kBlack;
    if (tip) b.SetTip(tip);
    CRgn cut;
    cut.CreateRectRgnIndirect(&r);
    m_Rgn.CombineRgn(&m_Rgn, &cut, RGN_DIFF);
  };
  picture(saveButton, IDC_BIG_SAVE, CRect(W - v - 2, H - 4 * u - 8, W - v + h - 2, H - 2 * u - 6), 238 + screenClass, L"Save Screen", true,
          nullptr);
  picture(printButton, IDC_BIG_PRINT, CRect(W - h - 2, H - 4 * u - 8, W - 2, H - 2 * u - 6), 241 + screenClass, L"Print Screen", true,
          nullptr);
  checkRect1 = CRect(W - v - 2, H - 7 * u - 8, W - v + 14, H - 6 * u - 8);
  checkRect2 = CRect(W - v - 2, H - 6 * u - 8, W - v + 14, H - 5 * u - 8);
  picture(checkMark1, IDC_BIG_DYNAMIC_IMAGE, checkRect1, 374, nullptr, false, &RegisterDisplayPictures);
  picture(checkMark2, IDC_BIG_DYNAMIC_IMAGE, checkRect2, 374, nullptr, false, &RegisterDisplayPictures);
  saveButton.ShowWindow(SW_SHOW);
  printButton.ShowWindow(SW_SHOW);
  checkMark1.ShowWindow(SW_SHOW);
  checkMark2.ShowWindow(SW_HIDE);

  // The mode labels start where their check marks end.
  modeRect1 = CRect(W - v + 15, H - 7 * u - 8, W - 2, H - 6 * u - 8);
  modeRect2 = CRect(W - v + 15, H - 6 * u - 8, W - 2, H - 5 * u - 8);
  nameRect = CRect(W - 5 * v, 3, W - 8, RoundToInt(1.5 * u));
  idRect = CRect(W - 5 * v, RoundToInt(1.5 * u), W - 8, 3 * u);
  eyeRect = CRect(W - v - 2, 3 * u, W - 2, RoundToInt(4.5 * u));
  axisRect = CRect(W - RoundToInt(1.35 * v) - 2, H - 9 * u - 8, W - 2, H - 8 * u - 8);
  rulerRect[0] = CRect(8, H - 5 * u - 8, 2 * v, H - 4 * u - 8);
  rulerRect[1] = CRect(8, H - 4 * u - 8, 2 * v, H - 3 * u - 8);
  rulerRect[2] = CRect(8, H - 2 * u - 8, 2 * v, H - u - 8);
  rulerRect[3] = CRect(8, H - u - 8, 2 * v, H - 8);

  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
}

CPlanBigWnd::~CPlanBigWnd()
{
  // The main window deletes the view as a plain window, so the cache goes with it.
  FreeZoomCache();
  delete menu;
}

// Buffers are allocated only in the constructor, so after this call each zoomed level would be
// stretched anew at every redraw.
void CPlanBigWnd::FreeZoomCache()
{
  for (int z = 0; z < kLevels; ++z) {
    zoomBuffers[z].reset();
    levelCached[z] = 0;
  }
}

// Each level enlarges by 5% over the one before: level 0 gives 1, level 5 about 1.276 and level 10
// about 1.629.
double CPlanBigWnd::Magnification() const
{
  double f = 1.0;
  for (int z = 0; z < zoomLevel; ++z) f *= 1.05;
  return f;
}

// The origin is the one DrawZoomedPixels last set, while the magnification follows zoomLevel at
// once. Between a level change and the next picture draw the two do not belong together.
EyeMapping CPlanBigWnd::Mapping() const { return EyeMapping{origin[0], origin[1], kx, ky, Magnification(), 0.0, 0.0}; }

// The measuring tools centre on the vertex when the picture has one, otherwise on the zero point
// of the eye coordinates.
POINT CPlanBigWnd::ToolCentre() const
{
  const bool vertex = image && image->m_vertexFound;
  return Mapping().At(vertex ? image->m_vertexX : 0.0, vertex ? image->m_vertexY : 0.0);
}

// Pictures.

void CPlanBigWnd::BuildBasePicture()
{
  // Cleared first so that an early return leaves an empty picture, which DrawZoomedPixels
  // recognises by its size and does not draw.
  basePicture.clear();
  contentTop = contentBottom = contentLeft = contentRight = contentHeight = contentWidth = 0;
  contentOffset[0] = contentOffset[1] = 0.0;
  if (!image || !image->CanSample() || !m_MemDC.m_RGBData || kx <= 0.0) return;
  const int W = m_w, H = m_h, stride = m_MemDC.Stride();
  // Pixels for which the image has no sample are skipped below and stay black.
  std::memset(m_MemDC.m_RGBData, 0, (size_t)pictureBytes);
  int top = H, left = W, right = -1;
  for (int i = 0; i < H; ++i) {
    BYTE* row = m_MemDC.m_RGBData + (size_t)i * stride;  // bottom-up: window row H - 1 - i
    // Rows are stored bottom-up, so y grows upwards as in the eye: with H = 1000, row 500 is y = 0
    // and row 0 is y = -500 / ky.
    const double y = (i - H / 2) / ky;
    for (int j = 0; j < W; ++j) {
      double r, g, b;
      if (!image->SampleInPicture((j - W / 2) / kx, y, &r, &g, &b)) continue;
      BYTE* px = row + 3 * (size_t)j;
      // The bitmap stores its bytes as blue, green, red.
      px[0] = (BYTE)b, px[1] = (BYTE)g, px[2] = (BYTE)r;
      top = std::min(top, H - 1 - i);
      left = std::min(left, j);
      right = std::max(right, j);
    }
  }
  basePicture.assign(m_MemDC.m_RGBData, m_MemDC.m_RGBData + pictureBytes);
  // No pixel was sampled, so the content box stays zero and nothing will be stretched.
  if (right < left) return;
  contentTop = top;
  // Only the top edge is measured; the content box is taken to reach down to the window's lower
  // edge.
  contentBottom = H;
  contentLeft = left;
  contentRight = right;
  contentHeight = H - top;
  contentWidth = right - left;
  // Distance of the content's centre from the window's centre: with W = 1000, left = 200 and right
  // = 900 it is 200 + 350 - 500 = 50 pixels.
  contentOffset[0] = left + contentWidth / 2.0 - W / 2.0;
  contentOffset[1] = top + contentHeight / 2.0 - H / 2.0;
}

void CPlanBigWnd::DrawZoomedImage()
{
  DrawZoomedPixels();
  // Light and dark all over: a label drawn on it from here on reads by its contrasting ring or on
  // a ground of its own.
  if (contentRight > contentLeft && contentHeight > 0)
    m_MemDC.NotePhotograph(CRect(contentLeft, contentTop, contentRight + 1, contentBottom), L"photograph");
}

// Takes one of three ways: level 0 copies the base picture, a cached level is copied back, and any
// other level is stretched from the base picture and then cached. All three also set origin for
// the overlays.
void CPlanBigWnd::DrawZoomedPixels()
{
  BYTE* window = m_MemDC.m_RGBData;
  if (!window || basePicture.size() != (size_t)pictureBytes || pictureBytes <= 0) return;
  const int W = m_w, H = m_h, z = std::clamp(zoomLevel, 0, kLevels - 1);
  if (z == 0) {
    std::memcpy(window, basePicture.data(), (size_t)pictureBytes);
    if (zoomBuffers[0]) std::memcpy(zoomBuffers[0].get(), window, (size_t)pictureBytes);
    // At level 0 panning is disarmed and the copies of the other levels are forgotten, so each is
    // stretched again with the pan then in force.
    panArmed = 0;
    std::fill(levelCached + 1, levelCached + kLevels, 0);
    origin[0] = W / 2.0;
    origin[1] = H / 2.0;
    return;
  }
  // A cached picture is valid only for the pan it was made with, so whoever changes the pan must
  // clear levelCached. Its origin was stored with it and has to be restored together with the
  // pixels.
  if (levelCached[z] && zoomBuffers[z]) {
    std::memcpy(window, zoomBuffers[z].get(), (size_t)pictureBytes);
    origin[0] = levelOrigins[z][0];
    origin[1] = levelOrigins[z][1];
    return;
  }
  const double f = Magnification();
  const int cw = contentWidth, ch = contentHeight, L = contentLeft, T = contentTop;
  // a and b are the size of the part of the picture that fills the content box, A and B the size
  // of the whole picture enlarged. For cw = 1000 at level 5, a is 784 and A is 1276.
  const int a = RoundToInt(cw / f), b = RoundToInt(ch / f), A = RoundToInt(cw * f), B = RoundToInt(ch * f);
  // X0 and Y0 are where the enlarged picture's corner falls in the window, sx and sy where the
  // visible part starts in the base picture. With L = 0 and no pan, the sizes above give X0 = -138
  // and sx = 108. The pan is in window pixels, so it is divided by f on the source side.
  int X0 = L - RoundToInt((A - cw) / 2.0) + pan[0], Y0 = T - RoundToInt((B - ch) / 2.0) + pan[1];
  int sx = L - RoundToInt(pan[0] / f) + RoundToInt((cw - a) / 2.0), sy = T - RoundToInt(pan[1] / f) + RoundToInt((ch - b) / 2.0);
  // These four lines stop a pan at the picture's edges and move X0 and Y0 to match. Continuing the
  // example, a pan of 200 gives sx = -49, so both become 0; a pan of -200 gives sx = 265, whose
  // right end 1049 passes 1000, so sx becomes 216 and X0 -276.
  if (sx < L) sx = X0 = L;
  if (sy < T) sy = Y0 = T;
  if (sx + a > L + cw) sx = L + cw - a, X0 = L + cw - A;
  if (sy + b > T + ch) sy = T + ch - b, Y0 = T + ch - B;
  // The stretch reads from the same device context it writes to, which may still hold an earlier
  // level with overlays, so the plain base picture has to go in first.
  std::memcpy(window, basePicture.data(), (size_t)pictureBytes);
  if (cw > 0 && ch > 0 && a > 0 && b > 0) m_MemDC.StretchBlt(L, T, cw, ch, &m_MemDC, sx, sy, a, b, SRCCOPY);
  levelOrigins[z][0] = X0 + RoundToInt(A / 2.0) - contentOffset[0];
  levelOrigins[z][1] = Y0 + RoundToInt(B / 2.0) - contentOffset[1];
  origin[0] = levelOrigins[z][0];
  origin[1] = levelOrigins[z][1];
  // Stored before any overlay is drawn, so the copy holds the picture alone and stays usable when
  // marks change. Without a buffer the flag stays 0 and the level is stretched at each redraw.
  if (zoomBuffers[z]) {
    std::memcpy(zoomBuffers[z].get(), window, (size_t)pictureBytes);
    levelCached[z] = 1;
  }
}

// Changes the off-screen picture only; the caller must invalidate the window to show it.
void CPlanBigWnd::RepaintMemDC()
{
  ClearBackground();
  DrawLayers();
}

// The picture comes first because it covers everything and sets the origin. Caliper and protractor
// parts are both called, as each returns at once when the other tool is in use.
void CPlanBigWnd::DrawLayers()
{
  DrawZoomedImage();
  DrawCaliper();
  DrawAngleScale();
  DrawLimbus();
  DrawPupil();
  DrawRadialRuler();
  DrawLinearRuler();
  DrawTexts();
  for (int i = 1; i <= 3; ++i)
    DrawReferenceMarkArc(marks[0].angle, marks[i].angle, i, marks[0].length, marks[1].length, marks[2].length, marks[3].length);
  for (int i = 0; i < 4; ++i) {
    CString label;
    label.Format(L"%i", i);
    DrawReferenceMark(marks[i].angle, i == 0 ? 0 : 1, label, marks[i].length);
  }
  // In caliper mode slots 0 and 1 hold the handles of the two caliper marks, not the axis and a
  // reference mark.
  DrawCaliperHandle(marks[0].length, marks[0].angle);
  DrawCaliperHandle(marks[1].length, marks[1].angle);
  DrawVertex();
}

// The redraw for a caliper drag: it leaves out the reference marks and their arcs, which draw
// nothing in that mode anyway.
void CPlanBigWnd::DrawCaliperLayers()
{
  ClearBackground();
  DrawZoomedImage();
  DrawCaliper();
  DrawCaliperHandle(marks[0].length, marks[0].angle);
  DrawCaliperHandle(marks[1].length, marks[1].angle);
  DrawAngleScale();
  DrawVertex();
  DrawLimbus();
  DrawPupil();
  DrawRadialRuler();
  DrawLinearRuler();
  DrawTexts();
}

// Overlays.

void CPlanBigWnd::DrawPupil()
{
  if (!showPupil || !image || !image->m_pupilFound) return;
  DrawFeatureOutline(m_MemDC, Mapping(), image->m_pupilX, image->m_pupilY, image->m_pupilR, 3, RGB(0, 255, 0));
}

void CPlanBigWnd::DrawLimbus()
{
  if (!showLimbus || !image || !image->m_limbusFound) return;
  const EyeMapping m = Mapping();
  DrawFeatureCross(m_MemDC, m.At(image->m_limbusX, image->m_limbusY), 3, RGB(0, 0, 255));
  DrawFeatureCircle(m_MemDC, m, image->m_limbusX, image->m_limbusY, image->m_limbusMeanR, 3, RGB(0, 0, 255));
}

void CPlanBigWnd::DrawRadialRuler()
{
  // Without the leading :: the name would find this method, which takes no arguments.
  if (showRadialRuler && image) ::DrawRadialRuler(m_MemDC, Mapping(), *image);
}

void CPlanBigWnd::DrawLinearRuler()
{
  if (showLinearRuler && image) ::DrawLinearRuler(m_MemDC, Mapping(), *image);
}

void CPlanBigWnd::DrawVertex()
{
  if (image) DrawVertexCross(m_MemDC, Mapping(), *image);
}

// Besides drawing the labels this clears the set flag of a ruler that has no length, in the view's
// own copy of the picture.
void CPlanBigWnd::DrawTexts()
{
  CMFont small(RoundToInt(0.02 * m_h), 400, L"Arial"), large(RoundToInt(0.03 * m_h), 400, L"Arial");
  m_MemDC.DrawTextAligned(L"  Dynamic Image", modeRect1, &small, dynamicImage ? kRed : kWhite, 0, kBlack);
  m_MemDC.DrawTextAligned(L"  Dynamic Scale", modeRect2, &small, dynamicScale ? kRed : kWhite, 0, kBlack);
  if (exam) {
    if (const CPatient* p = FindPatient(exam->m_header.patientId)) {
      m_MemDC.DrawTextAligned(p->GetFullName(), nameRect, &large, kWhite, 2, kBlack);
      m_MemDC.DrawTextAligned(p->customId.IsEmpty() ? CString() : L"ID: " + p->customId, idRect, &large, kWhite, 2, kBlack);
    }
    const int eye = exam->m_header.eye;
    // Eye codes 1 and 4 are labelled OD, all others OS.
    m_MemDC.DrawTextAligned(eye == 1 || eye == 4 ? L"OD" : L"OS", eyeRect, &large, kWhite, 1, kBlack);
    if (PlanUsesProtractor()) {
      m_MemDC.DrawRect(axisRect, kWhite, kNone);
      CString s;
      s.Format(L"Axis of Placement = %i\u00b0", exam->m_preopToric.placementAxis);
      // Framed across the photograph's edge, the line reads on a ground of its own.
      m_MemDC.DrawTextAligned(s, axisRect, &small, kWhite, 1, kBlack);
    }
  }
  if (!image) return;
  CEyeImage& im = *image;
  CString s;
  const COLORREF orange = RGB(255, 128, 0), yellow = RGB(255, 255, 0);
  if (showLinearRuler && im.m_linearRulerSet == 1) {
    // Ruler coordinates are in µm: ends 3000 and 4000 apart give D = 5000, shown as 5.000mm.
    const double D = Hypot(im.m_linearRulerX2 - im.m_linearRulerX1, im.m_linearRulerY2 - im.m_linearRulerY1);
    if (D > 0) {
      s = FormatShown(L"(D) = (%.3fmm)", D / 1000.0);
      m_MemDC.DrawLabelAligned(L"Linear Ruler", rulerRect[0], &small, orange, 0, kNone);
      m_MemDC.DrawLabelAligned(s, rulerRect[1], &small, orange, 0, kNone);
    } else {
      im.m_linearRulerSet = 0;
    }
  }
  // Unlike the linear ruler, this one is checked even while it is hidden.
  if (im.m_radialRulerSet == 1 && im.m_radialRulerR <= 0) im.m_radialRulerSet = 0;
  if (showRadialRuler && im.m_radialRulerSet == 1) {
    // Turns a radius in µm into a diameter in mm: 4000 gives 8.000.
    s = FormatShown(L"(D) = (%0.3fmm)", im.m_radialRulerR * 0.002);
    m_MemDC.DrawLabelAligned(L"Radial Ruler", rulerRect[2], &small, yellow, 0, kNone);
    m_MemDC.DrawLabelAligned(s, rulerRect[3], &small, yellow, 0, kNone);
  }
}

// Measuring tools. Their radii are µm at level 0 about C; mark lengths are µm of the eye.

namespace {

// Angles run anticlockwise from the right, while window y grows downwards, hence the minus. With c
// = (500, 400), r = 1000, both scales 0.1 and a = 90 the point is (500, 300). The angle is
// wrapped, so callers may pass a + 180 as it stands. Zoom is not applied here; a caller that wants
// it multiplies r.
POINT ToolPoint(POINT c, double r, int a, double kx, double ky)
{
  const int d = Mod(a, 360);
  return {RoundToInt(c.x + r * kx * g_CosDeg[d]), RoundToInt(c.y - r * ky * g_SinDeg[d])};
}

}  // namespace

void CPlanBigWnd::DrawAngleScale()
{
  const COLORREF c = g_Printing ? kBlack : kWhite;
  const POINT C = ToolCentre();
  const int H = m_h, s = scaleStep;
  if (showCaliper) m_MemDC.DrawEllipse(C.x, C.y, RoundToInt(4000 * kx), RoundToInt(4000 * ky), 3, c, kNone);
  // The wheel moves scaleStep, at level 0 between -30 and 30, which puts the ring's radius between
  // 1000 and 7000.
  const double R = 4000.0 + 100.0 * s;
  m_MemDC.DrawEllipse(C.x, C.y, RoundToInt(R * kx), RoundToInt(R * ky), 3, c, kNone);
  // A larger ring has room for more: below step 10 there is a tick every 5 degrees, from 10 on
  // every degree, and from 20 on labels every 5 degrees instead of every 30.
  const int step = s < 10 ? 5 : 1, labelStep = s < 20 ? 30 : 5;
  for (int a = 0; a < 360; a += step) {
    const int m = a % 15;
    // Outer end of the tick, beyond the ring. At step 12, 30 degrees reaches 400, 10 degrees 250
    // and 7 degrees 150.
    const double e = m == 0 ? 400 : s < 10 ? 250 : a % 5 == 0 ? 250 : 150;
    const POINT p0 = ToolPoint(C, R + 100, a, kx, ky), p1 = ToolPoint(C, R + e, a, kx, ky);
    m_MemDC.DrawLine(p0.x, p0.y, p1.x, p1.y, RoundToInt((m == 0 ? 0.006 : 0.003) * H), c);
    if (a % labelStep) continue;
    // With half labels the lower half counts again from the left: 210 is shown as 30, while 180
    // itself stays 180.
    const int value = g_AngleScaleHalfLabels == 1 && a > 180 ? a - 180 : a;
    CString text;
    text.Format(L" %i\u00b0", value);
    // The extra 5-degree labels are smaller and sit closer to the ring than those at multiples of
    // 15, so the two kinds do not run into each other.
    const bool smallLabel = s >= 20 && m != 0;
    const POINT t = ToolPoint(C, R + (smallLabel ? 500 : 900), a, kx, ky);
    // Over the photograph's white rings a white label is lost: it gets its contrasting ring.
    m_MemDC.DrawOutlinedRotatedText(text, t.x, t.y, a - 90, RoundToInt((smallLabel ? 0.025 : 0.045) * H), 400, L"Arial", c);
  }
}

bool CPlanBigWnd::LensAxis(int* axis) const { return exam && CaliperLensAxis(exam->m_preopToric, axis); }

void CPlanBigWnd::DrawCaliper()
{
  if (PlanUsesProtractor() || !showCaliper || !exam) return;
  const CPreopToricData& p = exam->m_preopToric;
  // If only one of the two marks is set, it stands in for the other, and both lines fall on the
  // same angle. With neither set nothing is drawn.
  int a1 = p.markAngle1, a2 = p.markAngle2;
  if (a1 == kToricUnsetInt) {
    if (a2 == kToricUnsetInt) return;
    a1 = a2;
  }
  if (a2 == kToricUnsetInt) a2 = a1;
  a1 = Mod(a1, 360);
  a2 = Mod(a2, 360);
  const POINT C = ToolCentre();
  const int w = RoundToInt(0.01 * m_h);
  auto radial = [&](int a, COLORREF colour) {
    // These radii ignore the zoom, so the caliper keeps its size while the picture beneath it
    // grows.
    const POINT p0 = ToolPoint(C, 4100, a, kx, ky), p1 = ToolPoint(C, 5400, a, kx, ky);
    m_MemDC.DrawLine(p0.x, p0.y, p1.x, p1.y, w, colour);
  };
  const COLORREF markColour = caliperPushed ? pushedCaliperColour : caliperColour;
  radial(a1, markColour);
  radial(a2, markColour);
  int b;
  if (!LensAxis(&b)) return;
  radial(b, lensAxisColour);
  radial(b + 180, lensAxisColour);
  // Each mark is measured against its own end of the lens axis, a1 against b and a2 against b +
  // 180. With b = 95, a1 = 80 gives d = 15 and an arc from 80 to 95; a1 = 100 gives d = 355, so
  // the arc runs from 95 to 100 and the label reads 5.
  for (auto [a, axis] : {std::pair{a1, b}, std::pair{a2, b + 180}}) {
    const int d = Mod(axis - a, 360);
    if (d < 180)
      m_MemDC.DrawArc(C.x, C.y, RoundToInt(5500 * kx), w, a, axis, caliperColour);
    else
      m_MemDC.DrawArc(C.x, C.y, RoundToInt(5500 * kx), w, axis, a, caliperColour);
    const int lo = std::min(a, axis), hi = std::max(a, axis);
    // A plain average lands on the wrong side when the arc crosses 0: for 350 and 10 it is 180,
    // and the half turn brings it to 0.
    int mid = (lo + hi) / 2;
    if (hi - lo > 180) mid = (mid + 180) % 360;
    const POINT t = ToolPoint(C, 6000, mid, kx, ky);
    m_MemDC.DrawOutlinedRotatedText(Degrees(d <= 180 ? d : 360 - d), t.x, t.y, Mod(mid - 91, 360), RoundToInt(0.045 * m_h), 400,
                                    L"Arial", caliperColour);
  }
}

// The length is in µm of the eye, so it is multiplied by the magnification and the handle follows
// the picture, unlike the caliper's ring. A length of 0 means that no handle was pulled out.
void CPlanBigWnd::DrawCaliperHandle(double length, int angle)
{
  if (PlanUsesProtractor() || !showCaliper || !showMarks || length == 0.0 || !IsDrawnAngle(angle)) return;
  const POINT C = ToolCentre();
  const POINT e = ToolPoint(C, Magnification() * length, angle, kx, ky);
  const int w = RoundToInt(0.005 * m_h);
  m_MemDC.DrawLine(C.x, C.y, e.x, e.y, w, caliperColour);
  m_MemDC.DrawCircle(e.x, e.y, w, w, caliperColour, caliperColour);
}

// Both conversions go through CPlanWnd, so the codes this view stores and reads are in the form
// used there.
int CPlanBigWnd::EncodeReferenceMarks(int a1, int a2, int a3) { return CPlanWnd::EncodeReferenceMarks(a1, a2, a3); }

void CPlanBigWnd::DecodeReferenceMarks(int code, int* a1, int* a2, int* a3) { CPlanWnd::DecodeReferenceMarks(code, a1, a2, a3); }

// With isMark 0 this draws the axis, a line through the centre with a dot at either end and no
// label. Otherwise it draws a labelled line from the centre to one side.
void CPlanBigWnd::DrawReferenceMark(int angle, int isMark, const CString& label, double length)
{
  if (!PlanUsesProtractor() || !showMarks || angle == -1 || length == 0.0 || !IsDrawnAngle(angle)) return;
  const POINT C = ToolCentre();
  const double f = Magnification();
  const POINT P = ToolPoint(C, f * length, angle, kx, ky);
  const POINT start = isMark ? C : ToolPoint(C, f * length, angle + 180, kx, ky);
  const int w = RoundToInt(0.005 * m_h);
  const COLORREF colour = isMark ? kCyan : kMagenta;
  m_MemDC.DrawLine(start.x, start.y, P.x, P.y, w, colour);
  m_MemDC.DrawCircle(P.x, P.y, w, w, colour, colour);
  if (!isMark) {
    m_MemDC.DrawCircle(start.x, start.y, w, w, colour, colour);
    return;
  }
  // On the left half the text is turned by another 180 degrees, so that it does not stand on its
  // head.
  const int turn = P.x < C.x ? angle + 180 : angle;
  m_MemDC.DrawOutlinedRotatedText(label, RoundToInt(P.x + 20 * g_SinDeg[angle]), RoundToInt(P.y + 20 * g_CosDeg[angle]), turn, 25, 400,
                                  L"Arial", kRed);
}

// Draws the arc and angle between a reference mark at s0 and the nearer end of the axis at e0. d0
// is the axis length and d1 to d3 are the lengths of the reference marks, 0 for an empty slot.
void CPlanBigWnd::DrawReferenceMarkArc(int e0, int s0, int number, double d0, double d1, double d2, double d3)
{
  if (!PlanUsesProtractor() || !showMarks || s0 == -1 || d0 == 0.0 || d1 == 0.0) return;
  if (!IsDrawnAngle(e0) || !IsDrawnAngle(s0)) return;
  int e = e0, s = s0;
  bool exchanged = false;
  // More than 90 apart means the other axis end may be nearer. Axis 20 and mark 170 use end 200,
  // 30 away; axis 110 and mark 5 use end 290, 75 away across 0. For axis 20 and mark 300 the end
  // 200 is 100 away, so the original end is right and the two are exchanged, giving 80.
  if (std::abs(e - s) > 90) {
    const int c = (e + 180) % 360;
    if ((c > 270 && s < 90 && s - c + 360 <= 90) || std::abs(c - s) <= 90)
      e = c;
    else
      std::swap(e, s), exchanged = true;
  }
  // Ordered so that counting up from the first angle to the second goes the short way: 290 and 5
  // stay as they are, since the step is 75.
  int from = e, to = s;
  if (Mod(s - e, 360) >= 180) std::swap(from, to);
  // The arc's radius is a fraction of the shortest mark, so it crosses the lines of all marks that
  // are set. The three fractions keep the arcs apart: with a shortest length of 4000 they lie at
  // 3600, 3000 and 2400 before zoom.
  double m = std::min(d0, d1);
  if (d2 != 0.0) m = std::min(m, d2);
  if (d3 != 0.0) m = std::min(m, d3);
  const double k = number == 2 ? 0.75 : number == 3 ? 0.6 : 0.9;
  const double f = Magnification();
  const int r = RoundToInt(m * k * f * kx), pen = RoundToInt(0.002 * m_h), font = RoundToInt(0.03 * m_h);
  const POINT C = ToolCentre();
  m_MemDC.DrawArc(C.x, C.y, r, pen, from, to, kMagenta);
  auto label = [&](int lo, int hi, int value, bool truncate) {
    // The two roundings differ only for a negative odd sum: -7 gives -3 truncated and -4 floored.
    // Only the dashed arc can pass one, as its start may lie below 0.
    int mid = truncate ? (lo + hi) / 2 : (int)std::floor((lo + hi) / 2.0);
    if (hi - lo > 180) mid = (mid + 180) % 360;
    if (mid < 0) mid += 360;
    // r is already in pixels, so it is divided by kx, which ToolPoint multiplies in again; the
    // label sits 15 pixels outside the arc.
    const POINT t = ToolPoint(C, (r + 15) / kx, mid, kx, kx);
    m_MemDC.DrawOutlinedRotatedText(Degrees(value), t.x, t.y, Mod(mid - 91, 360), font, 400, L"Arial", kRed);
  };
  int span = std::abs(e - s);
  if (span > 180) span = 360 - span;
  label(std::min(from, to), std::max(from, to), span, false);

  if (d3 != 0.0) return;
  // With at most two reference marks the angle to the axis' other end is shown dashed too.
  const int o = ((exchanged ? e0 : e) + 180) % 360;
  // After an exchange e holds the mark's angle, which is why the far end is taken from e0 in that
  // case. The start and end are then chosen so that the dashed arc also goes the short way: axis
  // 20 and mark 60 give o = 200, d = 220 and an arc from 60 to 200.
  const int d = Mod(s0 - o, 360);
  int start = d < 180 ? o : s0, end = d < 180 ? s0 : o;
  // The loop below counts upwards, so an arc across 0 has to start below it: from 300 to 40
  // becomes -60 to 40. The second branch is reached only for s0 = 180 with o = 0, where both ways
  // are equally long.
  if (start > end) {
    if (start > 180)
      start -= 360;
    else
      start = o, end = s0;
  }
  bool drawn = true;
  // Dashes of 5 degrees alternate with gaps of 5, and the last dash is cut off at the end.
  for (int t = start; t <= end; t += 5, drawn = !drawn)
    if (drawn) m_MemDC.DrawArc(C.x, C.y, r, pen, t, std::min(t + 5, end), RGB(160, 79, 0));
  int other = std::abs(o - s0);
  if (other > 180) other = 360 - other;
  label(std::min(start, end), std::max(start, end), other, true);
}

// Mouse and wheel.

void CPlanBigWnd::SetHandCursor(bool hand) { SetWindowCursor(LoadCursor(nullptr, hand ? IDC_HAND : IDC_ARROW)); }

// The check mark and its label act as one target, edges included.
bool CPlanBigWnd::InModeRow(int row, int x, int y) const
{
  const CRect& check = row == 1 ? checkRect1 : checkRect2;
  const CRect& label = row == 1 ? modeRect1 : modeRect2;
  return x >= check.left && x <= label.right && y >= check.top && y <= check.bottom;
}

void CPlanBigWnd::HandleMouseWheel(UINT, short delta, int x, int y)
{
  if (!InContent(x, y)) return;
  // One wheel notch is 120; a smaller movement divides to 0 and changes neither level nor scale.
  const int n = delta / 120;
  if (dynamicScale) {
    // Each zoom level allows two more steps for the ring: 30 at level 0, 50 at level 10.
    scaleStep = std::clamp(scaleStep + n, -30, 2 * zoomLevel + 30);
  } else {
    int z = zoomLevel + n, p = lastZoomLevel;
    if (scaleStep > 2 * z + 30) scaleStep = 2 * z + 30;
    // From the second notch on in one direction only every other notch changes the level.
    if (z - p > 1) z = p = p + 1;
    // Four notches up from level 0 thus give levels 1, 1, 2, 2, while lastZoomLevel goes 0, 1, 1,
    // 2.
    if (p - z > 1) z = p = p - 1;
    lastZoomLevel = p;
    zoomLevel = std::clamp(z, 0, kLevels - 1);
  }
  ClearBackground();
  SetHandCursor(zoomLevel > 0 && dynamicImage);
  // The whole picture is visible again, so the pan starts over at zero, and copies made with the
  // old pan must not be reused.
  if (zoomLevel == 0) {
    pan[0] = pan[1] = 0;
    std::fill(levelCached + 1, levelCached + kLevels, 0);
  }
  DrawLayers();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CPlanBigWnd::OnLButtonDown(UINT flags, CPoint point)
{
  const int x = point.x, y = point.y;
  if (InModeRow(1, x, y)) {
    OnDynamicImage();
    return;
  }
  if (InModeRow(2, x, y)) {
    OnDynamicScale();
    return;
  }
  if (!InContent(x, y)) return;
  pressPoint[0] = x;
  pressPoint[1] = y;
  if (zoomLevel > 0) {
    panArmed = 1;
    buttonDown = 1;
    if (dynamicImage) SetHandCursor(true);
    // The pan at the press is taken from the drawn origin, not from pan, which may have gone past
    // the picture's edge. With the origin 30 right of centre, a press at 400 and a move to 420
    // give a pan of 30 - 400 + 420 = 50.
    pressOrigin[0] = RoundToInt(origin[0] - m_w / 2.0);
    pressOrigin[1] = RoundToInt(origin[1] - m_h / 2.0);
  } else {
    panArmed = 0;
  }
  if (showCaliper && dynamicScale) {
    // Clearing the selection lets this press choose its mark afresh. The direct call then makes a
    // click without movement act like a drag. It serves both tools, as the constructor sets
    // showCaliper for the protractor too.
    dragLock = 0;
    selectedMark = 0;
    OnMouseMove(flags | MK_LBUTTON, point);
  }
}

void CPlanBigWnd::OnLButtonUp(UINT, CPoint point)
{
  // Comes before the content test, so a release outside the picture also ends the pan.
  buttonDown = 0;
  if (!InContent(point.x, point.y)) return;
  if (dynamicImage && zoomLevel > 0) SetHandCursor(true);
  if (dynamicScale && showCaliper) {
    dragLock = 0;
    selectedMark = 0;
  }
}

void CPlanBigWnd::OnMouseMove(UINT flags, CPoint point)
{
  const int x = point.x, y = point.y;
  const bool inside = InContent(x, y);
  SetHandCursor(inside && zoomLevel > 0 && dynamicImage);
  if (!inside && InModeRow(2, x, y)) return;
  if (dynamicImage && panArmed && buttonDown && zoomLevel > 0) {
    SetHandCursor(true);
    pan[0] = pressOrigin[0] - pressPoint[0] + x;
    pan[1] = pressOrigin[1] - pressPoint[1] + y;
    if (pan[0] == 0 && pan[1] == 0) return;
    // Each cached level was stretched with the previous pan.
    std::fill(levelCached + 1, levelCached + kLevels, 0);
    Repaint();
  }
  if (!dynamicScale || !(flags & MK_LBUTTON) || contentWidth <= 0 || !exam) return;
  if (PlanUsesProtractor())
    EditReferenceMarks(x, y);
  else if (showCaliper)
    DragCaliper(x, y);
}

// Gives the angle in whole degrees, 0 to 359 (359.6 rounds to 360 and wraps to 0), and the squared
// distance from the centre in µm at level 0 scale. Divide its root by Magnification() to get a
// length on the eye.
void CPlanBigWnd::PointerPolar(int x, int y, int* angle, double* q) const
{
  // From C, where the tools are drawn, so that a mark lands under the pointer at any pan.
  const POINT C = ToolCentre();
  const double ux = (x - C.x) / kx, uy = (C.y - y) / ky;
  *angle = Mod(RoundToInt(PolarAngle(uy, ux) * 180.0 / M_PI), 360);
  *q = ux * ux + uy * uy;
}

void CPlanBigWnd::DragCaliper(int x, int y)
{
  int g;
  double q;
  PointerPolar(x, y, &g, &q);
  // The limits are the squares of 4100 and 5400, the ends of the lines DrawCaliper draws for the
  // marks. Nearer the centre a drag does nothing; beyond the outer end the handles are shown as
  // well.
  if (q < 16810000.0) return;
  showMarks = q > 29160000.0 ? 1 : 0;
  if (dragLock != 0 && dragLock != 3) return;
  dragLock = 3;
  CPreopToricData& p = exam->m_preopToric;
  // The nearer mark is chosen at the first move, the second one on a tie, and kept until the
  // button is released, so that passing the other mark does not switch over.
  if (selectedMark == 0) selectedMark = AngleDistance(g, p.markAngle1) < AngleDistance(g, p.markAngle2) ? 1 : 2;
  int b;
  if (!LensAxis(&b)) return;
  if (selectedMark == 1) {
    // When the test against the lens axis holds, the other mark is given the same angle, so the
    // two move on together in the pushed colour.
    caliperPushed = IsAxisBetween(b, b, g, p.markAngle2) ? 1 : 0;
    if (caliperPushed) p.markAngle2 = g;
    p.markAngle1 = g;
  } else {
    caliperPushed = IsAxisBetween(b, b, p.markAngle1, g) ? 1 : 0;
    if (caliperPushed) p.markAngle1 = g;
    p.markAngle2 = g;
  }
  marks[0].angle = p.markAngle1;
  marks[1].angle = p.markAngle2;
  // Dividing by the magnification makes the length independent of zoom; DrawCaliperHandle
  // multiplies it back. Only the dragged handle changes its length.
  marks[selectedMark == 1 ? 0 : 1].length = std::sqrt(q) / Magnification();
  DrawCaliperLayers();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

// One step of a protractor drag: it removes, selects, places or moves a mark, then stores and
// redraws them all. selectedMark is the slot index plus 1, with 0 for none.
void CPlanBigWnd::EditReferenceMarks(int x, int y)
{
  showMarks = 1;
  int g;
  double q;
  PointerPolar(x, y, &g, &q);
  const double r = std::sqrt(q) / Magnification();
  const CPreopToricData& p = exam->m_preopToric;
  bool removed = false;
  // The limit is the square of 800: a reference mark dragged this close to the centre is removed.
  // The axis, selection 1, cannot be removed this way.
  if (q <= 640000.0) {
    if (selectedMark >= 2 && selectedMark <= 4) {
      // Later marks move down to close the gap. With all three set and selection 2, slots 1 and 2
      // take over the values of 2 and 3, and slot 3 is then cleared.
      for (int i = selectedMark - 1; i < 3; ++i)
        if (marks[i + 1].length != 0.0) marks[i] = marks[i + 1];
      // The last occupied reference slot is the one left over.
      int last = 3;
      while (last > 1 && marks[last].length == 0.0) --last;
      if (last >= selectedMark - 1) marks[last] = MarkSlot{};
      removed = true;
    }
    // Nothing is held any more, so moving outwards again in the same drag picks or places a mark
    // anew.
    selectedMark = 0;
  } else {
    const bool any = std::any_of(marks, marks + 4, [](const MarkSlot& m) { return m.length != 0.0; });
    // A press within 5 degrees of an existing mark takes hold of it; the lowest slot wins if
    // several are that close. Only when none is taken does a free slot get a new mark.
    if (selectedMark == 0 && any)
      for (int i = 0; i < 4; ++i)
        if (marks[i].length != 0.0 && AngleDistance(marks[i].angle, g) <= 5) {
          selectedMark = i + 1;
          break;
        }
    // The axis has to exist before any reference mark, and its angle comes from the plan, not from
    // the pointer. The following branches fill the reference slots in order.
    if (marks[0].length == 0.0) {
      marks[0] = {p.placementAxis, r};
      selectedMark = 1;
    } else if (marks[1].length == 0.0 && selectedMark == 0) {
      marks[1] = {g, r};
      selectedMark = 2;
    } else if (marks[1].length != 0.0 && marks[2].length == 0.0 && selectedMark == 0) {
      marks[2] = {g, r};
      selectedMark = 3;
    } else if (marks[1].length != 0.0 && marks[2].length != 0.0 && marks[3].length == 0.0 && selectedMark == 0) {
      marks[3] = {g, r};
      selectedMark = 4;
    } else if (selectedMark == 0) {
      const int axis = marks[0].angle;
      // All slots are in use, so the pointer can only take hold of a mark. Counting the far end
      // lets the axis be taken there too: for axis 20 a pointer at 198 is 2 away from 200.
      const int dA = std::min(AngleDistance(g, axis), AngleDistance(g, Mod(axis + 180, 360)));
      const int d1 = AngleDistance(g, marks[1].angle), d2 = AngleDistance(g, marks[2].angle), d3 = AngleDistance(g, marks[3].angle);
      if (std::min({dA, d1, d2, d3}) >= 5) {
        selectedMark = 0;
        return;
      }
      const int first = dA < d1 ? 1 : 2, second = d2 < d3 ? 3 : 4;
      selectedMark = std::min(d2, d3) <= std::min(dA, d1) ? second : first;
    }
    // Dragging the axis changes only its length, because its angle is the placement axis; a
    // reference mark follows the pointer in both.
    if (selectedMark == 1)
      marks[0].length = r;
    else if (selectedMark >= 2)
      marks[selectedMark - 1] = {g, r};
  }
  // The exam in memory takes the marks at each move of a drag; nothing is saved to the database
  // here.
  StoreMarks(removed);
  RepaintMemDC();
  Invalidate(FALSE);
  UpdateWindow();
}

void CPlanBigWnd::StoreMarks(bool removed)
{
  CPreopToricData& p = exam->m_preopToric;
  // Two reference marks are the least that are packed into markAngle1; a missing third is passed
  // as 370, outside the range of real angles. With a single mark and no removal, markAngle1 keeps
  // its value and only the lengths are stored.
  if (marks[1].angle != -1 && marks[2].angle != -1)
    p.markAngle1 = EncodeReferenceMarks(marks[1].angle, marks[2].angle, marks[3].angle == -1 ? 370 : marks[3].angle);
  else if (removed)
    p.markAngle1 = 100;
  // Stored in slot order, axis first, as the constructor reads them back.
  for (int i = 0; i < 4; ++i) p.markValues[i] = marks[i].length;
}

// Commands.

void CPlanBigWnd::PostTogglePlanView()
{
  // Posted rather than sent, so the button's handler has returned before the parent acts on it.
  if (CWnd* owner = GetParent()) owner->PostMessage(WM_TOGGLE_PLAN_VIEW, 0, 0);
}

// The two modes exclude each other and decide what wheel and drag do: zoom and pan the picture
// here, resize the scale and move marks in OnDynamicScale. Choosing the active mode again changes
// nothing.
void CPlanBigWnd::OnDynamicImage()
{
  if (dynamicImage == 1) return;
  dynamicImage = 1;
  dynamicScale = 0;
  checkMark1.ShowWindow(SW_SHOW);
  checkMark2.ShowWindow(SW_HIDE);
  Repaint();
}

void CPlanBigWnd::OnDynamicScale()
{
  if (dynamicScale == 1) return;
  dynamicScale = 1;
  dynamicImage = 0;
  checkMark1.ShowWindow(SW_HIDE);
  checkMark2.ShowWindow(SW_SHOW);
  Repaint();
}

void CPlanBigWnd::OnToggle(UINT id)
{
  int* flag = id == IDC_BIG_SHOW_LIMBUS ? &showLimbus
              : id == IDC_BIG_SHOW_PUPIL ? &showPupil
              : id == IDC_BIG_SHOW_RADIAL_RULER ? &showRadialRuler
                                                : &showLinearRuler;
  *flag = !*flag;
  Repaint();
}

void CPlanBigWnd::OnToolButton()
{
  // A hidden caliper cannot be dragged, while hidden protractor marks reappear with the next edit,
  // since EditReferenceMarks sets showMarks.
  int& flag = PlanUsesProtractor() ? showMarks : showCaliper;
  flag = !flag;
  Repaint();
}

void CPlanBigWnd::OnEditImage()
{
  if (!exam || !image) return;
  // The dialog edits the marks of the view's picture; the pixels, and so the cached pictures, stay.
  const bool colour = exam->m_colorImage.HasPixels();
  if (OpenImageDlg2(this, image, colour ? 0 : 1) != IDOK) return;
  (colour ? exam->m_colorImage : exam->m_eyeImage) = *image;
  Repaint();
  // Runs after the edited picture is in the exam. The whole exam is passed on, including the mark
  // angles that earlier drags left in it.
  SaveCTExamThroughHook(*exam);
}

void CPlanBigWnd::OnSaveScreen() { SaveScreen(patient); }

void CPlanBigWnd::OnPrintScreen() { PrintScreen(); }

void CPlanBigWnd::BuildContextMenu()
{
  if (!menu) return;
  menu->AppendItem(IDC_BIG_SHOW_LIMBUS, 0, showLimbus, L"Show Limbus", L"");
  menu->AppendItem(IDC_BIG_SHOW_PUPIL, 0, showPupil, L"Show Pupil", L"");
  menu->AppendItem(IDC_BIG_SHOW_RADIAL_RULER, 0, showRadialRuler, L"Show Radial Ruler", L"");
  menu->AppendItem(IDC_BIG_SHOW_LINEAR_RULER, 0, showLinearRuler, L"Show Linear Ruler", L"");
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendItem(IDC_BIG_EDIT_IMAGE, 0, 0, L"Edit pupil, limbus, vertex and ruler", L"");
}

void CPlanBigWnd::OnRButtonUp(UINT, CPoint point)
{
  // The menu is built anew for each click, so its check marks follow the current flags and items
  // do not pile up.
  delete menu;
  menu = new CXPMenu;
  BuildContextMenu();
  // The mouse position is relative to the window, while a popup menu is placed in screen
  // coordinates.
  CPoint at = point;
  ClientToScreen(&at);
  menu->TrackPopupMenu(0, at.x, at.y, this);
}

bool CPlanBigWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using W = CPlanBigWnd;
  // Built once, at the first message, and shared by all views of this class. The ranges rely on
  // the two ids of each pair enclosing no other command, as OnToggle treats an id it does not test
  // for as the linear ruler.
  static const MessageMap<W> map{
      MapCommand(IDC_BIG_EXIT, &W::PostTogglePlanView),
      MapCommand(IDC_BIG_DYNAMIC_IMAGE, &W::OnDynamicImage),
      MapCommand(IDC_BIG_DYNAMIC_SCALE, &W::OnDynamicScale),
      MapCommandRange(IDC_BIG_SHOW_LIMBUS, IDC_BIG_SHOW_PUPIL, &W::OnToggle),
      MapCommandRange(IDC_BIG_SHOW_RADIAL_RULER, IDC_BIG_SHOW_LINEAR_RULER, &W::OnToggle),
      MapCommand(IDC_PLAN_TOOL, &W::OnToolButton),
      MapCommand(IDC_BIG_EDIT_IMAGE, &W::OnEditImage),
      MapCommand(IDC_BIG_SAVE, &W::OnSaveScreen),
      MapCommand(IDC_BIG_PRINT, &W::OnPrintScreen),
  };
  // Messages without an entry go on to the base class.
  return map.Dispatch(this, msg, wParam, lParam, result) || CMemWnd::DispatchMapped(msg, wParam, lParam, result);
}
