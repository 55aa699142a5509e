// Zernike mask type numbers as stored with the display records. The exam model owns the masks
// and their dialog; the settings store sits below it and needs only to fill the fixed types.
#pragma once

#include <cstdint>

namespace SettingsMask {
enum Type : int32_t {
  Total = 0,
  LoTotal = 1,
  Defocus = 2,
  Astigmatism = 3,
  HoTotal = 4,
  Coma = 5,
  Trefoil = 6,
  Spherical = 7,
  SecondaryAstigmatism = 8,
  TotalNoDefocus = 9,
  None = 20,
  Other = 21,
};
}  // namespace SettingsMask

constexpr int kZernikeTerms = 45;

// Fills the 45 term flags for one of the fixed types (not Other, which needs the mask dialog).
// Returns 0 and leaves terms 3 to 44 alone for a type that is not fixed.
int FillFixedMask(int32_t* mask, int type);
