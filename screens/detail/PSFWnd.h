// The point-spread function of a wavefront: a grey picture of the light on the retina drawn with
// GL into the window's picture, flat or as a relief, with a 10-arcminute grid, the R50 circle,
// the Strehl ratio and R50, and three zoom levels.
#pragma once

#include "display/DispWnd.h"
#include "exam/Psf.h"

#include <vector>

class CBtn;

// Working buffers of the surface, kept between repaints: a turned relief is repainted at every
// mouse move, and new buffers of this size cost page faults on each.
struct PsfSurfaceBuffers {
  std::vector<float> vertices;  // grey, grey, grey, x, y, z per lit corner
  std::vector<unsigned> quads;  // four corners per lit cell
  std::vector<int> rowIds[2];
};

// The GL part of a PSF-style picture into wnd's memory picture: the image as a grey surface
// (flat or as wnd's relief), the R50 and centre circles when asked, the grid of the zoom level,
// the axis stubs and, in 3-D, their arrowheads. Image row 0 (the inferior row) is drawn at the
// bottom, for the letter as for the PSF. False when no pixel format or context could be had.
bool DrawPsfPicture(CDispWnd& wnd, const CPsf& psf, int zoom, int showR50, PsfSurfaceBuffers& buffers);
// While set (tests), a flat picture draws its lit cells as shaded quads as the relief does: the
// picture its texture stands in for.
void DrawFlatPsfAsSurface(bool on);

class CPSFWnd : public CDispWnd {
public:
  CPSFWnd(const RECT& rect, CWnd* parent);
  ~CPSFWnd() override;

  CPsf psf;
  int showR50 = 0;
  int zoom = 400;
  CBtn* zoomInButton = nullptr;
  CBtn* zoomOutButton = nullptr;

  void CreateZoomButtons();
  void RepaintMemDC() override;
  bool PaintsApart() const override { return true; }
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // False, with nothing drawn, when GL could not draw the picture.
  bool DrawPsf();
  void OnZoomIn();
  void OnZoomOut();

  PsfSurfaceBuffers m_buffers;
};
