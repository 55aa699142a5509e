#include "screens/combined/WFCTAngleSumWnd.h"

#include "exam/CTExam.h"
#include "exam/ExamPairing.h"
#include "exam/WFExam.h"

CWFCTAngleSumWnd::CWFCTAngleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfExam, CCTExam* ct,
                                   CMapSettings* records)
    : CWFSingleSumWnd(parent, rect, patient, wfExam, records, kAngleKappa, LayoutOnly{}), ctExam(ct)
{
  m_WithLimbus = 1;
  // The topography picture finds the limbus more reliably; the angles follow the copied one.
  if (exam && ctExam) CopyLimbusFromCTExam(*exam, *ctExam);
  OpenScreen();
}

void CWFCTAngleSumWnd::DrawExamPanel() { DrawAngleWFInfo(exam, m_InfoRect); }

CEyeImage* CWFCTAngleSumWnd::SecondReviewImage() { return ctExam ? &ctExam->m_eyeImage : nullptr; }
