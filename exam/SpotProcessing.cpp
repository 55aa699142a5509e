// From raw detector readings to spot displacements and opacity values.
#include "exam/WFExam.h"

#include <algorithm>

namespace {

constexpr double kCentroidToDisplacement = 25.0;
constexpr int kRanks = 9;  // ranked totals below the largest one
constexpr int kReferenceRank = 4;

bool InAnnulus(const CScanPoint& p)
{
  return p.m_r >= WF_ANNULUS_MIN_RADIUS && p.m_r <= WF_ANNULUS_MAX_RADIUS;
}

}  // namespace

void CWFExam::ProcessSpots()
{
  ProcessSpotsOver(false);
}

void CWFExam::ProcessSpotsInAnnulus()
{
  ProcessSpotsOver(true);
}

void CWFExam::ProcessSpotsOver(bool annulusOnly)
{
  m_highestPeak = 0;
  m_acceptedCount = 0;
  double maxX = 0.0, maxY = 0.0;
  // rank[0] is the largest total; rank[k] takes a total that fits below rank[k - 1]. Nothing is
  // shifted down, so the ranking depends on the order in which the totals arrive.
  double rank[kRanks + 1] = {};
  double sumX = 0.0, sumY = 0.0;

  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext()) {
    if (annulusOnly && !InAnnulus(*p)) continue;
    if (m_signalStorage == 1) {
      p->m_xSignal.Analyze();
      p->m_ySignal.Analyze();
      m_highestPeak = std::max({m_highestPeak, p->m_xSignal.m_peak, p->m_ySignal.m_peak});
      p->m_dx = p->m_xSignal.m_centroid * kCentroidToDisplacement;
      p->m_dy = p->m_ySignal.m_centroid * kCentroidToDisplacement;
      p->m_xIntensity = p->m_xSignal.m_area;
      p->m_yIntensity = p->m_ySignal.m_area;
      const double total = p->m_xSignal.m_area + p->m_ySignal.m_area;
      p->m_totalIntensity = total;
      maxX = std::max(maxX, p->m_xIntensity);
      maxY = std::max(maxY, p->m_yIntensity);
      rank[0] = std::max(rank[0], total);
      if (!annulusOnly)
        for (int k = 1; k <= kRanks; ++k)
          if (total > rank[k] && rank[k - 1] > total) {
            rank[k] = total;
            break;
          }
      p->m_signalInvalid = p->m_xSignal.m_invalid || p->m_ySignal.m_invalid;
      // Rejection is never undone here; only the user restores a point.
      p->m_rejected = p->m_rejected || p->m_signalInvalid;
    }
    if (!p->m_rejected) {
      ++m_acceptedCount;
      sumX += p->m_dx;
      sumY += p->m_dy;
    }
  }

  const double meanX = m_acceptedCount > 0 ? sumX / m_acceptedCount : 0.0;
  const double meanY = m_acceptedCount > 0 ? sumY / m_acceptedCount : 0.0;
  const double reference = annulusOnly ? rank[0] : rank[kReferenceRank];

  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext()) {
    if (annulusOnly && !InAnnulus(*p)) continue;
    if (maxX > 0.0) p->m_xIntensity /= maxX;
    if (maxY > 0.0) p->m_yIntensity /= maxY;
    // The fourth-ranked total is the full scan's reference, so a few very bright spots do not
    // darken the whole opacity map; the brighter ones are capped at 1.
    if (reference > 0.0) {
      p->m_totalIntensity /= reference;
      if (!annulusOnly) p->m_totalIntensity = std::min(p->m_totalIntensity, 1.0);
    }
    p->m_dx -= meanX;
    p->m_dy -= meanY;
  }
}
