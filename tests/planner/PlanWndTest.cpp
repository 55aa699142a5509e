// The plan display: its 16 mm field and the surgeon's view, the axial map classes, the labels
// that move with the legend and the views, the protractor's mark code, and the drags.
#include "tests/planner/PlanFixture.h"
#include "tests/common/TextFit.h"

#include <climits>
#include <cstring>
#include <map>
#include <tuple>

namespace plannertest {
namespace {

// All three channels must pass 200, so a slightly blended ring pixel still counts, while a pure
// colour such as RGB(0, 223, 0) does not.
bool IsWhite(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; }

// Where DrawRotatedText puts a label centred on the point, by the drawing layer itself.
CRect LabelPlace(const CString& text, CPoint at, int turn, int height)
{
  // The picture can be far smaller than the places asked about, since only the logged rectangle is
  // used and not the pixels.
  CMDC scratch;
  scratch.Create(40, 40);
  const auto log = LogTexts(scratch, [&] { scratch.DrawRotatedText(text, at.x, at.y, turn, height, 400, L"Arial", 0); });
  return log.empty() ? CRect() : CRect(log[0].rect);
}

// The last drawing of the text: a label over the map is drawn over its ring.
const DCTextEntry* Logged(const std::vector<DCTextEntry>& log, const std::string& text)
{
  // The search runs on after a match so that the last one wins. The result points into the
  // caller's log, which must outlive it, and is null when the text was not drawn.
  const DCTextEntry* found = nullptr;
  for (const DCTextEntry& e : log)
    if (Utf8(e.text) == text) found = &e;
  return found;
}

// The pixels a turned label's letters light, in the picture's coordinates (beyond its edges
// too): the label drawn again alone from the origin its log entry gives, turned as the plan turns
// labels along that axis.
std::vector<CPoint> InkOf(const DCTextEntry& e, int turn)
{
  // The same text turned alike lights the same pixels about its origin.
  static std::map<std::tuple<std::wstring, int, int>, std::vector<CPoint>> drawn;
  // The key is text, turn and height. The first call for a key fills the list with offsets from
  // the text's origin; later calls only shift them, which keeps the sweep over thousands of
  // repaints affordable.
  std::vector<CPoint>& lit = drawn[{e.text.str(), turn, e.fontHeight}];
  // Leaves room for the text on every side of the origin, whatever its turn: "90°" at height 45
  // gives 4 * (45 + 12) = 228, with the origin at 114.
  const int side = 4 * (e.fontHeight + 4 * e.text.GetLength()), mid = side / 2;
  if (lit.empty()) {
    CMDC scratch;
    scratch.Create(side, side);
    // On a black ground every pixel that is not 0 is ink, the softened edges of the letters
    // included.
    scratch.FillSolidRect(0, 0, side, side, 0);
    CFont turned;
    // CreateFont takes its angles in tenths of a degree, so a turn of 119° is passed as 1190 for
    // both the line and the letters.
    turned.CreateFont(e.fontHeight, 0, turn * 10, turn * 10, 400, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"Arial");
    CFont* old = scratch.SelectObject(&turned);
    scratch.SetTextAlign(TA_LEFT | TA_TOP);
    scratch.SetBkMode(TRANSPARENT);
    scratch.SetTextColor(RGB(255, 255, 255));
    scratch.TextOut(mid, mid, e.text);
    // The font is destroyed before the picture it is selected into, so the old one has to go back
    // first.
    scratch.SelectObject(old);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (PixelOf(scratch, x, y) != 0) lit.emplace_back(x - mid, y - mid);
  }
  // The offsets may be negative, and the shifted points may lie outside the drawing; callers rely
  // on that to notice a label leaving it.
  std::vector<CPoint> ink;
  for (const CPoint& q : lit) ink.emplace_back(q.x + e.rect.left, q.y + e.rect.top);
  return ink;
}

std::string Box(const CRect& r)
{
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Right and bottom are exclusive, so the single pixel (5, 7) gives 5,7-6,8. Without ink the
// inverted starting rectangle must not escape, hence the empty one.
CRect Bounds(const std::vector<CPoint>& ink)
{
  CRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (const CPoint& q : ink)
    r.left = std::min<int>(r.left, q.x), r.top = std::min<int>(r.top, q.y), r.right = std::max<int>(r.right, q.x + 1),
    r.bottom = std::max<int>(r.bottom, q.y + 1);
  return ink.empty() ? CRect() : r;
}

// Letters of one label on or next to a letter of the other (a pixel's eight neighbours).
bool Touch(const std::vector<CPoint>& a, const std::vector<CPoint>& b)
{
  // One pixel of margin makes direct neighbours overlap: a pixel at x = 10 grows to the range 9 to
  // 11, so ink at 11 touches and ink at 12 does not.
  CRect grown = Bounds(a), both;
  grown.InflateRect(1, 1);
  if (!both.IntersectRect(grown, Bounds(b))) return false;
  const CRect g = grown;
  // One flag per pixel of the grown box, counted from its top left corner. Since the box was grown
  // by one, the neighbours of each pixel of the first label stay inside the array.
  std::vector<char> near((size_t)g.Width() * g.Height(), 0);
  for (const CPoint& q : a)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) near[(size_t)(q.y + dy - g.top) * g.Width() + (q.x + dx - g.left)] = 1;
  // The second label can reach beyond the grown box, so the point is tested before it is used as
  // an index.
  for (const CPoint& q : b)
    if (g.PtInRect(q) && near[(size_t)(q.y - g.top) * g.Width() + (q.x - g.left)]) return true;
  return false;
}

TEST_F(PlanTest, SixteenMillimetresHighAndTheSurgeonsViewTurnsThePicture)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  // 1,000 pixels over 16,000 µm give 0.0625 pixel per µm, so a radius of 5,000 µm is 312.5 pixels,
  // 313 after rounding.
  EXPECT_DOUBLE_EQ(p.scaleY, 0.0625);
  const int cx = RoundToInt(p.centreX), cy = RoundToInt(p.centreY);
  EXPECT_EQ(p.EyePixel(5000, 0), CPoint(cx + 313, cy));
  // The 3-pixel white ring lies on that radius.
  int whiteOnRow = 0;
  // Counts the white pixels just inside and outside the expected radius; the limits of 2 to 4
  // below leave one pixel either way for softened edges.
  for (int x = cx + 300; x <= cx + 316; ++x) whiteOnRow += IsWhite(PixelOf(p.m_MemDC, x, cy));
  EXPECT_TRUE(IsWhite(PixelOf(p.m_MemDC, cx + 313, cy)));
  EXPECT_GE(whiteOnRow, 2);
  EXPECT_LE(whiteOnRow, 4);

