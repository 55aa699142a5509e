// The point-spread function of a wavefront: a grey picture of the light on the retina drawn with
// GL into the window's picture, flat or as a relief, with a 10-arcminute grid, the R50 circle,
// the Strehl ratio and R50, and three zoom levels.
#pragma once

#include "display/DispWnd.h"
#include "exam/Psf.h"

#include <vector>

class CBtn;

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
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void DrawPsf();
  // The GL part of the picture; false when no pixel format or context could be had.
  bool DrawPsfPicture();
  void OnZoomIn();
  void OnZoomOut();

  // Working buffers of the surface, kept between repaints: a turned relief is repainted at every
  // mouse move, and new buffers of this size cost page faults on each.
  std::vector<float> m_vertices;  // grey, grey, grey, x, y, z per lit corner
  std::vector<unsigned> m_quads;  // four corners per lit cell
  std::vector<int> m_rowIds[2];
};
