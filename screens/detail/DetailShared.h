// What the detail displays share: the two zoom buttons in their lower left corner (each window
// steps its own value and says which of the two may be pressed) and the grid's spacing text.
#pragma once

#include "platform/base/Types.h"
#include "platform/gl/GL.h"

class CBtn;
class CDispWnd;
class CMDC;
namespace korvane::gl {
struct Context;
}

enum : UINT { IDC_ZOOM_IN = 3044, IDC_ZOOM_OUT = 3045 };

// Creates "Zoom out" and "Zoom in" on wnd (its width, height and normal-size flag set), with
// their pictures, tips and enabled states, cut out of its region and shown.
void CreateZoomButtons(CDispWnd& wnd, CBtn*& zoomIn, CBtn*& zoomOut, int zoomInEnabled, int zoomOutEnabled);
// The same pair in its compact form along the top edge, at most 15 pixels a side, "Zoom out"
// from 70 % of the width and "Zoom in" 5 pixels right of it.
void CreateSmallZoomButtons(CDispWnd& wnd, CBtn*& zoomIn, CBtn*& zoomOut, int zoomInEnabled, int zoomOutEnabled);
// The enabled states after a change, both buttons repainted.
void EnableZoomButtons(CBtn* zoomIn, CBtn* zoomOut, int zoomInEnabled, int zoomOutEnabled);
// After a zoom change: the enabled states, then the window redrawn and shown.
void ZoomChanged(CDispWnd& wnd, CBtn* zoomIn, CBtn* zoomOut, int zoomInEnabled, int zoomOutEnabled);

// Moves a 100/200/400 zoom to level and, when it changed, applies that level's enabling rule.
void StepZoomLevel(CDispWnd& wnd, int& zoom, int level, CBtn* zoomIn, CBtn* zoomOut);

// The three zoom levels of the picture displays, per cent: 100, 200, 400. A value at its end
// stays as it is.
int ZoomLevelIn(int zoom);
int ZoomLevelOut(int zoom);
// Grid cells of 10 arcminutes each side of the centre at a zoom level: 12, 6 or 3.
int ZoomGridSteps(int zoom);

// "Spacing:  10 arcmin" centred at the bottom of the window's picture, clear of its buttons there.
// Returns where the line stands.
CRect DrawSpacingText(CDispWnd& wnd);

// GL drawing straight into a memory picture for one repaint: the bitmap pixel format and a
// context made current on construction; flushed, released and deleted with the object. False
// when no format or context could be had (the caller then leaves its picture out). Every
// drawing through it starts with ClearGlPicture, so the picture's pixels are not carried in.
class CMemGl {
public:
  explicit CMemGl(CMDC& dc);
  ~CMemGl();
  CMemGl(const CMemGl&) = delete;
  CMemGl& operator=(const CMemGl&) = delete;
  explicit operator bool() const { return m_rc != nullptr; }

private:
  korvane::gl::Context* m_rc = nullptr;
};

// The start of every GL picture of these displays: the whole window as viewport, cleared to the
// background (white while printing) with depth 1, depth test less-or-equal, filled polygons
// and no lighting.
void ClearGlPicture(int width, int height);
// The view of the PSF and MTF pictures on the current context: x from -W/H to W/H, y from -1
// to 1, z from -5 to 5, wnd's tilt and spin when turned; then cleared and smoothly shaded.
void SetDetailGlView(const CDispWnd& wnd, bool turned);
