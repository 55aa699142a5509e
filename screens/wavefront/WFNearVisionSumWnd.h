// One wavefront exam seen at far and, without accommodation, at a near point chosen on a slider:
// the far letter beside the near letter and transfer function; "Compare" puts another exam of
// the patient at far.
#pragma once

#include "display/HorSliderCtrl.h"
#include "screens/summary/SumWnd.h"

class CWFExam;

class CWFNearVisionSumWnd : public CSumWnd {
public:
  // Both exams are the screen's own and go with it; examCount is the patient's number of
  // wavefront exams and currentNumber the list number of the one the main window selected.
  CWFNearVisionSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* farExam, CWFExam* nearExam,
                      int examCount, int currentNumber);
  ~CWFNearVisionSumWnd() override;

  static constexpr UINT kCompareId = 419;
  static constexpr UINT kSliderId = 420;
  // The slider's title at a near point, D.
  static CString NearPointTitle(double dioptres);

  CRect m_LeftFrame, m_RightFrame;
  int m_ExamCount;
  int m_CurrentExamNumber;
  double m_BaseDefocus = 0.0;  // the near exam's defocus term as loaded
  double m_NearPointD = 1.25;
  CWFExam* m_pFarExam;
  CWFExam* m_pNearExam;
  CBtn m_CompareButton;
  CHorSliderCtrl m_Slider;

  void RepaintMemDC() override;
  void DrawOverlay() override;
  CMapSettings* GetActiveMapSettings() override { return &m_PrivateMapSettings; }
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Simulated Near Vision Display"; }

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
  LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  void OnCompare();

private:
  void DrawSlider();
  void DrawFrames();
  // The cells rebuilt: the near letter and transfer function, and with far the far letter.
  void BuildCells(bool far);
  // A new near point: the near cells rebuilt and shown; the far letter does not see it.
  void StepNearPoint();
  // The common zone of the two exams becomes the record's zone and the largest a button reaches.
  void TakeCommonZone();
};
