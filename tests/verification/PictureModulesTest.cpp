// The main window's wide buttons and the verification display's square point buttons share their
// picture numbers, as do the exam's arrows and the displays' scale buttons: in the started
// program, with every library's pictures registered (the program's last), each window shows its
// own artwork.
#include "app/MainWnd.h"
#include "database/EyeImageBrowsing.h"
#include "display/DispWnd.h"
#include "exam/BasicImage.h"
#include "platform/base/File.h"
#include "platform/image/ImageResource.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "settings/MapSettings.h"
#include "tests/app/AppFixture.h"
#include "tests/verification/VerificationFixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

void RegisterAppPictures();
void RegisterExamPictures();

namespace {

bool SameMatrix(const Matrix<unsigned char>& a, const Matrix<unsigned char>& b)
{
  if (a.rows != b.rows || a.cols != b.cols) return false;
  const size_t n = (size_t)a.rows * a.cols;
  return n == 0 || (a.data && b.data && std::memcmp(a.data, b.data, n) == 0);
}

// "" when the button shows the picture of that source file, else what differs.
std::string Differs(const CBtn* button, const std::string& file)
{
  if (!button) return "no button";
  std::vector<BYTE> bytes;
  CBasicImage want;
  if (!ReadLocalFile(korvane::test::SourceDir() + "/" + file, bytes) ||
      !want.LoadFromMemory((int)bytes.size(), bytes.data()))
    return "cannot read " + file;
  const CBasicImage& shown = button->m_Image;
  if (shown.m_width != want.m_width || shown.m_height != want.m_height)
    return "shows " + std::to_string(shown.m_width) + " x " + std::to_string(shown.m_height) + ", " + file + " is " +
           std::to_string(want.m_width) + " x " + std::to_string(want.m_height);
  if (!SameMatrix(shown.m_pixels, want.m_pixels) || !SameMatrix(shown.m_alpha, want.m_alpha))
    return "other pixels than " + file;
  return "";
}

class PictureModulesTest : public apptest::AppTest {};

TEST_F(PictureModulesTest, TheMainWindowAndTheVerificationDisplayEachShowTheirOwnArtwork)
{
  // The libraries whose numbers clash with the main window's, registered before the program's.
  RegisterVerificationPictures();
  RegisterExamPictures();
  Start();
  ASSERT_TRUE(main);

  // The wide panel buttons at 1,920 pixels.
  EXPECT_EQ(Differs(main->Button(1001), "app/resources/162.png"), "") << "Select Patient";
  EXPECT_EQ(Differs(main->Button(1040), "app/resources/180.png"), "") << "Accept Exam";
  EXPECT_EQ(Differs(main->Button(1041), "app/resources/183.png"), "") << "Reject Exam";

  CWFExam exam;
  verificationtest::MakeReviewExam(exam);
  CMapSettings records[4]{};
  const int types[4] = {1, 4, 3, 3};
  for (int i = 0; i < 4; ++i) {
    records[i].type = types[i];
    records[i].normalSize = 1;
    records[i].ResetColorScales();
  }
  auto vrf = std::make_unique<CWFSingleVrfWnd>(main, CRect(0, 0, 1500, 900), nullptr, &exam, records, 0, 0);
  const struct {
    CBtn* button;
    const char* file;
  } square[] = {
      {&vrf->nextPointButton, "screens/detail/resources/162.png"},
      {&vrf->previousPointButton, "screens/detail/resources/165.png"},
      {&vrf->acceptPointButton, "screens/detail/resources/180.png"},
      {&vrf->rejectPointButton, "screens/detail/resources/183.png"},
      {&vrf->firstShotButton, "screens/detail/resources/246.png"},
  };
  for (const auto& s : square) EXPECT_EQ(Differs(s.button, s.file), "") << CStringA(s.button->m_Tip).GetString();
  vrf.reset();

  // A later look-up of the main window's numbers still finds its pictures, and a number the
  // verification's library lacks is not taken from another library.
  CBtn probe;
  probe.SetImage(183);
  EXPECT_EQ(probe.m_Image.m_width, main->Button(1041)->m_Image.m_width);
  EXPECT_EQ(FindImageResource(184, &RegisterVerificationPictures), nullptr);
  EXPECT_NE(FindImageResource(184), nullptr);
}

TEST_F(PictureModulesTest, TheExamArrowsAndTheDisplayButtonsBesideTheMainWindowsPictures)
{
  RegisterExamPictures();
  Start();
  ASSERT_TRUE(main);

  // The eye-image steps of the exam pickers: the exam's square arrows at 1,920 pixels.
  CBtn previous, next;
  CreateEyeImageButtons(main, 1920, previous, CRect(0, 0, 48, 48), next, CRect(50, 0, 98, 48), TRUE);
  EXPECT_EQ(Differs(&previous, "exam/resources/165.png"), "");
  EXPECT_EQ(Differs(&next, "exam/resources/162.png"), "");

  // A display's large scale buttons, whose numbers the exam's up and down arrows have too.
  CDispWnd display(CRect(0, 0, 400, 400), main);
  for (const auto& [number, file] : {std::pair{250, "display/resources/250.png"}, {253, "display/resources/253.png"}}) {
    std::unique_ptr<CBtn> button(display.MakeButton(5000 + number, CRect(0, 0, 28, 28), number, L""));
    EXPECT_EQ(Differs(button.get(), file), "") << number;
  }
}

}  // namespace
