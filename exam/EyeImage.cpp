/*
 * Resets, copies and checks the detection results kept beside an eye picture, and holds a small
 * sorting helper. Clearing sets the field of view to 0, and SampleRgb returns 0 until it is set
 * again.
 */
#include "exam/EyeImage.h"

#include <algorithm>

CEyeImage::CEyeImage()
{
  ClearShotResults();
}

CEyeImage::~CEyeImage() = default;

void CEyeImage::ClearShotResults()
{
  m_fovW = m_fovH = 0.0;

  m_pupilFound = 0;
  m_pupilX = m_pupilY = 0.0;
  // Marked meridian by meridian, as a single one can stay unfound; 0 would look like a measured
  // radius.
  std::fill(std::begin(m_pupilR), std::end(m_pupilR), EYE_UNSET);
  m_pupilMinR = m_pupilMaxR = m_pupilMeanR = 0.0;

  m_limbusFound = 0;
  m_limbusX = m_limbusY = 0.0;
  std::fill(std::begin(m_limbusR), std::end(m_limbusR), EYE_UNSET);
  m_limbusMinR = m_limbusMaxR = m_limbusMeanR = 0.0;

  m_vertexFound = 0;
  m_vertexX = m_vertexY = 0.0;

  m_ringsFound = 0;
  for (auto& ring : m_rings) std::fill(std::begin(ring), std::end(ring), EYE_UNSET);

  m_lensDotsFound = 0;
  std::fill(std::begin(m_lensDotX), std::end(m_lensDotX), 0.0);
  std::fill(std::begin(m_lensDotY), std::end(m_lensDotY), 0.0);

  m_alignFound = 0;
  m_alignOffsetX = m_alignOffsetY = 0;
  m_distanceValid = 0;
  m_distanceOffset = 0;
  m_distanceMark = 0.0;
  m_sideSpotFound = 0;
  m_centralBrightness = 0;
}

void CEyeImage::Clear()
{
  CBasicImage::Clear();
  ClearShotResults();
}

void CEyeImage::CopyGeometryFrom(const CEyeImage& other)
{
  if (&other == this) return;
  // A picture of its own keeps its size: taking the other's would leave its pixel matrix the
  // wrong shape for it. Over the other's field of view it is sampled at the other's scale.
  if (!HasPixels()) {
    m_width = other.m_width;
    m_height = other.m_height;
  }
  // Positions scale with the field, so x = m_fovW / 4 falls at three quarters of the width
  // whatever the pixel count.
  m_fovW = other.m_fovW;
  m_fovH = other.m_fovH;
  std::copy(std::begin(other.m_histogram), std::end(other.m_histogram), std::begin(m_histogram));
  m_histogramMax = other.m_histogramMax;
  m_contour = other.m_contour;
  m_ringCount = other.m_ringCount;
  m_lensDotsFound = other.m_lensDotsFound;
  std::copy(std::begin(other.m_lensDotX), std::end(other.m_lensDotX), std::begin(m_lensDotX));
  std::copy(std::begin(other.m_lensDotY), std::end(other.m_lensDotY), std::begin(m_lensDotY));
  m_workMask = other.m_workMask;
}

int CEyeImage::SampleRgb(double x, double y, double* red, double* green, double* blue) const
{
  // Without a field of view or whole pixels there is no picture to sample.
  if (!CanSample()) return 0;
  return SampleInPicture(x, y, red, green, blue);
}

int CEyeImage::AreRingsComplete() const
{
  if (!m_ringsFound) return 0;
  int count = m_ringCount;
  // Caps the count so that the loops stay inside m_rings when the check fails.
  if (!ASSERT_CHECK(count <= EYE_MAX_RINGS)) count = EYE_MAX_RINGS;
  // One unset meridian in the first count rings is enough for 0; rings beyond count are not looked
  // at.
  for (int ring = 0; ring < count; ++ring)
    for (int m = 0; m < EYE_MERIDIANS; ++m)
      if (m_rings[ring][m] == EYE_UNSET) return 0;
  return 1;
}

void PartialSort(double* values, int count, int k)
{
  if (count <= 1) return;
  if (!ASSERT_CHECK(values != nullptr)) return;
  // After count - 1 passes the last value is already the largest; a k of 0 or less sorts nothing.
  const int m = std::min(k, count - 1);
  // Each pass carries the smallest remaining value down to i: 3, 1, 2 with k = 1 becomes 1, 3, 2.
  for (int i = 0; i < m; ++i)
    for (int j = count - 1; j > i; --j)
      if (values[j - 1] > values[j]) std::swap(values[j - 1], values[j]);
}
