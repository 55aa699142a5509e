// A simulated letter as the eye would see it, drawn like the PSF display on its 10-arcminute
// grid, with an optional scale from 0 to 10 and an arrow at a lens-index value.
#pragma once

#include "screens/detail/PSFWnd.h"

class CLtrWnd : public CDispWnd {
public:
  CLtrWnd(const RECT& rect, CWnd* parent);
  ~CLtrWnd() override;

  CPsf psf;
  double indexValue = -1.0;  // the scale shows only for 0 .. 10
  int zoom = 400;
  CBtn* zoomInButton = nullptr;
  CBtn* zoomOutButton = nullptr;

  void CreateZoomButtons();
  void RepaintMemDC() override;
  bool PaintsApart() const override { return true; }
  int PictureGrid() const override { return psf.m_image.rows; }
  bool Renew(const CZernikeSurface& surface, const CMapSettings& record, CPsf* computed) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // False, with nothing drawn, when GL could not draw the picture.
  bool DrawLetter();
  void DrawIndexScale();
  void OnZoomIn();
  void OnZoomOut();

  PsfSurfaceBuffers m_buffers;
};

// The colour of band k (0 at the top, 10, to 9 at the bottom, 0) of the lens-index scale.
COLORREF IndexBandColor(int band);
