// The wavefront exam text panels read through the text log and in renders.
#include "display/TypeSize.h"
#include "database/Database.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "tests/summary/SummaryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>

namespace korvane::test {
namespace {

// The ids tie the exam header to the clinic and physician rows that FillPanelRecords enters; the
// panels can print the two names only if both sides carry the same values.
constexpr GUID kClinic{0xc1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kPhysician{0xc2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
const int kAllFlags[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// The aberration panel's 30.
const int kAberrationFlags[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The panels' dim grey and blue as texts on the screen's black, lightened to 4.5:1: the
// luminance 0.175 that takes, reached at grey 117 and at (94, 94, 255).
const COLORREF kDimText = RGB(117, 117, 117), kBlueText = RGB(94, 94, 255);

// Holds one baseline exam for all the panel tests: eye code 1, a pupil radius of 2600 shown as
// 5.20 mm, a 6.00 mm scan and a pure defocus giving a sphere of -1.30 D. Each test changes only
// the fields it is about, then draws into the screen's memory context and examines the text log,
// its pixels or a render.
class WFPanelTest : public SummaryTest {
protected:
  void SetUp() override
  {
    SummaryTest::SetUp();
    // The settings are global, so the copy is taken before the first change and put back in
    // TearDown. The values that follow must be in place before SetSphere, which reads the vertex
    // distance.
    saved = g_Settings;
    g_Settings.plusCylinder = 0;
    g_Settings.vertexDistance = 12000;
    g_Settings.zoneDiameter[0] = 3000;
    g_Settings.zoneDiameter[1] = 5000;
    g_Settings.zoneDiameter[2] = 7000;
    g_Settings.roundToHundredth = 0;
    FillPanelRecords(kClinic, kPhysician);

    CExamHeader& h = exam.m_header;
    h.eye = 1;
    h.year = 2026, h.month = 3, h.day = 4, h.hour = 9, h.minute = 5, h.second = 7;
    h.clinicId = kClinic;
    h.physicianId = kPhysician;
    h.note = L"";
    h.resultText = L"";
    exam.m_eyeImage.m_pupilFound = 1;
    exam.m_eyeImage.m_pupilMeanR = 2600;
    exam.m_scanDiameter = 6000;
    exam.m_wavefront.m_r = 3000;
    // Needs the vertex distance and the surface radius m_r set above, since both go into the
    // conversion from defocus to sphere.
    SetSphere(-1.30);
    Build(1500, 900);
  }
  void TearDown() override
  {
    g_Settings = saved;
    ClearPanelRecords();
    SummaryTest::TearDown();
  }
  // Pure defocus whose sphere at the set vertex distance is the given one.
  void SetSphere(double wanted)
  {
    // Trying a value writes it into the exam's own c4, so whichever call comes last decides the
    // state the exam is left in.
    auto sphereOf = [&](double c4) {
      exam.m_wavefront.m_c[4] = c4;
      double se, s, c;
      int a;
      ZernikeToRefraction(g_Settings.vertexDistance, exam.m_wavefront, 0, se, s, c, a);
      return s;
    };
    // ±0.02 keeps well inside the vertex-distance pole, where the sphere is monotonic.
    double lo = -0.02, hi = 0.02;
    // Comparing the two ends tells whether the sphere grows or falls with c4, so the bisection
    // works for either direction.
    const bool rising = sphereOf(hi) > sphereOf(lo);
    // The end on the same side of the wanted sphere as mid moves to mid. A hundred halvings of an
    // interval 0.04 wide go past the resolution of a double, so the remaining error is far below
    // the 0.01 D the panels print.
    for (int i = 0; i < 100; ++i) {
      const double mid = 0.5 * (lo + hi);
      ((sphereOf(mid) < wanted) == rising ? lo : hi) = mid;
    }
    // Called for its side effect: it stores the final midpoint in c4, where the last trial may
    // have left the other end.
    sphereOf(0.5 * (lo + hi));
  }
  // Draws straight into the screen's memory context, so Build must have run. Nothing is cleared
  // first; a test that reads pixels repaints the screen beforehand.
  std::vector<DCTextEntry> Draw(const std::function<void()>& panel) { return LogTexts(screen->m_MemDC, panel); }
  std::vector<DCTextEntry> Detailed(const int* flags = kAllFlags)
  {
    // The flags switch single rows on and off by index; left out, all 22 are on.
    return Draw([&] { screen->DrawWFInfoDetailed(&exam, panelRect, flags); });
  }
  static std::vector<const DCTextEntry*> All(const std::vector<DCTextEntry>& log, const std::string& start)
  {
    return TextsStarting(log, start);
  }
  static const DCTextEntry* Find(const std::vector<DCTextEntry>& log, const std::string& start)
  {
    return FirstText(log, start);
  }
  // Top of slot k of the summary and angle panels.
  int SummarySlot(int k, double slots = 33.0) const
  {
    // With the 660 pixel panel a slot is 655 / 33 = 19.85 pixels high, so slot 26 starts at 105 +
    // 516.06, rounded to 621. With 35 slots it is 18.71 pixels, and slot 9 starts at 273.
    return RoundToInt(panelRect.top + 5 + k * (panelRect.Height() - 5) / slots);
  }

  // Renders show the panels alone, without the sub-displays over them.
  void HideDisplays()
  {
    // Taken by reference so that the null lands in the screen's own array; a copy would leave
    // pointers to deleted windows behind.
    for (CMemWnd*& d : screen->m_pDispWnd) {
      delete d;
      d = nullptr;
    }
  }

  CSettings saved{};
  CWFExam exam;
  CRect panelRect{20, 100, 420, 760};
};

// Checks the rows of the detailed panel against its slot height, here 655 / 22.5 = 29.11 pixels,
// counted from 8 pixels under the top. Slot 6 therefore starts at 108 + 174.67, rounded to 283.
TEST_F(WFPanelTest, DetailedRefractionAndZoneLines)
{
  std::vector<DCTextEntry> log = Detailed();
  const double h = (panelRect.Height() - 5) / 22.5;
  // The refraction line is rounded to eighths: -1.30 lies nearer to -1.25 than to -1.375. The zone
  // lines keep -1.30, which lets the two be told apart by their text alone.
  const DCTextEntry* refraction = Find(log, "-1.25 D ");
  ASSERT_NE(refraction, nullptr);
  EXPECT_EQ(refraction->rect.top, RoundToInt(panelRect.top + 8 + 6 * h));
  EXPECT_EQ(refraction->color, RGB(0, 255, 0));
  EXPECT_EQ(refraction->fontHeight, RoundToInt(h * 1.1));
  ASSERT_NE(Find(log, " Halden Refraction"), nullptr);

  // Zone lines 1, 2 and 4 carry values at 0.01 D; zone 3 is wider than the scan.
  EXPECT_EQ(All(log, "-1.30 D ").size(), 3u);
  // The first two are set zone diameters; 6.00 mm is the scan's own diameter, which gets a line
  // after the set zones.
  for (const char* zone : {"@ D <= 3.00 mm ", "@ D <= 5.00 mm ", "@ D <= 6.00 mm "}) {
    const DCTextEntry* e = Find(log, zone);
    ASSERT_NE(e, nullptr) << zone;
    EXPECT_EQ(e->color, RGB(255, 255, 255)) << zone;
  }
  const DCTextEntry* dimmed = Find(log, "@ D <= 7.00 mm ");
  ASSERT_NE(dimmed, nullptr);
  EXPECT_EQ(dimmed->color, kDimText);
  EXPECT_EQ(dimmed->rect.top, RoundToInt(panelRect.top + 8 + 9 * h));
  std::vector<const DCTextEntry*> vd = All(log, "VD = 12.00 mm ");
  // One vertex distance for each of the four zone lines. Index 2 belongs to the 7.00 mm zone,
  // which keeps this text but in the dim colour.
  ASSERT_EQ(vd.size(), 4u);
  EXPECT_EQ(vd[2]->color, kDimText);
  // The 6.00 mm line comes last, on slot 10, and the dimmed line has no value columns.
  EXPECT_EQ(Find(log, "@ D <= 6.00 mm ")->rect.top, RoundToInt(panelRect.top + 8 + 10 * h));
  // Rows are recognised by their common top. A value column on the dimmed row would show up here
  // through its brighter colour.
  for (const DCTextEntry& e : log)
    if (e.rect.top == dimmed->rect.top) {
      EXPECT_EQ(e.color, kDimText) << Utf8(e.text);
    }

  EXPECT_NE(Find(log, " Root Mean Square @ D <= 6.00 mm"), nullptr);
  EXPECT_NE(Find(log, "Lake Eye Centre "), nullptr);
  EXPECT_NE(Find(log, "Mara Holt "), nullptr);
  // FillPanelRecords leaves the operator table empty, so the label has no name to go with it and
  // is dimmed.
  const DCTextEntry* op = Find(log, " Operator");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->color, kDimText);
  // Both are diameters: twice the pupil radius of 2600, then the scan diameter of 6000.
  EXPECT_NE(Find(log, "5.20 / 6.00 mm "), nullptr);
}

// Switching a row off must not pull up the rows beneath it: a slot belongs to the row's index and
// not to the number of rows drawn so far.
TEST_F(WFPanelTest, DetailedFlagsKeepSlots)
{
  const int none[22] = {};
  EXPECT_TRUE(Detailed(none).empty());
  int flags[22];
  // Rows 0 to 5 are off and 6 to 21 on. The refraction heading still starts at slot 6, where the
  // full panel has it.
  for (int k = 0; k < 22; ++k) flags[k] = k > 5;
  std::vector<DCTextEntry> log = Detailed(flags);
  EXPECT_EQ(Find(log, "OD "), nullptr);
  EXPECT_EQ(Find(log, " Clinic"), nullptr);
  EXPECT_EQ(Find(log, " Fixation Target Position"), nullptr);
  const DCTextEntry* refraction = Find(log, " Halden Refraction");
  ASSERT_NE(refraction, nullptr);
  EXPECT_EQ(refraction->rect.top, RoundToInt(panelRect.top + 8 + 6 * (panelRect.Height() - 5) / 22.5));
  // Row 14 (Defocus) off leaves its slot empty; the rows under it stay put.
  flags[14] = 0;
  log = Detailed(flags);
  EXPECT_EQ(Find(log, "     Defocus"), nullptr);
  EXPECT_NE(Find(log, "     Astigmatism"), nullptr);
}

TEST_F(WFPanelTest, FixationEyeAndAxisTexts)
{
  // A value that rounds to zero prints without a sign, so -0.0005 gives 0.00 and not - 0.00. Other
  // values have a blank between sign and digits, which the refraction texts do not.
  const struct {
    double target;
    const char* text;
  } fixations[] = {{-0.0005, "0.00 D "}, {-0.75, "- 0.75 D "}, {2.0, "+ 2.00 D "}};
  for (const auto& f : fixations) {
    exam.m_targetPosition = f.target;
    EXPECT_NE(Find(Detailed(), f.text), nullptr) << f.text;
  }
  // The code carries both side and origin: 1 and 4 read OD, 2 and 3 read OS, and 3 and 4, an eye
  // set by the user, are red.
  const struct {
    int eye;
    const char* text;
    COLORREF color;
  } eyes[] = {{4, "OD ", RGB(255, 0, 0)}, {1, "OD ", RGB(255, 255, 255)}, {3, "OS ", RGB(255, 0, 0)}, {2, "OS ", RGB(255, 255, 255)}};
  for (const auto& e : eyes) {
    exam.m_header.eye = e.eye;
    const std::vector<DCTextEntry> log = Detailed();
    const DCTextEntry* t = Find(log, e.text);
    ASSERT_NE(t, nullptr) << e.eye;
    EXPECT_EQ(t->color, e.color) << e.eye;
    EXPECT_EQ(t->fontHeight, RoundToInt((panelRect.Height() - 5) / 22.5 * 1.65));
  }
  exam.m_header.eye = 1;
  // Astigmatism axis from (c3, c5); the Defocus sign follows c4.
  const struct {
    double c5;
    const char* axis;
  } axes[] = {{0.3, "0° "}, {-0.3, "90° "}};
  // With c3 at zero the sign of c5 alone decides the axis: positive gives 0° and negative 90°.
  for (const auto& a : axes) {
    exam.m_wavefront.m_c[3] = 0.0;
    exam.m_wavefront.m_c[5] = a.c5;
    std::vector<DCTextEntry> log = Detailed();
    const DCTextEntry* label = Find(log, "     Astigmatism");
    ASSERT_NE(label, nullptr);
    bool found = false;
    // The axis text has to stand on the Astigmatism row itself, because other rows can print an
    // angle as well.
    for (const DCTextEntry& e : log)
      if (e.rect.top == label->rect.top && Utf8(e.text) == a.axis) found = true;
    EXPECT_TRUE(found) << a.axis;
  }
  const double c4 = exam.m_wavefront.m_c[4];
  EXPECT_NE(Find(Detailed(), c4 < 0 ? "-" : "+"), nullptr);
  // Exactly zero is the case between the two signs. Each other text on the Defocus row must then
  // be the unsigned zero, and the label itself is left out of the comparison by its address.
  exam.m_wavefront.m_c[4] = 0.0;
  std::vector<DCTextEntry> log = Detailed();
  const DCTextEntry* defocus = Find(log, "     Defocus");
  ASSERT_NE(defocus, nullptr);
  for (const DCTextEntry& e : log)
    if (e.rect.top == defocus->rect.top && &e != defocus) {
      EXPECT_EQ(Utf8(e.text), " 0.000 µ ");
    }
}

// Follows one results text through three panels. It begins with a line feed, so its first line is
// empty and the angle remark is the second; the summary and detailed panels draw just that first
// line, while the angle panel shows the remark too.
TEST_F(WFPanelTest, KappaRemarkAcrossPanels)
{
  exam.m_header.resultText = L"\nAngle Kappa Distance:   0.254 mm @ 12°";
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFSummaryInfo(&exam, 0, panelRect); });
  const DCTextEntry* lone = Find(log, " \n");
  // The empty first line still takes a slot, the first one of the remarks, 26.
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->rect.top, SummarySlot(26));
  EXPECT_EQ(Find(log, " Angle Kappa"), nullptr);

  const struct {
    const char* distance;
    bool printing;
    COLORREF color;
  } cases[] = {{"0.254", false, RGB(0, 255, 0)}, {"0.354", false, RGB(255, 255, 0)}, {"0.354", true, RGB(255, 143, 0)},
               {"0.554", false, RGB(255, 0, 0)}};
  // The distances fall into three colour bands. The middle one is run twice because printing
  // replaces its yellow by a darker orange; green and red are tested on screen only.
  for (const auto& c : cases) {
    g_Printing = c.printing;
    exam.m_header.resultText = CString(L"\nAngle Kappa Distance:   ") + CString(c.distance) + L" mm @ 12°";
    log = Draw([&] { screen->DrawAngleWFInfo(&exam, panelRect); });
    const DCTextEntry* kappa = Find(log, " Angle Kappa Distance:");
    ASSERT_NE(kappa, nullptr) << c.distance;
    // One slot below the lone line feed, so the remark keeps its order in the text.
    EXPECT_EQ(kappa->rect.top, SummarySlot(27));
    EXPECT_EQ(kappa->color, c.color) << c.distance;
  }
  // Back to screen colours before the detailed panel is drawn; the loop's last case already has it
  // at 0, but a reordered table might not.
  g_Printing = 0;
  // The detailed panel draws only the lone line feed.
  log = Detailed();
  EXPECT_NE(Find(log, " \n"), nullptr);
  EXPECT_EQ(Find(log, " Angle Kappa"), nullptr);
  // The angle panel adds the limbus; the verification flag gives 35 slots.
  exam.m_eyeImage.m_limbusFound = 1;
  // A radius again: 5900 is printed as a diameter of 11.80 mm, ahead of the pupil and the scan.
  exam.m_eyeImage.m_limbusMeanR = 5900;
  EXPECT_NE(Find(Draw([&] { screen->DrawAngleWFInfo(&exam, panelRect); }), "11.80 / 5.20 / 6.00 mm "), nullptr);
  // The flag adds two slots within the same height, so every slot gets thinner. The heading at
  // slot 9 starts at 273, where 33 slots would put it at 284.
  log = Draw([&] { screen->DrawWFSummaryInfo(&exam, 1, panelRect); });
  EXPECT_EQ(Find(log, " Halden Refraction")->rect.top, SummarySlot(9, 35.0));
}

// A word without a blank offers no place to wrap, so it has to be broken by width. The test puts
// the pieces together again and expects all 150 letters, on consecutive slots, with the results
// text right after them.
TEST_F(WFPanelTest, WideNoteWordIsBrokenAndRemarksFollow)
{
  exam.m_header.note = CString(std::wstring(150, L'W'));
  exam.m_header.resultText = L"\nAligned on IR dots.";
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFSummaryInfo(&exam, 0, panelRect); });
  std::string word;
  // Counts up with each piece found, so a skipped slot or two pieces on one slot fail, and at the
  // end it names the slot where the remark belongs.
  int slot = 26;
  const DCTextEntry* remark = nullptr;
  for (const DCTextEntry& e : log) {
    const std::string t = Utf8(e.text);
    if (t.rfind(" W", 0) == 0) {
      EXPECT_EQ(e.rect.top, SummarySlot(slot++));
      EXPECT_LE(screen->m_MemDC.GetTextExtent(e.text).cx, panelRect.Width());
      // Cuts the blank the panel puts at either end of a line. A line feed that ends the note may
      // remain and is dropped next, so that only letters are counted.
      word += t.substr(1, t.size() - 2);
      if (word.back() == '\n') word.pop_back();
    }
    if (t.find("Aligned on IR dots.") != std::string::npos) remark = &e;
  }
  // Above 27 means that at least two pieces were drawn, in other words that the word really was
  // broken.
  EXPECT_GT(slot, 27);
  ASSERT_NE(remark, nullptr);
  EXPECT_EQ(remark->rect.top, SummarySlot(slot));
  // This finds a foreign character among the pieces and the next check finds lost or repeated
  // letters.
  EXPECT_EQ(word, std::string(150, 'W').substr(0, word.size()));
  EXPECT_EQ(word.size(), 150u);
}

