/*
 * Converts a point's polar position to x and y in µm.
 */
#include "exam/ScanPoint.h"

#include <cmath>

double CScanPoint::GetX() const
{
  return m_r * std::cos(m_angle);
}

double CScanPoint::GetY() const
{
  return m_r * std::sin(m_angle);
}
