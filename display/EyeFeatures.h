// What was detected on or placed into an eye image (pupil, limbus, vertex, rulers, the disk with
// its gaps to the limbus), drawn over a picture of that eye through one mapping, so that the eye
// windows and the alignment overlay show them alike at any centre, scale and zoom.
#pragma once

#include "platform/base/Types.h"

#include <vector>

class CDC;
class CEyeImage;
class CMDC;
class CMFont;
class CString;

// Image µm to window pixels: a point (x, y) µm (y upward) is drawn at
// (cx + zoom · (x − ox) · pxPerUmX, cy − zoom · (y − oy) · pxPerUmY), rounded.
struct EyeMapping {
  double cx = 0.0;
  double cy = 0.0;
  double pxPerUmX = 0.0;
  double pxPerUmY = 0.0;
  double zoom = 1.0;
  double ox = 0.0;
  double oy = 0.0;

  POINT At(double x, double y) const;
  // A length in µm on the eye as window pixels.
  int Pixels(double um) const;
};

// A cross from x − 5 to x + 6 and y − 5 to y + 6.
void DrawFeatureCross(CMDC& dc, POINT c, int width, COLORREF color);
// A cross at the centre and the outline joining the radii of consecutive degrees; an unset
// radius leaves out its two segments.
void DrawFeatureOutline(CMDC& dc, const EyeMapping& m, double x, double y, const double* radii, int width, COLORREF color);
// A circle of radius r µm as 360 one-degree segments.
void DrawFeatureCircle(CMDC& dc, const EyeMapping& m, double x, double y, double r, int width, COLORREF color);
void DrawRadialRuler(CMDC& dc, const EyeMapping& m, const CEyeImage& image);
void DrawLinearRuler(CMDC& dc, const EyeMapping& m, const CEyeImage& image);
void DrawVertexCross(CMDC& dc, const EyeMapping& m, const CEyeImage& image);

struct DiskStyle {
  // 1: a set disk of outer radius 0 is a damaged mark and loses its flag; 0: it keeps it.
  int clearEmptyDisk = 1;
  // The band below the disk centre that holds the left and right gap texts, pixels.
  int sideTextBottom = 20;
  // Pixels left of this column are not tinted (the colour-bar strip).
  int firstColumn = 0;
  int fontHeight = 10;
  // Labels already drawn (a degree scale): the gap bars break around them and the gap texts
  // move off them.
  const std::vector<CRect>* keepOut = nullptr;
};

// The upright box around a text turned by turn degrees about its centre.
CRect RotatedTextBox(CDC& dc, const CString& s, POINT centre, int turn, CMFont& font);
// Where the letters of that text lie, as upright boxes of rows `band` pixels high: an oblique text
// leaves most of its upright box's corners empty, and a caption may come that close. A leading
// blank takes no room. A text turned square to the rows gives its one box.
std::vector<CRect> RotatedTextRows(CDC& dc, const CString& s, POINT centre, int turn, CMFont& font, int band);

// The disk ring tinted, its dashed edges and centre cross, and, when the limbus is found, the
// limbus circle and the gap from the disk edge to the limbus on each side where the limbus lies
// beyond the disk: an 8-pixel bar and its length in mm. The image's flags are mended in place
// (see DiskStyle); nothing is drawn without the disk flag.
void DrawDiskAndGaps(CMDC& dc, const EyeMapping& m, CEyeImage& image, const DiskStyle& style);
// The gap lengths of DrawDiskAndGaps in µm (right, left, bottom, top), 0 for a side without one.
void DiskGaps(const EyeMapping& m, const CEyeImage& image, double gaps[4]);