  // The height of the orientation words and the axis labels, 4.5 % of the drawing's height: 45
  // pixels here, so a word at the bottom edge starts at 955.
  const int large = RoundToInt(0.045 * 1000);
  // Repaints on each call, so it follows the current view. A word that is not drawn gives -1,
  // which cannot pass for the top edge at 0.
  auto superiorTop = [&] {
    const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
    const DCTextEntry* e = Logged(log, "superior");
    return e ? (int)e->rect.top : -1;
  };
  EXPECT_EQ(superiorTop(), 0);
  EXPECT_EQ(Utf8(p.viewButton.m_Text), "Surgeon's View");
  // The command goes through the window's own handler. The button names the view it leads to, not
  // the one shown, so its text changes along with the view.
  p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAN_VIEW, 0), 0);
  EXPECT_EQ(p.surgeonView, 1);
  EXPECT_EQ(Utf8(p.viewButton.m_Text), "Standard View");
  EXPECT_EQ(superiorTop(), 1000 - large) << "superior at the bottom";
  // EyePixel follows surgeonView at once, without a repaint. The surgeon's view is a half turn, so
  // 30° there must land where 210° stands in the standard view.
  p.surgeonView = 0;
  const CPoint standard210 = p.EyePixel(3000, 210);
  p.surgeonView = 1;
  EXPECT_EQ(p.EyePixel(3000, 30), standard210);
  EXPECT_EQ(CPlanWnd::LabelTurn(30, 1), 119);
  EXPECT_EQ(CPlanWnd::LabelTurn(30, 0), 299);
  // The post-operative axis label along 30°, in the surgeon's view, is turned by 119°.
  exam->m_preopToric.postCornealAxis = 30;
  p.showPostCorneal = 1;
  const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
  const DCTextEntry* label = Logged(log, "30\u00b0");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(CRect(label->rect), LabelPlace(L"30\u00b0", p.EyePixel(6600, 30), 119, large));
  SaveRender(&p, "plan-surgeons-view");
}

