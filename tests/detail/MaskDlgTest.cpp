// The aberration mask dialog: its template laid out as dialog units say, and what SetMask gets
// back through it after OK, Cancel, "Clear all" and "Select all".
#include "exam/ZernikeMask.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/MaskDlg.h"
#include "tests/detail/DetailFixture.h"

namespace {

using namespace korvane::test;
using namespace korvane::ui::test;

// Drives the aberration mask dialog with scripted answers queued before it opens, since a modal
// dialog blocks its caller until it closes. The fixture installs RunMaskDialog as the hook, so
// SetMask with SettingsMask::Other reaches the real dialog, and puts the former hook back
// afterwards.
class MaskDlgTest : public ControlTest {
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    previous = SetMaskDialogHook(&RunMaskDialog);
  }
  void TearDown() override { SetMaskDialogHook(previous); }
  MaskDialogHook previous = nullptr;
};

TEST_F(MaskDlgTest, TemplatePlacesTheBoxesInATriangle)
{
  UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    SaveRender(&dlg, "mask_dialog");
    // The boxes fit rows 20 units apart with columns 30 apart, each row starting 15 units left of
    // the one above. Term 9 is fourth in the row starting at 90, so its left edge is 90 + 3 * 30 =
    // 180.
    struct Case {
      int term;
      RECT units;
    } cases[] = {{3, {105, 15, 125, 25}}, {36, {15, 135, 39, 145}}, {44, {255, 135, 279, 145}}, {9, {180, 35, 200, 45}}};
    for (const Case& c : cases) {
      CWnd* box = FindControl(&dlg, 1300 + c.term);
      ASSERT_NE(box, nullptr) << c.term;
      RECT expected = c.units;
      dlg.MapDialogRect(&expected);
      CRect actual;
      box->GetWindowRect(&actual);
      dlg.ScreenToClient(&actual);
      EXPECT_EQ(actual, CRect(expected)) << c.term;
      EXPECT_EQ(GetText(&dlg, 1300 + c.term), CString(std::to_wstring(c.term).c_str()));
    }
    // A box's id is 1300 plus its term; terms below 3 get none, and 1345 follows the last, 1344.
    EXPECT_EQ(FindControl(&dlg, 1302), nullptr);
    EXPECT_EQ(FindControl(&dlg, 1345)->GetWindowText(), CString(L"Clear all"));
    PressButton(&dlg, IDCANCEL);
  });
  int mask[45] = {};
  EXPECT_EQ(SetMask(mask, SettingsMask::Other), 0);
  EXPECT_EQ(script.DialogCaptions().front(), CString(L"Aberrations Mask"));
}

TEST_F(MaskDlgTest, OkCancelAndTheTwoButtonsThroughSetMask)
{
  int mask[45];
  // Starting from Total means None below can only come from the dialog.
  SetMask(mask, SettingsMask::Total);
  {
    UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      PressButton(&dlg, 1345);
      PressButton(&dlg, IDOK);
    });
    EXPECT_EQ(SetMask(mask, SettingsMask::Other), 1);
    EXPECT_EQ(GetMaskType(mask), SettingsMask::None);
  }
  {
    UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      PressButton(&dlg, 1346);
      PressButton(&dlg, IDCANCEL);
    });
    // The mask is still None from the block above, so ticks leaking through Cancel would show.
    EXPECT_EQ(SetMask(mask, SettingsMask::Other), 0);
    EXPECT_EQ(GetMaskType(mask), SettingsMask::None);
  }
  {
    // Boxes ticked by hand count only after OK; piston and tilts set on entry come back clear.
    UiScript script;
    script.AnswerDialog([](CDialog& dlg) {
      EXPECT_EQ(dlg.IsDlgButtonChecked(1303), (UINT)BST_UNCHECKED);
      SetCheck(&dlg, 1303, true);
      SetCheck(&dlg, 1307, true);
      PressButton(&dlg, IDOK);
    });
    int entry[45] = {1, 1, 1};
    CMaskDlg dlg;
    for (int k = 0; k < 45; ++k) dlg.mask[k] = entry[k];
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Entries 0 to 2 went in as 1 and must return as 0.
    for (int k = 0; k < 45; ++k) EXPECT_EQ(dlg.mask[k], k == 3 || k == 7 ? 1 : 0) << k;
  }
}

}  // namespace