// Puts three panels side by side and keeps one picture in screen colours and one in print colours.
// The grade of 2 brings in the middle colour, which differs between the two.
TEST_F(WFPanelTest, RendersInScreenAndPrintColours)
{
  exam.m_header.note = L"Patient reports glare at night. Follow-up in three months.";
  exam.m_header.resultText = L"\nAligned on IR dots.\nAngle Kappa Distance:   0.354 mm @ 12°";
  exam.m_wavefront.m_c[7] = 0.0004;
  exam.m_wavefront.m_c[12] = -0.0002;
  HideDisplays();
  exam.m_comaGrade = 2;
  const CRect detailed(20, 100, 500, 560), summary(520, 100, 960, 860), angle(980, 100, 1420, 860);
  // The lambda refers to the rectangles above, so repaints that use it must happen inside this
  // test body.
  screen->panel = [&] {
    screen->DrawWFInfoDetailed(&exam, detailed, kAllFlags);
    screen->DrawWFSummaryInfo(&exam, 0, summary);
    screen->DrawAngleWFInfo(&exam, angle);
  };
  for (int printing : {0, 1}) {
    g_Printing = printing;
    screen->RepaintMemDC();
    // A point on the panel's left edge, clear of the corner, shows the frame's grey: light for
    // print and dark on screen.
    EXPECT_EQ(screen->m_MemDC.GetPixel(detailed.left, detailed.top + 50), printing ? RGB(192, 192, 192) : RGB(64, 64, 64));
    SaveRender(&host, printing ? "wf-panels-print" : "wf-panels");
  }
  g_Printing = 0;
}