TEST_F(PlanTest, AxialMapClassesAndTheExamStaysUntouched)
{
  struct Case {
    double apex, minimum, maximum, cell;
    COLORREF expected;  // the class colour blended half over black
  };
  // The first two cases take the apex value and the top of one range. The third has minimum equal
  // to maximum, a range without any width, which must still give a class colour.
  for (const Case& c : {Case{43.0, 41.2, 45.9, 43.0, RGB(0, 95, 0)}, Case{43.0, 41.2, 45.9, 45.9, RGB(110, 0, 0)},
                        Case{43.0, 43.0, 43.0, 43.0, RGB(41, 0, 62)}}) {
    // Set before the plan is made, because MakePlan already paints once.
    exam->m_apexPower = c.apex;
    CPlanWnd& p = MakePlan(1300, 1000);
    p.showAxialMap = 1;
    CSquareMap& m = p.axialMap;
    // The map is filled by hand: 3 × 3 cells around the centre, where the first cell is the one
    // below and to the left of it.
    m.m_n = 1;
    m.m_min = c.minimum;
    m.m_max = c.maximum;
    m.m_values.Create(3, 3);
    for (int i = 0; i < 9; ++i) m.m_values.data[i] = c.cell;
    m.m_values.data[0] = 1e9;  // no value: left alone
    const std::vector<BYTE> before(reinterpret_cast<const BYTE*>(&exam->m_eyeImage.m_vertexFound),
                                   reinterpret_cast<const BYTE*>(&exam->m_eyeImage.m_vertexFound) + sizeof(int));
    const CPreopToricData record = exam->m_preopToric;
    // The second painting must start afresh. Blending half over the first result instead of over
    // black would raise a channel from 95 to about 143.
    p.RepaintMemDC();
    p.RepaintMemDC();
    const int cx = RoundToInt(p.centreX), cy = RoundToInt(p.centreY);
    const COLORREF got = PixelOf(p.m_MemDC, cx, cy);
    // One step of tolerance covers the rounding of the half blend.
    EXPECT_NEAR(GetRValue(got), GetRValue(c.expected), 1) << c.cell << " of " << c.minimum;
    EXPECT_NEAR(GetGValue(got), GetGValue(c.expected), 1) << c.cell << " of " << c.minimum;
    EXPECT_NEAR(GetBValue(got), GetBValue(c.expected), 1) << c.cell << " of " << c.minimum;
    EXPECT_EQ(PixelOf(p.m_MemDC, cx - 1, cy + 1), RGB(0, 0, 0)) << "the unset cell";
    EXPECT_EQ(std::memcmp(before.data(), &exam->m_eyeImage.m_vertexFound, sizeof(int)), 0);
    EXPECT_EQ(exam->m_preopToric.placementAxis, record.placementAxis);
    EXPECT_EQ(exam->m_preopToric.markAngle1, record.markAngle1);
  }
  // Both start with values other than the expected ones, so the call has to write them. With step
  // 0.5 from 39.5, the apex at 43.0 lies exactly 7 steps up.
  double step = 1, base = 0;
  CPlanWnd::AxialClasses(43.0, 41.2, 45.9, &step, &base);
  EXPECT_DOUBLE_EQ(step, 0.5);
  EXPECT_DOUBLE_EQ(base, 39.5);
}

TEST_F(PlanTest, UnsetPostOperativeAxisDrawsNoLine)
{
  struct Case {
    int axis;
    bool line;
  };
  // The unset marker's remainder by 180 is 100: it must not pass for that axis.
  for (const Case& c : {Case{100, true}, Case{kToricUnsetInt, false}}) {
    // Must be set before MakePlan, whose painting is the one examined; MakePlan also takes
    // showPostEntire from the switches.
    exam->m_preopToric.postEntireAxis = c.axis;
    CPlanWnd& p = MakePlan(1300, 1000);
    // A point on the line at 100°, where the unset marker would also draw if it were merely
    // reduced by 180.
    const CPoint at = p.EyePixel(3750, 100);
    EXPECT_EQ(PixelOf(p.m_MemDC, at.x, at.y) == RGB(0, 223, 0), c.line) << c.axis;
  }
}

