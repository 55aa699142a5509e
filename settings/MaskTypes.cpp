/*
 * Expands a fixed mask type into one 0 or 1 flag per Zernike term, using single-index numbering in
 * which 4 is defocus and 12 spherical.
 */
#include "settings/ZernikeMaskTypes.h"

#include "platform/base/Assert.h"

namespace {

bool TermInType(int term, int type)
{
  switch (type) {
    case SettingsMask::Total: return term >= 3;
    case SettingsMask::LoTotal: return term >= 3 && term <= 5;
    case SettingsMask::Defocus: return term == 4;
    case SettingsMask::Astigmatism: return term == 3 || term == 5;
    case SettingsMask::HoTotal: return term >= 6;
    case SettingsMask::Coma: return term == 7 || term == 8;
    case SettingsMask::Trefoil: return term == 6 || term == 9;
    case SettingsMask::Spherical: return term == 12;
    case SettingsMask::SecondaryAstigmatism: return term == 11 || term == 13;
    case SettingsMask::TotalNoDefocus: return term == 3 || term >= 5;
    default: return false;
  }
}

// The range test needs Total to TotalNoDefocus to stay consecutive in the enum.
bool IsFixedType(int type)
{
  return (type >= SettingsMask::Total && type <= SettingsMask::TotalNoDefocus) ||
         type == SettingsMask::None;
}

}  // namespace

int FillFixedMask(int32_t* mask, int type)
{
  if (!ASSERT_CHECK(mask != nullptr)) return 0;
  // Piston and tilts are never part of a display's mask.
  mask[0] = mask[1] = mask[2] = 0;
  // An unknown type returns 0 with terms from 3 up unchanged; None is accepted and clears them
  // all.
  if (!IsFixedType(type)) return 0;
  for (int term = 3; term < kZernikeTerms; ++term) mask[term] = TermInType(term, type) ? 1 : 0;
  return 1;
}
