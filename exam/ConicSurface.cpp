/*
 * Computes height, slope and curvature of a conicoid from coefficients that Set derives once and
 * the const methods then only read. The sign of Q + 1 picks the branch in both Set and Evaluate,
 * so the two must split the cases alike. Both query methods return 0 and leave their outputs alone
 * when r lies beyond m_r.
 */
#include "exam/ConicSurface.h"

#include <cmath>

void CConicSurface::Reset()
{
  m_r = m_R0 = m_Q = m_a = m_b = m_p = 0.0;
}

void CConicSurface::Set(double limitRadius, double R0, double Q)
{
  m_r = limitRadius;
  m_R0 = R0;
  m_Q = Q;
  m_a = m_b = m_p = 0.0;
  // Q = -5 with R0 = 8000 gives k = 4, a = 2000 and b = 4000; in both branches with semi-axes b *
  // b / a is R0 again.
  if (Q < -1.0) {
    const double k = -1.0 - Q;
    m_a = R0 / k;
    m_b = R0 / std::sqrt(k);
  } else if (Q == -1.0) {
    m_p = R0;
  } else {
    const double k = Q + 1.0;
    m_a = R0 / k;
    m_b = R0 / std::sqrt(k);
    // An ellipsoid has no height beyond its semi-axis.
    if (m_r > m_b) m_r = m_b;
  }
}

double CConicSurface::GetEccentricity() const
{
  return m_Q <= 0.0 ? std::sqrt(-m_Q) : std::sqrt(m_Q / (m_Q + 1.0));
}

int CConicSurface::Evaluate(double r, double angle, double* value, double* dx, double* dy,
                            double* dr, double* dangle, double* localRadius) const
{
  if (r > m_r) return 0;
  // A reset conic has no shape: its formulas would give 0/0 at the centre.
  if (m_R0 == 0.0) return 0;

  const bool paraboloid = m_Q == -1.0;
  const bool hyperboloid = m_Q < -1.0;
  if (value) {
    if (hyperboloid)
      *value = m_a * (std::sqrt(1.0 + (r / m_b) * (r / m_b)) - 1.0);
    else if (paraboloid)
      *value = r * r / (2.0 * m_p);
    else
      *value = m_a * (1.0 - std::sqrt(1.0 - (r / m_b) * (r / m_b)));
  }
  if (dr || dx || dy) {
    double s;
    if (hyperboloid)
      s = m_a * r / (m_b * std::sqrt(m_b * m_b + r * r));
    else if (paraboloid)
      s = r / m_p;
    else
      s = m_a * r / (m_b * std::sqrt(m_b * m_b - r * r));
    if (dr) *dr = s;
    if (dx) *dx = std::cos(angle) * s;
    if (dy) *dy = std::sin(angle) * s;
  }
  if (dangle) *dangle = 0.0;
  if (localRadius) {
    if (paraboloid) {
      const double q = r * r + m_p * m_p;
      *localRadius = std::sqrt(q * q * q) / (m_p * m_p);
    } else {
      // For a sphere a equals b, so h is 0 and the result is R0 at every r.
      const double g = m_b * m_b;
      const double h = hyperboloid ? m_a * m_a + g : m_a * m_a - g;
      const double q = h * r * r + g * g;
      *localRadius = std::sqrt(q * q * q) / (g * g * m_a);
    }
  }
  return 1;
}

int CConicSurface::GetAxialRadius(double r, double, double* out) const
{
  if (r > m_r) return 0;
  // The root stays real for a positive Q: r is at most b, so Q * r * r is at most R0 * R0 * Q / (Q
  // + 1).
  if (out) *out = std::sqrt(m_R0 * m_R0 - m_Q * r * r);
  return 1;
}