TEST_F(PlanTest, ColourImageRepaintsLeaveTheExamsPicturesAlone)
{
  exam->m_colorImage = review_test::SimulatedEye();
  // Both flags are raised beforehand, so a repaint that cleared them on the exam's own picture
  // would show.
  exam->m_eyeImage.m_vertexFound = 1;
  exam->m_eyeImage.m_limbusFound = 1;
  const CEyeImage ir = exam->m_eyeImage, colour = exam->m_colorImage;
  for (int useColour : {0, 1}) {
    CPlanWnd& p = MakePlan(1300, 1000);
    p.useColourImage = useColour;
    p.showEyeImage = 1;
    // Painted twice, so the second pass also meets whatever state the first one left behind.
    p.RepaintMemDC();
    p.RepaintMemDC();
    EXPECT_EQ(exam->m_eyeImage.m_vertexFound, 1) << useColour;
    EXPECT_EQ(exam->m_eyeImage.m_limbusFound, 1) << useColour;
    EXPECT_EQ(exam->m_colorImage.m_vertexFound, colour.m_vertexFound) << useColour;
    EXPECT_EQ(exam->m_colorImage.m_limbusFound, colour.m_limbusFound) << useColour;
    EXPECT_EQ(exam->m_colorImage.m_width, colour.m_width) << useColour;
    // The infrared picture is drawn straight from the exam, while for the colour picture
    // drawnImage must point elsewhere.
    EXPECT_EQ(p.drawnImage == &exam->m_eyeImage, useColour == 0);
    // The picture is drawn right of the label strip.
    int lit = 0;
    // Samples every seventh pixel of one row. More than 20 lit samples are asked for, so a few
    // lines or rings crossing the row cannot pass for a picture.
    for (int x = p.leftMargin; x < 1300; x += 7) lit += PixelOf(p.m_MemDC, x, 700) != RGB(0, 0, 0);
    EXPECT_GT(lit, 20) << useColour;
    if (useColour) SaveRender(&p, "plan-colour-image");
  }
  EXPECT_EQ(std::memcmp(ir.m_pixels.data, exam->m_eyeImage.m_pixels.data, ir.m_pixels.GetCount()), 0);
}

TEST_F(PlanTest, IncisionLabelMovesInWithATallLegend)
{
  struct Case {
    int incision;
    double labelRadius;
  };
  // The switches are set before the plan is made; together with the axes switched on below they
  // bring the legend to the 5.5 lines asserted.
  g_PlanShowSwitches = {1, 1, 0, 1, 1, 0, 1, 0, 0};
  // At 5.5 lines, 250° is class 0 and keeps its label at 7,900 µm, while 230° is class 1 and has
  // it drawn in to 7,200 µm; the table below holds the same two bearings.
  for (const Case& c : {Case{250, 7900}, Case{230, 7200}}) {
    exam->m_preopToric.incisionAxis = c.incision;
    CPlanWnd& p = MakePlan(1300, 1000);
    p.showPreCorneal = p.showPreEntire = p.showPostCorneal = 1;
    p.RepaintMemDC();
    ASSERT_DOUBLE_EQ(p.legendLines, 5.5);
    const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
    CString text;
    text.Format(L"%i\u00b0", c.incision);
    const DCTextEntry* label = Logged(log, Utf8(text));
    ASSERT_NE(label, nullptr) << c.incision;
    EXPECT_EQ(CRect(label->rect), LabelPlace(text, p.EyePixel(c.labelRadius, c.incision), CPlanWnd::LabelTurn(c.incision, 0), 45))
        << c.incision;
  }
  // The class depends on bearing, view and legend height together: 215° is class 2 at 7.5 lines
  // but 0 at 6.5. In the surgeon's view 50° stands where 230° does in the standard one, and both
  // give 1 at 5.5 lines.
  struct Class {
    int b, surgeon;
    double L;
    int expected;
  };
  for (const Class& k : {Class{250, 0, 5.5, 0}, Class{230, 0, 5.5, 1}, Class{218, 0, 6.5, 2}, Class{215, 0, 7.5, 2},
                         Class{215, 0, 6.5, 0}, Class{230, 0, 3.5, 0}, Class{90, 0, 2.5, 1}, Class{50, 1, 5.5, 1},
                         Class{120, 1, 0.5, 1}, Class{300, 1, 0.5, 0}})
    EXPECT_EQ(CPlanWnd::IncisionLabelClass(k.b, k.surgeon, k.L), k.expected) << k.b << " " << k.surgeon << " " << k.L;
}

