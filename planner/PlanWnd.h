// The toric plan drawn on the eye image of a topography exam: the image centred on the vertex
// over a 16 mm field, the axial map or the tinted optic, the angle scale, the astigmatism axes,
// the incision, the lens, the caliper or the protractor, the legend. Dragging turns the lens,
// moves the incision or a caliper mark; every change is written into the exam's pre-operative
// record and reported to the owner with WM_PLAN_CHANGED.
#pragma once

#include "display/Btn.h"
#include "display/DispWnd.h"
#include "foundation/Map.h"
#include "platform/ui/Controls.h"

#include <vector>

class CCTExam;
class CEyeImage;
class CPreopToricData;

enum : UINT {
  IDC_PLAN_VIEW = 7100,
  IDC_PLAN_TOOL = 5138,
  IDC_PLAN_ALIGNMENT = 305,
  IDC_PLAN_RECALCULATE = 291,
  IDC_PLAN_SCALE_RANGE = 306,
  IDC_PLAN_ROTATE_PLUS = 3051,
  IDC_PLAN_ROTATE_MINUS = 3052,
};

// The plan displays' own pictures (the rotation buttons).
void RegisterPlanPictures();

// Two whole-degree angles apart the shorter way round, 0..180.
int AngleDistance(int a, int b);
// b lies on the shorter arc from base to a, ends included: the caliper mark that a dragged
// one pushes along (the second argument is not used).
bool IsAxisBetween(int base, int ignored, int a, int b);
// The caliper's lens axis of the record's mode, 0..179; false in other modes or without one.
bool CaliperLensAxis(const CPreopToricData& p, int* axis);

// The editions whose planner shows the protractor of reference marks instead of the caliper.
bool PlanUsesProtractor();

// A caption button of the planner's windows: Arial of that height, no background, shown, and
// cut out of owner's clip region so that the owner's picture never paints over it.
void MakeCaptionButton(CMemWnd& owner, CBtn& button, UINT id, const RECT& rect, const CString& caption, int fontHeight);

// The limbus of a colour eye picture, looked for near the infrared picture's limbus circle (µm)
// on a contrast-stretched grey copy; the results go into image.
void FindLimbusOnColourImage(CEyeImage& image, double limbusX, double limbusY, double limbusRadius);

class CPlanWnd : public CDispWnd {
public:
  CPlanWnd(const RECT& rect, CWnd* owner);
  ~CPlanWnd() override;

  CCTExam* exam = nullptr;
  int showIrImage = 0;  // the owner's choice, kept for it
  CSquareMap axialMap;
  double fieldWidthUm = 0.0;
  double fieldHeightUm = 16000.0;
  double scaleX = 0.0;
  double scaleY = 0.0;
  int leftMargin = 0;
  double centreX = 0.0;
  double centreY = 0.0;
  int useColourImage = 0;
  int showEyeImage = 1;
  int showAxialMap = 0;
  int showTool = 0;
  int showAngleScale = 0;
  int showIncision = 0;
  int showPreCorneal = 0;
  int showPreInternal = 0;
  int showPreEntire = 0;
  int showPostCorneal = 0;
  int showPostInternal = 0;
  int showPostEntire = 0;
  int showIclSteep = 0;
  int showIclFlat = 0;

  COLORREF cornealColour = 0, internalColour = 0, entireColour = 0, incisionColour = 0, iclSteepColour = 0,
           iclFlatColour = 0, lensColour = 0, caliperColour = 0, pushedColour = 0, rotationColour = 0;

  int dragMode = 0;  // 0 none, 1 lens, 2 incision, 3 caliper mark
  int surgeonView = 0;
  double legendLines = 0.0;
  std::vector<CRect> m_ScaleLabels;  // the angle scale's labels of the last repaint (upright boxes)
  struct TurnedBox {
    CPoint centre;
    int turn, halfWidth, halfHeight;
  };
  std::vector<TurnedBox> m_ScaleLabelShapes;  // the same labels as turned
  std::vector<TurnedBox> m_AngleLabelShapes;  // the axis and incision labels drawn so far in this repaint
  CString rotationText;
  int rotationClockwise = 0;
  int caliperMark = 0;
  int caliperPushed = 0;
  int recalcPlacement = 0;
  CEyeImage* drawnImage = nullptr;

