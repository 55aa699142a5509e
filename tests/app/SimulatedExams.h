// Exams of the simulated instrument for the kept pictures: one wavefront and one topography exam,
// taken once per test process as the acquisition workers take them, so that a stored copy
// (processed again by the program on loading) shows real maps, letters and numbers.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "tests/verification/SimulatedExam.h"

#include <utility>

namespace apptest {

// The wavefront terms (µm over 3 mm) of the model eye of the wavefront exam: −2.00 D with
// astigmatism, coma, trefoil and spherical aberration, so that its maps run through many colours.
inline constexpr std::pair<int, double> kSimulatedTerms[] = {{3, 0.6}, {5, -0.9}, {7, 0.3}, {9, 0.15}, {12, 0.4}};

// Taken before the program starts: the taking resets the simulator.
inline const CWFExam& SimulatedWF()
{
  static const CWFExam exam = [] {
    CWFExam e;
    verificationtest::TakeSimulatedExam(e, [](VorlickEyeModel& eye) {
      for (auto [j, c] : kSimulatedTerms) eye.zernike[j] = c;
    });
    return e;
  }();
  return exam;
}
inline const CCTExam& SimulatedCT()
{
  static const CCTExam exam = [] {
    CCTExam e;
    verificationtest::TakeSimulatedCTExam(e);
    return e;
  }();
  return exam;
}

}  // namespace apptest
