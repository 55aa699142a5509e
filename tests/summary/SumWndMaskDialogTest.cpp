// "Other..." on a summary screen: the aberration mask dialog registered at start-up opens on the
// active record's mask and the screen rebuilds the sub-display with the terms picked in it.
#include "exam/ZernikeMask.h"
#include "screens/detail/DetailDisplays.h"
#include "settings/RunState.h"
#include "tests/summary/SummaryFixture.h"

#include <cstring>

namespace {

using namespace korvane::test;
namespace ui = korvane::ui::test;

// Runs the real aberration mask dialog from a summary screen's menu command. The fixture swaps the
// hook that opens the dialog: SetUp stores the old hook and registers the real one, and TearDown
// puts the old one back before the base fixture cleans up. Each test queues its dialog answer,
// sends command 5122 and then checks the records and which displays were recreated.
class MaskDialogCommandTest : public SummaryTest {
protected:
  void SetUp() override
  {
    SummaryTest::SetUp();
    previous = SetMaskDialogHook(nullptr);
    RegisterDetailDisplays();
  }
  void TearDown() override
  {
    SetMaskDialogHook(previous);
    SummaryTest::TearDown();
  }
  MaskDialogHook previous = nullptr;
};

TEST_F(MaskDialogCommandTest, TermsPickedInTheDialogRebuildTheChild)
{
  SetEdition(1);  // the edition whose menu offers "Other..."
  Build();
  screen->m_TwoExams = 1;
  ui::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    // Opened on the record's higher-order mask.
    EXPECT_EQ(dlg.IsDlgButtonChecked(1306), (UINT)BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1303), (UINT)BST_UNCHECKED);
    // Clears the higher-order terms the dialog opened with; otherwise they would stay in the mask
    // beside the two picked below.
    ui::PressButton(&dlg, 1345);
    ui::SetCheck(&dlg, 1303, true);
    ui::SetCheck(&dlg, 1307, true);
    ui::PressButton(&dlg, IDOK);
  });
  Command(1, 5122);
  ASSERT_EQ(script.DialogCaptions().size(), 1u);
  EXPECT_EQ(script.DialogCaptions().front(), CString(L"Aberrations Mask"));
  // Check boxes 1303 and 1307 stand for terms 3 and 7. The second row takes the same mask because
  // two exams are shown.
  for (int i : {1, 3, 4, 5}) {
    for (int k = 0; k < kZernikeTerms; ++k) EXPECT_EQ(records[i].mask[k], k == 3 || k == 7 ? 1 : 0) << i << " " << k;
    EXPECT_EQ(GetMaskType(records[i].mask), SettingsMask::Other) << i;
    EXPECT_EQ(records[i].pistonFlag, 0) << i;
    EXPECT_EQ(records[i].tiltFlag, 0) << i;
  }
  EXPECT_EQ(GetMaskType(records[0].mask), SettingsMask::HoTotal);
  // Although four records changed, only the clicked display is recreated directly.
  EXPECT_EQ(screen->order, std::vector<int>{1});
  EXPECT_GT(screen->repaints, 0);
  const std::vector<UINT> marked = Marked(MenuOf(1));
  EXPECT_NE(std::find(marked.begin(), marked.end(), 5122u), marked.end());
}

TEST_F(MaskDialogCommandTest, CancelKeepsTheRecordsAndTheChild)
{
  Build();
  CMapSettings before[6];
  std::memcpy(before, records, sizeof(records));
  ui::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    ui::PressButton(&dlg, 1346);
    ui::PressButton(&dlg, IDCANCEL);
  });
  Command(2, 5122);
  // Proves that the dialog did open, so the unchanged records result from Cancel.
  ASSERT_EQ(script.DialogCaptions().size(), 1u);
  EXPECT_EQ(std::memcmp(before, records, sizeof(records)), 0);
  EXPECT_TRUE(screen->order.empty());
  EXPECT_EQ(screen->repaints, 0);
}

}  // namespace
