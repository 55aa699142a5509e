// The angle kappa and alpha screen: one wavefront exam with its eye image, on which vertex,
// pupil, limbus, rulers and disk are measured, beside the angle panel. The topography exam of the
// same eye lends its limbus and is the second picture of the eye-image review; it shows no map.
#pragma once

#include "screens/wavefront/WFSingleSumWnd.h"

class CCTExam;

class CWFCTAngleSumWnd : public CWFSingleSumWnd {
public:
  // ctExam may be null: the exam then keeps its own limbus and angles.
  CWFCTAngleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam, CCTExam* ctExam,
                   CMapSettings* records);

  CCTExam* ctExam;

protected:
  void DrawExamPanel() override;
  CEyeImage* SecondReviewImage() override;
};