// A plan cell about as wide as high leaves little room beside the 16 mm field: the labels along
// the axes stay off the orientation words and the title, and the caliper's lines break around
// the scale's labels.
TEST_F(PlanTest, LabelsKeepOffTheWordsTheTitleAndTheScale)
{
  struct Case {
    int mode, eye, surgeon, incision;
  };
  // In mode 0 the incision's angle is swapped along with the view, so the label stays on one side
  // of the screen for each eye: left for eye 1 and right for eye 2.
  for (const Case& c : {Case{0, 1, 0, 180}, Case{0, 2, 0, 0}, Case{0, 1, 1, 0}, Case{0, 2, 1, 180}, Case{1, 1, 0, 90},
                        Case{1, 2, 1, 90}}) {
    CPreopToricData& r = exam->m_preopToric;
    r.mode = c.mode;
    r.incisionAxis = c.incision;
    // Mode 1 puts this axis upright, towards the orientation words above and below; mode 0 keeps
    // the calculated one.
    r.postEntireAxis = c.mode == 1 ? 90 : r.postEntireAxis;
    r.internalAxis = 100;
    r.placementAxis = 25;
    exam->m_header.eye = c.eye;
    CPlanWnd& p = MakePlan(1000, 1000);
    p.surgeonView = c.surgeon;
    p.showIncision = c.mode == 0;
    p.RepaintMemDC();
    korvane::test::ExpectTextsFit("plan " + std::to_string(c.mode) + " eye " + std::to_string(c.eye) + " view " +
                                  std::to_string(c.surgeon) + " incision " + std::to_string(c.incision));
  }

  // The caliper on marks at 0° and 180° with the lens axis at 90°: its four lines cross the
  // labels " 0°", " 90°", "180°" and "270°".
  CPreopToricData& r = exam->m_preopToric;
  r.mode = 0;
  r.markAngle1 = 0, r.markAngle2 = 180;
  r.placementAxis = 90;
  exam->m_header.eye = 1;
  CPlanWnd& p = MakePlan(1000, 1000);
  p.showTool = 1;
  p.RepaintMemDC();
  int A = 0;
  // The pixel count below proves something only if the lines really run through the labels. With
  // another lens axis they would miss them and the count would be 0 anyway.
  ASSERT_TRUE(CaliperLensAxis(r, &A));
  ASSERT_EQ(A, 90);
  ASSERT_EQ(p.m_ScaleLabels.size(), 12u);
  // The labels stand 30° apart, so indices 0, 3, 6 and 9 are 0°, 90°, 180° and 270°.
  for (int k : {0, 3, 6, 9}) {
    const CRect& label = p.m_ScaleLabels[k];
    int line = 0;
    // A label may reach beyond the drawing, and PixelOf does not check its coordinates, so the
    // rectangle is clipped first.
    for (int y = std::max(0, (int)label.top); y < std::min(p.m_h, (int)label.bottom); ++y)
      for (int x = std::max(0, (int)label.left); x < std::min(p.m_w, (int)label.right); ++x) {
        const COLORREF c = PixelOf(p.m_MemDC, x, y);
        if (c == p.lensColour || c == p.caliperColour) ++line;
      }
    EXPECT_EQ(line, 0) << "a caliper line through the scale label at " << k * 30 << "°";
  }
}

// However close the axes come, the incision's and the axes' labels stand apart and inside the
// drawing, in both views: at every steep corneal axis, with the incision on that axis, a few
// degrees off it (at steep axis 10° "15°" once met "9°"), across from it and at the temporal and
// nasal places, with the labels the planner starts with; and with the corneal axis before or
// after the incision, or both, shown as well.
TEST_F(PlanTest, AxisAndIncisionLabelsStandApartAtEverySteepAxis)
{
  struct Shown {
    const char* name;
    int preCorneal, postCorneal;
    std::vector<int> incisions;  // from the steep axis, or (past 360) at 0° and 180°
  };
  // The table makes 15 incisions for each steep axis and view, 15 × 180 × 2 = 5,400 repaints in
  // all.
  const std::vector<Shown> table = {{"start", 0, 0, {0, 5, 10, 180, 360, 540}},
                                    {"pre-op corneal", 1, 0, {5, 180, 360}},
                                    {"post-op corneal", 0, 1, {5, 180, 360}},
                                    {"both corneal", 1, 1, {5, 180, 360}}};
  CPreopToricData& r = exam->m_preopToric;
  // One plan serves the whole sweep; each turn only changes the record it reads and its switches,
  // then repaints.
  CPlanWnd& p = MakePlan(1300, 1000);
  const std::vector<COLORREF> colours = {p.incisionColour, p.cornealColour, p.entireColour};
  int failures = 0;
  for (const Shown& shown : table)
    for (int surgeon : {0, 1})
      for (int steep = 0; steep < 180; ++steep)
        for (int from : shown.incisions) {
          // Entries from 360 on are absolute places, 360 for 0° and 540 for 180°; smaller ones are
          // added to the steep axis, so 5 at steep axis 10° gives 15°.
          const int incision = from >= 360 ? from - 360 : steep + from;
          r.cornealAxis = steep;
          r.incisionAxis = incision % 360;
          // Unset, so that the placement of the turn before does not enter the new calculation.
          r.placementAxis = kToricUnsetInt;
          r.Recalculate();
          p.surgeonView = surgeon;
          p.showIncision = p.showPostEntire = 1;
          p.showPreCorneal = shown.preCorneal;
          p.showPostCorneal = shown.postCorneal;
          const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
          const std::string where = std::string(shown.name) + (surgeon ? " surgeon's view" : " standard view") + ", steep " +
                                    std::to_string(steep) + "°, incision " + std::to_string(incision % 360) + "°: ";
          // Each label in its axis's colour (its ring's passes are black or white).
          std::vector<const DCTextEntry*> labels;
          // The degree sign leaves out other texts drawn in the same colours.
          for (const DCTextEntry& e : log)
            if (std::find(colours.begin(), colours.end(), e.color) != colours.end() && e.text.Right(1) == L"\u00b0") labels.push_back(&e);
          // Incision and entire axis always count, plus one for each corneal axis shown. A missing
          // label must stop the test here, as it could neither touch another nor leave the
          // drawing.
          ASSERT_EQ(labels.size(), 2u + shown.preCorneal + shown.postCorneal) << where;
          std::vector<std::vector<CPoint>> ink;
          // The label's own number is its axis, which gives its turn. Each label is drawn alone,
          // so overlapping ones can still be told apart, as they could not be in the finished
          // picture.
          for (const DCTextEntry* e : labels) ink.push_back(InkOf(*e, CPlanWnd::LabelTurn(std::stoi(Utf8(e->text)), surgeon)));
          for (size_t a = 0; a < labels.size(); ++a) {
            const CRect box = Bounds(ink[a]);
            const bool inside = !box.IsRectEmpty() && box.left >= 0 && box.top >= 0 && box.right <= p.m_w && box.bottom <= p.m_h;
            failures += !inside;
            EXPECT_TRUE(inside) << where << Utf8(labels[a]->text) << " leaves the drawing at " << Box(box);
            // Starting after the first label compares each pair once and no label with itself.
            for (size_t b = a + 1; b < labels.size(); ++b) {
              const bool touch = Touch(ink[a], ink[b]);
              failures += touch;
              EXPECT_FALSE(touch) << where << Utf8(labels[a]->text) << " at " << Box(box) << " touches "
                                  << Utf8(labels[b]->text) << " at " << Box(Bounds(ink[b]));
            }
          }
          // Ends the sweep once more than 20 faults are reported, as one wrong rule would
          // otherwise fill the log.
          if (failures > 20) return;
        }
}

