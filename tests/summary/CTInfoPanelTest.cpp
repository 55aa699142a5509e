// The corneal topography text panels, on exams processed from Placido pictures, read through
// the text log and in renders.
#include "database/Database.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/CTExam.h"
#include "foundation/Helpers.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/exam/PlacidoPictures.h"
#include "tests/summary/SummaryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace korvane::test {
namespace {

// The detailed panel's rows of that height draw type four pixels short of them.
int DetailedFont(double row) { return HeightOfTypeSize((int)std::floor(row) - 4); }

// The same two ids go into the panel records and into the exam header in SetUp, which is how the
// panels come to show a clinic and a physician. No operator id is set, so the Operator row is
// expected without a value.
constexpr GUID kClinic{0xd1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kPhysician{0xd2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
// One flag for each line of the detailed panel, indexed 0 to 21 like the k of DetailedLine; a zero
// leaves that line out.
const int kAllFlags[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// kSteep and kRed are both needed: on the screen the steep values use the lighter red, while
// "Manual", a user-set eye and the detailed panel's suspect line use the pure one. In print the
// steep values turn to kRed as well.
const COLORREF kWhite = RGB(255, 255, 255), kDim = RGB(64, 64, 64), kYellow = RGB(255, 255, 0),
               kSteep = RGB(255, 47, 47), kFlat = RGB(94, 94, 255) /* (47, 47, 255) lightened to 4.5:1 on black */, kRed = RGB(255, 0, 0);
// The dim grey of a text on the screen, lightened to 4.5:1 on black: luminance 0.178.
const COLORREF kDimText = RGB(117, 117, 117);

// The numeric values, 0 to 2, appear in the failure messages of the keratoconus test, so
// reordering changes what those messages mean.
enum class Panel { Summary, Detailed, Compact };

// Processing a picture happens once for the suite; each test then draws its own copy of the result
// and may change header, note or keratoconus values freely. Expected positions are computed from
// the three rectangles below with the panels' own layout rules, so a change of layout must be
// repeated in these formulas.
class CTPanelTest : public SummaryTest {
protected:
  static void SetUpTestSuite()
  {
    // One toric cornea, steep 7.50 mm at 90°, flat 7.90 mm at 0°, processed from its picture.
    CCalibration calibration;
    // The calibration must be filled before MakeExam takes it. Radii are in micrometres: 7500 is
    // the steep 7.50 mm and 7900 the flat 7.90 mm.
    placido::Calibrate(calibration);
    s_processed = std::make_unique<CCTExam>();
    placido::MakeExam(*s_processed, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
    ASSERT_EQ(s_processed->Process(), 1);
  }
  // Frees the shared exam when the suite ends instead of leaving it to the destruction of statics
  // at program exit.
  static void TearDownTestSuite() { s_processed.reset(); }

  void SetUp() override
  {
    // The base fixture goes first here and last in TearDown, so everything this class adds is
    // undone while the base is still in place.
    SummaryTest::SetUp();
    // g_Settings is global, so it is copied before the first change and put back in TearDown;
    // otherwise showSimK, which some tests set to 1, would carry over into later tests.
    saved = g_Settings;
    g_Settings.showSimK = 0;
    // With this value 4 March 2026 is written month first, as "03-04-2026", which the date checks
    // rely on.
    g_Settings.dateFormat = 0;
    FillPanelRecords(kClinic, kPhysician);

    // A copy keeps s_processed as it came from processing, whatever a test does to its exam,
    // including Reset.
    exam = std::make_unique<CCTExam>(*s_processed);
    CExamHeader& h = exam->m_header;
    // Eye 1 is expected as a white "OD " and mode 1 as a date row without "Manual". Tests that
    // need other codes overwrite these fields before drawing.
    h.eye = 1;
    h.mode = 1;
    h.year = 2026, h.month = 3, h.day = 4, h.hour = 9, h.minute = 5, h.second = 7;
    h.clinicId = kClinic;
    h.physicianId = kPhysician;
    h.note = L"";
    CEyeImage& e = exam->m_eyeImage;
    e.m_limbusFound = 1;
    // Mean radii in micrometres, shown as diameters in millimetres: 2 * 5800 gives "11.60" and 2 *
    // 2600, set below, gives "5.20".
    e.m_limbusMeanR = 5800;
    e.m_pupilFound = 1;
    e.m_pupilMeanR = 2600;
    Build(1500, 900);
  }
  void TearDown() override
  {
    exam.reset();
    g_Settings = saved;
    ClearPanelRecords();
    SummaryTest::TearDown();
  }

  // Runs one panel's drawing inside LogTexts and returns its texts in drawing order, an order
  // several tests compare directly. Only the detailed panel reads flags, which must then point to
  // 22 values.
  std::vector<DCTextEntry> Draw(Panel panel, const int* flags = kAllFlags)
  {
    return LogTexts(screen->m_MemDC, [&] {
      if (panel == Panel::Summary) screen->DrawCTSummaryInfo(exam.get(), summaryRect);
      else if (panel == Panel::Detailed) screen->DrawCTInfoDetailed(exam.get(), flags, detailedRect);
      else screen->DrawCTInfoCompact(exam.get(), compactRect);
    });
  }
  // Top of line k of the summary and detailed panels.
  int SummaryLine(double k) const { return RoundToInt(summaryRect.top + 5 + k * summaryRect.Height() / 33.0); }
  int DetailedLine(int k) const
  {
    const double h = (detailedRect.Height() - 5) / 22.5;
    return RoundToInt(k == 0 ? detailedRect.top + 3 : detailedRect.top + 8 + k * h);
  }
  // The texts drawn on the row whose top is top.
  static std::vector<std::string> RowTexts(const std::vector<DCTextEntry>& log, int top)
  {
    // The top must match to the pixel, so the callers' formulas have to round just as the panel
    // does. Texts come back in drawing order, label first, and an empty result means that nothing
    // was drawn on that row.
    std::vector<std::string> out;
    for (const DCTextEntry& e : log)
      if (e.rect.top == top) out.push_back(Utf8(e.text));
    return out;
  }
  // Returns the first entry with exactly this text, blanks included, or null. A label used twice,
  // such as "     Steep" in the summary, therefore yields the refractive row, which is drawn
  // before Sim K. The pointer refers into log and is good only as long as that vector lives
  // unchanged.
  static const DCTextEntry* Exactly(const std::vector<DCTextEntry>& log, const std::string& text)
  {
    for (const DCTextEntry& e : log)
      if (Utf8(e.text) == text) return &e;
    return nullptr;
  }
  // Measures in the same device context the panels draw to, with regular Arial, so that column
  // widths can be worked out as the panels do. fontHeight must be the height already rounded to
  // whole pixels.
  int TextWidth(int fontHeight, const CString& text)
  {
    CMFont font(fontHeight, 400, L"Arial");
    CFont* old = screen->m_MemDC.SelectObject(&font);
    const int w = screen->m_MemDC.GetTextExtent(text).cx;
    // The old font has to be selected again before the CMFont goes out of scope, because GDI must
    // not be left with a deleted font selected.
    screen->m_MemDC.SelectObject(old);
    return w;
  }
  // Sets the values behind the suspect decision directly, without processing again. m_processed
  // stays 1 from the picture, and the apex radius stays as computed, so it no longer corresponds
  // to the power given here.
  void SetKeratoconus(double apexPower, int isValid, double isValue)
  {
    exam->m_apexPower = apexPower;
    exam->m_isValid = isValid;
    exam->m_isValue = isValue;
  }
  void HideDisplays()
  {
    // The loop takes each pointer by reference so that the null lands in the screen's own array;
    // with a copy the array would keep pointers to deleted windows. Entries already null pass
    // through delete without effect.
    for (CMemWnd*& d : screen->m_pDispWnd) {
      delete d;
      d = nullptr;
    }
  }

  // Shared by the whole suite and treated as read only after SetUpTestSuite; tests work on exam.
  static std::unique_ptr<CCTExam> s_processed;
  CSettings saved{};
  std::unique_ptr<CCTExam> exam;
  // Heights are chosen with the row counts: 660 / 33 gives the summary lines of 20 pixels, and the
  // compact panel's 300 gives 20 for 15 rows but 18 for 16, by integer division.
  CRect summaryRect{20, 100, 420, 760};
  CRect detailedRect{440, 100, 840, 550};
  CRect compactRect{860, 100, 1260, 400};
};
std::unique_ptr<CCTExam> CTPanelTest::s_processed;

TEST(KeratoconusSuspect, StrictThresholdsOnAProcessedExamWithAValidIS)
{
  // The first row lies just above both limits. In the next four a single condition fails: power at
  // exactly 47.2, I-S at exactly 1.4, I-S not valid, exam not processed. The last is far above
  // both limits.
  const struct {
    int processed;
    double power;
    int isValid;
    double is;
    int suspect;
  } cases[] = {
      {1, 47.21, 1, 1.41, 1}, {1, 47.2, 1, 2.0, 0}, {1, 48.0, 1, 1.4, 0},
      {1, 48.0, 0, 3.0, 0},   {0, 48.0, 1, 3.0, 0}, {1, 60.0, 1, 5.0, 1},
  };
  for (const auto& c : cases) {
    // A fresh exam in each round, with only the four fields the decision is tested on; no picture
    // or calibration is needed.
    CCTExam x;
    x.m_processed = c.processed;
    x.m_apexPower = c.power;
    x.m_isValid = c.isValid;
    x.m_isValue = c.is;
    EXPECT_EQ(x.IsKeratoconusSuspect(), c.suspect) << c.processed << " " << c.power << " " << c.isValid << " " << c.is;
  }
}

TEST_F(CTPanelTest, SummaryPanelOfAToricCornea)
{
  const CCTExam& x = *exam;
  // The picture's cornea comes back through processing.
  ASSERT_EQ(x.m_simKValid, 1);
  ASSERT_EQ(x.m_refractive3mmValid, 1);
  // The tolerance is 0.06 mm, while the two radii are 0.4 mm apart, so swapped meridians could not
  // pass.
  EXPECT_NEAR(x.m_steepRadius, 7500.0, 60.0);
  EXPECT_NEAR(x.m_flatRadius, 7900.0, 60.0);
  EXPECT_NEAR(x.m_steepAxis, 90, 3);

  std::vector<DCTextEntry> log = Draw(Panel::Summary);
  // 660 / 33 = 20 pixels to a line, so the eye label's font is 1.32 * 20 = 26.4, rounded to 26,
  // and the body font 0.85 * 20 = 17.
  const double h = summaryRect.Height() / 33.0;
  const int xR = summaryRect.right - 5;
  const DCTextEntry* eye = Exactly(log, "OD ");
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->color, kWhite);
  EXPECT_EQ(eye->fontHeight, RoundToInt(1.32 * h));
  const DCTextEntry* date = FirstText(log, " 03-04-2026  09:05:07");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->fontHeight, RoundToInt(0.85 * h));
  EXPECT_EQ(FirstText(log, "Manual"), nullptr);

  const struct {
    const char* label;
    int line;
    COLORREF color;
    const char* value;
  } records[] = {{" Clinic", 2, kWhite, " Lake Eye Centre "}, {" Physician", 3, kWhite, " Mara Holt "}, {" Operator", 4, kDimText, nullptr}};
  // A row without a value must hold its label alone, in the dim grey; counting the row's texts
  // also catches an empty value drawn beside it.
  for (const auto& r : records) {
    const DCTextEntry* label = Exactly(log, r.label);
    ASSERT_NE(label, nullptr) << r.label;
    EXPECT_EQ(label->rect.top, SummaryLine(r.line)) << r.label;
    EXPECT_EQ(label->color, r.color) << r.label;
    EXPECT_EQ(RowTexts(log, label->rect.top).size(), r.value ? 2u : 1u) << r.label;
    if (r.value) {
      EXPECT_NE(Exactly(log, r.value), nullptr) << r.value;
    }
  }
  EXPECT_EQ(Exactly(log, "11.60 / 5.20 mm ")->rect.top, SummaryLine(6));

  // Rows: label, then the power and axis columns ending at xR; steep and flat in their colours.
  const int w2 = TextWidth(RoundToInt(0.85 * h), L"x 000° "), w1 = TextWidth(RoundToInt(0.85 * h), L"00.00 D ");
  const struct {
    int line;
    const char* label;
    COLORREF color;
    double power;
    // -1 stands for a row without an axis. Astigmatism has no meridian of its own and is given
    // with the steep one.
    int axis;
  } refractive[] = {{9, "     Steep", kSteep, x.m_refractiveMax, x.m_refractiveMaxMeridian},
                    {10, "     Flat", kFlat, x.m_refractiveMin, x.m_refractiveMinMeridian},
                    {11, "     Astigmatism", kWhite, x.m_refractiveCylinder, x.m_refractiveMaxMeridian},
                    {12, "     Effective", kWhite, x.m_refractiveMean, -1}};
  // The columns are measured from the right edge with the templates "x 000° " and "00.00 D ", not
  // from the values, so all rows line up whatever their digits. The power cell ends where the axis
  // cell of width w2 begins.
  for (const auto& r : refractive) {
    const std::vector<std::string> row = RowTexts(log, SummaryLine(r.line));
    std::vector<std::string> expected = {r.label, Utf8(FormatString(L"%.2f D ", r.power))};
    if (r.axis >= 0) expected.insert(expected.end(), {"x", Utf8(FormatString(L"%i° ", r.axis))});
    EXPECT_EQ(row, expected) << r.label;
    const DCTextEntry* power = Exactly(log, expected[1]);
    EXPECT_EQ(power->rect.right, xR - w2);
    EXPECT_EQ(power->rect.left, xR - w2 - w1);
    EXPECT_EQ(power->color, r.color);
  }
  EXPECT_NEAR(x.m_refractiveMaxMeridian, 90, 3);

  // Sim K rows have a radius column in front of power and axis, so its left edge is all three
  // widths away from xR. The factor 0.001 in the texts turns micrometres into millimetres.
  const int wc = w2, wb = w1, wa = TextWidth(RoundToInt(0.85 * h), L"0.00 mm / ");
  const DCTextEntry* steepRadius = Exactly(log, Utf8(FormatString(L"%.2f mm / ", x.m_steepRadius * 0.001)));
  ASSERT_NE(steepRadius, nullptr);
  EXPECT_EQ(steepRadius->rect.top, SummaryLine(15));
  EXPECT_EQ(steepRadius->rect.left, xR - wc - wb - wa);
  EXPECT_EQ(steepRadius->color, kSteep);
  EXPECT_EQ(RowTexts(log, SummaryLine(16)),
            (std::vector<std::string>{"     Flat", Utf8(FormatString(L"%.2f mm / ", x.m_flatRadius * 0.001)),
                                      Utf8(FormatString(L"%.2f D ", x.m_flatK)), "x", Utf8(FormatString(L"%i° ", x.m_flatAxis))}));
  // The difference of the two meridians has no radius, so this row goes from label straight to
  // power, with the steep axis.
  EXPECT_EQ(RowTexts(log, SummaryLine(17)),
            (std::vector<std::string>{"     Delta", Utf8(FormatString(L"%.2f D ", x.m_simKCylinder)), "x",
                                      Utf8(FormatString(L"%i° ", x.m_steepAxis))}));
  EXPECT_EQ(RowTexts(log, SummaryLine(18)).size(), 3u);  // label, radius, power: no axis

  // The Effective and Average rows are boxed in the text colour to the end of their power column.
  const int x5 = summaryRect.left + 5 + TextWidth(RoundToInt(0.85 * h), L"     ") - 3;
  for (int line : {12, 18}) {
    const int y = (SummaryLine(line) + RoundToInt(summaryRect.top + 5 + (line + 1) * h + 1)) / 2;
    EXPECT_EQ(screen->m_MemDC.GetPixel(x5, y), kWhite) << line;
    EXPECT_EQ(screen->m_MemDC.GetPixel(xR - wc - 1, y), kWhite) << line;
  }

  EXPECT_EQ(RowTexts(log, SummaryLine(22)),
            (std::vector<std::string>{" Best Fit Sphere", Utf8(FormatString(L"R0 = %.2f mm ", x.m_bestSphere.m_R0 * 0.001))}));
  const DCTextEntry* conicoid = FirstText(log, "R0 = ");
  ASSERT_NE(conicoid, nullptr);
  EXPECT_NE(Exactly(log, Utf8(FormatString(L"R0 = %.2f mm Q = %.2f e = %.2f ", x.m_bestConicoid.m_R0 * 0.001,
                                           x.m_bestConicoid.m_Q, x.m_bestConicoid.GetEccentricity()))),
            nullptr);
  EXPECT_EQ(Exactly(log, Utf8(FormatString(L"%.3f µ ", x.m_cornealSphericalAberration)))->rect.top, SummaryLine(26));
  EXPECT_EQ(Exactly(log, " Central Radius / Power")->rect.top, SummaryLine(20));
  // The frame in the dim colour.
  EXPECT_EQ(screen->m_MemDC.GetPixel(summaryRect.left, summaryRect.top + 40), kDim);
}

TEST_F(CTPanelTest, KeratoconusColouringInEveryPanel)
{
  // Each value alone is yellow when above its limit, and both turn to the steep red once the exam
  // is a suspect. At exactly 47.2 the power stays white although I-S is high; without a valid I-S
  // a power of 48 is only yellow, since the exam can't be a suspect then.
  const struct {
    double power;
    int isValid;
    double is;
    COLORREF central, isColor;  // isColor 0: no I-S line
    bool suspect;
  } cases[] = {{47.2, 1, 2.0, kWhite, kYellow, false},
               {47.21, 1, 1.41, kSteep, kSteep, true},
               {48.0, 0, 2.0, kYellow, 0, false},
               {46.0, 1, 1.0, kWhite, kWhite, false}};
  for (const auto& c : cases) {
    SetKeratoconus(c.power, c.isValid, c.is);
    for (Panel panel : {Panel::Summary, Panel::Detailed, Panel::Compact}) {
      // The compact panel indents its labels by two blanks, the other two by one; Exactly compares
      // blanks too.
      const std::string lead = panel == Panel::Compact ? "  " : " ";
      const std::string what = std::to_string(c.power) + " panel " + std::to_string((int)panel);
      std::vector<DCTextEntry> log = Draw(panel);
      const DCTextEntry* central = Exactly(log, lead + "Central Radius / Power");
      ASSERT_NE(central, nullptr) << what;
      EXPECT_EQ(central->color, c.central) << what;
      // The radius comes from processing and the power from the table, so the text pairs two
      // values that don't belong to one cornea; only the formatting and colour matter here.
      const std::string value = Utf8(FormatString(L"%.2f mm / %.2f D ", exam->m_apexAxialRadius * 0.001, c.power));
      ASSERT_NE(Exactly(log, value), nullptr) << what;
      EXPECT_EQ(Exactly(log, value)->color, c.central) << what;
      const DCTextEntry* is = Exactly(log, lead + "I-S Axial Power @ D = 6.00 mm");
      if (c.isColor == 0) {
        EXPECT_EQ(is, nullptr) << what;
      } else {
        ASSERT_NE(is, nullptr) << what;
        EXPECT_EQ(is->color, c.isColor) << what;
        EXPECT_EQ(Exactly(log, Utf8(FormatString(L"%.2f D ", c.is)))->color, c.isColor) << what;
      }
      const DCTextEntry* suspect = Exactly(log, lead + "Suspect Keratoconus?");
      EXPECT_EQ(suspect != nullptr, c.suspect) << what;
      // The position checks below need the suspect entry, and they use the I-S entry too, which
      // the one suspect case has.
      if (!suspect) continue;
      if (panel == Panel::Summary) {
        const double h = summaryRect.Height() / 33.0;
        EXPECT_EQ(suspect->rect.top, RoundToInt(summaryRect.top + 5 + 28 * h + h + std::trunc(h / 2)));
        EXPECT_EQ(suspect->color, kSteep);
      } else if (panel == Panel::Detailed) {
        EXPECT_EQ(suspect->rect.top, DetailedLine(20));
        EXPECT_EQ(suspect->color, kRed);
      } else {
        // Integer division on purpose of matching the panel: 300 / 16 is 18, so the gap is 18 + 9
        // = 27 pixels and the font 0.88 * 18 = 15.84, rounded to 16.
        const int h = compactRect.Height() / 16;
        EXPECT_EQ(suspect->rect.top - is->rect.top, h + h / 2);
        EXPECT_EQ(suspect->color, kSteep);
        EXPECT_EQ(suspect->fontHeight, RoundToInt(0.88 * h));
      }
    }
  }
  // A suspect's compact panel counts 16 rows, 15 otherwise.
  SetKeratoconus(47.21, 1, 1.41);
  // The row count shows in the eye label's font: 1.65 * 18 rounds to 30 for a suspect, against
  // 1.65 * 20 = 33 below. The temporary log lives to the end of the statement, so reading through
  // the pointer is valid.
  EXPECT_EQ(Exactly(Draw(Panel::Compact), "OD ")->fontHeight, RoundToInt(1.65 * (compactRect.Height() / 16)));
  SetKeratoconus(47.2, 1, 1.41);
  EXPECT_EQ(Exactly(Draw(Panel::Compact), "OD ")->fontHeight, RoundToInt(1.65 * (compactRect.Height() / 15)));
}

TEST_F(CTPanelTest, ISValueTexts)
{
  // A value that rounds to zero must lose its sign: -0.004 prints as "0.00" and not "-0.00", while
  // -0.006 rounds to "-0.01" and keeps it.
  const struct {
    double value;
    const char* text;
  } cases[] = {{-0.004, "0.00 D "}, {-0.006, "-0.01 D "}, {0.004, "0.00 D "}, {-1.2, "-1.20 D "}};
  for (const auto& c : cases) {
    // A power of 40 keeps the exam from being a suspect.
    SetKeratoconus(40.0, 1, c.value);
    for (Panel panel : {Panel::Summary, Panel::Detailed, Panel::Compact}) {
      std::vector<DCTextEntry> log = Draw(panel);
      const DCTextEntry* label = FirstText(log, panel == Panel::Compact ? "  I-S" : " I-S");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(RowTexts(log, label->rect.top), (std::vector<std::string>{Utf8(label->text), c.text})) << c.value;
    }
  }
}

TEST_F(CTPanelTest, ManualCaptureAndEyeCodes)
{
  exam->m_header.mode = 2;
  const double hs = summaryRect.Height() / 33.0, hd = (detailedRect.Height() - 5) / 22.5;
  // 15 rows, because this exam is not a suspect; integer division gives 20.
  const int hc = compactRect.Height() / 15;
  const struct {
    Panel panel;
    int xL, xR, font, dateTop;
  } cases[] = {{Panel::Summary, summaryRect.left + 5, summaryRect.right - 5, RoundToInt(0.85 * hs), SummaryLine(0)},
               {Panel::Detailed, detailedRect.left + 3, detailedRect.right - 3, DetailedFont(hd), DetailedLine(0)},
               {Panel::Compact, compactRect.left + 3, compactRect.right - 3, RoundToInt(0.88 * hc), compactRect.top + 3}};
  for (const auto& c : cases) {
    std::vector<DCTextEntry> log = Draw(c.panel);
    // The template is measured as it stands, percent signs included, not as a formatted date. That
    // width is the date's cell, and "Manual" takes the rest of the row up to the right margin.
    const int w = TextWidth(c.font, L"     %s  %02i:%02i:%02i");
    const DCTextEntry* manual = Exactly(log, "Manual");
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->rect.left, c.xL + w);
    EXPECT_EQ(manual->rect.right, c.xR);
    EXPECT_EQ(manual->rect.top, c.dateTop);
    EXPECT_EQ(manual->color, kRed);
    EXPECT_EQ(manual->fontHeight, c.font);
    const DCTextEntry* date = FirstText(log, c.panel == Panel::Compact ? "  03-04-2026  09:05:07" : " 03-04-2026  09:05:07");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->rect.left, c.xL);
    EXPECT_EQ(date->rect.right, c.xL + w);
    EXPECT_EQ(date->rect.top, c.dateTop);
  }
  // The eye label: red when set by the user, and its blank alone for an unknown eye.
  exam->m_header.mode = 1;
  // Codes 3 and 4 are the user-set forms of 2 and 1, with the same letters but in red. For code 0
  // only the blank that follows the letters is left.
  const struct {
    int eye;
    const char* text;
    COLORREF color;
  } eyes[] = {{3, "OS ", kRed}, {4, "OD ", kRed}, {2, "OS ", kWhite}, {0, " ", kWhite}};
  for (const auto& e : eyes) {
    exam->m_header.eye = e.eye;
    for (Panel panel : {Panel::Summary, Panel::Detailed, Panel::Compact}) {
      const std::vector<DCTextEntry> log = Draw(panel);
      const DCTextEntry* t = Exactly(log, e.text);
      ASSERT_NE(t, nullptr) << e.eye;
      EXPECT_EQ(t->color, e.color) << e.eye;
      EXPECT_EQ(t->format & DT_RIGHT, (UINT)DT_RIGHT) << e.eye;
    }
  }
}

TEST_F(CTPanelTest, UnprocessedExamShowsLabelsOnly)
{
  // Reset drops the computed results but leaves the header and the limbus measurement, as the
  // dates, names and "11.60" expected below show.
  exam->Reset();
  // A pupil that was not found is written as "---" in the diameter's place.
  exam->m_eyeImage.m_pupilFound = 0;
  ASSERT_EQ(exam->m_processed, 0);
  exam->m_isValid = 1;  // the I-S line needs the exam processed as well
  std::vector<DCTextEntry> log = Draw(Panel::Summary);
  std::vector<std::string> texts;
  // The complete list is compared, in drawing order, so an extra text fails as surely as one left
  // out. Central radius, I-S and the value columns must not appear.
  for (const DCTextEntry& e : log) texts.push_back(Utf8(e.text));
  const std::vector<std::string> expected = {"OD ",
                                             " 03-04-2026  09:05:07",
                                             " Clinic",
                                             " Lake Eye Centre ",
                                             " Physician",
                                             " Mara Holt ",
                                             " Operator",
                                             " Limbus / Pupil",
                                             "11.60 / --- mm ",
                                             " Refractive Power @ D <= 3.00 mm",
                                             "     Steep",
                                             "     Flat",
                                             "     Astigmatism",
                                             "     Effective",
                                             " Sim K @ D = 3.00 mm",
                                             "     Steep",
                                             "     Flat",
                                             "     Delta",
                                             "     Average",
                                             " Best Fit Sphere",
                                             " Best Fit Conicoid",
                                             " Corneal SphAb @ D = 6.00 mm"};
  EXPECT_EQ(texts, expected);
  // No box without the values it frames.
  const double h = summaryRect.Height() / 33.0;
  const int x5 = summaryRect.left + 5 + TextWidth(RoundToInt(0.85 * h), L"     ") - 3;
  // The same pixel column and row middle where the toric test finds the box's side: 105 + 12.5 *
  // 20 = 355.
  EXPECT_NE(screen->m_MemDC.GetPixel(x5, SummaryLine(12.5)), kWhite);

  // The compact panel keeps its headings and labels; nothing computed, no names row labels.
  theDatabase.m_clinics.Create(0);
  // Without a clinic record the names row keeps only the physician.
  log = Draw(Panel::Compact);
  texts.clear();
  for (const DCTextEntry& e : log) texts.push_back(Utf8(e.text));
  EXPECT_EQ(texts, (std::vector<std::string>{"OD ", "  03-04-2026  09:05:07", " Mara Holt", "  Refractive Power @ D <= 3.00 mm",
                                             "          Steep", "          Flat", "          Astigmatism", "  Effective RP",
                                             "  Corneal SphAb @ D = 6.00 mm"}));
}

TEST_F(CTPanelTest, DetailedLineFlags)
{
  // The empty braces set all 22 flags to zero, and then not even the header line is drawn.
  const int none[22] = {};
  EXPECT_TRUE(Draw(Panel::Detailed, none).empty());
  SetKeratoconus(47.21, 1, 1.41);
  exam->m_header.note = L"Seen again.";
  std::vector<DCTextEntry> all = Draw(Panel::Detailed);
  const struct {
    const char* text;
    int line;
  } places[] = {{" Clinic", 1},  {" Limbus / Pupil", 4}, {" Refractive Power @ D <= 3.00 mm", 5}, {"     Effective", 9},
                {" Sim K @ D = 3.00 mm", 10}, {"     Average", 14}, {" Central Radius / Power", 15},
                {" Best Fit Conicoid", 17}, {" I-S Axial Power @ D = 6.00 mm", 19}, {" Suspect Keratoconus?", 20},
                {" Seen again. ", 21}};
  for (const auto& p : places) {
    const DCTextEntry* e = Exactly(all, p.text);
    ASSERT_NE(e, nullptr) << p.text;
    EXPECT_EQ(e->rect.top, DetailedLine(p.line)) << p.text;
    // The conicoid's values fill their row on this panel: the row's font comes down where it
    // must to keep a blank after the label.
    if (std::string(p.text) == " Best Fit Conicoid") { EXPECT_LE(e->fontHeight, DetailedFont((detailedRect.Height() - 5) / 22.5)); }
    else { EXPECT_EQ(e->fontHeight, DetailedFont((detailedRect.Height() - 5) / 22.5)) << p.text; }
  }
  // The header row ends 25 pixels short of the inner right edge.
  EXPECT_EQ(Exactly(all, "OD ")->rect.right, detailedRect.right - 3 - 25);

  int flags[22];
  for (int k = 0; k < 22; ++k) flags[k] = k != 14;
  std::vector<DCTextEntry> log = Draw(Panel::Detailed, flags);
  EXPECT_TRUE(RowTexts(log, DetailedLine(14)).empty());
  EXPECT_EQ(RowTexts(log, DetailedLine(15)), RowTexts(all, DetailedLine(15)));
  EXPECT_EQ(log.size() + RowTexts(all, DetailedLine(14)).size(), all.size());
}

TEST_F(CTPanelTest, NoteLines)
{
  exam->m_header.note = L"Dry eye\nSeen with lenses";
  const double h = summaryRect.Height() / 33.0;
  std::vector<DCTextEntry> log = Draw(Panel::Summary);
  // The line break stays in the first line's text, followed by the closing blank that note lines
  // get.
  const DCTextEntry* first = Exactly(log, " Dry eye\n ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rect.top, RoundToInt(summaryRect.top + 5 + 30 * h));
  ASSERT_NE(Exactly(log, " Seen with lenses "), nullptr);
  EXPECT_EQ(Exactly(log, " Seen with lenses ")->rect.top, RoundToInt(summaryRect.top + 5 + 31 * h));
  log = Draw(Panel::Detailed);
  EXPECT_NE(Exactly(log, " Dry eye\n "), nullptr);
  // The detailed and compact panels have room for one note line, so what follows the line break is
  // not drawn there.
  EXPECT_EQ(FirstText(log, " Seen"), nullptr);
  log = Draw(Panel::Compact);
  const DCTextEntry* compact = Exactly(log, "  Dry eye\n ");
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(compact->fontHeight, RoundToInt(0.77 * (compactRect.Height() / 15)));
  EXPECT_EQ(FirstText(log, " Seen"), nullptr);

  // Under a suspect's line the summary note starts two lines lower than that line, and keeps
  // to the panel's last line.
  SetKeratoconus(47.21, 1, 1.41);
  log = Draw(Panel::Summary);
  EXPECT_EQ(Exactly(log, " Dry eye\n ")->rect.top, RoundToInt(summaryRect.top + 5 + 28 * h + h + std::trunc(h / 2) + 2 * h));
  EXPECT_EQ(FirstText(log, " Seen"), nullptr);
  for (const DCTextEntry& e : log) EXPECT_LE(e.rect.top, SummaryLine(32)) << Utf8(e.text);

  // A word wider than the panel is broken where it no longer fits, and nothing of it is lost.
  SetKeratoconus(40.0, 1, 0.5);
  // 150 letters without a blank offer no place to wrap between words.
  exam->m_header.note = CString(std::wstring(150, L'W'));
  log = Draw(Panel::Summary);
  std::string word;
  int line = 30;
  for (const DCTextEntry& e : log) {
    const std::string t = Utf8(e.text);
    // rfind with position 0 tests only the start of the text, so this picks out the pieces of the
    // word.
    if (t.rfind(" W", 0) != 0) continue;
    EXPECT_EQ(e.rect.top, RoundToInt(summaryRect.top + 5 + line++ * h));
    EXPECT_LE(TextWidth(e.fontHeight, e.text), summaryRect.Width() - 10);
    // Takes off the leading and the closing blank so that the pieces join into plain letters.
    word += t.substr(1, t.size() - 2);
  }
  EXPECT_EQ(line, 33);
  EXPECT_GT(word.size(), 30u);
  EXPECT_EQ(word, std::string(word.size(), 'W'));
  // The single note line of the other panels shows the word's first piece, within the panel.
  for (Panel panel : {Panel::Detailed, Panel::Compact}) {
    log = Draw(panel);
    const DCTextEntry* piece = FirstText(log, panel == Panel::Compact ? "  W" : " W");
    ASSERT_NE(piece, nullptr);
    EXPECT_GT(piece->text.GetLength(), 10);
    // Both panels are 400 pixels wide with margins of 3 on each side, so one limit serves for the
    // two.
    EXPECT_LE(TextWidth(piece->fontHeight, piece->text), compactRect.Width() - 6);
  }
}

TEST_F(CTPanelTest, CompactPanelByTheCTKSetting)
{
  const CCTExam& x = *exam;
  // The integer division gives h = 20, then y0 = 103 and g = 16, the extra gap between the rows
  // below the power block.
  const double h = compactRect.Height() / 15, y0 = compactRect.top + 3, g = std::trunc(0.8 * h);
  const int xR = compactRect.right - 3;
  // Heights 18 and 15: 0.88 * 20 = 17.6 and 0.77 * 20 = 15.4.
  CMFont a(RoundToInt(0.88 * h), 400, L"Arial"), b(RoundToInt(0.77 * h), 400, L"Arial");

  std::vector<DCTextEntry> log = Draw(Panel::Compact);
  const DCTextEntry* eye = Exactly(log, "OD ");
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->rect.top, RoundToInt(y0 + 5));
  EXPECT_EQ(eye->rect.bottom, RoundToInt(y0 + h + 10));
  EXPECT_EQ(eye->rect.right, xR - 25);
  // Names row: three columns, no labels, the clinic behind four blanks.
  const int cw = RoundToInt((xR - compactRect.left - 3 - 10) / 3.0);
  const DCTextEntry* clinic = Exactly(log, "    Lake Eye Centre");
  ASSERT_NE(clinic, nullptr);
  EXPECT_EQ(clinic->rect.top, RoundToInt(y0 + h));
  EXPECT_EQ(clinic->fontHeight, RoundToInt(0.55 * h));
  EXPECT_EQ(Exactly(log, " Mara Holt")->rect.left, compactRect.left + 3 + cw);

  // Refractive block (the default): rows at 2.8, 3.6 and 4.4 h; values in font B, "x" in font A.
  const struct {
    double y;
    const char* label;
    double power;
    int axis;
  } refractive[] = {{2.8, "          Steep", x.m_refractiveMax, x.m_refractiveMaxMeridian},
                    {3.6, "          Flat", x.m_refractiveMin, x.m_refractiveMinMeridian},
                    {4.4, "          Astigmatism", x.m_refractiveCylinder, x.m_refractiveMaxMeridian}};
  const int w2 = TextWidth(b.m_Height, L"x 000° ");
  for (const auto& r : refractive) {
    const int top = RoundToInt(y0 + r.y * h);
    EXPECT_EQ(RowTexts(log, top), (std::vector<std::string>{r.label, Utf8(FormatString(L"%.2f D ", r.power)), "x",
                                                           Utf8(FormatString(L"%i° ", r.axis))}))
        << r.label;
  }
  const DCTextEntry* xMark = Exactly(log, "x");
  EXPECT_EQ(xMark->fontHeight, a.m_Height);
  EXPECT_EQ(xMark->rect.left, xR - w2);
  // The rows follow in steps of h + g = 36 pixels: effective power at 223, central radius at 259,
  // spherical aberration at 295, I-S at 331.
  const double E = y0 + 4.4 * h + 1.6 * h, C = E + h + g, S = C + h + g, I = S + h + g;
  EXPECT_EQ(RowTexts(log, RoundToInt(E)), (std::vector<std::string>{"  Effective RP", Utf8(FormatString(L"%.2f D ", x.m_refractiveMean))}));
  EXPECT_EQ(Exactly(log, "  Central Radius / Power")->rect.top, RoundToInt(C));
  EXPECT_EQ(Exactly(log, "  Corneal SphAb @ D = 6.00 mm")->rect.top, RoundToInt(S));
  // Whether I-S is valid is left to the processed picture: the row holds label and value, or
  // nothing.
  EXPECT_EQ(RowTexts(log, RoundToInt(I)).size(), x.m_isValid ? 2u : 0u);
  EXPECT_EQ(FirstText(log, "  Sim K"), nullptr);
  EXPECT_EQ(FirstText(log, "          Average"), nullptr);

  // The Sim K setting: rows at 3, 4 and 5 h, columns measured in font A, drawn in font B; the
  // effective refractive power stays.
  g_Settings.showSimK = 1;
  exam->m_header.note = L"Contact lenses off for two weeks";
  // Assigning a new log destroys the old entries, so pointers found in it must not be used from
  // here on and the texts are looked up again.
  log = Draw(Panel::Compact);
  EXPECT_EQ(Exactly(log, "  Sim K @ 3.00 mm")->rect.top, RoundToInt(y0 + 2 * h));
  const int wc = TextWidth(a.m_Height, L"x 000° "), wb = TextWidth(a.m_Height, L"00.00 D "),
            wa = TextWidth(a.m_Height, L"0.00 mm / ");
  const DCTextEntry* steep = Exactly(log, Utf8(FormatString(L"%.2f mm / ", x.m_steepRadius * 0.001)));
  ASSERT_NE(steep, nullptr);
  EXPECT_EQ(steep->rect.top, RoundToInt(y0 + 3 * h));
  EXPECT_EQ(steep->rect.left, xR - wc - wb - wa);
  EXPECT_EQ(steep->fontHeight, b.m_Height);
  EXPECT_EQ(steep->color, kSteep);
  EXPECT_EQ(Exactly(log, "          Flat")->color, kFlat);
  EXPECT_EQ(RowTexts(log, RoundToInt(y0 + 5 * h)),
            (std::vector<std::string>{"          Delta", Utf8(FormatString(L"%.2f D ", x.m_simKCylinder)), "x",
                                      Utf8(FormatString(L"%i° ", x.m_steepAxis))}));
  const double E2 = y0 + 5 * h + 1.6 * h;
  EXPECT_EQ(RowTexts(log, RoundToInt(E2)), (std::vector<std::string>{"  Effective RP", Utf8(FormatString(L"%.2f D ", x.m_refractiveMean))}));
  const DCTextEntry* note = Exactly(log, "  Contact lenses off for two weeks ");
  ASSERT_NE(note, nullptr);
  // From 235 for the effective power, three steps of 36 lead to the I-S row at 343, and the note
  // is one step further at 379, whether or not I-S is drawn.
  const double I2 = E2 + 3 * (h + g);
  EXPECT_EQ(note->rect.top, RoundToInt(I2 + h + g));
}

TEST_F(CTPanelTest, PanelsRenderInScreenAndPrintColours)
{
  exam->m_header.note = L"Patient wears soft lenses; off for two weeks before this exam.";
  exam->m_header.mode = 2;
  exam->m_header.eye = 4;
  SetKeratoconus(47.8, 1, 1.62);
  HideDisplays();
  const CRect summary(20, 100, 440, 860), detailed(460, 100, 900, 560), compact(920, 100, 1360, 420),
      plain(920, 440, 1360, 740), simK(460, 580, 900, 860);
  // Same power of 47.8 but an I-S of 0.3, so this exam is no suspect and its central line takes
  // the warning colour. It is copied after SetKeratoconus and overrides only what differs.
  CCTExam other(*exam);
  other.m_header.eye = 2;
  other.m_header.mode = 1;
  other.m_isValue = 0.3;
  screen->panel = [&] {
    screen->DrawCTSummaryInfo(exam.get(), summary);
    screen->DrawCTInfoDetailed(exam.get(), kAllFlags, detailed);
    screen->DrawCTInfoCompact(exam.get(), compact);
    // The callback runs once per repaint, so it sets showSimK back to 0 at its end; otherwise the
    // first compact panel of the print pass would show Sim K instead of the refractive block.
    g_Settings.showSimK = 1;
    screen->DrawCTInfoCompact(&other, plain);
    screen->DrawCTInfoCompact(exam.get(), simK);
    g_Settings.showSimK = 0;
  };
  for (int printing : {0, 1}) {
    g_Printing = printing;
    std::vector<DCTextEntry> log = LogTexts(screen->m_MemDC, [&] { screen->RepaintMemDC(); });
    // Colours probed in the picture: the frame, and a steep and a flat row's label ink.
    EXPECT_EQ(screen->m_MemDC.GetPixel(summary.left, summary.top + 50), printing ? RGB(192, 192, 192) : kDim);
    // The panel's ground: black on the screen, white in print.
    EXPECT_EQ(screen->m_MemDC.GetPixel(summary.left + 2, summary.top + 2), printing ? kWhite : RGB(0, 0, 0));
    for (const auto& [label, color] : {std::pair{"     Steep", printing ? kRed : kSteep}, std::pair{"     Flat", printing ? RGB(0, 0, 255) : kFlat}}) {
      // The summary is drawn first, so the first match is its refractive row, inside the summary
      // rectangle.
      const DCTextEntry* e = Exactly(log, label);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->color, color);
      bool inked = false;
      // Looks for one pixel of exactly the logged colour in the first 120 pixels of the row, and
      // stops at the first hit; this shows that the colour reached the picture and not only the
      // log.
      for (int y = e->rect.top; y < e->rect.bottom && !inked; ++y)
        for (int xx = e->rect.left; xx < e->rect.left + 120 && !inked; ++xx) inked = screen->m_MemDC.GetPixel(xx, y) == color;
      EXPECT_TRUE(inked) << label;
    }
    EXPECT_EQ(Exactly(log, "Manual")->color, kRed);
    EXPECT_EQ(Exactly(log, " Central Radius / Power")->color, printing ? kRed : kSteep);
    EXPECT_EQ(FirstText(log, "  Central")->color, printing ? kRed : kSteep);
    // The exam that is no suspect shows its steep apex in the warning colour, orange in print.
    ASSERT_EQ(TextsStarting(log, "  Central").size(), 3u);
    // Only the compact panels indent by two blanks, so the three entries follow the callback's
    // calls; index 1 is the panel of other.
    EXPECT_EQ(TextsStarting(log, "  Central")[1]->color, printing ? RGB(255, 143, 0) : kYellow);
    // Separate names keep the print picture from overwriting the screen one.
    SaveRender(&host, printing ? "ct-panels-print" : "ct-panels");
  }
  // The flag is global, and later tests expect the screen colours.
  g_Printing = 0;
}

}  // namespace
}  // namespace korvane::test
