// The picture of the eye with everything found or marked in it. Positions are µm from the
// picture centre, x to the right and y upward; meridians are whole degrees from +x toward +y.
#pragma once

#include "exam/BasicImage.h"
#include "foundation/Structures.h"

constexpr int EYE_MERIDIANS = 360;
constexpr int EYE_MAX_RINGS = 26;
constexpr int EYE_SPOT_HISTORY = 30;
// A radius or ring value that was never found.
constexpr double EYE_UNSET = 1e9;

// One cell of a detection grid: column and row.
struct CNode {
  int x;
  int y;
};

class CEyeImage : public CBasicImage {
public:
  CEyeImage();
  CEyeImage(const CEyeImage&) = default;
  CEyeImage& operator=(const CEyeImage&) = default;
  ~CEyeImage() override;

  // Empties the picture and forgets the detection results of the last shot; the user's marks,
  // the ring count and the detectors' work data stay.
  void Clear();
  // What a second picture of the same shot shares with this one; pixels and results stay. A
  // picture that holds pixels of another size keeps its own size and spans the other's field.
  void CopyGeometryFrom(const CEyeImage& other);

  // Bilinear colour at a point in µm; each output may be null. 0 outside the picture.
  int SampleRgb(double x, double y, double* red, double* green, double* blue) const;
  // SampleRgb split in two, so that a detector sampling thousands of points checks the picture
  // once: CanSample is SampleRgb's picture test, SampleInPicture the rest of it.
  bool CanSample() const { return m_fovW > 0.0 && m_fovH > 0.0 && HasPixels(); }
  int SampleInPicture(double x, double y, double* red, double* green, double* blue) const;
  // SampleInPicture at a point already in pixels, u across and v down.
  int SampleAtPixel(double u, double v, double* red, double* green, double* blue) const;
  int AreRingsComplete() const;

  // Detectors, each with its own source file.
  void FindPupil();
  void FindVertex();
  void FindLensDots();
  void ValidateLensDots();
  void AnalyzeAlignment(int withDistance, int threshold);
  int PushAlignmentHistory(int x, int centreX);
  void FindRings();
  void EnhanceContrast();
  void FindLimbus();
  void FindLimbusNear(double x, double y, double radius);

  double m_fovW = 0.0;  // µm on the eye, from the device calibration
  double m_fovH = 0.0;

  int m_pupilFound = 0;
  double m_pupilX = 0.0;
  double m_pupilY = 0.0;
  double m_pupilR[EYE_MERIDIANS];  // centre to edge, EYE_UNSET when not found
  double m_pupilMinR = 0.0;
  double m_pupilMaxR = 0.0;
  double m_pupilMeanR = 0.0;
  int m_pupilThreshold = 0;  // red level between pupil and iris
  int m_pupilGridStep = 0;   // µm

  int m_limbusFound = 0;
  double m_limbusX = 0.0;
  double m_limbusY = 0.0;
  double m_limbusR[EYE_MERIDIANS];
  double m_limbusMinR = 0.0;
  double m_limbusMaxR = 0.0;
  double m_limbusMeanR = 0.0;

  // Live alignment of one video frame; offsets in pixels from the picture centre.
  int m_alignFound = 0;
  int m_alignOffsetX = 0;
  int m_alignOffsetY = 0;
  int m_distanceValid = 0;
  int m_distanceOffset = 0;
  double m_distanceMark = 0.0;  // the central spot's centre, to a fraction of a pixel
  int m_spotHistory[EYE_SPOT_HISTORY] = {};  // oldest first
  int m_spotHistoryCount = 0;
  int m_spotOnRight = 0;
  int m_sideSpotFound = 0;
  int m_centralBrightness = 0;
  int m_alignThreshold = 0;

  int m_vertexFound = 0;
  double m_vertexX = 0.0;
  double m_vertexY = 0.0;
  int m_vertexRingRadius = 0;  // pixels, 0 when no ring stood out

  int m_ringCount = 0;  // ring edges to look for, at most EYE_MAX_RINGS
  int m_ringsFound = 0;
  double m_rings[EYE_MAX_RINGS][EYE_MERIDIANS];  // from the vertex; EYE_UNSET where not found
  // Work data a ring search leaves for the review's diagnostics: set when the histogram and the
  // work grid are its own, and the histogram bin it marks.
  int m_ringsDiagnosticReady = 0;
  int m_ringsHistogramMarker = 0;

  int m_lensDotsFound = 0;
  double m_lensDotX[3] = {};  // left to right once validated
  double m_lensDotY[3] = {};

  // The user's measuring marks.
  int m_radialRulerSet = 0;
  double m_radialRulerX = 0.0;
  double m_radialRulerY = 0.0;
  double m_radialRulerR = 0.0;
  int m_linearRulerSet = 0;
  double m_linearRulerX1 = 0.0;
  double m_linearRulerY1 = 0.0;
  double m_linearRulerX2 = 0.0;
  double m_linearRulerY2 = 0.0;
  int m_diskSet = 0;
  double m_diskX = 0.0;
  double m_diskY = 0.0;
  double m_diskR = 0.0;
  double m_diskInnerR = 0.0;

  // Work data of the last pupil detection or live analysis.
  double m_histogram[256] = {};  // smoothed red histogram of the central area
  double m_histogramMax = 0.0;
  Matrix<int> m_workMask;   // 0 bright or outside, 1 dark, 2 chosen blob, 3 its boundary
  List<CNode> m_contour;    // boundary of the last live analysis' blob, in tracing order

private:
  void ClearShotResults();
};

inline int CEyeImage::SampleInPicture(double x, double y, double* red, double* green,
                                      double* blue) const
{
  return SampleAtPixel((x / m_fovW + 0.5) * m_width, (y / m_fovH + 0.5) * m_height, red, green,
                       blue);
}

inline int CEyeImage::SampleAtPixel(double u, double v, double* red, double* green,
                                    double* blue) const
{
  // i = u truncated toward zero must lie in 0 … W − 2 (and j in 0 … H − 2); comparing the doubles
  // first keeps a far-off point from overflowing the conversion.
  if (!(u > -1.0 && u < m_width - 1.0 && v > -1.0 && v < m_height - 1.0)) return 0;
  const int i = (int)u, j = (int)v;
  const double fx = u - i, fy = v - j;
  // With CanSample true the four corners (i, j) … (i + 1, j + 1) lie in the matrix.
  const unsigned char* low = m_pixels.data + (size_t)j * m_pixels.cols + 3 * (size_t)i;
  const unsigned char* high = low + m_pixels.cols;
  auto sample = [&](int channel) {
    const int a = low[channel], b = high[channel], c = low[3 + channel], d = high[3 + channel];
    const double left = a + (b - a) * fy;
    const double right = c + (d - c) * fy;
    return left + (right - left) * fx;
  };
  if (red) *red = sample(2);
  if (green) *green = sample(1);
  if (blue) *blue = sample(0);
  return 1;
}

// Moves the min(k, count − 1) smallest values to the front in ascending order (a partial
// bubble sort; equal values keep their order).
void PartialSort(double* values, int count, int k);
