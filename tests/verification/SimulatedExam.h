// A wavefront exam taken on the simulated instrument as the acquisition worker takes it: a still,
// centred model eye of −2.00 D with 0.30 µm of vertical coma over 3 mm, captured by hand in the
// exam phase.
#pragma once

#include "exam/WFExam.h"

namespace verificationtest {

// The exam as taken, not processed; a failure is reported as a test failure.
void TakeSimulatedExam(CWFExam& exam);

}  // namespace verificationtest
