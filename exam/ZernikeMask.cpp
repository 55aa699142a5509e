/*
 * Builds display masks for named types, lets a registered dialog edit the others, and turns a mask
 * back into its type and name. GetMaskType works by rebuilding each type of s_types through
 * SetMask and comparing, so both directions share one definition of a type. The hook is a single
 * global, replaced without a lock.
 */
#include "exam/ZernikeMask.h"

#include "exam/ZernikeSurface.h"
#include "platform/base/Assert.h"

#include <cstring>

static_assert(kZernikeTerms == ZERNIKE_TERMS);

namespace {

MaskDialogHook s_maskDialog = nullptr;

struct NamedType {
  int type;
  const wchar_t* name;
};

// In the order GetMaskType tries them.
const NamedType s_types[] = {
    {SettingsMask::Total, L"Total"},
    {SettingsMask::LoTotal, L"LO Total"},
    {SettingsMask::Defocus, L"Defocus"},
    {SettingsMask::Astigmatism, L"Astigmatism"},
    {SettingsMask::HoTotal, L"HO Total"},
    {SettingsMask::Coma, L"Coma"},
    {SettingsMask::Trefoil, L"Trefoil"},
    {SettingsMask::Spherical, L"Spherical"},
    {SettingsMask::SecondaryAstigmatism, L"Secondary Astigmatism"},
    {SettingsMask::TotalNoDefocus, L"Total, no Defocus"},
    {SettingsMask::None, L"None"},
};

}  // namespace

MaskDialogHook SetMaskDialogHook(MaskDialogHook hook)
{
  const MaskDialogHook previous = s_maskDialog;
  s_maskDialog = hook;
  return previous;
}

int SetMask(int* mask, int type)
{
  if (!ASSERT_CHECK(mask != nullptr)) return 0;
  // Clears piston and tilts for every type, also before the dialog.
  if (FillFixedMask(mask, type)) return 1;

  int chosen[ZERNIKE_TERMS];
  // The dialog edits a copy, so a cancel after changes leaves mask alone. Copying back from 3
  // keeps piston and tilts cleared.
  std::memcpy(chosen, mask, sizeof chosen);
  if (!s_maskDialog || !s_maskDialog(chosen)) return 0;
  for (int i = 3; i < ZERNIKE_TERMS; ++i) mask[i] = chosen[i];
  return 1;
}

int GetMaskType(const int* mask)
{
  if (!ASSERT_CHECK(mask != nullptr)) return SettingsMask::Other;
  for (const NamedType& t : s_types) {
    int built[ZERNIKE_TERMS];
    // Each type in s_types must be one FillFixedMask builds, or this call would reach the dialog.
    SetMask(built, t.type);
    if (std::memcmp(built, mask, sizeof built) == 0) return t.type;
  }
  return SettingsMask::Other;
}

void GetMaskName(int type, CString& name)
{
  for (const NamedType& t : s_types)
    if (t.type == type) {
      name = t.name;
      return;
    }
  name = L"Other";
}
