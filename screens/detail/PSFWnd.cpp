#include "screens/detail/PSFWnd.h"

#include "display/Btn.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "screens/detail/DetailShared.h"
#include "platform/base/Numbers.h"


CPSFWnd::CPSFWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CPSFWnd::~CPSFWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CPSFWnd::CreateZoomButtons() { ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, zoom != 400, zoom != 100); }

void CPSFWnd::RepaintMemDC()
{
  // The GL picture covers the whole window on its own background; without it the background
  // is cleared here.
  if (!DrawPsf()) ClearBackground();
  DrawLabels();
  DrawFrame();
}

bool CPSFWnd::DrawPsf()
{
  // The values do not depend on the picture, so they show even when GL cannot draw it.
  m_TypeLines[3] = FormatShown(L"Strehl ratio = %.5f", psf.m_strehl);
  if (showR50) m_TypeLines[4].Format(L"R50 = %i'", psf.m_r50);
  if (!DrawPsfPicture(*this, psf, zoom, showR50, m_buffers)) return false;
  DrawSpacingText(*this);
  return true;
}

namespace {

bool g_FlatPsfAsSurface = false;

bool Lit(const double* row, const double* next, int c)
{
  return row[c] > 0.01 || next[c] > 0.01 || next[c + 1] > 0.01 || row[c + 1] > 0.01;
}

// The lit cells only, each corner at the height of its value: a 1024-cell image has a million
// cells, most of them dark.
void DrawPsfSurface(const Matrix<double>& image, PsfSurfaceBuffers& buffers)
{
  const int N = image.rows;
  const float half = N / 2.0f;
  // Each lit corner once, shared by the cells around it; the ids of two rows at a time.
  buffers.vertices.clear();
  buffers.quads.clear();
  for (std::vector<int>& ids : buffers.rowIds) ids.assign(N, -1);
  auto corner = [&](std::vector<int>& ids, int r, int c, double value) {
    if (ids[c] < 0) {
      ids[c] = (int)(buffers.vertices.size() / 6);
      const float v = (float)value, grey = g_Printing ? 1.0f - v : v;
      buffers.vertices.insert(buffers.vertices.end(), {grey, grey, grey, c - half, r - half, v});
    }
    return (unsigned)ids[c];
  };
  for (int r = 0; r + 1 < N; ++r) {
    const double* row = image.data + (size_t)r * N;
    const double* next = row + N;
    std::vector<int>&low = buffers.rowIds[r % 2], &high = buffers.rowIds[(r + 1) % 2];
    std::fill(high.begin(), high.end(), -1);
    for (int c = 0; c + 1 < N; ++c) {
      if (!Lit(row, next, c)) continue;
      buffers.quads.insert(buffers.quads.end(), {corner(low, r, c, row[c]), corner(high, r + 1, c, next[c]),
                                                 corner(high, r + 1, c + 1, next[c + 1]), corner(low, r, c + 1, row[c + 1])});
    }
  }
  if (buffers.quads.empty()) return;
  glInterleavedArrays(GL_C3F_V3F, 0, buffers.vertices.data());
  glDrawElements(GL_QUADS, (GLsizei)buffers.quads.size(), GL_UNSIGNED_INT, buffers.quads.data());
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The flat picture of the same cells as one quad over the lit ones: the corner values as a
// texture blended between texels as the cells blend between corners, and a mask of the lit cells
// that leaves the others to the background and the grid, as the surface does. Tens of thousands
// of shaded quads cost the software renderer more than the rest of the window.
void DrawFlatPsf(const Matrix<double>& image)
{
  const int N = image.rows;
  int r0 = N, r1 = -1, c0 = N, c1 = -1;
  for (int r = 0; r + 1 < N; ++r) {
    const double* row = image.data + (size_t)r * N;
    for (int c = 0; c + 1 < N; ++c)
      if (Lit(row, row + N, c)) {
        r0 = std::min(r0, r), r1 = std::max(r1, r);
        c0 = std::min(c0, c), c1 = std::max(c1, c);
      }
  }
  if (r1 < 0) return;
  // Corners r0 .. r1 + 1 and c0 .. c1 + 1; cells r0 .. r1 and c0 .. c1.
  const int w = c1 - c0 + 2, h = r1 - r0 + 2;
  std::vector<float> grey((size_t)w * h);
  std::vector<GLubyte> lit((size_t)(w - 1) * (h - 1));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const double* at = image.data + (size_t)(r0 + r) * N + c0 + c;
      const float v = (float)*at;
      grey[(size_t)r * w + c] = g_Printing ? 1.0f - v : v;
      if (r + 1 < h && c + 1 < w) lit[(size_t)r * (w - 1) + c] = Lit(at, at + N, 0) ? 255 : 0;
    }

  GLuint textures[2];
  glGenTextures(2, textures);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One texture on each unit, enabled, clamped at its edges.
  auto bind = [&](int unit, GLint format, int width, int height, GLenum layout, GLenum type, const void* texels,
                  GLint filter, GLint mode) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, textures[unit]);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, type, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    glEnable(GL_TEXTURE_2D);
  };
  bind(0, GL_LUMINANCE16, w, h, GL_LUMINANCE, GL_FLOAT, grey.data(), GL_LINEAR, GL_REPLACE);
  bind(1, GL_ALPHA8, w - 1, h - 1, GL_ALPHA, GL_UNSIGNED_BYTE, lit.data(), GL_NEAREST, GL_MODULATE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);

  // Texel centres on the corners; the mask's texel edges on the cell edges. Above the grid's
  // plane, below the circles', as the lit cells are.
  const float half = N / 2.0f, z = 0.5f;
  const float s0 = 0.5f / w, s1 = (w - 0.5f) / w, t0 = 0.5f / h, t1 = (h - 0.5f) / h;
  const float x0 = c0 - half, x1 = c1 + 1 - half;
  auto y = [&](int r) { return r - half; };
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glMultiTexCoord2f(GL_TEXTURE0, s0, t0), glMultiTexCoord2f(GL_TEXTURE1, 0, 0), glVertex3f(x0, y(r0), z);
  glMultiTexCoord2f(GL_TEXTURE0, s1, t0), glMultiTexCoord2f(GL_TEXTURE1, 1, 0), glVertex3f(x1, y(r0), z);
  glMultiTexCoord2f(GL_TEXTURE0, s1, t1), glMultiTexCoord2f(GL_TEXTURE1, 1, 1), glVertex3f(x1, y(r1 + 1), z);
  glMultiTexCoord2f(GL_TEXTURE0, s0, t1), glMultiTexCoord2f(GL_TEXTURE1, 0, 1), glVertex3f(x0, y(r1 + 1), z);
  glEnd();

  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(2, textures);
}

}  // namespace

