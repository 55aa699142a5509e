// The nine lens-selection limits by name, over their places in the second settings record: the
// first eight sit right after the lens screen's records, the internal one was added further on.
#pragma once

#include "settings/NewSettings.h"

struct IolSelectionThresholds {
  explicit IolSelectionThresholds(CNewSettings& settings = g_NewSettings) : s(settings) {}
  double& AlphaUpper() const { return s.iolThresholds[0]; }  // mm
  double& AlphaLower() const { return s.iolThresholds[1]; }  // mm
  double& CornealHoa() const { return s.iolThresholds[2]; }  // µm
  double& Astigmatism() const { return s.iolThresholds[3]; }  // D
  double& SA(int k) const { return s.iolThresholds[4 + k]; }  // k 0-3, µm
  double& InternalHoa() const { return s.iolThreshold9; }  // µm
  CNewSettings& s;
};