TEST_F(PlanTest, EnhancementRotationAndReferenceMarks)
{
  struct Case {
    int planned;
    const char* line;
  };
  // The implanted lens is at 10°. Reaching 25° clockwise takes (10 - 25 + 180) = 165°, since axes
  // repeat every 180°; a plan at 10° needs no turn.
  for (const Case& c : {Case{25, "Rotate 165\u00b0 clock-wise"}, Case{10, "Rotate 0\u00b0 degree"}}) {
    CPreopToricData& r = exam->m_preopToric;
    r.mode = 1;
    r.internalAxis = 100;  // the implanted lens at 10°
    r.placementAxis = c.planned;
    CPlanWnd& p = MakePlan(1300, 1000);
    EXPECT_EQ(Utf8(p.m_Title[0]), "Toric IOL Enhancement");
    EXPECT_FALSE(p.rotatePlusButton->IsWindowVisible());
    const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
    EXPECT_NE(Logged(log, c.line), nullptr) << c.line;
    if (c.planned == 25) SaveRender(&p, "plan-enhancement");
  }
  struct Code {
    int code, m1, m2, m3;
  };
  // After the sign and the leading 1 come three groups of three digits: -1030120370 holds 030, 120
  // and 370. A last group of 370 means no third mark, and the groups 400 and 500 come out 360
  // less, as 40 and 140.
  for (const Code& c : {Code{-1030120370, 30, 120, -1}, Code{-1030120200, 30, 120, 200}, Code{-1400500370, 40, 140, -1}}) {
    int a = 0, b = 0, d = 0;
    CPlanWnd::DecodeReferenceMarks(c.code, &a, &b, &d);
    EXPECT_EQ(a, c.m1) << c.code;
    EXPECT_EQ(b, c.m2) << c.code;
    EXPECT_EQ(d, c.m3) << c.code;
  }
}

TEST_F(PlanTest, ProtractorShowsOnlyWithReferenceMarks)
{
  // The edition is chosen before the plan is made, as it decides which tool the button offers.
  SetEdition(1);
  CPreopToricData& r = exam->m_preopToric;
  r.placementAxis = 100;
  // All three values are filled, so a missing third mark further down is due to the code alone.
  r.markValues[0] = 5000;
  r.markValues[1] = r.markValues[2] = 4000;
  CPlanWnd& p = MakePlan(1300, 1000);
  EXPECT_EQ(Utf8(p.toolButton.m_Text), "Protractor");
  EXPECT_FALSE(p.toolButton.IsWindowVisible()) << "no marks: no protractor";
  EXPECT_EQ(p.showTool, 0);
  // Until now the record held the plain angle 60, which does not count as reference marks. The
  // repaint that follows brings up both button and tool without a click.
  r.markAngle1 = -1030120370;
  p.RepaintMemDC();
  EXPECT_TRUE(p.toolButton.IsWindowVisible());
  EXPECT_EQ(p.showTool, 1);
  const auto log = LogTexts(p.m_MemDC, [&] { p.RepaintMemDC(); });
  EXPECT_NE(Logged(log, "1"), nullptr);
  EXPECT_NE(Logged(log, "2"), nullptr);
  EXPECT_EQ(Logged(log, "3"), nullptr) << "two marks only";
  EXPECT_EQ(Logged(log, "Caskel Caliper"), nullptr);
  SaveRender(&p, "plan-protractor");
}

