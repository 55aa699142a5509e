// The potential visual complaints: how the refraction changes from the central 2 mm to the full
// pupil, and how large the main higher-order aberrations are.
#include "exam/Refraction.h"
#include "exam/WFExam.h"

#include "planner/PreopToricData.h"

namespace {

constexpr double kCentreRadius = 1000.0;  // µm

int ShiftGrade(double shift)
{
  if (shift >= 1.75) return 3;
  if (shift >= 1.25) return 2;
  if (shift >= 0.75) return 1;
  return 0;
}

}  // namespace

void CWFExam::GradeVisualComplaints()
{
  double seFull, sphereFull, cylFull;
  int axisFull;
  ZernikeToRefraction(0, m_wavefront, 1, seFull, sphereFull, cylFull, axisFull);

  CZernikeSurface centre(m_wavefront);
  centre.RescaleToRadius(kCentreRadius);
  double seCentre, sphereCentre, cylCentre;
  int axisCentre;
  ZernikeToRefraction(0, centre, 1, seCentre, sphereCentre, cylCentre, axisCentre);

  const double d = seFull - seCentre;
  m_myopicShiftGrade = ShiftGrade(-d);
  m_hyperopicShiftGrade = ShiftGrade(d);

  double change = 0.0;
  AddCylinders(&change, nullptr, cylFull, -cylCentre, axisFull, axisCentre);
  m_astigmatismChangeGrade = change >= 1.5 ? 3 : change >= 0.75 ? 2 : 0;

  m_comaGrade = m_wavefront.GetTermPairGrade(7, 8);
  // Term 45 does not exist, so its magnitude counts as 0.
  m_sphericalAberrationGrade = m_wavefront.GetTermPairGrade(12, ZERNIKE_TERMS);
  m_secondaryAstigmatismGrade = m_wavefront.GetTermPairGrade(11, 13);
  m_trefoilGrade = m_wavefront.GetTermPairGrade(6, 9);
}
