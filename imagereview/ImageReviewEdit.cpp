// Editing on the picture with the left button and the wheel: circles spanned by their diameter
// or carried by their centre, the vertex placed, the linear ruler drawn, stretched or moved, the
// disk dragged.
#include "imagereview/ImageReviewDlg.h"

#include "foundation/Helpers.h"

#include <algorithm>

namespace {

// Closer than this to a circle's centre (or the linear ruler's middle) grabs it.
constexpr double kGrabDistance = 800.0;
// Smaller circles are replaced by a press, never moved.
constexpr double kSmallestGrabbable = 800.0;
constexpr double kShortestMovableRuler = 1600.0;
constexpr double kNothingNear = 1000.0;
constexpr double kWheelStep = 3.0;

// The seven outline fields of a pupil or a limbus.
struct Outline {
  int& found;
  double& x;
  double& y;
  double* radii;
  double& minR;
  double& maxR;
  double& meanR;
};

Outline PupilOf(CEyeImage& i)
{
  return {i.m_pupilFound, i.m_pupilX, i.m_pupilY, i.m_pupilR, i.m_pupilMinR, i.m_pupilMaxR, i.m_pupilMeanR};
}

Outline LimbusOf(CEyeImage& i)
{
  return {i.m_limbusFound, i.m_limbusX, i.m_limbusY, i.m_limbusR, i.m_limbusMinR, i.m_limbusMaxR, i.m_limbusMeanR};
}

void MakeRound(Outline o, double r)
{
  std::fill(o.radii, o.radii + EYE_MERIDIANS, r);
  o.minR = o.maxR = o.meanR = r;
}

void PressOutline(Outline o, double x, double y)
{
  if (o.meanR >= kSmallestGrabbable && Hypot(x - o.x, y - o.y) <= kGrabDistance) {
    o.x = x;
    o.y = y;
    return;
  }
  o.found = 1;
  o.x = x;
  o.y = y;
  MakeRound(o, 0.0);
}

// A circle follows the pointer while it is near its centre, else it is spanned anew by its
// diameter from the press point.
void DragCircle(double hover, double pressX, double pressY, double cursorX, double cursorY, double& x, double& y,
                double* radius)
{
  if (hover <= kGrabDistance) {
    x = cursorX;
    y = cursorY;
    return;
  }
  x = (pressX + cursorX) / 2.0;
  y = (pressY + cursorY) / 2.0;
  *radius = Hypot(cursorX - pressX, cursorY - pressY) / 2.0;
}

}  // namespace

CImageReviewDlg::EditMode CImageReviewDlg::ActiveEditMode() const
{
  auto on = [&](int group, int manual) { return IsSelected(group) && IsSelected(manual); };
  if (on(IDC_IR_PUPIL, IDC_IR_PUPIL_MANUAL)) return EditMode::Pupil;
  if (on(IDC_IR_LIMBUS, IDC_IR_LIMBUS_MANUAL)) return EditMode::Limbus;
  if (on(IDC_IR_VERTEX, IDC_IR_VERTEX_MANUAL)) return EditMode::Vertex;
  if (HasRulers()) {
    if (on(IDC_IR_RADIAL_RULER, IDC_IR_RADIAL_MANUAL)) return EditMode::RadialRuler;
    if (on(IDC_IR_LINEAR_RULER, IDC_IR_LINEAR_MANUAL)) return EditMode::LinearRuler;
  }
  if (HasDisk() && on(IDC_IR_DISK, IDC_IR_DISK_MANUAL)) return EditMode::Disk;
  return EditMode::None;
}

// Half spans in whole micrometres from the end drawn further left (and the lower end).
void CImageReviewDlg::LinearRulerMidpoint(double* x, double* y) const
{
  const double x1 = Image.m_linearRulerX1, y1 = Image.m_linearRulerY1;
  const double x2 = Image.m_linearRulerX2, y2 = Image.m_linearRulerY2;
  const int column1 = RoundToInt(x1 * PixelsPerUmX + CentreX), column2 = RoundToInt(x2 * PixelsPerUmX + CentreX);
  const double left = column1 < column2 ? x1 : x2;
  const double lower = y1 < y2 ? y1 : y2;
  *x = left + RoundToInt(std::abs(x1 - x2) * 0.5);
  *y = lower + RoundToInt(std::abs(y1 - y2) * 0.5);
}

