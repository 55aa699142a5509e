// The wavefront summary screen of one exam: four child displays in a two-by-two grid on the left
// two thirds and the detailed wavefront panel on the right. Its screen kind picks the display
// set whose defaults "Return to default" restores.
#pragma once

#include "foundation/Structures.h"
#include "screens/summary/SumWnd.h"

class CEyeImage;
class CWFExam;

class CWFSingleSumWnd : public CSumWnd {
public:
  // Screen kinds with built-in defaults.
  enum { kAcuitySet = 0, kWavefrontSet = 1, kAngleKappa = 2, kDepthOfFocus = 4 };

  CWFSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* exam, CMapSettings* records,
                  int screenKind);
  ~CWFSingleSumWnd() override;

  int screenKind;
  int rulerShowFlags[3] = {1, 1, 1};
  CWFExam* exam;
  int examGuidCount = 0;
  GUID examGuids[1024] = {};
  Matrix<double> dofCurveX;
  Matrix<double> dofCurveY;
  RECT m_InfoRect = {};

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override;
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;

  bool IsAcuitySetMapAtDefault();
  bool IsAcuitySetLetterAtDefault();
  bool IsWavefrontSetAtDefault();
  bool IsEyeImageAtDefault();

  void OnSelectEyeImage();
  void OnEditEyeImage();
  void OnReturnToDefault();
  void OnRadialRuler();
  void OnLinearRuler();
  void OnDisk();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
  struct LayoutOnly {};
  // The screen kind, the stored inlay flags and the rectangles only: a screen that prepares its
  // exam first calls OpenScreen itself, once its own overrides are in place.
  CWFSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* exam, CMapSettings* records,
                  int screenKind, LayoutOnly);
  // The averaged exams, the zone, the children, the first picture; the window shown.
  void OpenScreen();
  // The text panel beside the children.
  virtual void DrawExamPanel();
  // The picture the eye-image review shows beside the exam's own; none here.
  virtual CEyeImage* SecondReviewImage() { return nullptr; }
  bool HasEyeImage() const;
  void Refresh();

  // The eye windows follow the records' limbus flag and the menus offer it.
  int m_WithLimbus = 0;

private:
  // The stored inlay-zone flags of this screen kind; null for kinds that keep none.
  int* StoredInlayFlags();
  // Builds the four children (active index 0 to 3, ending at 4).
  void BuildAll();
  void ToggleRuler(int which);
};

