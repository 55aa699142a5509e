// The brief blocks of the both-eye and lens screens, read through the text log and in a render.
#include "display/MFont.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/PanelText.h"
#include "settings/Settings.h"
#include "tests/summary/SummaryFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {
namespace {

// Checks the four brief blocks, for wavefront, topography, visual complaints and angle distances,
// by drawing each into the screen's memory DC and examining the logged texts with their colour,
// rectangle and font height. The fixture fixes the settings and one exam of each kind, and a test
// changes just the fields its block reads before drawing again. Expected positions are worked out
// from the block's rectangle divided by its number of rows, so they follow the rectangles declared
// in the fixture. The last test draws all four blocks together and saves the picture.
const COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
               kGreen = RGB(0, 255, 0), kSteep = RGB(255, 47, 47), kFlat = RGB(94, 94, 255) /* (47, 47, 255) lightened to 4.5:1 on black */;

// The display windows are removed in SetUp, so a block can be drawn by a direct call without the
// screen's own contents around it. Draw returns the texts logged during one call, which keeps the
// results of successive draws apart.
class BriefPanelTest : public SummaryTest {
protected:
  void SetUp() override
  {
    SummaryTest::SetUp();
    // g_Settings is global: it is copied before the fields below are fixed and put back in
    // TearDown, so later tests see their own values.
    saved = g_Settings;
    g_Settings.dateFormat = 2;
    g_Settings.plusCylinder = 0;
    g_Settings.vertexDistance = 12000;
    g_Settings.roundToHundredth = 0;
    CExamHeader& h = wf.m_header;
    h.eye = 1;
    h.year = 2026, h.month = 3, h.day = 4, h.hour = 9, h.minute = 5, h.second = 7;
    h.note = L"";
    h.resultText = L"";
    wf.m_eyeImage.m_pupilFound = 1;
    // A radius in thousandths of a millimetre, well above the small-pupil limit of 1250, so the
    // two pupil rows stay away until a test lowers it.
    wf.m_eyeImage.m_pupilMeanR = 2600;
    wf.m_scanDiameter = 6000;
    wf.m_wavefront.m_r = 3000;
    ct = std::make_unique<CCTExam>();
    // The header is copied after it has been filled, so both exams share eye and date. Mode is
    // then set to 1, because mode 2 makes the topography block print "Manual".
    ct->m_header = h;
    ct->m_header.mode = 1;
    Build(1500, 900);
    // The loop variable is a reference to the slot, so the null is stored in the array itself and
    // the deleted window can't be used or deleted again through it.
    for (CMemWnd*& d : screen->m_pDispWnd) {
      delete d;
      d = nullptr;
    }
  }
  void TearDown() override
  {
    g_Settings = saved;
    ct.reset();
    SummaryTest::TearDown();
  }
  std::vector<DCTextEntry> Draw(const std::function<void()>& f) { return LogTexts(screen->m_MemDC, f); }
  std::vector<DCTextEntry> Complaints(int rows = 8)
  {
    return Draw([&] { screen->DrawVisualComplaints(&wf, complaintsRect, rows); });
  }
  std::vector<DCTextEntry> Angles() { return Draw([&] { screen->DrawAngleDistances(&wf, angleRect); }); }
  // The tops of the logged texts, in drawing order.
  static std::vector<std::string> Texts(const std::vector<DCTextEntry>& log)
  {
    std::vector<std::string> out;
    for (const DCTextEntry& e : log) out.push_back(Utf8(e.text));
    return out;
  }
  void SetAngle(CExamOffset& o, double distance, int angle)
  {
    o.valid = 1;
    o.distance = distance;
    o.angle = angle;
  }

