#include "settings/MapSettings.h"

#include "platform/base/Assert.h"

#include <cstring>

namespace {

struct ScaleOfType {
  int scale;
  double minStep;
  double maxStep;
  bool reversed;
};

ScaleOfType LookUpScale(int type, int unitsMm)
{
  const bool mm = unitsMm == 1;
  switch (type) {
    case MAP_OPACITY: return {0, 0.01, 1.0, false};
    case MAP_WAVEFRONT: return {1, 0.1, 1.0, false};
    case MAP_REFRACTION: return {2, 0.25, 2.0, true};
    case MAP_AXIAL: return mm ? ScaleOfType{1, 0.01, 0.5, true} : ScaleOfType{0, 0.25, 2.0, false};
    case MAP_LOCAL_ROC: return mm ? ScaleOfType{3, 0.01, 0.5, true} : ScaleOfType{2, 0.25, 2.0, false};
    case MAP_REFRACTIVE: return mm ? ScaleOfType{4, 0.01, 0.5, true} : ScaleOfType{4, 0.25, 2.0, false};
    case MAP_Z_ELEVATION: return {6, 0.1, 10.0, false};
    case MAP_CORNEA_WAVEFRONT: return {7, 0.1, 10.0, false};
    case MAP_INTERNAL_WAVEFRONT: return {0, 0.1, 10.0, false};
    case MAP_COMBINED_REFRACTION: return {1, 0.25, 2.0, true};
    default: return {0, 0.0, 0.0, false};
  }
}

}  // namespace

double CMapSettings::GetMinStep() const { return LookUpScale(type, unitsMm).minStep; }

double CMapSettings::GetMaxStep() const { return LookUpScale(type, unitsMm).maxStep; }

CColorScale& CMapSettings::GetColorScale()
{
  CColorScale& scale = scales[LookUpScale(type, unitsMm).scale];
  if (scale.count < kMinScaleColors) scale.count = kMinScaleColors;
  if (scale.count > kMaxScaleColors) scale.count = kMaxScaleColors;
  return scale;
}

void CMapSettings::ResetColorScales()
{
  for (CColorScale& scale : scales) {
    scale.autoMiddle = 1;
    scale.count = 15;
    scale.step = 0.5;
  }
}

void CMapSettings::SetDefaultColors(int palette)
{
  CColorScale& scale = GetColorScale();
  if (type == MAP_OPACITY) {
    scale.count = kOpacityRampColors;
    for (int i = 0; i < kOpacityRampColors; ++i) scale.colors[i] = GetOpacityRampColor(i);
    return;
  }
  if (!ASSERT_CHECK(palette == 0 || palette == 1)) return;
  const bool reversed = LookUpScale(type, unitsMm).reversed;
  scale.count = kPaletteColors;
  for (int i = 0; i < kPaletteColors; ++i)
    scale.colors[i] = GetPaletteColor(palette, reversed ? kPaletteColors - 1 - i : i);
}

bool CMapSettings::IsDefaultPalette(int palette)
{
  CColorScale& scale = GetColorScale();
  const CColorScale saved = scale;
  SetDefaultColors(palette);
  bool same = saved.count == scale.count;
  for (int i = 0; same && i < scale.count; ++i) same = saved.colors[i] == scale.colors[i];
  scale = saved;
  return same;
}

bool CMapSettings::HasDefaultPalette() { return IsDefaultPalette(0) || IsDefaultPalette(1); }
