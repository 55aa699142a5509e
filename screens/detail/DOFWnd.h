// The through-focus visual Strehl curve of one exam against defocus, on an absolute scale or
// relative to its peak, with the depth of focus read at a level the operator clicks and a cursor
// that follows the mouse.
#pragma once

#include "display/DispWnd.h"
#include "exam/CubicSpline.h"
#include "foundation/Structures.h"

#include <vector>

enum : UINT { IDC_DOF_ABS_REL = 405 };

// A through-focus curve: the spline through its knots and its samples every 0.002 D from -3 to
// +3 D, with the first of its largest samples as the peak. A spline that cannot be built leaves
// every sample and the peak at 0.
struct CDofCurve {
  static constexpr int kHalf = 1500;
  static constexpr double kStep = 3.0 / 1500;

  CCubicSpline spline;
  double samples[2 * kHalf + 1] = {};
  int peakIndex = 0;
  double peakDefocus = 0.0;
  double peakValue = 0.0;
  double curveMin = 0.0;

  // The caller's knots are copied: building sorts them.
  void Build(const Matrix<double>& defocus, const Matrix<double>& value);
  // The same, never taken from the curves built before.
  void BuildFromKnots(const Matrix<double>& defocus, const Matrix<double>& value);
  int Built() const { return spline.m_count >= 4; }
  double Sample(int i) const { return samples[i + kHalf]; }
  double Value(double d) const;
  // For points in order: the spline interval of the last one (-1 at first).
  double Value(double d, int& interval) const;
  // The axis the knots span (-3 .. +3 D without a spline).
  double FirstKnot() const { return Built() ? spline.m_x[0] : -3.0; }
  double LastKnot() const { return Built() ? spline.m_x[spline.m_count - 1] : 3.0; }
  // Where the curve, going down and up from its peak, meets level × peak: sample indices, or
  // none (returned false) for a peak of 0 or a curve that stays above it within -3 .. +3 D.
  bool LeftCrossing(double level, int& n) const;
  bool RightCrossing(double level, int& n) const;
};

// What the plots draw in on screen and while printing (then on white, with black for white,
// light grey grid lines and orange for yellow).
struct CDofColors {
  COLORREF back, ink, grid, gridMiddle, yellow;
  static CDofColors Current();
};

// A label centred in rect, the rect widened about its centre when the text is wider, so that
// large fonts in small windows are not cut.
void DrawCentredLabel(CMDC& dc, const CString& text, const RECT& rect, CFont& font, COLORREF color);

// Where a depth-of-focus label of that font goes: under its level line at y0, centred on m; where
// a curve as drawn (its points in order) would run through it, moved aside along that row (then
// lower) to the nearest place within left .. right above bottom where every curve and the avoided
// box pass clear of it. The first place when there is none.
CRect PlaceClearOfCurves(CMDC& dc, CFont& font, const CString& text, int m, int y0,
                         const std::vector<const std::vector<POINT>*>& curves, const CRect& avoid, int left, int right, int bottom);

class CDOFWnd : public CDispWnd {
public:
  CDOFWnd(const RECT& rect, const Matrix<double>& defocus, const Matrix<double>& value, CWnd* parent);
  ~CDOFWnd() override;

  CDofCurve curve;
  int absoluteMode = 1;
  double level = 0.5;  // of the peak value; 1e9: none
  int cursorX = 1000000000;
  int left = 0, right = 0, top = 0, bottom = 0;
  int mouseX = 0, mouseY = 0;
  CBtn* absRelButton = nullptr;

  void CreateAbsRelButton();
  void OnAbsRelButton();

  void RepaintMemDC() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The picture of the switch button for the mode, normal-size flag and screen width.
  static int AbsRelPictureId(int absolute, int normalSize, int screenWidth);

private:
  double PixelsPerDioptre() const;
  // 0 when the relative scale has no peak to measure by.
  double PixelsPerUnit() const;
  int ValueY(double v, double ppu) const;
  int DefocusX(double d, double ppd) const;
  void DrawGrid(const CDofColors& c, CFont& tick, CFont& small, int smallHeight);
  void DrawCurve(const CDofColors& c, CFont& small, int smallHeight, double ppd, double ppu);
  void DrawLevel(const CDofColors& c, CFont& small, CFont& large, double ppd, double ppu);

  std::vector<POINT> curvePoints;  // the curve as last drawn, which its labels keep clear of
};

// Registers the switch button's pictures (once is enough; again is harmless).
void RegisterDofPictures();