// Fixes the compact panel's offsets and type sizes at a height of 300 pixels, then lets the
// surface shrink below all the set zones.
TEST_F(WFPanelTest, CompactPanelGeometryAndZones)
{
  const CRect r(20, 100, 420, 400);
  // Rounded to eighths, -2.40 becomes -2.375, which prints as -2.37. The three zone rows with
  // values print -2.40.
  SetSphere(-2.40);
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFInfoCompact(&exam, r, 1, 0); });
  const DCTextEntry* eye = Find(log, "OD ");
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->fontHeight, 33);
  EXPECT_EQ(eye->rect.top, r.top + 8);
  EXPECT_EQ(eye->rect.bottom, r.top + 33);
  const DCTextEntry* refraction = Find(log, "-2.37 D ");
  ASSERT_NE(refraction, nullptr);
  EXPECT_EQ(refraction->rect.top, r.top + 63);
  EXPECT_EQ(refraction->rect.bottom, r.top + 84);
  EXPECT_EQ(refraction->fontHeight, 18);
  const DCTextEntry* zone = Find(log, "         3.00 mm ");
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->rect.top, r.top + 79);
  EXPECT_EQ(zone->fontHeight, 15);
  // The rows for 3.00, 5.00 and 6.00 mm; the 7.00 mm zone is wider than the surface and has no
  // sphere.
  EXPECT_EQ(All(log, "-2.40 D ").size(), 3u);
  EXPECT_EQ(Find(log, "  Lake Eye Centre")->fontHeight, 11);
  EXPECT_NE(Find(log, "Pupil 5.20 mm  /  Scan 6.00 mm"), nullptr);

  // A 1400 µm surface: three dimmed zones and a 2.80 mm row with values; the zones block shows
  // only that row.
  exam.m_wavefront.m_r = 1400;
  // With a diameter of 2 × 1400 = 2800, the zones of 3, 4 and 5 mm are all too wide. The diameters
  // are changed too, so the three rows cannot be mistaken for those of the first half.
  g_Settings.zoneDiameter[1] = 4000;
  g_Settings.zoneDiameter[2] = 5000;
  log = Draw([&] { screen->DrawWFInfoCompact(&exam, r, 1, 0); });
  for (const char* z : {"         3.00 mm ", "         4.00 mm ", "         5.00 mm "}) {
    const DCTextEntry* e = Find(log, z);
    ASSERT_NE(e, nullptr) << z;
    EXPECT_EQ(e->color, kDimText) << z;
    // A dimmed row may hold nothing but its diameter, so a second text at the same top is a
    // failure.
    for (const DCTextEntry& other : log)
      if (other.rect.top == e->rect.top && &other != e) ADD_FAILURE() << Utf8(other.text);
  }
  const DCTextEntry* last = Find(log, "         2.80 mm ");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->color, RGB(255, 255, 255));
  log = Draw([&] { screen->DrawRefractionAnalysisInfo(&exam, CRect(20, 20, 420, 50), CRect(20, 60, 420, 260),
                                                      CRect(20, 270, 420, 470), CRect(20, 480, 420, 680), FALSE); });
  std::vector<const DCTextEntry*> zones = All(log, "@");
  // The refraction screen's block leaves zones that are too wide out altogether instead of dimming
  // them.
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(Utf8(zones[0]->text), "@2.80 mm ");
}

