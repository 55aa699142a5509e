/*
 * Gives the detail displays their zoom buttons, zoom steps, spacing line and GL set-up. The
 * windows own the zoom values and button pointers; the functions here work on what is passed in
 * and keep no state between calls. A zoom step stores the new level, then updates the buttons,
 * then repaints the window. For GL pictures a CMemGl must be alive and valid before
 * SetDetailGlView or ClearGlPicture is called, since both act on the current context.
 */
#include "screens/detail/DetailShared.h"

#include "display/Btn.h"
#include "display/DispWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// The same flag and screen width pick an entry from either table, so both must list their variants
// in the same order.
const int kZoomIn[6] = {172, 173, 174, 256, 257, 258};
const int kZoomOut[6] = {175, 176, 177, 259, 260, 261};
}  // namespace

void CreateZoomButtons(CDispWnd& wnd, CBtn*& zoomIn, CBtn*& zoomOut, int zoomInEnabled, int zoomOutEnabled)
{
  // The buttons touch each other, 2 pixels off the left and bottom edges. With a side of 20 in a
  // window 300 high, "Zoom out" covers x 2 to 22 and "Zoom in" x 22 to 42, both y 278 to 298.
  const int s = wnd.ButtonSide(), H = wnd.m_h, screen = GetSystemMetrics(SM_CXSCREEN);
  zoomOut = wnd.MakeButton(IDC_ZOOM_OUT, CRect(2, H - 2 - s, 2 + s, H - 2),
                           ButtonPictureId(kZoomOut, wnd.m_SmallButtons, screen), L"Zoom out");
  zoomIn = wnd.MakeButton(IDC_ZOOM_IN, CRect(s + 2, H - 2 - s, 2 * s + 2, H - 2),
                          ButtonPictureId(kZoomIn, wnd.m_SmallButtons, screen), L"Zoom in");
  EnableZoomButtons(zoomIn, zoomOut, zoomInEnabled, zoomOutEnabled);
}

void CreateSmallZoomButtons(CDispWnd& wnd, CBtn*& zoomIn, CBtn*& zoomOut, int zoomInEnabled, int zoomOutEnabled)
{
  // A window 200 wide gives a side of 12 and x = 140, so the buttons span 140 to 152 and 157 to
  // 169. At 400 wide the side would be 23 and is held to 15.
  const int W = wnd.m_w, t = std::min(RoundToInt(0.058 * W), 15), x = RoundToInt(0.7 * W);
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  zoomOut = wnd.MakeButton(IDC_ZOOM_OUT, CRect(x, 3, x + t, 3 + t), ButtonPictureId(kZoomOut, wnd.m_SmallButtons, screen),
                           L"Zoom out");
  zoomIn = wnd.MakeButton(IDC_ZOOM_IN, CRect(x + t + 5, 3, x + 2 * t + 5, 3 + t),
                          ButtonPictureId(kZoomIn, wnd.m_SmallButtons, screen), L"Zoom in");
  EnableZoomButtons(zoomIn, zoomOut, zoomInEnabled, zoomOutEnabled);
}

void EnableZoomButtons(CBtn* zoomIn, CBtn* zoomOut, int zoomInEnabled, int zoomOutEnabled)
{
  // Null buttons are skipped, so a display that has not created its pair can still change its
  // zoom.
  if (zoomIn) {
    zoomIn->m_Enabled = zoomInEnabled ? 1 : 0;
    zoomIn->Repaint();
  }
  if (zoomOut) {
    zoomOut->m_Enabled = zoomOutEnabled ? 1 : 0;
    zoomOut->Repaint();
  }
}

void ZoomChanged(CDispWnd& wnd, CBtn* zoomIn, CBtn* zoomOut, int zoomInEnabled, int zoomOutEnabled)
{
  EnableZoomButtons(zoomIn, zoomOut, zoomInEnabled, zoomOutEnabled);
  wnd.Repaint();
}

void StepZoomLevel(CDispWnd& wnd, int& zoom, int level, CBtn* zoomIn, CBtn* zoomOut)
{
  // At an end of the range ZoomLevelIn or ZoomLevelOut returns the same value, so nothing is
  // repainted.
  if (level == zoom) return;
  zoom = level;
  ZoomChanged(wnd, zoomIn, zoomOut, zoom != 400, zoom != 100);
}

int ZoomLevelIn(int zoom) { return zoom == 100 ? 200 : zoom == 200 ? 400 : zoom; }
int ZoomLevelOut(int zoom) { return zoom == 400 ? 200 : zoom == 200 ? 100 : zoom; }
// With 10 arcminutes a cell the grid reaches 120, 60 or 30 arcminutes from the centre. Any value
// other than 100 and 200 gets 3 steps.
int ZoomGridSteps(int zoom) { return zoom == 100 ? 12 : zoom == 200 ? 6 : 3; }