  CSettings saved{};
  CWFExam wf;
  std::unique_ptr<CCTExam> ct;
  // 120 high for six lines gives a line height of 20; the topography block below has 190 for nine
  // lines, about 21.1, so its tops depend on rounding.
  CRect wfRect{20, 100, 420, 220};
  CRect ctRect{20, 230, 420, 420};
  // As wide for its line height as the screens make it.
  CRect complaintsRect{440, 100, 720, 260};
  // 200 high gives rows of 20, ten to the block.
  CRect angleRect{440, 280, 640, 480};
};

TEST_F(BriefPanelTest, FitFontHeightShrinksByTenthsAndEndsOnTextsThatNeverFit)
{
  const CString text = L"Angle A:    0.123 mm @ 45°";
  // The available widths are measured with the real font, so the cases hold whichever font is
  // installed. Two blanks are added to the text, and a width exactly equal to the measured one
  // must count as fitting.
  auto width = [&](int h) {
    CMFont f(h, 400, L"Arial");
    return PanelTextWidth(screen->m_MemDC, &f, text + L"  ");
  };
  const struct {
    int available;
    int start;
    int expected;
  } cases[] = {
      {width(20), 20, 20},  // fits as it is
      {width(18), 20, 18},  // one step
      {width(16), 20, 16},  // 20, 18, 16
      {1, 20, 5},  // 20 … 6, 5, and 5 stays 5: the smallest the steps reach
      {0, 3, 3},  // below 5 the steps never shrink either
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen->FitFontHeight(c.available, text, c.start), c.expected) << c.available << " from " << c.start;
}

TEST_F(BriefPanelTest, ComplaintRowsByGradeAndPupil)
{
  // 160 / 8 = 20 a row, so the title has font height 22 and runs from 100 to 121.
  const double L = complaintsRect.Height() / 8.0;
  {
    // A radius of 1250 is a diameter of exactly 2.50 mm, which is not yet small; 1249 below is the
    // first value that brings the pupil rows.
    wf.m_eyeImage.m_pupilMeanR = 1250;
    const auto log = Complaints();
    ASSERT_EQ(Texts(log), std::vector<std::string>{" Potential Visual Complaints"});
    EXPECT_EQ(log[0].fontHeight, RoundToInt(1.1 * L));
    EXPECT_EQ(log[0].rect.top, complaintsRect.top);
    EXPECT_EQ(log[0].rect.bottom, RoundToInt(complaintsRect.top + L + 1));
    EXPECT_EQ(log[0].rect.left, complaintsRect.left);
  }
  wf.m_eyeImage.m_pupilMeanR = 1249;
  wf.m_comaGrade = 3;
  wf.m_astigmatismChangeGrade = 3;  // not a listed complaint
  wf.m_trefoilGrade = 1;
  wf.m_myopicShiftGrade = 2;
  const auto log = Complaints();
  // The rows follow the list's fixed order, not the order the grades were set in. A graded
  // complaint logs two texts, its name and one plus per grade, and both take the grade's colour:
  // white for 1, yellow for 2, red for 3.
  const std::vector<std::string> expected = {" Potential Visual Complaints", "     Night Myopia", "++ ",
                                             "     Blur / Double Vision",    "+++ ",             "     Starburst",
                                             "+ ",                           "     Small pupil", "     Consider pinhole effect"};
  ASSERT_EQ(Texts(log), expected);
  const COLORREF colors[] = {kWhite, kYellow, kYellow, kRed, kRed, kWhite, kWhite, kWhite, kWhite};
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].color, colors[i]) << expected[i];
  // Title, three complaints and "Small pupil" fill rows 0 to 4, so the last line starts at 100 + 5
  // * 20 = 200.
  EXPECT_EQ(log[8].rect.top, RoundToInt(complaintsRect.top + 5 * L));

  // An undetected pupil is not a small one.
  wf.m_eyeImage.m_pupilFound = 0;
  // A radius of 0 lies below the limit, so only the cleared found flag can keep the pupil rows
  // out.
  wf.m_eyeImage.m_pupilMeanR = 0;
  EXPECT_EQ(FirstText(Complaints(), "     Small pupil"), nullptr);
}

TEST_F(BriefPanelTest, ComplaintsPastTheLastRowAreLeftOut)
{
  wf.m_myopicShiftGrade = wf.m_hyperopicShiftGrade = wf.m_comaGrade = 1;
  wf.m_sphericalAberrationGrade = wf.m_secondaryAstigmatismGrade = wf.m_trefoilGrade = 2;
  wf.m_eyeImage.m_pupilMeanR = 1000;
  // Title, six complaints and the two pupil rows are nine: the eighth row is the last drawn.
  const auto log = Complaints(8);
  EXPECT_NE(FirstText(log, "     Small pupil"), nullptr);
  EXPECT_EQ(FirstText(log, "     Consider pinhole effect"), nullptr);
  // The extra 1 allows for the pixel by which a row's rectangle reaches past its own height.
  for (const DCTextEntry& e : log) EXPECT_LE(e.rect.bottom, complaintsRect.bottom + 1) << Utf8(e.text);
  // A taller list has room for all of them.
  EXPECT_NE(FirstText(Complaints(22), "     Consider pinhole effect"), nullptr);
}

