// The frame of the four eye-image review dialogs: the working copy of the exam's eye image, the
// window laid out by screen size, the picture rebuilt 1:1 with the found features drawn over it,
// the feature groups and their choices, the wheel, the keyboard and OK/Cancel. The caller's image
// changes only on OK, by one whole copy of the working image.
#pragma once

#include "display/MemWnd.h"
#include "exam/EyeImage.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CAcceleratorTable;

// Control ids of the review templates.
enum : int {
  IDC_IR_PUPIL = 7080, IDC_IR_PUPIL_ORIGINAL = 7081, IDC_IR_NO_PUPIL = 7082, IDC_IR_PUPIL_AUTO = 7083,
  IDC_IR_PUPIL_MANUAL = 7084,
  IDC_IR_LIMBUS = 7085, IDC_IR_LIMBUS_ORIGINAL = 7086, IDC_IR_NO_LIMBUS = 7087, IDC_IR_LIMBUS_AUTO = 7088,
  IDC_IR_LIMBUS_MANUAL = 7089,
  IDC_IR_RINGS = 7090, IDC_IR_RINGS_ORIGINAL = 7091, IDC_IR_NO_RINGS = 7092, IDC_IR_RINGS_AUTO = 7093,
  IDC_IR_RINGS_MANUAL = 7094,
  IDC_IR_VERTEX = 7095, IDC_IR_VERTEX_ORIGINAL = 7096, IDC_IR_NO_VERTEX = 7097, IDC_IR_VERTEX_AUTO = 7098,
  IDC_IR_VERTEX_MANUAL = 7099,
  IDC_IR_RADIAL_RULER = 7100, IDC_IR_DISK = 7101, IDC_IR_LINEAR_RULER = 7102,
  IDC_IR_RADIAL_ORIGINAL = 7114, IDC_IR_RADIAL_NO = 7115, IDC_IR_LINEAR_ORIGINAL = 7116,
  IDC_IR_RADIAL_MANUAL = 7117, IDC_IR_DISK_ORIGINAL = 7118, IDC_IR_DISK_NO = 7119, IDC_IR_DISK_AUTO = 7120,
  IDC_IR_DISK_MANUAL = 7121, IDC_IR_LINEAR_NO = 7122, IDC_IR_LINEAR_MANUAL = 7123,
  IDC_IR_STATUS = 8253,
  IDC_IR_SHOW_PUPIL = 8254, IDC_IR_SHOW_LIMBUS = 8255, IDC_IR_SHOW_VERTEX = 8256,
  IDC_IR_SHOW_RADIAL = 8257, IDC_IR_SHOW_LINEAR = 8258, IDC_IR_SHOW_DISK = 8259,
  IDC_IR_DISK_STATUS = 8260, IDC_IR_DISK_LABEL = 8261, IDC_IR_DISK_UNIT = 8262, IDC_IR_DISK_EDIT = 8263,
  IDC_IR_DISK_SET = 8264, IDC_IR_RULE = 8265, IDC_IR_INNER_LABEL = 8266, IDC_IR_INNER_UNIT = 8267,
  IDC_IR_INNER_EDIT = 8268, IDC_IR_LIMBUS_NOTE = 8484,
};

// The number test of the disk boxes: digits and at most one decimal point (the empty text passes).
bool IsNumberText(const CString& text);

// The diagnostics toggle of accelerator table 135 (Ctrl+D).
constexpr UINT ID_IR_TOGGLE_DIAGNOSTICS = 32904;

class CImageReviewDlg : public CDialog {
public:
  enum class Variant { Dlg, Dlg1, Dlg2, Dlg3 };
  enum Choice { ChoiceOriginal = 1, ChoiceNo = 2, ChoiceAuto = 3, ChoiceManual = 4 };
  enum Feature { FeaturePupil, FeatureLimbus, FeatureRings, FeatureVertex };

  ~CImageReviewDlg() override;

  // A dialog made without an image opens nothing and ends with IDCANCEL.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void RedrawImage();
  void OnToggleDiagnostics();
  void OnShowOption();
  void HideDiskInputs();

  // The groups' selectors, choices and deselect routines.
  void OnPupil();
  void OnPupilOriginal();
  void OnNoPupil();
  void OnPupilAuto();
  void OnPupilManual();
  void OnLimbus();
  void OnLimbusOriginal();
  void OnNoLimbus();
  void OnLimbusAuto();
  void OnLimbusManual();
  void OnRings();
  void OnRingsOriginal();
  void OnNoRings();
  void OnRingsAuto();
  void OnRingsManual();
  void OnVertex();
  void OnVertexOriginal();
  void OnNoVertex();
  void OnVertexAuto();
  void OnVertexManual();
  void DeselectPupilGroup();
  void DeselectLimbusGroup();
  void DeselectRingsGroup();
  void DeselectVertexGroup();
  void DeselectRadialRulerGroup();
  void DeselectLinearRulerGroup();
  void DeselectDiskGroup();

  // The rulers and the measuring disk: selectors, choices and the disk's Set button.
  void OnRadialRuler();
  void OnRadialRulerOriginal();
  void OnNoRadialRuler();
  void OnRadialRulerManual();
  void OnLinearRuler();
  void OnLinearRulerOriginal();
  void OnNoLinearRuler();
  void OnLinearRulerManual();
  void OnDisk();
  void OnDiskOriginal();
  void OnNoDisk();
  void OnDiskAuto();
  void OnDiskManual();
  void OnSetDisk();