TEST_F(WFPanelTest, CompactAngleAlphaBands)
{
  // The pairs sit on both sides of each limit: 299.9 is still green, 300.0 already yellow, 499.9
  // still yellow and 500.0 red. A limit itself belongs to the band above it.
  const struct {
    double distance;
    COLORREF color;
  } cases[] = {{299.9, RGB(0, 255, 0)}, {300.0, RGB(255, 255, 0)}, {499.9, RGB(255, 255, 0)}, {500.0, RGB(255, 0, 0)}};
  CExamOffset& alpha = exam.m_header.angleAlpha;
  alpha.valid = 1;
  alpha.angle = 40;
  for (const auto& c : cases) {
    alpha.distance = c.distance;
    const std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 1); });
    const DCTextEntry* label = Find(log, "  Angle Alpha  D = ");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, c.color) << c.distance;
  }
  alpha.distance = 0.0;
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 1); });
  // Drawing changes the exam here: at a distance of zero an angle has no meaning, so the panel
  // sets the 40 given above to 0 and prints 0°.
  EXPECT_EQ(alpha.angle, 0);
  EXPECT_NE(Find(log, "0.000 mm @ 0° "), nullptr);
  alpha.valid = 0;
  log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 1); });
  // An offset marked as not valid keeps its label, dimmed, and prints no numbers, not even zeros.
  EXPECT_EQ(Find(log, "  Angle Alpha  D = ")->color, kDimText);
  EXPECT_EQ(Find(log, "0.000 mm"), nullptr);
  // Off: no row, the note keeps its place.
  log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 0, 0); });
  EXPECT_EQ(Find(log, "  Angle Alpha"), nullptr);
  // Both switches are 0 in this call, which also takes away the eye and the pupil line.
  EXPECT_EQ(Find(log, "OD "), nullptr);
  EXPECT_EQ(Find(log, "Pupil"), nullptr);
}

// Compares how three blocks treat the same header: the compact panel has room for one line of the
// note, the information block gives each line its own row, and the depth-of-focus block colours
// the eye by curve.
TEST_F(WFPanelTest, CompactNoteAndInformationBlock)
{
  const CRect info(20, 60, 420, 260);
  auto blocks = [&](BOOL selected) {
    return Draw([&] { screen->DrawRefractionAnalysisInfo(&exam, CRect(20, 20, 420, 50), info, CRect(20, 270, 420, 470),
                                                         CRect(20, 480, 420, 680), selected); });
  };
  exam.m_header.note = L"ABC\nDEF";
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 0); });
  // The line feed stays part of the drawn text and the panel adds its blanks around it, so the
  // search string has to contain both.
  EXPECT_NE(Find(log, "  ABC\n "), nullptr);
  EXPECT_EQ(Find(log, " DEF"), nullptr);
  log = blocks(FALSE);
  const DCTextEntry* abc = Find(log, " ABC\n ");
  const DCTextEntry* def = Find(log, " DEF ");
  ASSERT_NE(abc, nullptr);
  ASSERT_NE(def, nullptr);
  // The block's row height is 200 / 13.33 = 15 pixels, which puts the two lines on rows 8 and 9,
  // at 180 and 195.
  const double u = info.Height() / 13.33;
  EXPECT_EQ(abc->rect.top, RoundToInt(info.top + 8 * u));
  EXPECT_EQ(def->rect.top, RoundToInt(info.top + 9 * u));

  // A word wider than the panel is broken where it stops fitting instead of leaving blanks.
  exam.m_header.note = CString(std::wstring(150, L'W'));
  log = Draw([&] { screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 0); });
  const DCTextEntry* note = Find(log, "  W");
  ASSERT_NE(note, nullptr);
  // More than ten characters cannot be the leading blanks and one letter: a real stretch of the
  // word is on the row.
  EXPECT_GT(Utf8(note->text).size(), 10u);

  // The depth-of-focus block: the eye in blue when set by the user, else in the curve colour
  // (the blue lightened to read on black).
  const CRect dof(20, 100, 420, 260);
  // Eye code 4 wins over the curve: with curve 1 it is blue, where code 1 is magenta. For code 1
  // the curves 0, 1 and 2 give blue, magenta and white.
  const struct {
    int eye, curve;
    COLORREF color;
  } eyes[] = {{4, 1, kBlueText}, {1, 0, kBlueText}, {1, 1, RGB(255, 0, 255)}, {1, 2, RGB(255, 255, 255)}};
  for (const auto& e : eyes) {
    exam.m_header.eye = e.eye;
    log = Draw([&] { screen->DrawDofExamInfo(&exam, dof, 1, e.curve); });
    ASSERT_NE(Find(log, "OD "), nullptr);
    EXPECT_EQ(Find(log, "OD ")->color, e.color) << e.eye << " " << e.curve;
  }
  // The row height is 160 / 8 = 20, so the pupil row runs from 148 to 173 and is set in by 3
  // pixels on either side.
  const int h = dof.Height() / 8;
  const DCTextEntry* pupil = Find(log, "Pupil 5.20 mm");
  ASSERT_NE(pupil, nullptr);
  EXPECT_EQ(CRect(pupil->rect), CRect(23, RoundToInt(dof.top + 3 + 2 * h + 5), 417, RoundToInt(dof.top + 3 + 3 * h + 10)));
}

