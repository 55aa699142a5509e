// The eye window: a 13 mm field of an eye with its image, a colour map of a wavefront,
// refraction or corneal quantity over it, what was detected and marked, the colour scale and a
// cursor readout shared with the other displays of the screen; or the map's 3-D view.
#pragma once

#include "display/DispWnd.h"
#include "display/EyeFeatures.h"
#include "foundation/Map.h"
#include "foundation/Structures.h"

#include <cstdint>
#include <vector>

class CWFExam;
class CCTExam;
class CEyeImage;

// An extra circle of the creator: centre and radius in µm, its colour.
struct CCircle {
  double x = 0.0;
  double y = 0.0;
  double r = 0.0;
  COLORREF color = 0;
};

// The cursor every eye window broadcasts with WM_MAP_CURSOR: radius µm, angle radians.
struct CEyeWndCursor {
  double r;
  double a;
};
extern CEyeWndCursor g_EyeWndCursor;

enum : UINT { IDC_MIDDLE_UP = 3040, IDC_MIDDLE_DOWN = 3041, IDC_STEP_DOWN = 3044, IDC_STEP_UP = 3045, IDC_OKULIX = 355 };

class CEyeWnd : public CDispWnd {
public:
  CEyeWnd(const RECT& rect, CWnd* parent);
  ~CEyeWnd() override;

  CWFExam* m_pWFExam = nullptr;
  CCTExam* m_pCTExam = nullptr;
  Matrix<CCircle> m_Circles;
  CSquareMap m_Map;
  CPolarMap m_PolarMap;

  int m_ShowImage = 0;
  int m_ShowMap = 0;
  int m_ShowPupil = 0;
  int m_ShowVertex = 0;
  int m_ShowLensDots = 0;
  int m_ShowScanPoints = 0;
  int m_ShowRings = 0;
  int m_ShowLimbus = 0;
  int m_Fill3D = 0;
  int m_Grid3D = 0;
  int m_ShowNumbers = 0;
  int m_ShowSimKLines = 0;
  int m_ShowSimKAxes = 0;
  int m_ShowAxes = 0;
  int m_BlendMap = 0;
  int m_ShowRadialRuler = 0;
  int m_ShowLinearRuler = 0;
  int m_ShowDisk = 0;
  int m_ShowFlatAxis = 0;
  int m_ShowSteepAxis = 0;
  int m_NoTopAngleLabel = 0;

  double m_Middle = 0.0;
  double m_Step = 1.0;
  double m_Increment = 1.0;
  int m_ColorCount = 15;
  COLORREF m_Colors[21];
  CString m_Units;
  int m_Axis = 1000000000;

  // Geometry: pixels per µm, the field in µm, the centre in pixels.
  double m_k = 0.0;
  double m_FieldW = 0.0;
  double m_FieldH = 13000.0;
  double m_cx = 0.0;
  double m_cy = 0.0;

  CEyeWndCursor m_Cursor{0.0, 0.0};

  CBtn* m_MiddleUpButton = nullptr;
  CBtn* m_MiddleDownButton = nullptr;
  CBtn* m_OkulixButton = nullptr;
  CBtn* m_StepDownButton = nullptr;
  CBtn* m_StepUpButton = nullptr;

  void CreateScaleMiddleButtons();
  void CreateScaleStepButtons();
  void CreateOkulixButton();

  void RepaintMemDC() override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The colour scale. A damaged settings record can carry any count: it is held to 1..21.
  int ColorCount() const;
  // The colour bar's width for a window of that size: a tenth of it, but room for its labels
  // at a readable height where the field beside it stays as wide as it is high.
  static int ColorBandWidth(int width, int height);
  // Index into m_Colors of a value; with a step of 0 every value takes the middle colour.
  int ColorIndex(double value) const;
  COLORREF ValueColor(double value) const { return m_Colors[ColorIndex(value)]; }
  // The colour-bar label of a value by the display type ("" for types without one).
  CString ScaleLabel(double value) const;

protected:
  // The zone the grid, its ticks and labels are drawn at, in µm, and how much the picture is
  // magnified so that this zone takes the place of the 5 mm one.
  int m_ZoneRadius = 5000;
  double m_ZoneZoom = 1.0;
  // 1 for the zoned eye window: its grid pens scale with the height, every grid label turns
  // with its angle, the opacity scale reads in values, the keratometry blocks keep their rows
  // and the disk shows its gaps as bars.
  int m_Zoned = 0;
  // Where mouse moves leave the cursor whose address goes out with WM_MAP_CURSOR.
  CEyeWndCursor* m_CursorOut = &g_EyeWndCursor;

