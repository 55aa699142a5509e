// The eye dialog's readings and title, and the scan points' positions.
#include "tests/database_ui/ExamDlgSupport.h"

#include "exam/EyeDlg.h"
#include "exam/ScanPoint.h"

#include <cmath>

namespace exam_dlg_test {
namespace {

// Opens the eye dialog on a CEye, types into its edits and compares what OK stores, then works out
// scan point positions from radius and angle. The dialog's texts are copied out inside the
// scripted answer, because its controls are gone once DoModal returns.
class EyeDlgTest : public RecordDlgTest {};

TEST_F(EyeDlgTest, ReadsTheLeadingNumbersAndTitlesByEye)
{
  struct Case {
    int eye;
    const char* title;
  };
  // Codes 1 and 4 are titled OD; 2, 3 and also 0 come out as OS.
  for (const Case c : {Case{1, "OD"}, Case{4, "OD"}, Case{2, "OS"}, Case{3, "OS"}, Case{0, "OS"}}) {
    CEye eye;
    eye.eye = c.eye;
    eye.manifestSphere = 1.256;
    std::string title, shown;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& dlg) {
      title = Utf8(dlg.GetWindowText());
      shown = Utf8(ui::GetText(&dlg, 1100));
      // Axes are whole numbers, so 45.7 is cut to 45. The 400 typed below is stored as it is, with
      // no limit to a circle's degrees.
      ui::SetText(&dlg, 1102, L"45.7");
      ui::SetText(&dlg, 1101, L"+1.5");
      ui::SetText(&dlg, 1106, L"");
      ui::SetText(&dlg, 1108, L"400");
      ui::SetText(&dlg, 1107, L"-3");
      ui::PressButton(&dlg, IDOK);
    });
    ASSERT_EQ(CEyeDlg(nullptr, &eye).DoModal(), IDOK);
    EXPECT_EQ(title, c.title) << c.eye;
    EXPECT_EQ(shown, "1.26");
    EXPECT_DOUBLE_EQ(eye.manifestSphere, 1.26) << "the shown rounding is stored";
    EXPECT_EQ(eye.manifestAxis, 45);
    EXPECT_DOUBLE_EQ(eye.manifestCylinder, 1.5);
    EXPECT_DOUBLE_EQ(eye.k1, 0.0) << "an empty edit stores 0";
    EXPECT_EQ(eye.k2Axis, 400);
    EXPECT_DOUBLE_EQ(eye.k2, -3.0);
  }
}

TEST(ScanPointTest, PositionFromRadiusAndAngle)
{
  CScanPoint p;
  p.m_r = 1000.0;
  p.m_angle = M_PI / 2;
  // The cosine of a rounded π/2 is tiny but not zero, hence a tolerance here and not an exact
  // comparison.
  EXPECT_NEAR(p.GetX(), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.GetY(), 1000.0);
  p.m_angle = M_PI;
  EXPECT_DOUBLE_EQ(p.GetX(), -1000.0);
}

}  // namespace
}  // namespace exam_dlg_test