void DrawFlatPsfAsSurface(bool on) { g_FlatPsfAsSurface = on; }

bool DrawPsfPicture(CDispWnd& wnd, const CPsf& psf, int zoom, int showR50, PsfSurfaceBuffers& buffers)
{
  const CMemGl gl(wnd.m_MemDC);
  if (!gl) return false;

  SetDetailGlView(wnd, wnd.m_Is3D != 0);
  const float fg = g_Printing ? 0.0f : 1.0f;
  // One image cell is the same size whatever the grid, so a larger grid shows a wider field.
  const double s = zoom / 100.0 * 0.825 * 2.0 / 1024.0;
  glScaled(s, s, 1);

  const Matrix<double>& image = psf.m_image;
  const int N = image.rows == image.cols ? image.rows : 0;
  const float half = N / 2.0f;
  if (N >= 2 && image.data) {
    if (wnd.m_Is3D || g_FlatPsfAsSurface)
      DrawPsfSurface(image, buffers);
    else
      DrawFlatPsf(image);
  }

  const double ppa = psf.m_pixelsPerArcmin;
  if (showR50) {
    const double cx = psf.m_centreColumn - half, cy = psf.m_centreRow - half;
    glColor3f(1, 0, 0);
    for (double radius : {psf.m_r50 * ppa, 2.0}) {
      glBegin(GL_LINE_LOOP);
      for (int d = 0; d < 360; ++d) glVertex3d(cx + radius * g_CosDeg[d], cy + radius * g_SinDeg[d], 1);
      glEnd();
    }
  }

  // The grid is centred on the image, not on the PSF.
  const int n = ZoomGridSteps(zoom);
  const double g = 10 * ppa, L = n * g, M = 1.02 * L;
  const float grid = g_Printing ? 0.8f : 0.2f;
  glColor3f(grid, grid, grid);
  glBegin(GL_LINES);
  for (int k = -n; k <= n; ++k) {
    glVertex3d(-L, k * g, 0);
    glVertex3d(L, k * g, 0);
    glVertex3d(k * g, -L, 0);
    glVertex3d(k * g, L, 0);
  }
  glEnd();

  glColor3f(fg, fg, fg);
  glBegin(GL_LINES);
  glVertex3d(-M, 0, 0), glVertex3d(-L, 0, 0);
  glVertex3d(M, 0, 0), glVertex3d(L, 0, 0);
  glVertex3d(0, -M, 0), glVertex3d(0, -L, 0);
  glVertex3d(0, M, 0), glVertex3d(0, L, 0);
  glEnd();

  if (wnd.m_Is3D) {
    glBegin(GL_TRIANGLES);
    for (double side : {-0.02, 0.02}) {
      glVertex3d(1.15 * L, 0, 0), glVertex3d(1.13 * L, side * L, 0), glVertex3d(1.21 * L, 0, 0);
      glVertex3d(0, 1.15 * L, 0), glVertex3d(side * L, 1.13 * L, 0), glVertex3d(0, 1.21 * L, 0);
    }
    glEnd();
  }

  return true;
}

void CPSFWnd::OnZoomIn() { StepZoomLevel(*this, zoom, ZoomLevelIn(zoom), zoomInButton, zoomOutButton); }

void CPSFWnd::OnZoomOut() { StepZoomLevel(*this, zoom, ZoomLevelOut(zoom), zoomInButton, zoomOutButton); }

bool CPSFWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CPSFWnd> map{
      MapCommand(IDC_ZOOM_IN, &CPSFWnd::OnZoomIn),
      MapCommand(IDC_ZOOM_OUT, &CPSFWnd::OnZoomOut),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
