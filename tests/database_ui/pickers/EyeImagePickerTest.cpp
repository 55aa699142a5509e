// The eye-image picker over the source exams of an averaged display.
#include "tests/database_ui/pickers/PickerSupport.h"

#include "database/SelectImgDlg.h"

namespace exam_dlg_test {
namespace {

// Drives the eye-image dialog over exam ids placed in the g_BothEyeSource globals and checks
// stepping, the drawn picture and the id handed back. Each test fills those globals first, because
// the dialog's constructor already loads the exams and settles m_count. The UiScript answer must
// also be queued before DoModal, which runs it while the dialog is open. The fixture's teardown
// sets the count back to 0.
class EyeImagePickerTest : public PickerTest {
protected:
  void Sources(const std::vector<GUID>& ids)
  {
    g_BothEyeSourceCountOD = (int)ids.size();
    for (size_t i = 0; i < ids.size(); ++i) g_BothEyeSourceIdsOD[i] = ids[i];
  }
};

TEST_F(EyeImagePickerTest, ThreeExamsStepAndOkReturnsTheShownOne)
{
  std::vector<GUID> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(StoreWF(m_patient, {.order = i, .pictureSeed = 40 * i}).m_header.examId);
  Sources(ids);
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectImgDlg&>(d);
    EXPECT_EQ(Utf8(dlg.GetWindowText()), "Select eye image");
    auto state = [&] { return std::pair{dlg.m_prevButton.m_Enabled, dlg.m_nextButton.m_Enabled}; };
    EXPECT_EQ(state(), std::pair(0, 1));
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("select-image-first")));
    // Command 296 steps forward and 295 steps back; the pair is (previous, next), so three exams
    // go (0, 1), (1, 1), (1, 0).
    dlg.SendMessage(WM_COMMAND, 296, 0);
    EXPECT_EQ(state(), std::pair(1, 1));
    dlg.SendMessage(WM_COMMAND, 296, 0);
    EXPECT_EQ(state(), std::pair(1, 0));
    EXPECT_EQ(dlg.m_index, 2);
    dlg.SendMessage(WM_COMMAND, 296, 0);
    EXPECT_EQ(dlg.m_index, 2) << "the last image stays";
    dlg.SendMessage(WM_COMMAND, 295, 0);
    EXPECT_EQ(state(), std::pair(1, 1));
    EXPECT_EQ(dlg.m_index, 1);
    ui::PressButton(&dlg, IDOK);
  });
  CSelectImgDlg dlg(nullptr, 0);
  EXPECT_EQ(dlg.m_count, 3);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // Two effective steps forward and one back leave index 1, so OK hands back the second id.
  EXPECT_EQ(dlg.m_selectedId, ids[1]);
  for (CWFExam* exam : dlg.m_exams) EXPECT_EQ(exam, nullptr) << "OK frees the exams";
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(EyeImagePickerTest, ASourceThatFailsToLoadLeavesOnlyTheExamsBeforeIt)
{
  const GUID first = StoreWF(m_patient, {.picture = false}).m_header.examId;
  // The middle id is stored nowhere, so loading stops at index 1: the third exam exists but is not
  // counted, and m_count is 1.
  Sources({first, tables_test::NewGuid(), StoreWF(m_patient, {.order = 1}).m_header.examId});
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    auto& dlg = static_cast<CSelectImgDlg&>(d);
    EXPECT_EQ(dlg.m_nextButton.m_Enabled, 0) << "one exam: nothing to step to";
    const CMDC& pic = dlg.m_image.m_MemDC;
    // An exam without an eye image: white with a red frame from (2, 2).
    EXPECT_EQ(PixelAt(pic, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(pic, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(pic, pic.m_w / 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(pic, pic.m_w / 2, pic.m_h / 2), RGB(255, 255, 255));
    CRect r;
    dlg.m_image.GetClientRect(&r);
    EXPECT_NEAR((double)r.Height() / r.Width(), 468.0 / 624.0, 0.02) << "the frame's aspect without an image";
    EXPECT_TRUE(ui::RenderToPng(&dlg, PicturePath("select-image-empty")));
    dlg.SendMessage(WM_COMMAND, 296, 0);
    EXPECT_EQ(dlg.m_index, 0);
    ui::PressButton(&dlg, IDOK);
  });
  CSelectImgDlg dlg(nullptr, 3);
  // The message box comes from the constructor, so it is taken before DoModal.
  EXPECT_EQ(BoxTexts(TakeBoxes()), (std::vector<std::string>{"Failed to load exams."}));
  EXPECT_EQ(dlg.m_count, 1);
  EXPECT_EQ(dlg.m_exams[1], nullptr);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_selectedId, first);
}

TEST_F(EyeImagePickerTest, NoExamLoadedGivesNoChoice)
{
  Sources({tables_test::NewGuid(), tables_test::NewGuid()});
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, IDOK); });
  CSelectImgDlg dlg(nullptr, 0);
  EXPECT_EQ(dlg.m_count, 0);
  // The script presses OK, yet with no exam the result is IDCANCEL and m_selectedId stays
  // GUID_NULL.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_selectedId, GUID_NULL);
}

}  // namespace
}  // namespace exam_dlg_test
