#include "exam/LADSignal.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The detector's ends are shaded: only samples 20..491 carry the spot.
constexpr int kFirst = 20;
constexpr int kLast = 491;
constexpr int kBaselineSamples = 50;  // at each end of the used range
constexpr int kHalfWindow = 30;  // triangular smoothing, 61 taps
constexpr double kMinPeakHeight = 40.0;  // smoothed peak above the baseline
constexpr double kRippleLimit = 0.05;  // of the peak height

}  // namespace

void CLADSignal::Analyze()
{
  const uint16_t* s = m_samples;
  m_baseline = 0.0;
  m_peak = 0;
  m_peakIndex = 0;
  m_centroid = 0.0;
  m_area = 0.0;
  m_invalid = 1;

  int64_t background = 0;
  for (int i = 0; i < kBaselineSamples; ++i)
    background += s[kFirst + i] + s[kLast - kBaselineSamples + 1 + i];
  const double B = (double)background / (2 * kBaselineSamples);
  m_baseline = B;

  for (int i = kFirst; i <= kLast; ++i) {
    if (s[i] > m_peak) {
      m_peak = s[i];
      m_peakIndex = i;
    }
    if (s[i] > B) m_area += s[i] - B;
  }

  // Smoothed curve; only centres kFirst..kLast are ever read. The triangular window is taken
  // from running sums of s[i] and i·s[i]; the sums are integers, so the values are exact.
  int64_t runSum[LAD_SAMPLES + 1], runMoment[LAD_SAMPLES + 1];
  runSum[0] = runMoment[0] = 0;
  for (int i = 0; i < LAD_SAMPLES; ++i) {
    runSum[i + 1] = runSum[i] + s[i];
    runMoment[i + 1] = runMoment[i] + (int64_t)i * s[i];
  }
  double S[LAD_SAMPLES] = {};
  for (int c = kFirst; c <= kLast; ++c) {
    const int lo = std::max(0, c - kHalfWindow), hi = std::min(LAD_SAMPLES - 1, c + kHalfWindow);
    // Weight kHalfWindow + 1 − c + i on lo … c and kHalfWindow + 1 + c − i on c + 1 … hi.
    const int64_t rise = kHalfWindow + 1 - c, fall = kHalfWindow + 1 + c;
    const int64_t weighted = rise * (runSum[c + 1] - runSum[lo]) + (runMoment[c + 1] - runMoment[lo]) +
                             fall * (runSum[hi + 1] - runSum[c + 1]) -
                             (runMoment[hi + 1] - runMoment[c + 1]);
    const int64_t left = c - lo + 1, right = hi - c;
    const int64_t weights = rise * left + (int64_t)(lo + c) * left / 2 + fall * right -
                            (int64_t)(c + 1 + hi) * right / 2;
    S[c] = (double)weighted / (double)weights;
  }

  double M = 0.0;
  int P = 255;
  for (int c = kFirst; c <= kLast; ++c)
    if (S[c] > M) {
      M = S[c];
      P = c;
    }
  const double height = M - B;
  if (height < kMinPeakHeight) return;

  // Centroid of the top 10 %; the peak sample itself is left out of both sums.
  const double t90 = B + 0.9 * height;
  double sumWc = 0.0, sumW = 0.0;
  for (int c = P - 1; c >= kFirst && S[c] >= t90; --c) {
    sumWc += (S[c] - t90) * c;
    sumW += S[c] - t90;
  }
  for (int c = P + 1; c <= kLast && S[c] >= t90; ++c) {
    sumWc += (S[c] - t90) * c;
    sumW += S[c] - t90;
  }
  if (sumW == 0.0) return;
  m_centroid = sumWc / sumW;

  // Half-maximum range [L, R] around the peak.
  const double t50 = B + 0.5 * height;
  int L = P, R = P;
  for (int c = P - 1; c >= kFirst; --c)
    if (S[c] < t50) {
      L = c + 1;
      break;
    }
  for (int c = P + 1; c <= kLast; ++c)
    if (S[c] < t50) {
      R = c - 1;
      break;
    }

  // A second spot anywhere outside the range above half maximum.
  for (int c = kFirst; c < L; ++c)
    if (S[c] > t50) return;
  for (int c = R + 1; c <= kLast; ++c)
    if (S[c] > t50) return;

  // A shoulder on either flank that rises too far above the dip before it.
  const double rippleLimit = kRippleLimit * height;
  double dip = M;
  for (int c = P - 1; c >= L + 1; --c) {
    if (S[c - 1] > S[c] && S[c] < S[c + 1]) dip = S[c];
    if (S[c - 1] < S[c] && S[c] > S[c + 1] && S[c] - dip > rippleLimit) return;
  }
  dip = M;
  for (int c = P + 1; c <= R; ++c) {
    if (S[c - 1] > S[c] && S[c] < S[c + 1]) dip = S[c];
    if (S[c - 1] < S[c] && S[c] > S[c + 1] && S[c] - dip > rippleLimit) return;
  }

  m_invalid = 0;
}
