// Scan patterns of a wavefront exam and the stepping through the points of one shot.
#include "exam/WFExam.h"

#include "platform/base/Assert.h"

#include <cmath>
#include <limits>

namespace {

// Points per ring, centre outward.
constexpr int kInlayRings[] = {1, 6, 13, 19, 25};  // 64 points
constexpr int kFullRings[] = {1, 6, 12, 18, 24, 30, 37};  // 128 points a shot
constexpr int kSmallRings[] = {1, 6, 10};  // 17 points
constexpr double kInlayRingSpacing = 162.5;  // µm, outer ring at 650

}  // namespace

// Appends count evenly spaced points to the end of the list, so the list runs ring by ring and
// shot by shot, the order the stepping below follows. A count of 1 at radius 0 gives the centre
// point.
void CWFExam::AddRing(int shot, int count, double radius, double angleOffset)
{
  for (int k = 0; k < count; ++k) {
    CScanPoint* point = m_points.AddTail(nullptr);
    if (!ASSERT_CHECK(point != nullptr)) return;
    point->m_shot = shot;
    point->m_r = radius;
    point->m_angle = k * 2.0 * M_PI / count + angleOffset;
  }
}

// The caller gets back in radius the value actually used: clamped to the maximum, or replaced
// outright in the inlay mode, whose ring spacing is fixed.
void CWFExam::CreateScanPattern(double& radius)
{
  m_points.RemoveAll();
  if (radius > WF_MAX_SCAN_RADIUS) radius = WF_MAX_SCAN_RADIUS;

  if (g_Manual64Scan) {
    for (int i = 0; i < 5; ++i) AddRing(0, kInlayRings[i], radius * 0.25 * i, 0.0);
  } else if (g_InlayScanMode == INLAY_SCAN_64) {
    radius = WF_INLAY64_SCAN_RADIUS;
    for (int i = 0; i < 5; ++i) AddRing(0, kInlayRings[i], i * kInlayRingSpacing, 0.0);
  } else {
    // The second pass is turned by half a point spacing so the two interleave.
    for (int shot = 0; shot < 2; ++shot)
      for (int j = 0; j < 7; ++j) {
        const int n = kFullRings[j];
        // With n = 6 the spacing is 60 degrees and shot 1 starts at 30. Ring 0 has radius 0, so
        // turning it changes nothing.
        AddRing(shot, n, j * radius / 6.0, shot * M_PI / n);
      }
  }
  m_scanDiameter = 2.0 * radius;
}

void CWFExam::CreateSmallScanPattern(double& radius)
{
  m_points.RemoveAll();
  if (radius > WF_SMALL_SCAN_RADIUS) radius = WF_SMALL_SCAN_RADIUS;
  for (int i = 0; i < 3; ++i) AddRing(0, kSmallRings[i], i * radius / 2.0, 0.0);
  m_scanDiameter = 2.0 * radius;
}

int CWFExam::GetShotCount()
{
  // Shots count from 0, so the highest number plus one is the result; starting at -1 gives 0 for
  // an empty list.
  int highest = -1;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext())
    if (p->m_shot > highest) highest = p->m_shot;
  return highest + 1;
}

int CWFExam::GetShotPointCount()
{
  int count = 0;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext())
    if (p->m_shot == m_currentShot) ++count;
  return count;
}

void CWFExam::SelectFirstPointOfShot()
{
  // Position in the whole list, not within the shot: in the full pattern shot 1 starts at index
  // 128.
  int index = 0;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext(), ++index)
    if (p->m_shot == m_currentShot) {
      m_currentPoint = index;
      return;
    }
  // A shot without points falls back to the last point of the list (the last-point search
  // answers -1 instead).
  m_currentPoint = m_points.GetCount() - 1;
}

void CWFExam::SelectLastPointOfShot()
{
  int index = m_points.GetCount() - 1;
  for (CScanPoint* p = m_points.GetLast(); p; p = m_points.GetPrev(), --index)
    if (p->m_shot == m_currentShot) {
      m_currentPoint = index;
      return;
    }
  m_currentPoint = -1;
}

// Takes the first point of the current shot beyond m_currentPoint and wraps to the shot's start
// when none is left: in shot 1 of the full pattern, 254 goes to 255 and 255 to 128. A current
// point of -1 leads to the shot's first point.
void CWFExam::SelectNextPoint()
{
  int index = 0;
  for (CScanPoint* p = m_points.GetFirst(); p; p = m_points.GetNext(), ++index)
    if (p->m_shot == m_currentShot && index > m_currentPoint) {
      m_currentPoint = index;
      return;
    }
  SelectFirstPointOfShot();
}

// Mirror of SelectNextPoint, searching from the tail: in shot 1 of the full pattern, 128 wraps to
// 255.
void CWFExam::SelectPreviousPoint()
{
  int index = m_points.GetCount() - 1;
  for (CScanPoint* p = m_points.GetLast(); p; p = m_points.GetPrev(), --index)
    if (p->m_shot == m_currentShot && index < m_currentPoint) {
      m_currentPoint = index;
      return;
    }
  SelectLastPointOfShot();
}

// Compares squared distances in the plane, which order the points as the distances would. A shot
// without points gives 0.
double GetNearestPointOpacity(int shot, double angle, CWFExam* exam, double r)
{
  if (!ASSERT_CHECK(exam != nullptr)) return 0.0;
  const double qx = r * std::cos(angle), qy = r * std::sin(angle);
  double best = std::numeric_limits<double>::max();
  double opacity = 0.0;
  for (CScanPoint* p = exam->m_points.GetFirst(); p; p = exam->m_points.GetNext()) {
    if (p->m_shot != shot) continue;
    const double dx = p->GetX() - qx, dy = p->GetY() - qy;
    const double d2 = dx * dx + dy * dy;
    // Strictly nearer only: on a tie the earlier point wins.
    if (d2 < best) {
      best = d2;
      opacity = p->m_totalIntensity;
    }
  }
  return opacity;
}