  CBtn viewButton, toolButton, alignmentButton;
  CBtn* rotateMinusButton = nullptr;
  CBtn* rotatePlusButton = nullptr;
  CButton recalculateBox, scaleRangeBox;

  void RepaintMemDC() override;
  void HandleMouseWheel(UINT flags, short delta, int x, int y) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

  void DrawEyeImage();
  void DrawAxialMap();
  void DrawOpticDisk();
  void DrawAngleScale();
  void DrawIncision();
  void DrawPreCornealAxis();
  void DrawPreInternalAxis();
  void DrawPreEntireAxis();
  void DrawPostCornealAxis();
  void DrawPostInternalAxis();
  void DrawPostEntireAxis();
  void DrawIclAxes();
  void DrawLens();
  void DrawCaliper();
  void DrawProtractor();
  void DrawLegend();
  void DrawCentreCross();

  // The overlays over the picture kept by the last full repaint, as drags and the wheel draw.
  void QuickRedraw();
  // Pushes the other caliper mark along when the dragged one reaches it on its side of axis A.
  void PushCaliperMark(int axisA, int cursor);
  // The code of reference marks 1 to 3 (mark3 370 when there are only two).
  static int EncodeReferenceMarks(int mark1, int mark2, int mark3);
  // The marks 1 to 3 of a reference-mark code; mark 3 is -1 when the code carries only two.
  static void DecodeReferenceMarks(int code, int* mark1, int* mark2, int* mark3);

  // The pixel of the eye point at r µm along angle degrees, in the current view.
  CPoint EyePixel(double r, int angle) const;
  // The turn of an angle label along direction a: it reads along the radial.
  static int LabelTurn(int a, int surgeonView);
  // The label class of an incision at b: 0 far out, 1 nearer, 2 nearest, by the legend height.
  static int IncisionLabelClass(int b, int surgeonView, double legendLines);
  // Step and base of the axial map's classes around the apex power p; step 0 for a flat map.
  static void AxialClasses(double p, double minimum, double maximum, double* step, double* base);
  // The whole degree of the eye point under a pixel, 0..359, and its squared radius (µm²).
  void CursorPolar(int x, int y, int* angle, double* q) const;

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void OnToggleView();
  void OnToolButton();
  void PostTogglePlanView();
  void OnRecalculateCheck();
  void OnScaleRangeCheck();
  void OnRotatePlus();
  void OnRotateMinus();
  void Rotate(int step);
  // The caliper's reference axis of the record's mode, 0..179; FALSE in other modes.
  BOOL CaliperAxis(int* axisA) const;
  void NotifyPlanChanged();
  // The largest height up to height at which text fits in width pixels.
  int FitHeight(const CString& text, int height, int width);
  // The overlays from the angle scale on, in the order a full repaint draws them (lensFirst:
  // the quick redraw's order of the lens and the ICL axes).
  void DrawOverlays(bool lensFirst);

  void MakeCheckBox(CButton& box, UINT id, const RECT& rect, bool visible);
  void Radial(int angle, double r1, double r2, int width, COLORREF colour, int shift = 0);
  void Dot(double r, int angle, COLORREF colour);
  void Dashes(int angle, double lastEnd, COLORREF colour);
  // Moved inward along its direction, as little as it takes, off an orientation word.
  void AngleLabel(int value, double r, int angle, COLORREF colour);
  // A radial line broken where it would cross a label of the angle scale.
  void RadialAroundLabels(int angle, double r1, double r2, int width, COLORREF colour);
  // Where the orientation words go: temporal or nasal at the left and right edges (turned
  // upright), superior or inferior centred on the top and bottom rows.
  void PlaceOrientationWords();
  // The buttons shown over the plan, in its client coordinates.
  std::vector<CRect> ShownButtonRects();
  void Arc(double cxUm, double cyUm, int radius, int width, int from, int to, COLORREF colour);

  struct Word {
    CString text;
    CRect box;
    bool upright;  // turned by 90°, centred in box
  };
  Word m_Words[4];
  CEyeImage* m_colourCopy = nullptr;  // the colour picture with the detection the plan needs
  int m_bw = 0, m_bh = 0;
};
