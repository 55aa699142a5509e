// The iris imaging and alignment overlay: one topography exam's eye image over the whole display
// area at 12 mm across the window height, with what was detected and placed on it, a degree ring
// round the corneal vertex and two rays from the vertex whose angle it reads. The wheel zooms the
// picture (15 cached levels) or sizes the ring, a drag pans the picture or places the rays.
#pragma once

#include "display/EyeFeatures.h"
#include "display/MemWnd.h"

#include <memory>
#include <vector>

class CBtn;
class CCTExam;
class CEyeImage;
class CXPMenu;

enum : UINT {
  IDC_DYNAMIC_IMAGE = 309, IDC_DYNAMIC_SCALE = 310, IDC_SHOW_LIMBUS = 320, IDC_SHOW_PUPIL = 321,
  IDC_SHOW_RADIAL_RULER = 326, IDC_SHOW_LINEAR_RULER = 327, IDC_SHOW_DISK = 384, IDC_IRIS_IMAGING = 307,
  IDC_EDIT_EYE_IMAGE = 5051, IDC_IRIS_RETURN_TO_DEFAULT = 351,
};

class CCTBrennAliWnd : public CMemWnd {
public:
  static constexpr int kLevels = 15;

  // exam is not owned; mode only decides the menu's "Return to default".
  CCTBrennAliWnd(CWnd* parent, const RECT& rect, CCTExam* exam, int mode);
  ~CCTBrennAliWnd() override;

  // The cached level pictures go; levels are then drawn from the base picture.
  void FreeFrameBuffers();
  void RepaintMemDC() override;
  void HandleMouseWheel(UINT flags, short delta, int x, int y) override;
  virtual void BuildContextMenu();

  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Image µm to window pixels at the current level.
  EyeMapping Mapping() const;
  // The vertex on the window, or the view centre without one.
  POINT Vertex() const;
  double Zoom() const;
  int RingRadius() const { return 4000 + 100 * m_RingStep; }
  bool InPicture(int x, int y) const { return x > m_x0 && x < m_x1 && y > m_y0 && y < m_y0 + m_rh; }

  // Where the frame buffers come from; tests make it fail.
  using FrameAllocator = BYTE* (*)(size_t bytes);
  static FrameAllocator s_AllocateFrame;

  CCTExam* m_Exam = nullptr;
  CEyeImage* m_Image = nullptr;  // the overlay's own copy of the exam's colour or infrared picture
  std::unique_ptr<CEyeImage> m_ShownImage;
  int m_Mode = 0;
  int m_DisplayId = 0;
  int m_SubDisplay = 0;

  CMDC m_Base;
  int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_rw = 0, m_rh = 0;
  double m_OffX = 0.0, m_OffY = 0.0;
  double m_sx = 0.0, m_sy = 0.0;
  double m_cx = 0.0, m_cy = 0.0;
  int m_Level = 0;
  int m_RememberedLevel = 0;
  int m_RingStep = 0;
  std::unique_ptr<BYTE[]> m_Frames[kLevels];
  int m_Filled[kLevels] = {};
  double m_LevelCentre[kLevels][2] = {};
  int m_PanX = 0, m_PanY = 0;
  int m_PanArmed = 0, m_ButtonDown = 0;
  CPoint m_Press{0, 0};
  int m_PressOffX = 0, m_PressOffY = 0;
  int m_DynamicImage = 1, m_DynamicScale = 0;
  int m_ShowLimbus = 1, m_ShowPupil = 1, m_ShowRadialRuler = 1, m_ShowLinearRuler = 1, m_ShowDisk = 1;
  int m_RaysShown = 0;
  int m_RayAngle[2] = {0, 0};
  std::vector<CRect> m_RingLabels;  // where the degree ring's labels went at the last repaint
  double m_RayLength[2] = {0.0, 0.0};
  COLORREF m_RayColor[2] = {RGB(255, 0, 255), RGB(0, 255, 255)};
  CBtn* m_Marker[2] = {nullptr, nullptr};
  CXPMenu* m_pMenu = nullptr;
  CRect m_MarkerRect[2], m_ModeRect[2], m_NameRect, m_IdRect, m_EyeRect;
  CRect m_LinearRect[2], m_RadialRect[2], m_DiskRect[3];

private:
  void RenderBasePicture();
  void Layout();
  void DrawZoomedPicture();
  void DrawRayAngle();
  // Over the picture, its tints and the features, so that nothing washes it out.
  void DrawRayAngleText();
  void DrawRay(int which);
  void DrawDegreeRing();
  void DrawFeatures();
  void DrawTexts();
  void Redraw();
  void SetCursorFor(bool inside);
  void PlaceRay(int x, int y);

  void SelectMode(int scale);
  void OnDynamicImage();
  void OnDynamicScale();
  void OnToggle(UINT id);
  void OnDisplayCommand(UINT id);
  void OnReturnToDefault();
  void OnEditImage();
};
