// A wavefront exam paired with a topography exam of the same eye.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/String.h"

// A wavefront exam and a topography exam make a pair only when they are of one eye: the
// combined optics subtract the cornea from the whole eye.
bool ExamsOfOneEye(const CExamHeader& wf, const CExamHeader& ct);
// The message where two exams of different eyes are not taken as a pair.
CString OtherEyePairText(const CExamHeader& wf, const CExamHeader& ct);

// The topography picture shows the limbus better: when the two limbus results differ, the
// wavefront exam takes the topography limbus (placed relative to its own vertex), recomputes
// its angles and is stored again. The limbus found flag is taken over in every case.
void CopyLimbusFromCTExam(CWFExam& wf, const CCTExam& ct);

// The angles measured again, their lines in the results text written once: every road that
// measures a pair again (a screen opened, a workbook row) cuts the old lines first.
void RemeasureAngleKappaAlpha(CExam& exam);