// The information block as the both-eye refraction screen lays it at 1500 x 900 (267 x 238): the
// angle lines of the results text keep every number with its unit and degree sign on one line,
// in the least type or larger, inside the block; a note too long for the block at the least type
// loses whole lines from its end, the last one shown ending in "…".
TEST_F(WFPanelTest, InformationBlockKeepsNumbersWholeAndInsideIt)
{
  const CRect info(414, 300, 681, 538);
  // Picks the note's lines by position: at the block's left edge and from row 8 down, which starts
  // at 443. Only the top is held against the block's bottom, so a line that begins inside and runs
  // out below is still returned and fails the checks.
  auto noteLines = [&] {
    const std::vector<DCTextEntry> log = Draw([&] {
      screen->DrawRefractionAnalysisInfo(&exam, CRect(414, 250, 681, 280), info, CRect(414, 540, 681, 700), CRect(414, 60, 681, 240), FALSE);
    });
    std::vector<DCTextEntry> lines;
    for (const DCTextEntry& e : log)
      if (e.rect.top >= RoundToInt(info.top + 8 * info.Height() / 13.33) && e.rect.left == info.left && e.rect.top < info.bottom) lines.push_back(e);
    return lines;
  };
  exam.m_header.note = L"";
  // As the exam's angle computation writes them.
  exam.m_header.resultText = L"Pupil size is larger than 6.00 mm.\nAngle Kappa Distance:   0.035 mm @ 227\u00B0\nAngle Alpha Distance:    0.040 mm @ 220\u00B0";
  std::vector<DCTextEntry> lines = noteLines();
  ASSERT_GE(lines.size(), 3u);
  // The bar between the lines makes a torn number visible: 0.035 mm split over two lines has a bar
  // inside it and is no longer found.
  std::wstring shown;
  for (const DCTextEntry& e : lines) {
    shown += e.text.str() + L"|";
    EXPECT_GE(TypeSizeOf(e.fontHeight), kLeastTypeSize) << Utf8(e.text);
    EXPECT_LE(e.rect.bottom, info.bottom) << Utf8(e.text);
  }
  for (const wchar_t* whole : {L"0.035 mm", L"227\u00B0", L"0.040 mm", L"220\u00B0", L"6.00 mm"})
    EXPECT_NE(shown.find(whole), std::wstring::npos) << "\"" << WideToUtf8(whole) << "\" on one line of " << WideToUtf8(shown);
  EXPECT_EQ(shown.find(L"\u2026"), std::wstring::npos) << "all of it shown";

  // Twelve copies are more than the block can hold at the least type, which forces the text to be
  // cut.
  std::wstring many;
  for (int k = 0; k < 12; ++k) many += L"Angle Kappa Distance:  0.035 mm @ 227\u00B0 ";
  exam.m_header.resultText = many.c_str();
  lines = noteLines();
  ASSERT_GE(lines.size(), 2u);
  std::wstring joined;
  for (const DCTextEntry& e : lines) {
    EXPECT_GE(TypeSizeOf(e.fontHeight), kLeastTypeSize) << Utf8(e.text);
    EXPECT_LE(e.rect.bottom, info.bottom) << Utf8(e.text);
    std::wstring t = e.text.str();
    // Without the blank at either end the lines join up to the original text, including the blanks
    // at which they were wrapped. The last line is left out because it ends in the mark.
    if (&e != &lines.back()) joined += t.substr(1, t.size() - 2);
  }
  const std::wstring last = lines.back().text.str();
  ASSERT_NE(last.find(L"\u2026"), std::wstring::npos) << WideToUtf8(last);
  // The joined lines must equal the beginning of the text, so no line was dropped from the middle
  // or changed.
  EXPECT_EQ(many.compare(0, joined.size(), joined), 0) << "whole lines from the start: " << WideToUtf8(joined);
  // No line goes on with the digits, degree sign or unit of a number the line above ends in.
  for (size_t k = 1; k < lines.size(); ++k) {
    CString above = lines[k - 1].text;
    const std::wstring up = above.Trim().str(), t = lines[k].text.str();
    // Character 0 is the blank before each line, so the text proper begins at 1.
    const wchar_t first = t.size() > 1 ? t[1] : L' ';
    const bool number = !up.empty() && (std::iswdigit(up.back()) || up.back() == L'.');
    EXPECT_FALSE(number && (std::iswdigit(first) || first == L'\u00B0' || t.compare(1, 2, L"mm") == 0))
        << WideToUtf8(up) << " / " << WideToUtf8(t);
  }
}

// Grades turn into complaint rows and colours: 3 is red with three plus signs, 2 is yellow. The
// test also covers the small pupil rows and the frame of the selected block.
TEST_F(WFPanelTest, ComplaintsBlock)
{
  auto blocks = [&](BOOL selected) {
    return Draw([&] { screen->DrawRefractionAnalysisInfo(&exam, CRect(20, 20, 420, 50), CRect(20, 60, 420, 260),
                                                         CRect(20, 270, 420, 470), CRect(20, 480, 420, 680), selected); });
  };
  exam.m_trefoilGrade = 3;
  std::vector<DCTextEntry> log = blocks(FALSE);
  const DCTextEntry* starburst = Find(log, "     Starburst");
  ASSERT_NE(starburst, nullptr);
  EXPECT_EQ(starburst->color, RGB(255, 0, 0));
  ASSERT_NE(Find(log, "+++ "), nullptr);
  EXPECT_EQ(Find(log, "+++ ")->color, RGB(255, 0, 0));
  EXPECT_EQ(Find(log, " Halden Refraction")->color, RGB(0, 255, 0));
  // Cleared so that the next drawing shows the astigmatism change alone. That grade colours the
  // refraction heading and adds no complaint row.
  exam.m_trefoilGrade = 0;
  exam.m_astigmatismChangeGrade = 2;
  log = blocks(FALSE);
  EXPECT_EQ(Find(log, " Halden Refraction")->color, RGB(255, 255, 0));
  // Five leading blanks are what marks a complaint row, so this says that there is none at all.
  EXPECT_EQ(Find(log, "     "), nullptr);

  // The limit is a radius of 1250, a diameter of 2.50 mm: 1249 is small and 1250 is not. The last
  // case has a radius of 0, below the limit, yet brings no rows because no pupil was found.
  const struct {
    int found;
    double radius;
    bool rows;
  } pupils[] = {{1, 1249, true}, {1, 1250, false}, {0, 0, false}};
  for (const auto& p : pupils) {
    exam.m_eyeImage.m_pupilFound = p.found;
    exam.m_eyeImage.m_pupilMeanR = p.radius;
    log = blocks(FALSE);
    EXPECT_EQ(Find(log, "     Small pupil") != nullptr, p.rows) << p.radius;
    EXPECT_EQ(Find(log, "     Consider pinhole effect") != nullptr, p.rows) << p.radius;
  }
  // The pixel lies on the left edge of the third rectangle, which is white when selected. Going
  // through RepaintMemDC draws the base picture again first, so the second reading cannot pick up
  // the white of the first.
  screen->panel = [&] { blocks(TRUE); };
  screen->RepaintMemDC();
  EXPECT_EQ(screen->m_MemDC.GetPixel(20, 370), RGB(255, 255, 255));
  screen->panel = [&] { blocks(FALSE); };
  screen->RepaintMemDC();
  EXPECT_EQ(screen->m_MemDC.GetPixel(20, 370), RGB(64, 64, 64));
}