  // Image positions of this type's features (origin at its measurement centre) on the screen.
  EyeMapping Mapping() const;
  // The mapping of the rulers and the disk of an image this window draws them from.
  EyeMapping MarkMapping(const CEyeImage& marks) const;

private:
  // The exam image and measurement centre of this type; null when there is none.
  const CEyeImage* Image() const;
  void Centre(double& x, double& y) const;
  // The image whose rulers and disk are drawn: a corneal exam's colour image when it has one
  // (made in colour, with the infrared image's geometry), else Image().
  const CEyeImage* MarkImage(CEyeImage& colour) const;
  CEyeImage* MarkImage(CEyeImage& colour);
  POINT ToScreen(double x, double y) const;
  // An eye image position (µm from the picture centre) on the screen.
  POINT ImageToScreen(double x, double y) const;
  bool IsWF() const;
  bool IsCT() const;

  // Each returns the rectangle it drew over (the map: the square round its disc), empty for none.
  CRect DrawEyeImage();
  CRect DrawColorMap();
  void DrawPupil();
  void DrawLimbus();
  void DrawRings();
  void DrawMapNumbers();
  void DrawScanPoints();
  void DrawRulers();
  void DrawDisk();
  void DrawKeratometryTexts();
  // The keratometry picture's centre x: where the table's left column keeps a readable font.
  double KeratometryPictureX();
  void DrawGrid();
  void DrawVertex();
  void DrawLensDots();
  void DrawKeratometry();
  void DrawSimKAxes();
  void DrawAstigmatismAxes();
  void DrawCircles();
  void DrawNasalTemporal();
  struct SideWord {
    const wchar_t* text;
    int x;  // the column's centre
  };
  // "temporal" and "nasal" at the map's sides, left first; none where the eye is not known.
  std::vector<SideWord> SideWords() const;
  // The word's height and centre row clear of keepOut and the buttons; false where no stretch
  // of its column holds it readably.
  bool PlaceSideWord(const SideWord& w, const std::vector<CRect>& keepOut, int* size, int* at);
  void DrawColorBar();
  void DrawCurrentScanPoint();
  void DrawCursor();
  void RedrawCursor();
  // The 3-D view of m_PolarMap (its own source file); draws nothing when no context is had.
  void Draw3D();

  // The picture after a drawing stage, kept with the digest of everything the stage drew from:
  // a repaint with the same digest puts the kept picture back instead of drawing it again.
  struct KeptLayer {
    uint64_t key = 0;
    std::vector<BYTE> bits;
    CRect photo, map;  // where the eye image and the map lie on it
  };
  KeptLayer m_ImageLayer;  // the background and the eye image
  KeptLayer m_MapLayer;  // and the colour map over them
  // The background, the eye image and the colour map, from the kept layers where they still hold.
  void DrawImageAndMap();
  // The digests of the two layers; 0 where the stage draws nothing of its own.
  uint64_t ImageLayerKey() const;
  uint64_t MapLayerKey(uint64_t below) const;
  // The map's blend weight: half over a shown eye image, else whole.
  int MapAlpha() const;
  bool Restore(const KeptLayer& layer, uint64_t key);
  void Keep(KeptLayer& layer, uint64_t key);

  void OnMiddleUp();
  void OnMiddleDown();
  void OnStepUp();
  void OnStepDown();
  void OnOkulix();
  void ScaleChanged(UINT message, double value);
  LRESULT OnMapCursor(WPARAM wParam, LPARAM lParam);
};

// The types that draw each layer.
bool EyeTypeHasGrid(int type);
bool EyeTypeHas3D(int type);
