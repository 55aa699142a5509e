// A wavefront exam taken on the simulated instrument as the acquisition worker takes it: a still,
// centred model eye of −2.00 D with 0.30 µm of vertical coma over 3 mm, captured by hand in the
// exam phase; and a topography exam of a still eye moving in to the working distance.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/vorlick/VorlickControl.h"

#include <functional>

namespace verificationtest {

// The exam as taken, not processed; a failure is reported as a test failure.
void TakeSimulatedExam(CWFExam& exam);
// The same with the model eye changed first (its wavefront, say) by shape.
void TakeSimulatedExam(CWFExam& exam, const std::function<void(VorlickEyeModel&)>& shape);
void TakeSimulatedCTExam(CCTExam& exam);
// The same with the model eye changed first (its corneal radii, say) by shape.
void TakeSimulatedCTExam(CCTExam& exam, const std::function<void(VorlickEyeModel&)>& shape);

}  // namespace verificationtest