// Keeps pictures of the three compact blocks, on screen and in print. The angle distance of 354
// falls into the middle colour band, between 300 and 500.
TEST_F(WFPanelTest, CompactPanelsRender)
{
  exam.m_header.note = L"Patient reports glare at night. Follow-up in three months.";
  exam.m_header.resultText = L"\nAligned on IR dots.";
  exam.m_header.angleAlpha = CExamOffset{1, 354.0, 20, 0, 0};
  exam.m_wavefront.m_c[7] = 0.0004;
  exam.m_wavefront.m_c[12] = -0.0002;
  HideDisplays();
  exam.m_trefoilGrade = 2;
  exam.m_comaGrade = 1;
  screen->panel = [&] {
    screen->DrawWFInfoCompact(&exam, CRect(20, 100, 420, 400), 1, 1);
    screen->DrawDofExamInfo(&exam, CRect(20, 420, 420, 580), 1, 1);
    screen->DrawRefractionAnalysisInfo(&exam, CRect(460, 100, 1420, 140), CRect(460, 150, 900, 400), CRect(460, 410, 900, 640),
                                       CRect(460, 650, 900, 880), TRUE);
  };
  for (int printing : {0, 1}) {
    g_Printing = printing;
    screen->RepaintMemDC();
    SaveRender(&host, printing ? "wf-compact-print" : "wf-compact");
  }
  g_Printing = 0;
}

// The simplified screens' panels: the slots of their geometry, which lines each draws and how a
// missing record shows.
TEST_F(WFPanelTest, SimplifiedPanelSlotsAndFonts)
{
  const CRect cmp(20, 100, 420, 550);  // 450 pixels: h = 20
  exam.m_header.note = L"Night glare.";
  std::vector<DCTextEntry> log = Draw([&] { screen->DrawQuenbyCmpWFInfo(&exam, cmp, kAllFlags, 0); });
  const DCTextEntry* clinic = Find(log, " Clinic");
  ASSERT_NE(clinic, nullptr);
  // Slot 1 starts at 8 + 20 pixels, and a line reaches one pixel into the slot after it, hence 28
  // to 49. The type is 1.1 times the slot height, and 1.65 times for the eye.
  EXPECT_EQ(clinic->rect.top, cmp.top + 28);
  EXPECT_EQ(clinic->rect.bottom, cmp.top + 49);
  EXPECT_EQ(clinic->fontHeight, 22);
  const DCTextEntry* eye = Find(log, "OD ");
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->fontHeight, 33);
  EXPECT_EQ(eye->rect.right, cmp.right - 3 - 25);
  const DCTextEntry* note = Find(log, " Night glare. ");
  ASSERT_NE(note, nullptr);
  // Slot 21 by the same sum: 8 + 21 × 20 = 428.
  EXPECT_EQ(note->rect.top, cmp.top + 428);
  EXPECT_EQ(note->rect.bottom, cmp.top + 449);
  // The limbus is not read here; the refraction line spans the whole text width.
  EXPECT_NE(Find(log, "--- / 5.20 / 6.00 mm "), nullptr);
  const DCTextEntry* refraction = Find(log, " Halden Refraction");
  ASSERT_NE(refraction, nullptr);
  EXPECT_EQ(refraction->rect.left, cmp.left + 3);
  // Zone 3 (7 mm) is wider than the 6 mm scan: its slot stays empty, no dimmed remainder.
  EXPECT_EQ(Find(log, "@ D <= 7.00 mm "), nullptr);
  EXPECT_NE(Find(log, "@ D <= 6.00 mm "), nullptr);

  const CRect ab(20, 100, 420, 405);  // 305 pixels: h = 10
  log = Draw([&] { screen->DrawQuenbyAberrationInfo(&exam, ab, kAberrationFlags, 0); });
  refraction = Find(log, " Halden Refraction");
  ASSERT_NE(refraction, nullptr);
  // Here the slots begin 5 pixels down, and h = (305 - 5) / 30 = 10. The refraction line is on
  // slot 9, at 5 + 90 = 95.
  EXPECT_EQ(refraction->rect.top, ab.top + 95);
  EXPECT_EQ(refraction->rect.bottom, ab.top + 106);
  EXPECT_EQ(refraction->fontHeight, 9);
  EXPECT_EQ(Find(log, "OD ")->fontHeight, 12);
  // The clinic and physician names stand alone, without labels, on slots 2 and 3.
  const DCTextEntry* name = Find(log, " Lake Eye Centre ");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->rect.top, ab.top + 25);
  EXPECT_EQ(Find(log, " Clinic"), nullptr);
  EXPECT_EQ(Find(log, " Operator"), nullptr);
  EXPECT_EQ(Find(log, "@ D <= 6.00 mm "), nullptr);
}

