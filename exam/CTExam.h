// A topography exam: one Placido picture of the cornea and the corneal model made from it.
#pragma once

#include "exam/ConicSurface.h"
#include "exam/Exam.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Map.h"

constexpr int CT_KERATOMETRY_ZONES = 3;  // 0..3, 3..5 and 5..7 mm diameter
constexpr int CT_RING_POWER_CIRCLES = 11;  // diameters 0, 1, .. 10 mm

class CCTExam : public CExam {
public:
  CCTExam();
  CCTExam(const CCTExam& other) = default;
  CCTExam& operator=(const CCTExam& other) = default;
  ~CCTExam() override;

  // 1 when the corneal model was made; 0 (every result reset) when the rings cannot be found
  // or the surface cannot be fitted.
  int Process();
  void Reset();

  // Steps of Process, in its order.
  void ComputeDataRadius();
  void ComputeRingSphereRadii();
  int FitSurface();
  int ComputeApexValues();
  // 1 for a processed exam whose apex power is above 47.2 D and whose valid I-S value is above
  // 1.4 D; the panels colour such an exam as a keratoconus suspect.
  int IsKeratoconusSuspect() const;
  void ComputeKeratometry();
  void ComputeRefractivePower3mm();
  int ComputeISValue();
  void FitConicSurfaces();
  void ComputeCornealWavefront();

  // Point values at r µm from the vertex and angle radians; 1e9 where there is no value.
  double GetAxialRadius(double r, double angle) const;
  double GetLocalRadius(double r, double angle) const;
  double GetRefractedFocus(double r, double angle) const;
  double GetElevation(double r, double angle, const CSurface& reference) const;

  // Map types 31 axial, 32 local, 33 refractive; mm 1 gives mm, 0 dioptres. Each leaves the
  // map as it was while the exam is not processed.
  void CreateCurvatureMap(CSquareMap& map, int type, int mm, double step) const;
  void CreatePolarCurvatureMap(CPolarMap& map, int type, int mm) const;
  void CreateElevationMap(double step, CSquareMap& map, const CSurface& reference) const;
  void CreatePolarElevationMap(CPolarMap& map, const CSurface& reference) const;
  void CreateSurfaceMap(double step, CSquareMap& map, const CZernikeSurface& surface) const;
  void CreatePolarSurfaceMap(CPolarMap& map, const CZernikeSurface& surface) const;

  // The results below are read only under the exam's processed flag and their own flags.
  double m_maxDataRadius = 0.0;  // µm
  double m_dataRadius[EYE_MERIDIANS];  // outermost ring with a value, at most 5000; 0 for none
  double m_ringSphereRadius[EYE_MAX_RINGS][EYE_MERIDIANS];  // 1e9 = no value
  CZernikeSurface m_cornea;  // anterior corneal sag, radius = maximum data radius
  CConicSurface m_bestConicoid;
  CConicSurface m_bestSphere;  // Q = 0
  double m_ringSlope[EYE_MAX_RINGS][EYE_MERIDIANS];  // radial slope used by the fit; 1e9 = none
  double m_apexAxialRadius = 0.0;
  double m_apexPower = 0.0;
  double m_apexRefractedFocus = 0.0;

  int m_simKValid = 0;
  double m_steepRadius = 0.0;
  double m_steepK = 0.0;
  int m_steepAxis = 0;
  double m_flatRadius = 0.0;
  double m_flatK = 0.0;
  int m_flatAxis = 0;
  double m_meanRadius = 0.0;
  double m_meanK = 0.0;
  double m_simKCylinder = 0.0;

  // Per zone: [0] the extreme semi-meridian, [1] the extreme one opposite it.
  int m_zoneValid[CT_KERATOMETRY_ZONES] = {};
  double m_zoneSteepRadius[CT_KERATOMETRY_ZONES][2] = {};
  double m_zoneSteepPower[CT_KERATOMETRY_ZONES][2] = {};
  int m_zoneSteepMeridian[CT_KERATOMETRY_ZONES][2] = {};
  double m_zoneFlatRadius[CT_KERATOMETRY_ZONES][2] = {};
  double m_zoneFlatPower[CT_KERATOMETRY_ZONES][2] = {};
  int m_zoneFlatMeridian[CT_KERATOMETRY_ZONES][2] = {};

  int m_ringPowerValid[CT_RING_POWER_CIRCLES] = {};
  double m_ringPower[CT_RING_POWER_CIRCLES];  // 1e9 when not valid

  int m_refractive3mmValid = 0;
  double m_refractiveMax = 0.0;
  int m_refractiveMaxMeridian = 0;
  double m_refractiveMin = 0.0;
  int m_refractiveMinMeridian = 0;
  double m_refractiveMean = 0.0;
  double m_refractiveCylinder = 0.0;

  int m_isValid = 0;
  double m_isValue = 0.0;  // inferior minus superior axial power at 2.2 mm

  double m_cornealSphericalAberration = 0.0;  // µm at a 3 mm radius
  CZernikeSurface m_cornealWavefront;  // radius = maximum data radius
  CEyeImage m_colorImage;  // carried with the exam, not processed

private:
  double GetDataRadius(double angle) const;
  double GetCurvatureValue(double r, double angle, int type, int mm) const;
};