TEST_F(BriefPanelTest, AngleBoxesOnTheInfraredDots)
{
  wf.m_alignedOnIrDots = 1;
  SetAngle(wf.m_header.angleKappa, 254, 12);
  // The angle of 77 is set on purpose: printed as it is, the line would read "@ 77°" and would not
  // match the results text, which has 0°.
  SetAngle(wf.m_header.angleAlpha, 0, 77);
  wf.m_header.resultText = CString(L"\nPupil size is smaller than 2.50 mm.") + L"\nAngle Kappa Distance:   0.254 mm @ 12°" +
                           L"\nAngle Alpha Distance:    0.000 mm @ 0°";
  const auto log = Angles();
  // A zero distance has no direction: its angle is written back as 0 and the line matches the
  // results text, which therefore loses it. The results' lines are drawn without their line
  // feeds, which would be drawn as a glyph past the block's edge.
  EXPECT_EQ(wf.m_header.angleAlpha.angle, 0);
  const std::vector<std::string> expected = {" Angle A:    0.000 mm @ 0° ", " Angle K:   0.254 mm @ 12° ",
                                             " Pupil size is smaller than 2.50 mm. "};
  ASSERT_EQ(Texts(log), expected);
  // Rows of 20 make the upper part 60 high and each of its two boxes 30, so the boxes start at 280
  // and 310.
  const double L = angleRect.Height() / 10.0;
  const int H = RoundToInt(3 * L) / 2;
  EXPECT_EQ(log[0].color, kGreen);
  // Kappa stays white at 254, a distance at which alpha would be green: the colour limits apply to
  // alpha.
  EXPECT_EQ(log[1].color, kWhite);
  EXPECT_EQ(log[0].rect.top, angleRect.top);
  EXPECT_EQ(log[1].rect.top, angleRect.top + H);
  EXPECT_EQ(log[0].fontHeight, screen->FitFontHeight(angleRect.Width() - 3, L"Angle K:   0.254 mm @ 12°", RoundToInt(0.8 * H)));
  // The lower part starts at 280 + 60 + 10 = 350. The results text opens with a line feed, so its
  // first row is empty and the pupil line stands one row down, at 370.
  const int lowerTop = angleRect.top + RoundToInt(3 * L) + 10;
  EXPECT_EQ(log[2].rect.top, RoundToInt(lowerTop + L));
  // The block is too narrow for that line at 0.8 L: it takes the largest height that fits.
  EXPECT_LT(log[2].fontHeight, RoundToInt(0.8 * L));
  EXPECT_EQ(log[2].fontHeight, FitTextHeight(RoundToInt(0.8 * L), 400, L"Arial", {CString(L" Pupil size is smaller than 2.50 mm. ")}, angleRect.Width() - 3));

  // The limits belong to the higher band: 300 is already yellow and 500 already red.
  const struct {
    double distance;
    COLORREF color;
  } colors[] = {{299, kGreen}, {300, kYellow}, {499, kYellow}, {500, kRed}};
  for (const auto& c : colors) {
    SetAngle(wf.m_header.angleAlpha, c.distance, 30);
    // The log is kept in a variable because FirstText returns a pointer into it, which would
    // dangle if the log were a temporary.
    const std::vector<DCTextEntry> angles = Angles();
    const DCTextEntry* alpha = FirstText(angles, " Angle A:");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->color, c.color) << c.distance;
  }
}

