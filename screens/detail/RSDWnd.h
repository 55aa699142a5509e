// Where the rays through the scan points of the current shot land on the retina: one dot per
// point from the slopes of the display's surface, ring by ring in seven colours and joined by
// the images of the rings' arcs, on a 10-arcminute grid, with a cross under the map cursor.
#pragma once

#include "display/DispWnd.h"
#include "exam/ZernikeSurface.h"

class CBtn;
class CWFExam;

class CRSDWnd : public CDispWnd {
public:
  CRSDWnd(const RECT& rect, CWnd* parent);
  ~CRSDWnd() override;

  CWFExam* exam = nullptr;  // not owned
  CZernikeSurface surface;  // the exam's fit, with the added defocus in coefficient 4
  int zoom = 400;
  double addedDefocus = 0.0;  // D
  // No cursor until the first one arrives: beyond every surface, so no cross shows.
  double cursorRadius = 1e9;  // µm
  double cursorAngle = 0.0;  // radians
  CBtn* zoomInButton = nullptr;
  CBtn* zoomOutButton = nullptr;

  void CreateZoomButtons();
  void RepaintMemDC() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Defocus added from the keyboard, in dioptres; the reset returns to the exam's own value.
  void AddDefocus(double delta);
  void ResetDefocus();

  // Pixels per arcminute at the present zoom.
  double PixelsPerArcmin() const;
  // Where the ray through the pupil point (µm, radians) lands in the picture.
  POINT Spot(double r, double angle) const;

private:
  void DrawGrid();
  void DrawSpots();
  void DrawCursor();
  LRESULT OnMapCursor(WPARAM wParam, LPARAM lParam);
  void OnZoomIn();
  void OnZoomOut();
};

// Arcminutes on the retina per unit of wavefront slope.
double RetinalSpotFactor();
