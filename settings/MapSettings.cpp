/*
 * Chooses, colours and repairs the eight colour scales of a display record. Type and units lead
 * through LookUpScale to one scale, its step limits and its colour direction, and the colour
 * methods rely on that choice. Several types share a scale, so recolouring for one type also
 * changes what the others show.
 */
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

// Units matter only for the axial, local radius and refractive types: axial is scale 1, reversed,
// in mm but scale 0 otherwise.
constexpr ScaleOfType LookUpScale(int type, int unitsMm)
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
    // Types without an entry share scale 0 and report zero step limits.
    default: return {0, 0.0, 0.0, false};
  }
}

void FillPalette(CColorScale& scale, int palette, bool reversed)
{
  scale.count = kPaletteColors;
  for (int i = 0; i < kPaletteColors; ++i)
    scale.colors[i] = GetPaletteColor(palette, reversed ? kPaletteColors - 1 - i : i);
}

bool IsTopographyKind(int type)
{
  return (type >= MAP_CT_EYE_IMAGE && type <= MAP_CORNEA_MTF) || type == MAP_CORNEA_ACUITY || type == MAP_KERATOMETRY;
}

// What a never-set scale starts with: the kind that reaches it from a topography cell and from
// any other cell (its colour order), and the middle and step. A scale that kinds of different
// units or ranges share takes both from the data.
struct UnsetScale {
  int topographyType, topographyMm, otherType, otherMm;
  int autoMiddle, autoStep;
};
constexpr UnsetScale kUnsetScales[8] = {
    {MAP_AXIAL, 0, MAP_INTERNAL_WAVEFRONT, 0, 1, 1},
    {MAP_AXIAL, 1, MAP_WAVEFRONT, 0, 1, 1},
    {MAP_LOCAL_ROC, 0, MAP_REFRACTION, 0, 1, 1},
    {MAP_LOCAL_ROC, 1, MAP_LOCAL_ROC, 1, 1, 1},
    {MAP_REFRACTIVE, 0, MAP_REFRACTIVE, 0, 1, 0},
    {MAP_NONE, 0, MAP_NONE, 0, 1, 1},
    {MAP_Z_ELEVATION, 0, MAP_Z_ELEVATION, 0, 0, 1},
    {MAP_CORNEA_WAVEFRONT, 0, MAP_CORNEA_WAVEFRONT, 0, 0, 1},
};

// Checks at compile time that each kind listed in row i really leads to scale i. Row 5 is skipped
// because no type reaches that scale.
constexpr bool ReachesItsScale()
{
  for (int i = 0; i < 8; ++i) {
    const UnsetScale& d = kUnsetScales[i];
    if (d.topographyType == MAP_NONE) continue;
    if (LookUpScale(d.topographyType, d.topographyMm).scale != i || LookUpScale(d.otherType, d.otherMm).scale != i)
      return false;
  }
  return true;
}
static_assert(ReachesItsScale());

bool IsUnset(const CColorScale& scale)
{
  for (COLORREF c : scale.colors)
    if (c != 0) return false;
  return true;
}

}  // namespace

double CMapSettings::GetMinStep() const { return LookUpScale(type, unitsMm).minStep; }

double CMapSettings::GetMaxStep() const { return LookUpScale(type, unitsMm).maxStep; }

// Returns a reference into this record, so writes through it change the stored scale.
CColorScale& CMapSettings::GetColorScale()
{
  CColorScale& scale = scales[LookUpScale(type, unitsMm).scale];
  if (scale.count < kMinScaleColors) scale.count = kMinScaleColors;
  if (scale.count > kMaxScaleColors) scale.count = kMaxScaleColors;
  return scale;
}

// Keeps colours, middle and autoStep; the fixed step of 0.5 counts only where autoStep is 0.
void CMapSettings::ResetColorScales()
{
  for (CColorScale& scale : scales) {
    scale.autoMiddle = 1;
    scale.count = 15;
    scale.step = 0.5;
  }
}

// Opacity takes its 11-colour ramp and ignores palette.
void CMapSettings::SetDefaultColors(int palette)
{
  CColorScale& scale = GetColorScale();
  if (type == MAP_OPACITY) {
    scale.count = kOpacityRampColors;
    for (int i = 0; i < kOpacityRampColors; ++i) scale.colors[i] = GetOpacityRampColor(i);
    return;
  }
  if (!ASSERT_CHECK(palette == 0 || palette == 1)) return;
  FillPalette(scale, palette, LookUpScale(type, unitsMm).reversed);
}

// Fills the scale with the palette, compares, and puts the saved copy back. The record is briefly
// altered, and a count outside 10 to 21 stays corrected.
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

void CMapSettings::FillUnsetColorScales()
{
  const bool topography = IsTopographyKind(type);
  for (int i = 0; i < 8; ++i) {
    CColorScale& scale = scales[i];
    if (!IsUnset(scale)) continue;
    const UnsetScale& d = kUnsetScales[i];
    const int kind = topography ? d.topographyType : d.otherType;
    const int mm = topography ? d.topographyMm : d.otherMm;
    // Direction depends on the cell: an unset scale 1 is reversed in a topography record (axial in
    // mm) but not in others (wavefront).
    FillPalette(scale, 1, LookUpScale(kind, mm).reversed);
    scale.autoMiddle = d.autoMiddle;
    scale.middle = 0.0;
    scale.autoStep = d.autoStep;
    scale.step = 0.5;
  }
}
