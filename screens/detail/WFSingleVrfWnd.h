// The wavefront verification display: a wavefront exam checked scan point by scan point. The eye
// image with the points, a spot diagram (or an opacity map or the colour image) and the two
// detector readings of the current point; the detailed text panel with the buttons that step
// through the points, switch shots and accept or reject a point, which re-fits the exam at once
// and saves a stored exam again. The defocus keys, the defocus sweep and the animated scan come
// as commands from the main window.
#pragma once

#include "display/Btn.h"
#include "screens/summary/SumWnd.h"

#include <memory>

class CEyeImage;
class CEyeWnd;
class CMFont;
class CRSDWnd;
class CScanPoint;
class CSquareMap;

// Registers the display's button pictures, the key its buttons find them by: the main window
// gives some of the same numbers to its own wide buttons.
void RegisterVerificationPictures();

enum : UINT {
  IDC_VRF_NEXT_POINT = 3051,
  IDC_VRF_PREVIOUS_POINT = 3052,
  IDC_VRF_ACCEPT_POINT = 3053,
  IDC_VRF_REJECT_POINT = 3054,
  IDC_VRF_FIRST_SHOT = 3056,
  IDC_VRF_SECOND_SHOT = 3057,
  ID_VRF_PREVIOUS_POINT_KEY = 32776,
  ID_VRF_NEXT_POINT_KEY = 32777,
  ID_VRF_DEFOCUS_DECREASE = 32780,
  ID_VRF_DEFOCUS_INCREASE = 32781,
  ID_VRF_DEFOCUS_RESET = 32782,
  ID_VRF_DEFOCUS_SWEEP = 32783,
  ID_VRF_ANIMATE_SCAN = 32786,
  ID_VRF_RETURN_TO_DEFAULT = 351,
  ID_VRF_SELECT_EYE_IMAGE = 352,
  ID_VRF_EDIT_LENS_DOTS = 5050,
  ID_VRF_EDIT_PUPIL = 5051,
};

// "Grade = %.1f" of the opacity grade of the map's defined cells.
CString OpacityGradeText(const CSquareMap& map);

class CWFSingleVrfWnd : public CSumWnd {
public:
  // The records are the four verification records, changed in place. exam is not owned.
  CWFSingleVrfWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* exam, CMapSettings* records,
                  int seriesIndex, int averagingFlag);
  ~CWFSingleVrfWnd() override;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"WF Verification Display"; }
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;

  int examGuidCount = 0;
  GUID examGuids[1024] = {};
  CWFExam* exam;
  CBtn firstShotButton;
  CBtn secondShotButton;
  CBtn previousPointButton;
  CBtn nextPointButton;
  CBtn acceptPointButton;
  CBtn rejectPointButton;
  RECT pointLabelRect = {};
  RECT rejectedLabelRect = {};
  int averagingFlag = 0;
  int seriesIndex = 0;
  int sweepDirection = 1;
  int sweepStep = 0;
  UINT_PTR sweepTimer = 0;
  int stepCount = 0;
  UINT_PTR stepTimer = 0;

  // The views of the current point: buttons, eye image rings, spot diagram or (on a shot
  // change) opacity map, the two readings, the labels.
  void UpdatePointViews(int shotChanged);
  // Accepts (1) or rejects (0) the current point and re-fits the exam.
  void SetPointAccepted(int accept);
  void DrawPointLabels();
  // What the animated-scan key does while no scan runs.
  void StartAnimatedScan();

  void OnNextPoint();
  void OnPreviousPoint();
  void OnAcceptPoint() { SetPointAccepted(1); }
  void OnRejectPoint() { SetPointAccepted(0); }
  void OnFirstShot();
  void OnSecondShot();
  void OnDefocusDecrease();
  void OnDefocusIncrease();
  void OnDefocusReset();
  void OnDefocusSweep();
  void OnAnimateScan();
  void OnReturnToDefault();
  void OnSelectEyeImage();
  void OnEditLensDots();
  void OnEditPupilAndVertex();
  void OnTimer(UINT_PTR id) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The current point; null for an exam without scan points.
  CScanPoint* CurrentPoint() const;
  // The spot diagram of sub-display 1, when it shows one.
  CRSDWnd* SpotDiagram() const;

protected:
  // The test window's construction: no patient header, no exam list, no series label, never saved.
  struct TestWindow {};
  CWFSingleVrfWnd(TestWindow, CWnd* parent, const RECT& rect, CWFExam* exam, CMapSettings* records);

  int m_testWindow = 0;

private:
  void Construct();
  void ComputeLayout();
  void CreateChildren();
  void DeleteChildren();
  void CreateButtons();
  void CreatePointButton(CBtn& button, UINT id, int left, int top, int side, const int (&pictures)[3],
                         const wchar_t* tip);
  void SelectShot(int shot);
  void StopTimers();
  void RedrawAll();
  void SaveIfStored();
  void SweepTick();
  void StepTick();
  CEyeWnd* CreateEyeImage(const RECT& rect, CMapSettings& record, int type);
  void FillOpacityMap(CEyeWnd& map);
  std::unique_ptr<CMFont> m_labelFont;
};