TEST_F(WFPanelTest, SimplifiedPanelsFrameAndMissingRecords)
{
  HideDisplays();
  const CRect panel(20, 100, 420, 550);
  // The three panels treat a missing operator differently: the comparison panel dims the label,
  // the visual function panel leaves it white and the complaints panel has no such label. All
  // three turn the frame white when selected.
  const struct {
    const char* name;
    std::function<void(int)> draw;
    COLORREF operatorLabel;  // 0: no label at all
  } panels[] = {
      {"comparison", [&](int s) { screen->DrawQuenbyCmpWFInfo(&exam, panel, kAllFlags, s); }, kDimText},
      {"visual function", [&](int s) { screen->DrawQuenbyVfaWFInfo(&exam, panel, kAllFlags, s); }, RGB(255, 255, 255)},
      {"complaints", [&](int s) { screen->DrawQuenbyVisualComplaints(&exam, panel, s); }, 0},
  };
  for (const auto& p : panels) {
    for (int selected : {0, 1}) {
      // Paints over what the previous round drew, so that the pixel read below comes from this
      // panel alone.
      screen->RepaintMemDC();
      const std::vector<DCTextEntry> log = Draw([&] { p.draw(selected); });
      EXPECT_EQ(screen->m_MemDC.GetPixel(panel.left, panel.top + 200), selected ? RGB(255, 255, 255) : RGB(64, 64, 64))
          << p.name << " " << selected;
      const DCTextEntry* op = Find(log, " Operator");
      if (!p.operatorLabel) {
        EXPECT_EQ(op, nullptr) << p.name;
        continue;
      }
      ASSERT_NE(op, nullptr) << p.name;
      EXPECT_EQ(op->color, p.operatorLabel) << p.name;
    }
  }
  // The aberration panel's frame stays dim; selected lights its refraction box only.
  const CRect ab(20, 100, 420, 405);
  // The first pixel is on the outer frame and must not change. The other three are on the left,
  // top and bottom edges of the box around the refraction line, whose text runs from 95 to 106.
  for (int selected : {0, 1}) {
    screen->RepaintMemDC();
    Draw([&] { screen->DrawQuenbyAberrationInfo(&exam, ab, kAberrationFlags, selected); });
    EXPECT_EQ(screen->m_MemDC.GetPixel(ab.left, ab.top + 150), RGB(64, 64, 64));
    EXPECT_EQ(screen->m_MemDC.GetPixel(ab.left + 5 + 2, ab.top + 100), selected ? RGB(255, 255, 255) : RGB(64, 64, 64));
    EXPECT_EQ(screen->m_MemDC.GetPixel(ab.left + 100, ab.top + 92), selected ? RGB(255, 255, 255) : RGB(64, 64, 64));
    EXPECT_EQ(screen->m_MemDC.GetPixel(ab.left + 100, ab.top + 108 - 1), selected ? RGB(255, 255, 255) : RGB(64, 64, 64));
  }
}

// Thirteen remarks compete for eight slots of 10 pixels, so the note has to end early and say so.
TEST_F(WFPanelTest, AberrationNoteStaysInsideThePanel)
{
  const CRect ab(20, 100, 420, 405);
  CString note;
  for (int i = 0; i < 13; ++i) note += FormatString(L"Remark%02i\n", i);
  exam.m_header.note = note;
  const std::vector<DCTextEntry> log = Draw([&] { screen->DrawQuenbyAberrationInfo(&exam, ab, kAberrationFlags, 0); });
  const std::vector<const DCTextEntry*> pieces = All(log, " Remark");
  ASSERT_FALSE(pieces.empty());
  // Slot 22 is the first note slot; the panel holds slots up to 29, too few for the thirteen
  // remarks even at the least type: the last line kept says that more follows.
  EXPECT_EQ(pieces.front()->rect.top, ab.top + 5 + 22 * 10);
  EXPECT_LE(pieces.size(), 8u);
  EXPECT_NE(Utf8(pieces.back()->text).find("\u2026"), std::string::npos) << Utf8(pieces.back()->text);
  // Lines overlap their neighbours by a pixel; none starts below the last slot inside.
  for (const DCTextEntry& e : log) EXPECT_LE(e.rect.bottom, ab.bottom + 1) << Utf8(e.text);
}

// The aberration panel's note block as every note block: at its slots' pitch where the note
// fits, else at a smaller pitch down to the least type, and only then cut short by whole lines,
// the last one kept ending in "…"; never a line past the panel's bottom. A line whose flag is
// off leaves its row empty.
TEST_F(WFPanelTest, AberrationNoteShrinksThenEndsInAnEllipsis)
{
  const CRect ab(20, 100, 420, 840);  // 735 pixels under the frame's 5: h = 24.5, slots 22 to 29 inside
  // Slot 22 starts at 105 + 539 = 644, and eight slots of 24.5 pixels end exactly at the panel's
  // bottom, 840. The normal type is 0.85 × 24.5, rounded to 21.
  const double h = 24.5, top = ab.top + 5 + 22 * h;
  const int normal = RoundToInt(0.85 * h);
  struct Case {
    int lines;
    bool smaller, cut;
    int flagOff;  // -1: every flag set
  };
  // Three lines with the second one off, eight that just fill the slots at normal size, eleven
  // that fit only in smaller type, and forty that are cut even at the least type.
  for (const Case& c : {Case{3, false, false, 1}, Case{8, false, false, -1}, Case{11, true, false, -1}, Case{40, true, true, -1}}) {
    SCOPED_TRACE(c.lines);
    CString note;
    for (int i = 0; i < c.lines; ++i) note += FormatString(L"Remark%02i\n", i);
    exam.m_header.note = note;
    int flags[30];
    std::copy(kAberrationFlags, kAberrationFlags + 30, flags);
    // Line k of the note is governed by flag 17 + k, so a flagOff of 1 clears flag 18 and hides
    // the second line.
    if (c.flagOff >= 0) flags[17 + c.flagOff] = 0;
    const std::vector<DCTextEntry> log = Draw([&] { screen->DrawQuenbyAberrationInfo(&exam, ab, flags, 0); });
    std::vector<const DCTextEntry*> pieces = All(log, " Remark");
    // A last line may hold nothing but the mark and would escape the search for Remark. It is the
    // lowest line, so adding it at the end keeps the list in order from top to bottom.
    for (const DCTextEntry* e : All(log, " \u2026")) pieces.push_back(e);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front()->rect.top, RoundToInt(top));
    for (size_t k = 0; k < pieces.size(); ++k) {
      const DCTextEntry& e = *pieces[k];
      EXPECT_LE(e.rect.bottom, ab.bottom + 1) << Utf8(e.text);
      EXPECT_GE(TypeSizeOf(e.fontHeight), kLeastTypeSize) << Utf8(e.text);
      if (c.smaller) { EXPECT_LT(e.fontHeight, normal) << Utf8(e.text); }
      else { EXPECT_EQ(e.fontHeight, normal) << Utf8(e.text); }
      // Strictly growing tops show that no two lines share a row.
      if (k > 0) { EXPECT_GT(e.rect.top, pieces[k - 1]->rect.top) << Utf8(e.text); }
    }
    if (c.flagOff >= 0) {
      ASSERT_EQ(pieces.size(), (size_t)c.lines - 1);
      // With the second line gone, the second piece drawn is the note's third line, and it stands
      // two full slots down, at 693, instead of moving up.
      EXPECT_EQ(Utf8(pieces[c.flagOff]->text).substr(0, 9), " Remark02") << "the row of the line left out stays empty";
      EXPECT_EQ(pieces[c.flagOff]->rect.top, RoundToInt(top + 2 * h));
      continue;
    }
    const std::string last = Utf8(pieces.back()->text);
    if (!c.cut) {
      EXPECT_EQ(pieces.size(), (size_t)c.lines) << "every line shown";
      EXPECT_EQ(last.find("\u2026"), std::string::npos) << last;
      continue;
    }
    ASSERT_LT(pieces.size(), (size_t)c.lines);
    EXPECT_NE(last.find("\u2026"), std::string::npos) << last;
    // Whole lines from the note's start, the last kept one marked.
    for (size_t k = 0; k < pieces.size(); ++k)
      EXPECT_EQ(Utf8(pieces[k]->text).substr(0, 9), " Remark" + FormatString(L"%02i", (int)k).ToUtf8()) << k;
  }

  // Lines filled to the panel's width: the last one kept gives up its last words to the mark
  // rather than all of them.
  CString words;
  // Words with running numbers and no line feeds wrap at the panel's width, so each line is full
  // and the mark can only fit if some words give way.
  for (int i = 0; i < 400; ++i) words += FormatString(L"w%03i ", i);
  exam.m_header.note = words;
  const std::vector<DCTextEntry> log = Draw([&] { screen->DrawQuenbyAberrationInfo(&exam, ab, kAberrationFlags, 0); });
  std::vector<const DCTextEntry*> lines = All(log, " w");
  for (const DCTextEntry* e : All(log, " \u2026")) lines.push_back(e);
  ASSERT_GE(lines.size(), 2u);
  const std::string last = Utf8(lines.back()->text);
  EXPECT_NE(last.find(" \u2026"), std::string::npos) << last;
  EXPECT_EQ(last.compare(0, 2, " w"), 0) << "words before the mark: " << last;
  for (const DCTextEntry* e : lines) EXPECT_LE(e->rect.bottom, ab.bottom + 1) << Utf8(e->text);
}