  // The drawing steps, each on the memory picture.
  void DrawPupil(CMDC& dc);
  void DrawLimbus(CMDC& dc);
  void DrawRings(CMDC& dc);
  void DrawVertex(CMDC& dc);
  void DrawRadialRuler(CMDC& dc);
  void DrawLinearRuler(CMDC& dc);
  void DrawDisk(CMDC& dc);

  // Micrometres from the picture centre to a picture pixel, and a client point to micrometres.
  CPoint ToPixel(double x, double y) const;
  bool ClientToMicrons(CPoint point, double* x, double* y) const;

  Variant GetVariant() const { return m_variant; }
  bool HasShowBoxes() const { return m_variant != Variant::Dlg; }
  bool HasDisk() const { return m_variant == Variant::Dlg1 || m_variant == Variant::Dlg3; }
  bool HasRulers() const { return m_variant != Variant::Dlg; }
  bool IsSelected(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
  // The wheel count of the dialog's class.
  virtual int& WheelCountOfClass() = 0;

  CEyeImage* ExamImage = nullptr;
  CEyeImage Image;
  int IsWFImage = 0;  // CImageDlg
  int IsIRImage = 0;  // CImageDlg1, CImageDlg2
  const CAcceleratorTable* Accel = nullptr;  // CImageDlg, CImageDlg2
  int ShowDiagnostics = 0;
  int LastWheelCount = 0;
  int ImageWidth = 0, ImageHeight = 0;
  int ImageLeft = 0, ImageTop = 0;
  double FieldOfViewX = 0.0, FieldOfViewY = 0.0;
  double PixelsPerUmX = 0.0, PixelsPerUmY = 0.0;
  double CentreX = 0.0, CentreY = 0.0;
  CMDC MemDC;
  CMRgn ImageRegion;
  int PupilChoice = ChoiceOriginal, LimbusChoice = ChoiceOriginal, RingsChoice = ChoiceOriginal,
      VertexChoice = ChoiceOriginal;
  int RadialRulerChoice = ChoiceOriginal, LinearRulerChoice = ChoiceOriginal, DiskChoice = ChoiceOriginal;
  double PressX = 0.0, PressY = 0.0, CursorX = 0.0, CursorY = 0.0;
  CStatic StatusText;
  CRect StatusRectDisk{0, 0, 0, 0}, StatusRectWide{0, 0, 0, 0};
  // The disk's working values, kept for the disk editing.
  double LastDiskRadius = -1.0, LastDiskInnerRadius = -1.0;
  int DiskMaskValid = 0;
  // A disk drag is under way; its anchor may lie anywhere, the centre column included.
  int DiskDragAnchor = 0;
  double DiskDragX = 0.0, DiskDragY = 0.0;
  // Ring membership of the disk's bounding square, column by column, for the radii it was made for.
  std::vector<unsigned char> DiskMask;

protected:
  CImageReviewDlg(Variant variant, const DialogTemplate& dialogTemplate, CWnd* parent, CEyeImage* image,
                  const char* sourceFile, int sourceLine);
  void LayoutControls();
  // Copies the second image in CImageDlg3.
  virtual void CopyWorkingImages();

private:
  enum class EditMode { None, Pupil, Limbus, Vertex, RadialRuler, LinearRuler, Disk };
  enum class Overlay { RadialRuler, LinearRuler, Disk };
  EditMode ActiveEditMode() const;
  void LinearRulerMidpoint(double* x, double* y) const;
  void ApplyWheelStep(Feature feature);
  void SelectOverlayGroup(Overlay overlay);
  void RulerOriginal(Overlay overlay);
  void ClearRuler(Overlay overlay);
  void CheckOverlayChoice(Overlay overlay, int choice);
  void SetAutoDisk(bool inlaySize);
  void ShowDiskControls(bool withInputs);
  void SetInnerLimitText(double limit, bool zeroDisables, bool zeroShowsNought);
  void EmptyStatusUnlessDiskKept();
  bool OverlayNotDrawn(Overlay overlay);
  BOOL PreTranslateDiskBoxes(MSG* msg);
  void DrawRotatedLabel(CMDC& dc, const CString& text, int x, int y, int angle, COLORREF colour);
  struct Group {
    int selector;
    int choices[4];
    int choiceCount;
  };
  static const Group& GroupOf(Feature feature);
  int& ChoiceOf(Feature feature);
  const char* FeatureName(Feature feature) const;
  void DeselectGroup(int selector, const int* choices, int count);
  void SelectGroup(Feature feature);
  void CheckChoice(Feature feature, int choice);
  void ApplyChoice(Feature feature, int choice);
  void Original(Feature feature);
  void No(Feature feature);
  void Auto(Feature feature);
  void Manual(Feature feature);
  void FindLimbusOnEnhancedCopy();
  void MoveControl(int id, int x, int y);
  int PlaceGroup(const int* ids, int count, int y, int step);
  void SetStatus(const CString& text);
  void KeepStatusWhenNotDrawing(Feature feature);
  bool IsShown(Feature feature) const;
  void DrawCentreCross(CMDC& dc);
  void DrawCross(CMDC& dc, CPoint at, COLORREF colour);
  void DrawOutline(CMDC& dc, const double* radii, double cx, double cy, COLORREF colour);
  void DrawDiagnosticCircle(CMDC& dc, double radius);
  void DrawHistogram(CMDC& dc, int marker);
  void DrawPupilDiagnostics(CMDC& dc);
  void DrawRingsDiagnostics(CMDC& dc);
  void CopyPixels();

  Variant m_variant;
  CFont m_noteFont;
  int m_diskMaskR = -1, m_diskMaskRi = -1;
  CString m_status;
  bool m_statusKnown = false;
};
