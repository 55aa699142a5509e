// One colour scale of a display record, stored byte for byte inside the settings files.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

struct CColorScale {
  int32_t autoMiddle;  // middle chosen from the data; 0 = fixed at `middle`
  int32_t reserved1;
  double middle;
  int32_t autoStep;  // step chosen from the data; 0 = fixed at `step`
  int32_t reserved2;
  double step;
  int32_t count;  // colours used, 10 to 21
  COLORREF colors[21];  // from the lowest band up

  // Palette files hold the count and then one colour per line. A file that cannot be read
  // whole and well formed leaves the scale as it was.
  void LoadFromFile(const CString& path);
  void SaveToFile(const CString& path) const;
};

static_assert(sizeof(CColorScale) == 120);
static_assert(offsetof(CColorScale, autoMiddle) == 0);
static_assert(offsetof(CColorScale, middle) == 8);
static_assert(offsetof(CColorScale, autoStep) == 16);
static_assert(offsetof(CColorScale, step) == 24);
static_assert(offsetof(CColorScale, count) == 32);
static_assert(offsetof(CColorScale, colors) == 36);

// Colour-count bounds of a stored scale and of a palette file.
constexpr int kMinScaleColors = 10;
constexpr int kMaxScaleColors = 21;
constexpr int kMinPaletteFileColors = 11;

// The two built-in palettes ("Colors 1" = 0, "Colors 2" = 1), lowest band first, and the
// opacity ramp that opacity maps use whatever the palette.
constexpr int kPaletteColors = 15;
constexpr int kOpacityRampColors = 11;
COLORREF GetPaletteColor(int palette, int band);
COLORREF GetOpacityRampColor(int band);