CRect DrawSpacingText(CDispWnd& wnd)
{
  const int W = wnd.m_w, H = wnd.m_h;
  // Small cells keep the line readable.
  int f = std::max(LeastTypeHeight(), RoundToInt(0.045 * H));
  CString text;
  text.Format(L"Spacing:  %i arcmin", 10);
  const CRect row(0, H - 3 - f, W, H - 3);

  // The stretches of the row left free by the window's buttons there.
  std::vector<std::pair<int, int>> free{{0, W}};
  // Cuts each button that meets the row, plus 2 pixels either side, out of the free stretches. In
  // a row 300 wide, buttons at 2 to 22 and 22 to 42 leave the single stretch 44 to 300.
  for (const CRect& r : wnd.m_ButtonRects) {
    if (r.bottom <= row.top || r.top >= row.bottom) continue;
    std::vector<std::pair<int, int>> left;
    for (auto [a, b] : free) {
      if (a < r.left - 2) left.emplace_back(a, std::min(b, (int)r.left - 2));
      if (b > r.right + 2) left.emplace_back(std::max(a, (int)r.right + 2), b);
    }
    free = std::move(left);
  }

  auto width = [&](int height) {
    CMFont font(height, 400, L"Arial");
    CFont* old = wnd.m_MemDC.SelectObject(&font);
    const int cx = wnd.m_MemDC.GetTextExtent(text).cx;
    // The old font goes back before the local one is destroyed, so the picture never holds a
    // deleted font.
    wnd.m_MemDC.SelectObject(old);
    return cx;
  };
  // Centred when it can be; else as near the centre as a free stretch that holds it allows;
  // else fitted down into the widest stretch.
  int tw = width(f), x0 = (W - tw) / 2, best = -1, bestMove = 0;
  for (auto [a, b] : free) {
    // Skipping narrow stretches also keeps the clamp bounds in order. With 44 to 300 free, a text
    // 240 wide would start at 30 when centred and is moved to 44. Stretches never start below 0,
    // so -1 can stand for no place found.
    if (b - a < tw) continue;
    const int x = std::clamp(x0, a, b - tw), move = std::abs(x - x0);
    if (best < 0 || move < bestMove) best = x, bestMove = move;
  }
  CRect at = row;
  if (best < 0 && !free.empty()) {
    auto widest = *std::max_element(free.begin(), free.end(),
                                    [](auto p, auto q) { return p.second - p.first < q.second - q.first; });
    f = FitTextHeight(f, 400, L"Arial", {text}, widest.second - widest.first, std::min(f, LeastTypeHeight()));
    tw = width(f);
    if (tw <= widest.second - widest.first) {
      best = std::max(widest.first, widest.first + (widest.second - widest.first - tw) / 2);
    } else {
      // No stretch between the buttons holds the least type: the line stands above them.
      int buttonsTop = row.top;
      // Finds the highest top among the buttons that meet the row, so the line clears them all.
      for (const CRect& r : wnd.m_ButtonRects)
        if (r.bottom > row.top && r.top < row.bottom) buttonsTop = std::min(buttonsTop, (int)r.top);
      at = CRect(0, buttonsTop - 2 - f, W, buttonsTop - 2);
      best = std::max(0, (W - tw) / 2);
    }
  }
  // Reached only when the buttons leave no free stretch at all; the line is then simply centred in
  // the row.
  if (best < 0) best = x0;
  CMFont font(f, 400, L"Arial");
  const CRect placed(best, at.top, best + tw, at.bottom);
  wnd.m_MemDC.DrawTextAligned(text, placed, &font, g_Printing ? 0 : 0xFFFFFF, 0, (COLORREF)-1);
  return placed;
}

CMemGl::CMemGl(CMDC& dc)
{
  PIXELFORMATDESCRIPTOR pfd = BitmapPixelFormat(24, 32);
  HANDLE hdc = dc.GetSafeHdc();
  const int format = ChoosePixelFormat(hdc, &pfd);
  // A device context needs its pixel format set before a GL context can be created for it. On
  // failure m_rc stays null, and the destructor then does nothing.
  if (!format || !SetPixelFormat(hdc, format, &pfd)) return;
  m_rc = wglCreateContext(hdc);
  if (m_rc && !wglMakeCurrentToClear(hdc, m_rc)) {
    wglDeleteContext(m_rc);
    m_rc = nullptr;
  }
}

CMemGl::~CMemGl()
{
  if (!m_rc) return;
  // Flushing needs the context still current, so it comes before the release. The memory picture
  // must outlive this object, because pending drawing reaches it here.
  glFlush();
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(m_rc);
}

void ClearGlPicture(int width, int height)
{
  const float bg = g_Printing ? 1.0f : 0.0f;
  glViewport(0, 0, width, height);
  glClearColor(bg, bg, bg, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // With depth cleared to the farthest value, later drawing at equal depth replaces what is there,
  // so lines can be laid over a surface at the same height.
  glDepthFunc(GL_LEQUAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
}

void SetDetailGlView(const CDispWnd& wnd, bool turned)
{
  const int W = wnd.m_w, H = wnd.m_h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Keeps units square: a 300 by 200 window shows x from -1.5 to 1.5. A height of 0 falls back to
  // 1 instead of dividing by it.
  const double a = H > 0 ? (double)W / H : 1.0;
  glOrtho(-a, a, -1, 1, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (turned) {
    // GL applies these to a vertex in reverse order: lowered by 0.2, spun about z, then tilted
    // about x. The tilt therefore stays fixed to the screen while the picture spins.
    glRotated(-45.0 - wnd.m_RotX, 1, 0, 0);
    glRotated(-45.0 - wnd.m_RotZ, 0, 0, 1);
    glTranslated(0, 0, -0.2);
  }
  ClearGlPicture(W, H);
  glShadeModel(GL_SMOOTH);
}