// Grades of 2 and 3 bring in one row each, and a pupil radius of 1000 adds the two pupil rows. The
// whole list is compared, so order and unexpected rows count as well.
TEST_F(WFPanelTest, SimplifiedComplaintRows)
{
  const CRect panel(20, 100, 420, 540);  // 22 rows of 20 pixels
  exam.m_myopicShiftGrade = 2;
  exam.m_comaGrade = 3;
  exam.m_eyeImage.m_pupilMeanR = 1000;
  const struct {
    int found;
    std::vector<std::string> rows;
  } cases[] = {
      {1, {"     Night Myopia", "     Blur / Double Vision", "     Small pupil", "     Consider pinhole effect"}},
      // A pupil that was never found has no size to complain about.
      {0, {"     Night Myopia", "     Blur / Double Vision"}},
  };
  for (const auto& c : cases) {
    exam.m_eyeImage.m_pupilFound = c.found;
    const std::vector<DCTextEntry> log = Draw([&] { screen->DrawQuenbyVisualComplaints(&exam, panel, 0); });
    std::vector<std::string> rows;
    // Gathered in drawing order by the five blanks that open a complaint row.
    for (const DCTextEntry& e : log)
      if (Utf8(e.text).rfind("     ", 0) == 0) rows.push_back(Utf8(e.text));
    EXPECT_EQ(rows, c.rows) << c.found;
    const DCTextEntry* myopia = Find(log, "     Night Myopia");
    ASSERT_NE(myopia, nullptr);
    // Row 0 is not a complaint, so the first one starts 20 pixels down.
    EXPECT_EQ(myopia->rect.top, panel.top + 20);
    EXPECT_EQ(myopia->color, RGB(255, 255, 0));
    // The blank after the signs matters: without it the search for two would also find a row with
    // three.
    EXPECT_EQ(Find(log, "++ ")->color, RGB(255, 255, 0));
    EXPECT_EQ(Find(log, "+++ ")->color, RGB(255, 0, 0));
  }
}

TEST_F(WFPanelTest, SimplifiedPanelsRender)
{
  HideDisplays();
  exam.m_header.note = L"Night glare.";
  exam.m_comaGrade = 2;
  exam.m_trefoilGrade = 3;
  screen->panel = [&] {
    screen->DrawQuenbyCmpWFInfo(&exam, CRect(20, 100, 420, 550), kAllFlags, 1);
    screen->DrawQuenbyVfaWFInfo(&exam, CRect(440, 100, 840, 550), kAllFlags, 0);
    screen->DrawQuenbyAberrationInfo(&exam, CRect(860, 100, 1260, 700), kAberrationFlags, 1);
    // The size the visual-function screen gives its complaints list at 1500 × 900.
    screen->DrawQuenbyVisualComplaints(&exam, CRect(1262, 100, 1499, 487), 0);
  };
  // One picture in screen colours, as SetUp leaves printing off. Two of the four panels are drawn
  // selected, so both kinds of frame can be seen.
  screen->RepaintMemDC();
  SaveRender(&host, "wf-simplified-panels");
}

// The far panel follows the rounding setting, where the same -1.30 prints as -1.25 in eighths, and
// colours the value by the grade. The near panel is checked for its title and its date line.
TEST_F(WFPanelTest, FarPanelRefractionRoundingAndGradeColour)
{
  struct Case {
    const char* name;
    int hundredth;
    int grade;  // the myopic shift grade; the others stay 0
    int printing;
    const char* sphere;
    COLORREF color;
  };
  const Case cases[] = {
      {"eighths", 0, 0, 0, "-1.25 D ", RGB(0, 255, 0)},
      {"hundredths", 1, 0, 0, "-1.30 D ", RGB(0, 255, 0)},
      {"a 2 on screen", 0, 2, 0, "-1.25 D ", RGB(255, 255, 0)},
      {"a 2 printed", 0, 2, 1, "-1.25 D ", RGB(255, 143, 0)},
      {"a 3", 1, 3, 0, "-1.30 D ", RGB(255, 0, 0)},
  };
  // Code 3 is a left eye set by the user, so OS must be red whatever colour the grade gives the
  // refraction.
  exam.m_header.eye = 3;
  for (const Case& c : cases) {
    g_Settings.roundToHundredth = c.hundredth;
    exam.m_myopicShiftGrade = c.grade;
    g_Printing = c.printing;
    const auto log = Draw([&] { screen->DrawFarInfo(&exam, 100, 100, 500, 400); });
    // Switched back before the first assertion, so that a failing case cannot leave print colours
    // on.
    g_Printing = 0;
    const DCTextEntry* value = Find(log, c.sphere);
    ASSERT_NE(value, nullptr) << c.name;
    EXPECT_EQ(value->color, c.color) << c.name;
    const DCTextEntry* eye = Find(log, "OS");
    ASSERT_NE(eye, nullptr) << c.name;
    EXPECT_EQ(eye->color, RGB(255, 0, 0)) << c.name << ": an eye the user set is red";
    EXPECT_NE(Find(log, " Halden Refraction FAR"), nullptr) << c.name;
    EXPECT_NE(Find(log, " FAR"), nullptr) << c.name;
  }
  const auto near = Draw([&] { screen->DrawNearInfo(&exam, 100, 420, 500, 470); });
  const DCTextEntry* title = Find(near, " SIMULATED NEAR");
  ASSERT_NE(title, nullptr);
  // The header holds month 3 and day 4, so the text shows the month first, and every part is
  // padded to two digits.
  EXPECT_NE(Find(near, "  03-04-2026  09:05:07"), nullptr);
}

}  // namespace
}  // namespace korvane::test
