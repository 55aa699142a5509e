// Exams of the simulated instrument for the kept pictures: one wavefront and one topography exam,
// taken once per test process as the acquisition workers take them and processed as the new-exam
// road processes them before it stores them (the pupil, limbus and vertex found on the picture),
// so that a stored copy (processed again by the program on loading) shows real maps, letters and
// numbers.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "tests/verification/SimulatedExam.h"

#include <cmath>
#include <map>
#include <tuple>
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
    e.Process();
    return e;
  }();
  return exam;
}
inline const CCTExam& SimulatedCT()
{
  static const CCTExam exam = [] {
    CCTExam e;
    verificationtest::TakeSimulatedCTExam(e);
    e.Process();
    return e;
  }();
  return exam;
}

// The corneas of the kept pictures: a near-spherical one, a toric one of about 2.5 D (steep at
// 95° on the right eye, 85° on the left) and a keratoconic one (steep and strongly toric, with a
// cone 1 mm below and 0.5 mm temporal of the apex, as tools/sim-eyes/keratoconic.ini; its meridians
// circles rather than that eye's prolate conics, so that the local map of the comparison screens
// keeps mostly to the fixed scale of the axial map beside it).
enum class Cornea { Normal, Toric, Keratoconic };

// A wavefront exam of that eye (1 right, 2 left) taken on the simulated instrument, its model eye
// fitting the cornea: the keratoconic eye has much vertical coma, the toric one much astigmatism.
// Each is taken once per test process, before the program starts.
inline const CWFExam& SimulatedWFOf(int eye, Cornea cornea)
{
  static std::map<std::pair<int, Cornea>, CWFExam> taken;
  auto found = taken.find({eye, cornea});
  if (found != taken.end()) return found->second;
  CWFExam& e = taken[{eye, cornea}];
  const double mirror = eye == 1 ? 1.0 : -1.0;  // odd terms in x change sign on the fellow eye
  verificationtest::TakeSimulatedExam(e, [&](VorlickEyeModel& m) {
    m.od = eye == 1;
    for (double& z : m.zernike) z = 0.0;
    const double sphere = eye == 1 ? -2.0 : -1.25;  // D over the 3 mm radius
    m.zernike[4] = -sphere * 9.0 / (4.0 * std::sqrt(3.0));
    switch (cornea) {
      case Cornea::Normal:
        for (auto [j, c] : kSimulatedTerms) m.zernike[j] = c;
        m.zernike[3] *= mirror;
        break;
      case Cornea::Toric:
        m.zernike[5] = -1.6;
        m.zernike[3] = 0.3 * mirror;
        m.zernike[7] = 0.2;
        m.zernike[12] = 0.1;
        break;
      case Cornea::Keratoconic:
        m.zernike[7] = -1.4;
        m.zernike[6] = 0.5;
        m.zernike[8] = 0.3 * mirror;
        m.zernike[5] = -1.1;
        m.zernike[12] = -0.35;
        break;
    }
  });
  e.m_header.eye = eye;
  e.Process();
  return e;
}

// A topography exam of that eye and cornea whose right eye's flat axis is flatAxisOD (the left
// eye's mirrors it), or the cornea's own when negative. Each is taken once per test process,
// before the program starts.
inline const CCTExam& SimulatedCTOf(int eye, Cornea cornea, double flatAxisOD = -1.0)
{
  static std::map<std::tuple<int, Cornea, double>, CCTExam> taken;
  auto found = taken.find({eye, cornea, flatAxisOD});
  if (found != taken.end()) return found->second;
  // Radii in µm, the right eye's flat axis and the asphericity.
  // The cone: its centre from the apex (x temporal, y up), height and width.
  struct Shape {
    double flat, steep, flatAxisOD, q;
    double coneTemporal, coneY, coneHeight, coneWidth;
  };
  static constexpr Shape kShapes[] = {{7850.0, 7750.0, 175.0, -0.2, 0.0, 0.0, 0.0, 0.0},
                                      {7950.0, 7500.0, 5.0, -0.2, 0.0, 0.0, 0.0, 0.0},
                                      {7050.0, 6300.0, 20.0, 0.0, 500.0, -1000.0, 20.0, 1200.0}};
  const Shape& s = kShapes[(int)cornea];
  const double flatAxis = flatAxisOD >= 0.0 ? flatAxisOD : s.flatAxisOD;
  CCTExam& e = taken[{eye, cornea, flatAxisOD}];
  verificationtest::TakeSimulatedCTExam(e, [&](VorlickEyeModel& m) {
    m.od = eye == 1;
    m.flatRadius = s.flat;
    m.steepRadius = s.steep;
    m.flatAxis = eye == 1 ? flatAxis : 180.0 - flatAxis;
    m.asphericity = s.q;
    // The right eye's temporal side is the picture's left.
    m.coneX = eye == 1 ? -s.coneTemporal : s.coneTemporal;
    m.coneY = s.coneY;
    m.coneHeight = s.coneHeight;
    m.coneWidth = s.coneWidth > 0.0 ? s.coneWidth : m.coneWidth;
  });
  e.m_header.eye = eye;
  e.Process();
  return e;
}

}  // namespace apptest
