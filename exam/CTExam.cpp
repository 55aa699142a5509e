#include "exam/CTExam.h"

#include <algorithm>

CCTExam::CCTExam()
{
  std::fill(std::begin(m_dataRadius), std::end(m_dataRadius), 0.0);
  for (auto& ring : m_ringSphereRadius) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  for (auto& ring : m_ringSlope) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);
  std::fill(std::begin(m_ringPower), std::end(m_ringPower), EYE_UNSET);
}

CCTExam::~CCTExam() = default;
