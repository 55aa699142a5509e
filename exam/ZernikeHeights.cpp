/*
 * Evaluates the height of one surface at many points. The constructor copies the radius and packs
 * the nonzero terms with their radial coefficients, so later changes to the surface are not seen.
 * Height then fills its power and angle tables once a point and sums over the packed terms.
 */
#include "exam/ZernikeHeights.h"

#include <cmath>
#include <cstdlib>

CZernikeHeights::CZernikeHeights(const CZernikeSurface& surface) : m_r(surface.m_r)
{
  for (int j = 0; j < ZERNIKE_TERMS; ++j) {
    if (surface.m_c[j] == 0.0) continue;
    Term& t = m_terms[m_count++];
    t.c = surface.m_c[j];
    t.m = g_ZernikeM[j];
    t.first = std::abs(t.m);
    t.last = g_ZernikeN[j];
    for (int k = 0; k <= ZERNIKE_MAX_ORDER; ++k) t.radial[k] = g_ZernikeRadial[j][k];
    if (t.last > m_maxOrder) m_maxOrder = t.last;
    if (t.first > m_maxAngular) m_maxAngular = t.first;
  }
}

int CZernikeHeights::Height(double r, double angle, double& value) const
{
  // value is left untouched here, so check the result first.
  if (m_r <= 0.0) return 0;
  // The tables as far as the terms reach; each entry is the same product as in the full table.
  const double rho = r / m_r;
  // Entries above m_maxOrder and m_maxAngular stay uninitialised; no packed term indexes them.
  double power[ZERNIKE_MAX_ORDER + 1], cosine[ZERNIKE_MAX_ORDER + 1], sine[ZERNIKE_MAX_ORDER + 1];
  power[0] = 1.0;
  for (int k = 1; k <= m_maxOrder; ++k) power[k] = power[k - 1] * rho;
  cosine[0] = 1.0;
  sine[0] = 0.0;
  if (m_maxAngular > 0) {
    const double c1 = std::cos(angle), s1 = std::sin(angle);
    for (int k = 1; k <= m_maxAngular; ++k) {
      cosine[k] = cosine[k - 1] * c1 - sine[k - 1] * s1;
      sine[k] = sine[k - 1] * c1 + cosine[k - 1] * s1;
    }
  }
  double V = 0.0;
  for (int i = 0; i < m_count; ++i) {
    const Term& t = m_terms[i];
    double R = 0.0;
    for (int k = t.first; k <= t.last; k += 2) R += t.radial[k] * power[k];
    const double theta = t.m >= 0 ? cosine[t.m] : sine[-t.m];
    V += t.c * R * theta;
  }
  value = m_r * V;
  return 1;
}
