#include "screens/detail/PSFWnd.h"

#include "display/Btn.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"
#include "screens/detail/DetailShared.h"


CPSFWnd::CPSFWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CPSFWnd::~CPSFWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CPSFWnd::CreateZoomButtons() { ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, zoom != 400, zoom != 100); }

void CPSFWnd::RepaintMemDC()
{
  ClearBackground();
  DrawPsf();
  DrawLabels();
  DrawFrame();
}

void CPSFWnd::DrawPsf()
{
  // The values do not depend on the picture, so they show even when GL cannot draw it.
  m_TypeLines[3].Format(L"Strehl ratio = %.5f", psf.m_strehl);
  if (showR50) m_TypeLines[4].Format(L"R50 = %i'", psf.m_r50);
  if (!DrawPsfPicture(*this, psf, zoom, showR50, m_buffers)) return;
  DrawSpacingText(*this);
}

bool DrawPsfPicture(CDispWnd& wnd, const CPsf& psf, int zoom, int showR50, PsfSurfaceBuffers& buffers, int rowsDown)
{
  const CMemGl gl(wnd.m_MemDC);
  if (!gl) return false;

  SetDetailGlView(wnd, wnd.m_Is3D != 0);
  const float fg = g_Printing ? 0.0f : 1.0f;
  // One image cell is the same size whatever the grid, so a larger grid shows a wider field.
  const double s = zoom / 100.0 * 0.825 * 2.0 / 1024.0;
  glScaled(s, s, 1);

  // The lit cells only: a 1024-cell image has a million cells, most of them dark.
  const Matrix<double>& image = psf.m_image;
  const int N = image.rows == image.cols ? image.rows : 0;
  const float half = N / 2.0f;
  if (N >= 2 && image.data) {
    // Each lit corner once, shared by the cells around it; the ids of two rows at a time.
    buffers.vertices.clear();
    buffers.quads.clear();
    for (std::vector<int>& ids : buffers.rowIds) ids.assign(N, -1);
    auto corner = [&](std::vector<int>& ids, int r, int c, double value) {
      if (ids[c] < 0) {
        ids[c] = (int)(buffers.vertices.size() / 6);
        const float v = (float)value, grey = g_Printing ? 1.0f - v : v;
        buffers.vertices.insert(buffers.vertices.end(), {grey, grey, grey, c - half, rowsDown ? half - r : r - half, v});
      }
      return (unsigned)ids[c];
    };
    for (int r = 0; r + 1 < N; ++r) {
      const double* row = image.data + (size_t)r * N;
      const double* next = row + N;
      std::vector<int>&low = buffers.rowIds[r % 2], &high = buffers.rowIds[(r + 1) % 2];
      std::fill(high.begin(), high.end(), -1);
      for (int c = 0; c + 1 < N; ++c) {
        if (!(row[c] > 0.01 || next[c] > 0.01 || next[c + 1] > 0.01 || row[c + 1] > 0.01)) continue;
        buffers.quads.insert(buffers.quads.end(), {corner(low, r, c, row[c]), corner(high, r + 1, c, next[c]),
                                       corner(high, r + 1, c + 1, next[c + 1]), corner(low, r, c + 1, row[c + 1])});
      }
    }
    if (!buffers.quads.empty()) {
      glInterleavedArrays(GL_C3F_V3F, 0, buffers.vertices.data());
      glDrawElements(GL_QUADS, (GLsizei)buffers.quads.size(), GL_UNSIGNED_INT, buffers.quads.data());
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
    }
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