TEST_F(BriefPanelTest, AngleRowsStayEmptyOffTheInfraredDots)
{
  wf.m_alignedOnIrDots = 0;
  // Kappa is valid and has a distance, so the missing upper rows can only come from the cleared
  // alignment flag.
  SetAngle(wf.m_header.angleKappa, 254, 12);
  wf.m_header.resultText = L"\nAngle Kappa Distance:   0.254 mm @ 12°\nDecentred scan.";
  const auto log = Angles();
  // No upper rows, and the kappa line keeps its row empty above the next one.
  ASSERT_EQ(Texts(log), std::vector<std::string>{" Decentred scan. "});
  const double L = angleRect.Height() / 10.0;
  // Row 0 is empty from the leading line feed and row 1 belonged to the kappa line, so the
  // remaining text stands at 350 + 2 * 20 = 390.
  EXPECT_EQ(log[0].rect.top, RoundToInt(angleRect.top + RoundToInt(3 * L) + 10 + 2 * L));
}

TEST_F(BriefPanelTest, WavefrontBlockLines)
{
  wf.m_header.eye = 4;
  wf.m_eyeImage.m_pupilFound = 0;
  wf.m_header.note = L"First line\nsecond line";
  // One coefficient is set so that the RMS line is checked with a value other than zero.
  wf.m_wavefront.m_c[12] = 0.1;
  const auto log = Draw([&] { screen->DrawWFBrief(&wf, wfRect); });
  const double h = wfRect.Height() / 6.0;
  const DCTextEntry* eye = FirstText(log, "WF ");
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->color, kRed);  // set by the user
  EXPECT_EQ(eye->fontHeight, RoundToInt(0.9 * h));
  EXPECT_NE(FirstText(log, " 2026-03-04  09:05:07"), nullptr);
  ASSERT_NE(FirstText(log, "--- / 6.00 mm "), nullptr);
  EXPECT_EQ(FirstText(log, "--- / 6.00 mm ")->rect.top, RoundToInt(wfRect.top + 2 * h));
  // The higher-order RMS as the other panels work it out, at the exam's own radius.
  const DCTextEntry* rms = FirstText(log, Utf8(FormatString(L"%6.3f µ ", WFMaskRms(wf, 4))));
  ASSERT_NE(rms, nullptr);
  EXPECT_EQ(rms->rect.top, RoundToInt(wfRect.top + 4 * h));
  // The note stops after its first line feed.
  const DCTextEntry* note = FirstText(log, " First line");
  ASSERT_NE(note, nullptr);
  // The logged text still ends with the line feed and a blank, while "second line" is gone.
  EXPECT_EQ(Utf8(note->text), " First line\n ");
  EXPECT_EQ(note->rect.top, RoundToInt(wfRect.top + 5 * h));

  wf.m_header.eye = 1;
  wf.m_header.note = L"";
  const auto plain = Draw([&] { screen->DrawWFBrief(&wf, wfRect); });
  EXPECT_EQ(FirstText(plain, "WF ")->color, kWhite);
  EXPECT_NE(FirstText(plain, "  "), nullptr);
}

