// A wavefront or corneal shape as 45 Zernike terms of radial orders 0 to 8, numbered in the
// single-index order of the OSA/ANSI standard: j = (n(n + 2) + m) / 2.
// Stored coefficients are dimensionless, c_j = a_j · N_j / R, so that
// W(r, θ) = R · Σ c_j · R_j(r / R) · Θ_j(θ); a_j is the normalised coefficient in µm.
#pragma once

#include "exam/Surface.h"
#include "foundation/Structures.h"
#include "platform/base/String.h"

constexpr int ZERNIKE_TERMS = 45;
constexpr int ZERNIKE_MAX_ORDER = 8;

struct ZernikeTables {
  int n[ZERNIKE_TERMS];  // radial order of term j
  int m[ZERNIKE_TERMS];  // angular frequency of term j
  double norm[ZERNIKE_TERMS];
  // [j][k]: coefficient of ρ^k in the radial polynomial of term j.
  double radial[ZERNIKE_TERMS][ZERNIKE_MAX_ORDER + 1];
  // Zernike to power-series coefficients and back (45 × 45).
  Matrix<double> toPowerSeries;
  Matrix<double> toZernike;
};
// The shared tables, filled once on first use by whichever thread comes first and read-only
// afterwards, so worker threads may read them without a lock.
const ZernikeTables& GetZernikeTables();
// The tables under the names the computations use, bound to GetZernikeTables().
extern const int (&g_ZernikeN)[ZERNIKE_TERMS];
extern const int (&g_ZernikeM)[ZERNIKE_TERMS];
extern const double (&g_ZernikeNorm)[ZERNIKE_TERMS];
// [j][k]: coefficient of ρ^k in the radial polynomial of term j.
extern const double (&g_ZernikeRadial)[ZERNIKE_TERMS][ZERNIKE_MAX_ORDER + 1];
// Zernike to power-series coefficients and back (45 × 45).
extern const Matrix<double>& g_ZernikeToPowerSeries;
extern const Matrix<double>& g_PowerSeriesToZernike;

// The display names of the 45 terms, "Piston" to "Octafoil".
extern const CString g_ZernikeTermNames[ZERNIKE_TERMS];

class CZernikeSurface : public CSurface {
public:
  CZernikeSurface();
  CZernikeSurface(const CZernikeSurface& other) = default;
  CZernikeSurface& operator=(const CZernikeSurface& other) = default;

  void Reset() override;
  // 0 for a surface of radius 0, which has no disc to be evaluated on.
  int Evaluate(double r, double angle, double* value, double* dx, double* dy, double* dr,
               double* dangle, double* localRadius) const override;

  // Least-squares fit of terms 1..T−1 (piston is not fitted) from x and y slopes of N points.
  int FitFromSlopes(int order, int count, const double* r, const double* angle,
                    const double* slopeX, const double* slopeY, double* residual, double radius,
                    int terms);
  // The same from radial slopes only, one equation a point.
  int FitFromRadialSlopes(int count, const double* r, const double* angle,
                          const double* slopeR, double radius, int terms);

  // Re-expands the surface over a smaller disc; a surface is never extrapolated outward.
  void RescaleToRadius(double radius);
  // this ± other at the smaller of the two radii.
  void Add(const CZernikeSurface& other);
  void Subtract(const CZernikeSurface& other);

  // a_i in µm; 0 outside 0..44.
  double GetCoefficient(int i) const;
  // RMS in µm without piston and tilts.
  double GetTotalRms() const;
  // 0..3: how large the pair of terms is for this pupil size.
  int GetTermPairGrade(int i, int j) const;

  void SaveToTextFile(const CString& path) const;
  int LoadFromTextFile(const CString& path);

  // m_r (inherited) is the radius R in µm.
  double m_c[ZERNIKE_TERMS] = {};

private:
  void Combine(const CZernikeSurface& other, double sign);
};
