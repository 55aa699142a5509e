// A wavefront exam paired with a topography exam of the same eye.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"

// The topography picture shows the limbus better: when the two limbus results differ, the
// wavefront exam takes the topography limbus (placed relative to its own vertex), recomputes
// its angles and is stored again. The limbus found flag is taken over in every case.
void CopyLimbusFromCTExam(CWFExam& wf, const CCTExam& ct);