TEST_F(PlanTest, LensDragTurnsThePlacementInBothViews)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  CPreopToricData& r = exam->m_preopToric;
  struct Case {
    int surgeon;
    double radius;
    int placement;
    int changes;
  };
  // The pixel is taken at 100° in the standard view. In the surgeon's view it is the eye's 280°,
  // the same axis again. At 2,500 µm the press misses the lens, so the placement stays and nothing
  // is posted.
  for (const Case& c : {Case{0, 2000, 100, 1}, Case{1, 2000, 100, 1}, Case{0, 2500, 45, 0}}) {
    p.surgeonView = 0;
    const CPoint at = p.EyePixel(c.radius, 100);
    p.surgeonView = c.surgeon;
    r.placementAxis = 45;
    r.Recalculate();
    host.posted.clear();
    ui::Press(&p, at);
    // The drag does not move from the pressed point: the placement follows the cursor's angle, not
    // the distance travelled, and so jumps from 45° to 100°.
    ui::Drag(&p, at);
    ui::Release(&p, at);
    ui::RunUntilIdle();
    EXPECT_EQ(r.placementAxis, c.placement) << c.surgeon << " " << c.radius;
    EXPECT_EQ(Posted(WM_PLAN_CHANGED), c.changes) << c.surgeon << " " << c.radius;
    EXPECT_EQ(p.dragMode, 0);
  }
}

TEST_F(PlanTest, CaliperMarkPushesTheOtherAcrossTheAxis)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  CPreopToricData& r = exam->m_preopToric;
  r.placementAxis = 90;
  p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAN_TOOL, 0), 0);
  ASSERT_EQ(p.showTool, 1);
  struct Case {
    int start, end, mark1, mark2, pushed;
  };
  // A press at 62° takes the mark at 60°. Drawn to 130° it passes the mark at 120° and carries it
  // along; drawn to 100° it stops short and leaves it.
  for (const Case& c : {Case{62, 130, 130, 130, 1}, Case{62, 100, 100, 120, 0}, Case{118, 80, 80, 80, 1}}) {
    r.markAngle1 = 60;
    r.markAngle2 = 120;
    p.caliperPushed = 0;
    ui::Press(&p, p.EyePixel(5700, c.start));
    ui::Drag(&p, p.EyePixel(5700, c.start));
    ui::Drag(&p, p.EyePixel(5700, c.end));
    EXPECT_EQ(r.markAngle1, c.mark1) << c.start << "->" << c.end;
    EXPECT_EQ(r.markAngle2, c.mark2) << c.start << "->" << c.end;
    EXPECT_EQ(p.caliperPushed, c.pushed) << c.start << "->" << c.end;
    // Read while the button is still down, since the colour belongs to the running drag: orange
    // once the other mark is pushed, yellow otherwise.
    const CPoint on = p.EyePixel(5750, c.end);
    EXPECT_EQ(PixelOf(p.m_MemDC, on.x, on.y), c.pushed ? RGB(255, 128, 0) : RGB(230, 215, 30)) << c.end;
    if (c.pushed && c.end == 130) SaveRender(&p, "plan-caliper-pushed");
    ui::Release(&p, p.EyePixel(5700, c.end));
  }
  EXPECT_EQ(Posted(WM_PLAN_CHANGED), 0) << "the marks change no result";
}

