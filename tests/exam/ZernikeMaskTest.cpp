/*
 * Checks mask type numbers against 45-entry term masks in both directions, then the grading of a
 * term pair. Types() is the reference table: SetMask must turn a type into that row's terms, and
 * GetMaskType must lead back to the same number. Types 15 and 21 go through a dialog hook instead,
 * and the two fake hooks report to the test through s_hookCalls and s_seenEntry.
 */
#include "exam/ZernikeMask.h"
#include "exam/ZernikeSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

struct TypeCase {
  int type;
  const wchar_t* name;
  std::set<int> terms;
};

// Both ends are included, and more arrives by value, so the additions stay local. Range(6, 44, {3,
// 5}) gives 3, 5 and 6 to 44: what Total holds, less term 4.
std::set<int> Range(int first, int last, std::set<int> more = {})
{
  for (int i = first; i <= last; ++i) more.insert(i);
  return more;
}

const std::vector<TypeCase>& Types()
{
  static const std::vector<TypeCase> types = {
    {0, L"Total", Range(3, 44)},
    {1, L"LO Total", {3, 4, 5}},
    {2, L"Defocus", {4}},
    {3, L"Astigmatism", {3, 5}},
    {4, L"HO Total", Range(6, 44)},
    {5, L"Coma", {7, 8}},
    {6, L"Trefoil", {6, 9}},
    {7, L"Spherical", {12}},
    {8, L"Secondary Astigmatism", {11, 13}},
    {9, L"Total, no Defocus", Range(6, 44, {3, 5})},
    {20, L"None", {}},
  };
  return types;
}

TEST(ZernikeMask, NamedTypesBuildAndAreRecognised)
{
  for (const TypeCase& c : Types()) {
    int mask[ZERNIKE_TERMS];
    std::fill(mask, mask + ZERNIKE_TERMS, 1);  // stale entries must all be overwritten
    ASSERT_EQ(SetMask(mask, c.type), 1) << c.type;
    for (int i = 0; i < ZERNIKE_TERMS; ++i) EXPECT_EQ(mask[i], c.terms.count(i) ? 1 : 0) << c.type << " " << i;
    EXPECT_EQ(GetMaskType(mask), c.type);
    CString name;
    GetMaskName(c.type, name);
    EXPECT_EQ(name, c.name);
  }
}

TEST(ZernikeMask, UnnamedMasksAreOther)
{
  int mask[ZERNIKE_TERMS];
  SetMask(mask, 0);
  mask[0] = 1;  // built masks never use the piston
  EXPECT_EQ(GetMaskType(mask), 21);
  SetMask(mask, 1);
  // Terms 3, 4, 5 and 12 match no row of the table, so one extra term is enough to lose the name.
  mask[12] = 1;
  EXPECT_EQ(GetMaskType(mask), 21);
  for (int type : {10, 15, 19, 21, -1, 99}) {
    CString name;
    GetMaskName(type, name);
    EXPECT_EQ(name, L"Other") << type;
  }
}

int s_hookCalls = 0;
int s_seenEntry = -1;
int ConfirmComa(int* mask)
{
  ++s_hookCalls;
  // Read before the fill below, which would wipe the value the caller passed in.
  s_seenEntry = mask[30];
  std::fill(mask, mask + ZERNIKE_TERMS, 0);
  mask[0] = mask[7] = mask[8] = 1;  // a dialog's piston choice must not survive
  return 1;
}
int Cancel(int* mask)
{
  ++s_hookCalls;
  // Fills the mask although it cancels, so a SetMask that kept a cancelled edit would show up as
  // mask[30] == 1.
  std::fill(mask, mask + ZERNIKE_TERMS, 1);
  return 0;
}

TEST(ZernikeMask, HandMadeChoiceGoesThroughTheDialog)
{
  int mask[ZERNIKE_TERMS];
  std::fill(mask, mask + ZERNIKE_TERMS, 1);
  mask[30] = 0;

  // No dialog registered yet: counts as cancelled, piston and tilts still cleared.
  const MaskDialogHook previous = SetMaskDialogHook(nullptr);
  EXPECT_EQ(SetMask(mask, 21), 0);
  EXPECT_EQ(mask[0] + mask[1] + mask[2], 0);
  EXPECT_EQ(mask[3], 1);
  EXPECT_EQ(mask[30], 0);

  s_hookCalls = 0;
  SetMaskDialogHook(&Cancel);
  EXPECT_EQ(SetMask(mask, 15), 0);
  EXPECT_EQ(s_hookCalls, 1);
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(mask[3], 1);
  EXPECT_EQ(mask[30], 0);

  SetMaskDialogHook(&ConfirmComa);
  EXPECT_EQ(SetMask(mask, 21), 1);
  EXPECT_EQ(s_seenEntry, 0);  // the dialog starts from the caller's mask
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(GetMaskType(mask), 5);
  // The hook outlives the test, so the earlier one is put back for whatever runs next.
  SetMaskDialogHook(previous);
}

TEST(ZernikeMask, TermPairGrades)
{
  struct Case { double radius, a, b; int i, j, grade; } cases[] = {
    {3000, 0.3, 0.0, 7, 8, 1},     // 0.3001: at least 0.25, below 0.325
    {2999, 0.3, 0.0, 7, 8, 2},     // smaller pupil, lower thresholds
    {3000, 0.2499, 0.0, 12, -1, 1},  // the 0.0001 lifts it onto 0.25
    {3000, 0.24, 0.0, 12, 45, 0},
    {3000, 0.3, 0.4, 6, 9, 3},     // combined 0.5
    {2250, 0.0, 0.25, 11, 13, 2},
    {2249, 0.0, 0.25, 11, 13, 3},
    {2000, 0.05, 0.05, 7, 8, 0},
    {2000, 0.1, 0.0, 7, 8, 1},
  };
  for (const Case& c : cases) {
    CZernikeSurface s;
    s.m_r = c.radius;
    // Scaled so that a is the normalised coefficient. The guards keep -1 and 45, which stand for
    // no second term, from writing outside m_c.
    if (c.i >= 0 && c.i < ZERNIKE_TERMS) s.m_c[c.i] = c.a * g_ZernikeNorm[c.i] / c.radius;
    if (c.j >= 0 && c.j < ZERNIKE_TERMS) s.m_c[c.j] = c.b * g_ZernikeNorm[c.j] / c.radius;
    EXPECT_EQ(s.GetTermPairGrade(c.i, c.j), c.grade) << c.radius << " " << c.a << " " << c.b;
  }
}

}  // namespace