TEST_F(BriefPanelTest, TopographyBlockBySetting)
{
  CCTExam& x = *ct;
  x.m_processed = 1;
  x.m_simKValid = 1;
  x.m_steepRadius = 7500, x.m_steepK = 45.0, x.m_steepAxis = 90;
  x.m_flatRadius = 7900, x.m_flatK = 42.72, x.m_flatAxis = 0;
  x.m_simKCylinder = 2.28;
  x.m_refractive3mmValid = 1;
  x.m_refractiveMax = 44.5, x.m_refractiveMaxMeridian = 88;
  x.m_refractiveMin = 42.25, x.m_refractiveMinMeridian = 178;
  x.m_refractiveCylinder = 2.25, x.m_refractiveMean = 43.37;
  x.m_isValid = 1;
  // Rounds to zero at two decimals, which would print as "-0.00" if the sign were not removed.
  x.m_isValue = -0.001;
  x.m_cornealSphericalAberration = 0.254;
  x.m_header.mode = 2;
  const double h = ctRect.Height() / 9.0;

  g_Settings.showSimK = 1;
  auto log = Draw([&] { screen->DrawCTBrief(&x, ctRect); });
  const DCTextEntry* manual = FirstText(log, "Manual");
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->color, kRed);
  CMFont font(RoundToInt(0.9 * h), 400, L"Arial");
  // "Manual" follows the "  CT " label on the same line, so its left edge is that label's width in
  // the same font plus the margin of 3.
  EXPECT_EQ(manual->rect.left, ctRect.left + 3 + PanelTextWidth(screen->m_MemDC, &font, L"  CT "));
  EXPECT_NE(FirstText(log, " Sim K @ 3.00 mm"), nullptr);
  ASSERT_NE(FirstText(log, "7.50 mm / "), nullptr);
  EXPECT_EQ(FirstText(log, "7.50 mm / ")->color, kSteep);
  EXPECT_EQ(FirstText(log, "42.72 D ")->color, kFlat);
  EXPECT_EQ(FirstText(log, "2.28 D ")->rect.top, RoundToInt(ctRect.top + 4 * h));
  // The two groups share the same lines: showSimK selects Sim K, and the refractive values are
  // left out although they are valid.
  EXPECT_EQ(FirstText(log, " Refractive Power"), nullptr);
  // Lines 5 to 8: effective power, spherical aberration, the I-S value without its stray sign.
  EXPECT_EQ(FirstText(log, "43.37 D ")->rect.top, RoundToInt(ctRect.top + 5 * h));
  EXPECT_EQ(FirstText(log, "0.254 µ ")->rect.top, RoundToInt(ctRect.top + 6 * h));
  ASSERT_NE(FirstText(log, "0.00 D "), nullptr);
  EXPECT_EQ(FirstText(log, "-0.00 D "), nullptr);
  EXPECT_EQ(FirstText(log, "0.00 D ")->rect.top, RoundToInt(ctRect.top + 7 * h));

  g_Settings.showSimK = 0;
  x.m_header.mode = 1;
  x.m_refractive3mmValid = 0;
  // Assigning the new log ends the life of the old entries, so pointers taken from it, such as
  // manual, must not be used from here on.
  log = Draw([&] { screen->DrawCTBrief(&x, ctRect); });
  EXPECT_EQ(FirstText(log, "Manual"), nullptr);
  EXPECT_NE(FirstText(log, " Refractive Power @ D <= 3.00 mm"), nullptr);
  // Labels without values where the group is not valid.
  EXPECT_NE(FirstText(log, "     Astigmatism"), nullptr);
  EXPECT_EQ(FirstText(log, "44.50 D "), nullptr);
  // The effective power comes from the same refractive group, so its value goes too while its
  // label stays.
  EXPECT_EQ(FirstText(log, "43.37 D "), nullptr);
  EXPECT_NE(FirstText(log, " Effective Ref Pwr @ 3.00m"), nullptr);
}

TEST_F(BriefPanelTest, BlocksRender)
{
  wf.m_comaGrade = 2;
  wf.m_eyeImage.m_pupilMeanR = 1200;
  wf.m_alignedOnIrDots = 1;
  SetAngle(wf.m_header.angleKappa, 254, 12);
  SetAngle(wf.m_header.angleAlpha, 420, 190);
  // The kappa and alpha lines match the two angle boxes and are taken out of the results, so only
  // the last line should appear in the lower part.
  wf.m_header.resultText = L"\nAngle Kappa Distance:   0.254 mm @ 12°\nAngle Alpha Distance:    0.420 mm @ 190°\nScan centred.";
  wf.m_header.note = L"Review after dilation";
  ct->m_processed = 1;
  ct->m_simKValid = ct->m_refractive3mmValid = ct->m_isValid = 1;
  ct->m_steepRadius = 7500, ct->m_steepK = 45.0, ct->m_steepAxis = 90;
  ct->m_flatRadius = 7900, ct->m_flatK = 42.72, ct->m_simKCylinder = 2.28;
  g_Settings.showSimK = 1;
  // The blocks are drawn from the panel callback, so it has to be set before RepaintMemDC is
  // called.
  screen->panel = [&] {
    screen->DrawWFBrief(&wf, wfRect);
    screen->DrawCTBrief(ct.get(), ctRect);
    screen->DrawVisualComplaints(&wf, complaintsRect, 8);
    screen->DrawAngleDistances(&wf, angleRect);
  };
  screen->RepaintMemDC();
  SaveRender(screen, "brief-blocks");
}

}  // namespace
}  // namespace korvane::test