TEST_F(PlanTest, IncisionDragRecalculatesThePlacementWhenTicked)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  CPreopToricData& r = exam->m_preopToric;
  for (int ticked : {0, 1}) {
    r.incisionAxis = 180;
    r.placementAxis = 45;
    r.Recalculate();
    // The same plan serves both turns, so the first covers the box as it starts and the second
    // clicks it once.
    if (ticked) p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAN_RECALCULATE, BN_CLICKED), 0);
    EXPECT_EQ(p.recalcPlacement, ticked);
    EXPECT_EQ(p.recalculateBox.GetCheck(), ticked);
    host.posted.clear();
    const CPoint at = p.EyePixel(3500, 350);
    ui::Press(&p, at);
    ui::Drag(&p, at);
    ui::Release(&p, at);
    ui::RunUntilIdle();
    EXPECT_EQ(r.incisionAxis, 350);
    // The expected placement comes from a copy of the dragged record with its placement unset, so
    // the window's own record is not disturbed.
    CPreopToricData expected = r;
    expected.placementAxis = kToricUnsetInt;
    expected.Recalculate();
    EXPECT_EQ(r.placementAxis, ticked ? expected.postCornealAxis : 45) << ticked;
    EXPECT_EQ(Posted(WM_PLAN_CHANGED), 1);
  }
  // If the calculated axis happened to be 45°, a recalculated placement would look like an
  // untouched one.
  EXPECT_NE(exam->m_preopToric.postCornealAxis, 45) << "the case tells the two apart";
}

TEST_F(PlanTest, ReleaseElsewhereEndsTheDragAtTheNextMove)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  CPreopToricData& r = exam->m_preopToric;
  ui::Press(&p, p.EyePixel(1500, 60));
  ui::Drag(&p, p.EyePixel(1500, 60));
  ASSERT_EQ(p.dragMode, 1);
  // The release goes to the host, so the plan gets no button-up message and still believes it is
  // dragging.
  ui::Release(&host, CPoint(5, 5));
  ui::MoveMouse(&p, p.EyePixel(3500, 300));
  EXPECT_EQ(p.dragMode, 0) << "a move without the button ends the drag";
  // A fresh press must work normally afterwards, now taking the incision instead of the lens.
  ui::Press(&p, p.EyePixel(3500, 300));
  ui::Drag(&p, p.EyePixel(3500, 300));
  EXPECT_EQ(r.incisionAxis, 300);
  ui::Release(&p, p.EyePixel(3500, 300));
}

TEST_F(PlanTest, RotationButtonsWrapAndLeaveAnUnsetPlacement)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  CPreopToricData& r = exam->m_preopToric;
  struct Case {
    int from;
    UINT id;
    int to;
    int changes;
  };
  // Axes run from 0 to 179, so the steps wrap at both ends. An unset placement must stay unset and
  // post nothing, or a step would turn the marker into a number that looks like an axis.
  for (const Case& c : {Case{0, IDC_PLAN_ROTATE_MINUS, 179, 1}, Case{179, IDC_PLAN_ROTATE_PLUS, 0, 1},
                        Case{kToricUnsetInt, IDC_PLAN_ROTATE_MINUS, kToricUnsetInt, 0},
                        Case{kToricUnsetInt, IDC_PLAN_ROTATE_PLUS, kToricUnsetInt, 0}}) {
    r.placementAxis = c.from;
    host.posted.clear();
    p.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
    ui::RunUntilIdle();
    EXPECT_EQ(r.placementAxis, c.to) << c.from << " " << c.id;
    EXPECT_EQ(Posted(WM_PLAN_CHANGED), c.changes) << c.from << " " << c.id;
  }
}

TEST_F(PlanTest, WheelMovesTheScaleWithinItsRange)
{
  CPlanWnd& p = MakePlan(1300, 1000);
  p.showAngleScale = 1;
  struct Case {
    int offset;
    short delta;
    int after;
  };
  // A notch of 120 moves the scale by 1° and half a notch does nothing; -360 gives -3. At the
  // limits, 30 and -40, a further notch changes nothing.
  for (const Case& c : {Case{30, 120, 30}, Case{-40, -120, -40}, Case{5, 60, 5}, Case{9, 120, 10}, Case{0, -360, -3}}) {
    g_AngleScaleOffset = c.offset;
    p.HandleMouseWheel(0, c.delta, 0, 0);
    EXPECT_EQ(g_AngleScaleOffset, c.after) << c.offset << " " << c.delta;
  }
  p.showAngleScale = 0;
  p.HandleMouseWheel(0, 120, 0, 0);
  // Still the -3 of the last case: without the scale shown the wheel leaves the offset alone.
  EXPECT_EQ(g_AngleScaleOffset, -3);
  // 305 asks the owner for the full-screen view.
  p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAN_ALIGNMENT, 0), 0);
  // The request is posted, not sent, so the host has it only after the queue has run.
  ui::RunUntilIdle();
  ASSERT_EQ(Posted(WM_TOGGLE_PLAN_VIEW), 1);
  EXPECT_EQ(host.posted.back().w, 0u);
  EXPECT_EQ(host.posted.back().l, 0);
}

}  // namespace
}  // namespace plannertest

// The screens of this program are held to the whole text check.
static const bool g_screenTextCheck = (korvane::test::ScreenTextCheckOn() = true);
