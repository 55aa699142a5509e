// The planner's eye image over the whole main window: magnified in 15 cached steps and panned,
// with the angle scale round the vertex, the detected features and rulers, and by edition the
// placement axis with its reference marks or the two caliper marks, which are edited by dragging
// and kept in the exam's pre-operative record.
#pragma once

#include "display/Btn.h"
#include "display/EyeFeatures.h"
#include "display/MemWnd.h"
#include "database/DicomPatientRecord.h"

#include <memory>
#include <vector>

class CCTExam;
class CEyeImage;
class CXPMenu;

enum : UINT {
  IDC_BIG_EXIT = 308,
  IDC_BIG_DYNAMIC_IMAGE = 309,
  IDC_BIG_DYNAMIC_SCALE = 310,
  IDC_BIG_SHOW_LIMBUS = 320,
  IDC_BIG_SHOW_PUPIL = 321,
  IDC_BIG_SHOW_RADIAL_RULER = 326,
  IDC_BIG_SHOW_LINEAR_RULER = 327,
  IDC_BIG_EDIT_IMAGE = 5051,
  IDC_BIG_SAVE = 1065,
  IDC_BIG_PRINT = 1066,
};

class CPlanBigWnd : public CMemWnd {
public:
  static constexpr int kLevels = 15;

  // exam is not owned; its colour image (or the infrared one) is shown and its record edited.
  CPlanBigWnd(CWnd* parent, const RECT* rect, DicomPatientRecord patient, CCTExam* exam);
  ~CPlanBigWnd() override;

  void FreeZoomCache();
  void RepaintMemDC() override;
  void HandleMouseWheel(UINT flags, short delta, int x, int y) override;
  virtual void BuildContextMenu();
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnRButtonUp(UINT flags, CPoint point) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void BuildBasePicture();
  void DrawZoomedImage();
  void DrawZoomedPixels();
  void DrawAngleScale();
  void DrawCaliper();
  void DrawCaliperHandle(double length, int angle);
  void DrawReferenceMark(int angle, int isMark, const CString& label, double length);
  void DrawReferenceMarkArc(int placementAngle, int markAngle, int markNumber, double d0, double d1, double d2, double d3);
  void DrawPupil();
  void DrawLimbus();
  void DrawRadialRuler();
  void DrawLinearRuler();
  void DrawVertex();
  void DrawTexts();

  static int EncodeReferenceMarks(int a1, int a2, int a3);
  static void DecodeReferenceMarks(int code, int* a1, int* a2, int* a3);

  // f = 1.05 to the power of the level.
  double Magnification() const;
  EyeMapping Mapping() const;
  // The vertex on the window (the image centre without one): the tools' centre C.
  POINT ToolCentre() const;
  bool InContent(int x, int y) const
  {
    return x > contentLeft && x < contentRight && y > contentTop && y < contentBottom;
  }

  // Where the zoom buffers come from; tests make it fail.
  using BufferAllocator = BYTE* (*)(size_t bytes);
  static BufferAllocator s_AllocateBuffer;
  // Zoom buffers held by every view together; a closed view leaves none.
  static int LiveZoomBuffers();

  CCTExam* exam = nullptr;
  int zoomLevel = 0;
  int scaleStep = 0;
  COLORREF lensAxisColour = RGB(159, 127, 0);
  COLORREF pushedCaliperColour = RGB(255, 128, 0);
  COLORREF caliperColour = RGB(230, 180, 60);
  DicomPatientRecord patient;
  int lastZoomLevel = 0;
  double fieldHeight = 12000.0;
  double fieldWidth = 0.0;
  double kx = 0.0;
  double ky = 0.0;
  double origin[2] = {0.0, 0.0};
  double contentOffset[2] = {0.0, 0.0};
  int pressOrigin[2] = {0, 0};
  CEyeImage* image = nullptr;  // the view's own copy of the exam's colour or infrared picture
  std::unique_ptr<CEyeImage> shownImage;
  std::vector<BYTE> basePicture;  // the memory picture's bytes at level 0
  struct BufferFree {
    void operator()(BYTE* p) const;
  };
  std::unique_ptr<BYTE[], BufferFree> zoomBuffers[kLevels];
  double levelOrigins[kLevels][2] = {};
  int levelCached[kLevels] = {};
  int selectedMark = 0;
  int dragLock = 0;
  int pictureBytes = 0;
  // Placement axis and reference marks 1 to 3, or the two caliper handles, by edition.
  struct MarkSlot {
    int angle = -1;  // -1 empty
    double length = 0.0;
  };
  MarkSlot marks[4];
  int contentTop = 0, contentBottom = 0, contentLeft = 0, contentRight = 0, contentHeight = 0, contentWidth = 0;
  int dynamicImage = 1, dynamicScale = 0, showMarks = 0, showPupil = 1, showLimbus = 1, showRadialRuler = 1,
      showLinearRuler = 1, showCaliper = 0, caliperPushed = 0, buttonDown = 0, panArmed = 0;
  int pressPoint[2] = {0, 0};
  int pan[2] = {0, 0};
  CBtn checkMark1, checkMark2, saveButton, printButton, toolButton, exitButton;
  CRect checkRect1, checkRect2, modeRect1, modeRect2, nameRect, idRect, eyeRect, axisRect, rulerRect[4];
  CXPMenu* menu = nullptr;

private:
  bool InModeRow(int row, int x, int y) const;
  // The layers of a full repaint after the background.
  void DrawLayers();
  // The layers in the order a caliper drag redraws them.
  void DrawCaliperLayers();
  // The layers in the order a reference mark edit redraws them.
  void DrawMarkLayers();
  // The pointer in µm from C on the screen's scale, its whole degree and squared distance.
  void PointerPolar(int x, int y, int* angle, double* q) const;
  // The caliper's lens axis by the record's mode, 0..179; false in other modes.
  bool LensAxis(int* axis) const;
  void DragCaliper(int x, int y);
  void EditReferenceMarks(int x, int y);
  void StoreMarks(bool removed);
  void SetHandCursor(bool hand);

  void PostTogglePlanView();
  void OnDynamicImage();
  void OnDynamicScale();
  void OnToggle(UINT id);
  void OnToolButton();
  void OnEditImage();
  void OnSaveScreen();
  void OnPrintScreen();
};
