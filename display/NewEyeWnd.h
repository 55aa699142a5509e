// The zoned eye window of the combined screens: the eye window's picture with its zone of any
// radius spread over the same 5/13 of the window height (the eye image and map magnified with
// it), its keratometry blocks in fixed rows, the disk's limbus gaps as bars, and a cursor of its
// own that its sibling displays follow.
#pragma once

#include "display/EyeWnd.h"

// The last cursor of any zoned eye window; its address travels with WM_MAP_CURSOR.
extern CEyeWndCursor g_NewEyeWndCursor;

class CNewEyeWnd : public CEyeWnd {
public:
  // zoneRadius in µm; a zone of 0 or less is taken as the 5 mm zone.
  CNewEyeWnd(const RECT& rect, CWnd* parent, int zoneRadius);

  int ZoneRadius() const { return m_ZoneRadius; }
  double ZoneZoom() const { return m_ZoneZoom; }
  // The mapping the picture's features are drawn through (image µm to window pixels).
  EyeMapping FeatureMapping() const { return Mapping(); }
};
