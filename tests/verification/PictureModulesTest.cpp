// The main window's wide buttons and the verification display's square point buttons share their
// picture numbers: in the started program, with every library's pictures registered (these first),
// each window shows its own artwork.
#include "app/MainWnd.h"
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

}  // namespace