void CImageReviewDlg::OnLButtonDown(UINT flags, CPoint point)
{
  double x = 0.0, y = 0.0;
  if (!ClientToMicrons(point, &x, &y)) return CDialog::OnLButtonDown(flags, point);
  PressX = CursorX = x;
  PressY = CursorY = y;
  CEyeImage& im = Image;
  switch (ActiveEditMode()) {
  case EditMode::Pupil: PressOutline(PupilOf(im), x, y); break;
  case EditMode::Limbus: PressOutline(LimbusOf(im), x, y); break;
  case EditMode::Vertex:
    im.m_vertexFound = 1;
    im.m_vertexX = x;
    im.m_vertexY = y;
    break;
  case EditMode::RadialRuler:
    if (im.m_radialRulerR >= kSmallestGrabbable && Hypot(x - im.m_radialRulerX, y - im.m_radialRulerY) <= kGrabDistance) {
      im.m_radialRulerX = x;
      im.m_radialRulerY = y;
    } else {
      im.m_radialRulerSet = 1;
      im.m_radialRulerX = x;
      im.m_radialRulerY = y;
      im.m_radialRulerR = 0.0;
    }
    break;
  case EditMode::LinearRuler: {
    double mx = 0.0, my = 0.0;
    LinearRulerMidpoint(&mx, &my);
    if (Hypot(x - im.m_linearRulerX1, y - im.m_linearRulerY1) <= kGrabDistance) {
      // The grabbed end becomes end 2, the one that follows the pointer.
      im.m_linearRulerX1 = im.m_linearRulerX2;
      im.m_linearRulerY1 = im.m_linearRulerY2;
      im.m_linearRulerX2 = x;
      im.m_linearRulerY2 = y;
    } else if (Hypot(x - im.m_linearRulerX2, y - im.m_linearRulerY2) <= kGrabDistance) {
      im.m_linearRulerX2 = x;
      im.m_linearRulerY2 = y;
    } else if (Hypot(x - mx, y - my) <= kGrabDistance) {
      im.m_linearRulerX1 += x - mx;
      im.m_linearRulerY1 += y - my;
      im.m_linearRulerX2 += x - mx;
      im.m_linearRulerY2 += y - my;
    } else {
      im.m_linearRulerSet = 1;
      im.m_linearRulerX1 = im.m_linearRulerX2 = x;
      im.m_linearRulerY1 = im.m_linearRulerY2 = y;
    }
    break;
  }
  case EditMode::Disk:
    DiskDragAnchor = 1;
    DiskDragX = x;
    DiskDragY = y;
    return;
  case EditMode::None: return;
  }
  RedrawImage();
}

void CImageReviewDlg::OnMouseMove(UINT flags, CPoint point)
{
  double x = 0.0, y = 0.0;
  if (!ClientToMicrons(point, &x, &y)) return CDialog::OnMouseMove(flags, point);
  CursorX = x;
  CursorY = y;
  CEyeImage& im = Image;
  const EditMode mode = ActiveEditMode();
  double mx = 0.0, my = 0.0;
  if (mode == EditMode::LinearRuler) LinearRulerMidpoint(&mx, &my);

  double hover = kNothingNear;
  if (mode == EditMode::Pupil && im.m_pupilMeanR >= kSmallestGrabbable) hover = Hypot(x - im.m_pupilX, y - im.m_pupilY);
  else if (mode == EditMode::Limbus && im.m_limbusMeanR >= kSmallestGrabbable)
    hover = Hypot(x - im.m_limbusX, y - im.m_limbusY);
  else if (mode == EditMode::RadialRuler && im.m_radialRulerR >= kSmallestGrabbable)
    hover = Hypot(x - im.m_radialRulerX, y - im.m_radialRulerY);
  else if (mode == EditMode::LinearRuler &&
           Hypot(im.m_linearRulerX1 - im.m_linearRulerX2, im.m_linearRulerY1 - im.m_linearRulerY2) >= kShortestMovableRuler)
    hover = Hypot(x - mx, y - my);
  else if (mode == EditMode::Disk) hover = 0.0;
  SetCursor(LoadCursor(nullptr, hover <= kGrabDistance ? IDC_HAND : IDC_ARROW));
  if (!(flags & MK_LBUTTON)) return;

  switch (mode) {
  case EditMode::Pupil:
  case EditMode::Limbus: {
    Outline o = mode == EditMode::Pupil ? PupilOf(im) : LimbusOf(im);
    double r = o.meanR;
    DragCircle(hover, PressX, PressY, x, y, o.x, o.y, &r);
    if (r != o.meanR) MakeRound(o, r);
    break;
  }
  case EditMode::Vertex:
    im.m_vertexX = x;
    im.m_vertexY = y;
    break;
  case EditMode::RadialRuler:
    DragCircle(hover, PressX, PressY, x, y, im.m_radialRulerX, im.m_radialRulerY, &im.m_radialRulerR);
    break;
  case EditMode::LinearRuler:
    if (hover <= kGrabDistance) {
      im.m_linearRulerX1 += x - mx;
      im.m_linearRulerY1 += y - my;
      im.m_linearRulerX2 += x - mx;
      im.m_linearRulerY2 += y - my;
    } else {
      im.m_linearRulerX2 = x;
      im.m_linearRulerY2 = y;
    }
    break;
  case EditMode::Disk:
    if (!DiskDragAnchor) return;
    im.m_diskX += x - DiskDragX;
    im.m_diskY += y - DiskDragY;
    DiskDragX = x;
    DiskDragY = y;
    break;
  case EditMode::None: return;
  }
  RedrawImage();
}

// Every release ends a disk drag and resets the wheel counts, wherever it happens: a stale anchor
// would make the next drag that enters the picture jump the disk.
void CImageReviewDlg::OnLButtonUp(UINT flags, CPoint point)
{
  LastWheelCount = 0;
  WheelCountOfClass() = 0;
  if (HasDisk()) {
    DiskDragAnchor = 0;
    DiskDragX = DiskDragY = 0.0;
  }
  CDialog::OnLButtonUp(flags, point);
}

// One step of 3 µm per rebuild, whatever the number of notches; a radius never goes below 0.
void CImageReviewDlg::ApplyWheelStep(Feature feature)
{
  if (feature != FeaturePupil && feature != FeatureLimbus) return;
  if (ChoiceOf(feature) != ChoiceManual) return;
  Outline o = feature == FeaturePupil ? PupilOf(Image) : LimbusOf(Image);
  const int wheel = WheelCountOfClass();
  if (wheel > LastWheelCount) MakeRound(o, o.meanR + kWheelStep);
  else if (wheel < LastWheelCount) MakeRound(o, std::max(0.0, o.meanR - kWheelStep));
  LastWheelCount = wheel;
}
