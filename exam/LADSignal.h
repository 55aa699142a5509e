// One reading of a linear-array detector: the laser spot of one scan point seen along X or Y.
#pragma once

#include <cstdint>

constexpr int LAD_SAMPLES = 512;

class CLADSignal {
public:
  uint16_t m_samples[LAD_SAMPLES] = {};
  double m_baseline = 0.0;  // mean background level
  int m_peak = 0;  // highest raw sample in the used range
  int m_peakIndex = 0;
  double m_centroid = 0.0;  // sample position of the spot
  double m_area = 0.0;  // sum of the samples above the baseline
  int m_invalid = 0;  // 1 unless the reading holds one clean peak

  // Finds baseline, peak, area and centroid, and decides whether the reading can be used.
  void Analyze();
};
