// The pure parts of the child builder: record checks, the working surface, the colour step, the
// chart and its range, the side record over a fresh fit, and children built together.
#include "display/ChartWnd.h"
#include "display/EyeWnd.h"
#include "exam/RecordFiles.h"
#include "exam/Refraction.h"
#include "exam/WavefrontMaps.h"
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "exam/ZernikeMask.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/PSFWnd.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/Settings.h"
#include "tests/exam/WFSynthetic.h"
#include "tests/wavefront/WavefrontFixture.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace korvane::test;

// Adds nothing to WavefrontTest; the shared host window and exam come from there, and the empty
// class only gives these tests a suite name of their own.
class BuilderTest : public WavefrontTest {};

TEST_F(BuilderTest, RecordChecksByTypeSet)
{
  struct Case {
    WFTypeSet set;
    int type;
    int expected;
  };
  // A type outside the set falls back to 10, the wavefront map, and one inside it is kept. The
  // sets differ: 1 and 61 pass for Single but become 10 for Comparison.
  const Case cases[] = {
      {WFTypeSet::Single, 5, 10},      {WFTypeSet::Single, 1, 1},       {WFTypeSet::Single, 61, 61},
      {WFTypeSet::Single, 17, 17},     {WFTypeSet::Single, 18, 10},     {WFTypeSet::Single, 0, 10},
      {WFTypeSet::Comparison, 1, 10},  {WFTypeSet::Comparison, 61, 10}, {WFTypeSet::Comparison, 10, 10},
      {WFTypeSet::Comparison, 16, 16}, {WFTypeSet::Comparison, 9, 10},
  };
  for (const Case& c : cases) {
    // Each case works on a copy, because CheckChildRecord changes the record in place and
    // g_Settings must keep its values for the next case.
    CMapSettings r = g_Settings.maps[8];
    r.type = c.type;
    CheckChildRecord(r, c.set);
    EXPECT_EQ(r.type, c.expected) << c.type;
  }

  CMapSettings rms = g_Settings.maps[11];
  rms.view3d = 1;
  rms.splitView = 0;
  CheckChildRecord(rms, WFTypeSet::Single);
  EXPECT_EQ(rms.splitView, 1) << "a 3-D RMS display is never combined";
  rms.view3d = 0;
  rms.splitView = 0;
  CheckChildRecord(rms, WFTypeSet::Single);
  EXPECT_EQ(rms.splitView, 0);

  CMapSettings eye = g_Settings.maps[12];
  // Sets every flag the check has to clear, while the eye image starts off and has to be switched
  // on. The pupil flag is the control: it starts at 1 and must come through unchanged.
  eye.view3d = eye.showScanPoints = eye.showRings = eye.showLensDots = 1;
  eye.showEyeImage = 0;
  eye.showPupil = 1;
  CheckChildRecord(eye, WFTypeSet::Single);
  EXPECT_EQ(eye.view3d, 0);
  EXPECT_EQ(eye.showEyeImage, 1);
  EXPECT_EQ(eye.showScanPoints + eye.showRings + eye.showLensDots, 0);
  EXPECT_EQ(eye.showPupil, 1);
}

TEST_F(BuilderTest, LetterValuesOutsideTheirSetsAreReplaced)
{
  struct Case {
    int kind, size, turn;
    int kind2, size2, turn2;
  };
  // A bad value gets a fixed replacement, not the nearest permitted one: size 60 becomes 40
  // although 70 is permitted and closer. The three fields are judged separately, so in the second
  // case size 35 is replaced while kind 1 and turn 90 stay. A turn of 360 becomes 0.
  const Case cases[] = {
      {0, 60, 45, 0, 40, 0},   {1, 35, 90, 1, 40, 90}, {2, 200, 270, 0, 200, 270},
      {1, 20, 360, 1, 20, 0},  {-1, 70, 180, 0, 70, 180},
  };
  for (const Case& c : cases) {
    CMapSettings r = g_Settings.maps[6];
    r.letterType = c.kind;
    r.letterSize = c.size;
    r.letterRotation = c.turn;
    CheckChildRecord(r, WFTypeSet::Comparison);
    EXPECT_EQ(r.letterType, c.kind2);
    EXPECT_EQ(r.letterSize, c.size2) << c.size;
    EXPECT_EQ(r.letterRotation, c.turn2) << c.turn;
  }
}

TEST_F(BuilderTest, AutomaticStepInWholeSmallestSteps)
{
  // span = 2 * extreme / colours; a remainder beyond 0.001 takes one more smallest step.
  struct Case {
    double span;
    double expected;
  };
  const double minStep = 0.1;
  const Case cases[] = {
      {2 * minStep + 0.0005, 2 * minStep},
      {2 * minStep + 0.002, 3 * minStep},
      {2 * minStep, 2 * minStep},
      {0.0, 0.0},
  };
  // Solves the span formula for the extreme, so that each case can be stated as a span. A span of
  // 0.202 gives the extreme 1.515; two steps of 0.1 leave 0.002, which is over the tolerance, so
  // the result is 0.3. With 0.2005 the rest is only 0.0005 and the step stays 0.2.
  for (const Case& c : cases) EXPECT_NEAR(AutoColorStep(c.span * 15 / 2.0, 15, minStep), c.expected, 1e-12) << c.span;

  CMapSettings r = g_Settings.maps[8];  // wavefront map: steps 0.1 to 1.0
  r.GetColorScale().autoStep = 1;
  r.GetColorScale().count = 15;
  // AutoColorStep itself returns 0 for a flat map, as the last case above shows; the lower limit
  // is applied by MapColorStep.
  EXPECT_DOUBLE_EQ(MapColorStep(r, 0.0), 0.1) << "never below the smallest step";
  EXPECT_DOUBLE_EQ(MapColorStep(r, 100.0), r.GetMaxStep()) << "never beyond the largest";
  r.GetColorScale().autoStep = 0;
  r.GetColorScale().step = 0.26;
  // The extreme of 5.0 must have no influence here: with the automatic step on, 10 / 15 = 0.667
  // would lead to 0.7.
  EXPECT_NEAR(MapColorStep(r, 5.0), 0.3, 1e-12) << "a fixed step is rounded to the smallest step";
}

TEST_F(BuilderTest, OneStepOverThreeMaps)
{
  CMapSettings r = g_Settings.maps[8];
  r.type = MAP_WAVEFRONT;
  r.GetColorScale().autoStep = 1;
  r.GetColorScale().count = 15;
  ASSERT_DOUBLE_EQ(r.GetMinStep(), 0.1);
  // The largest magnitude decides, and it is negative, so a search for the plain maximum would
  // fail. 2 * 2.3 / 15 = 0.307 is rounded up to 0.4, while the other two maps alone would give 0.2
  // and 0.1.
  const double peaks[3] = {1.1, -2.3, 0.4};
  std::unique_ptr<CEyeWnd> maps[3];
  for (int i = 0; i < 3; ++i) {
    maps[i] = std::make_unique<CEyeWnd>(CRect(0, 0, 200, 200), &host);
    CSquareMap& m = maps[i]->m_Map;
    m.m_values.Create(3, 3);
    // If these fillers were counted as data, the step would run up to its largest value instead of
    // 0.4.
    for (int k = 0; k < 9; ++k) m.m_values[k] = 1e9;  // no data beside the one value
    m.m_values[4] = peaks[i];
    // A middle other than zero beforehand, so that the check below proves that sharing the step
    // also resets it.
    maps[i]->m_Middle = 7.0;
  }
  ShareColorStep(r, {maps[0].get(), maps[1].get(), maps[2].get()});
  for (auto& m : maps) {
    EXPECT_NEAR(m->m_Step, 0.4, 1e-12);
    EXPECT_EQ(m->m_Middle, 0.0);
  }
}

TEST_F(BuilderTest, ZonalChartPointsLabelsAndRange)
{
  CChartWnd chart(CRect(0, 0, 300, 200), &host);
  const CZernikeSurface eye = wftest::KnownEye();
  FillZonalChart(chart, eye, 3000.0, 0.0);
  // Rows lie 100 µm of radius apart with both ends included: 3000 / 100 + 1 = 31. Column 0 holds
  // the annular and column 1 the zonal refraction.
  ASSERT_EQ(chart.m_Data.rows, 31);
  ASSERT_EQ(chart.m_Data.cols, 2);
  ASSERT_EQ(chart.m_XLabelsBottom.GetCount(), 31);
  for (int i = 0; i < 31; ++i) {
    CString expected;
    // The labels count the diameter, not the radius: row 5 is a radius of 500 µm and reads 1, row
    // 30 is 3000 µm and reads 6. The rows between keep an empty label, so there are as many labels
    // as rows.
    if (i % 5 == 0) expected.Format(L"%i", i / 5);
    EXPECT_EQ(Utf8(chart.m_XLabelsBottom[i]), Utf8(expected)) << i;
  }
  EXPECT_EQ(Utf8(chart.m_Legend[0]), "Annular Refraction");
  EXPECT_EQ(Utf8(chart.m_Legend[1]), "Zonal Refraction");
  EXPECT_EQ(chart.m_Colors[1], RGB(0, 255, 255));
  EXPECT_EQ(Utf8(chart.m_XTitle), "millimeters");
  EXPECT_EQ(Utf8(chart.m_YTitle), "diopters");
  EXPECT_NEAR(chart.m_Data(30, 0), ComputeAnnularRefraction(eye, 3000.0), 1e-12);
  EXPECT_NEAR(chart.m_Data(10, 1), ComputeZonalRefraction(eye, 1000.0), 1e-12);

  // Fills the same chart again with a smaller radius, so the row count must shrink to 26. The last
  // argument replaces the radius of the first row only; the row count is still that of a chart
  // starting at 0.
  FillZonalChart(chart, eye, 2500.0, 1.0);
  EXPECT_EQ(chart.m_Data.rows, 26);
  EXPECT_NEAR(chart.m_Data(0, 0), ComputeAnnularRefraction(eye, 1.0), 1e-12) << "first row at 1 µm";

  // The half range is the next whole number of diopters, but an excess of up to 0.001 is ignored:
  // 2.0005 stays at 2 and 2.0015 goes to 3.
  EXPECT_EQ(ChartHalfRange(2.0005), 2);
  EXPECT_EQ(ChartHalfRange(2.0015), 3);
  EXPECT_EQ(ChartHalfRange(0.0), 0);

  // Only the second chart reaches 2.7, which rounds up to 3; the others alone would need just 2.
  // All three must take -3 to 3, which makes seven labels.
  const double extremes[3][2] = {{1.2, -0.4}, {2.7, -1.1}, {-0.3, -2.0}};
  std::unique_ptr<CChartWnd> charts[3];
  for (int i = 0; i < 3; ++i) {
    charts[i] = std::make_unique<CChartWnd>(CRect(0, 0, 300, 200), &host);
    charts[i]->m_Data.Create(2, 2);
    charts[i]->m_Data(0, 0) = extremes[i][0];
    charts[i]->m_Data(1, 1) = extremes[i][1];
  }
  ShareChartRange({charts[0].get(), charts[1].get(), charts[2].get()});
  for (auto& c : charts) {
    EXPECT_EQ(c->m_YMin, -3);
    EXPECT_EQ(c->m_YMax, 3);
    ASSERT_EQ(c->m_YLabels.GetCount(), 7);
    EXPECT_EQ(Utf8(c->m_YLabels[0]), "-3");
    EXPECT_EQ(Utf8(c->m_YLabels[6]), "3");
  }
}

TEST_F(BuilderTest, MaskedSurfaceIsZeroAndFlatAtTheCentreOnlyWithItsFlags)
{
  // Terms 4, 12 and 24 have a value at the centre and terms 7 and 8 a slope there, so both the
  // piston and the tilt correction have something to cancel.
  CZernikeSurface eye = wftest::MakeSurface(3000.0, {{0, 0.7}, {1, 0.3}, {4, 1.5}, {7, 0.4}, {8, -0.2}, {12, 0.3}, {24, 0.1}});
  CMapSettings r = g_Settings.maps[8];
  SetMask(r.mask, SettingsMask::Total);
  double value = 0, dx = 0, dy = 0;

  // With the flags on, terms 0 to 2 are not kept from the eye but computed anew so that value and
  // slopes vanish at the centre. The defocus in term 4 must not be touched by this.
  r.pistonFlag = r.tiltFlag = 1;
  CZernikeSurface s = eye;
  MaskSurface(s, r);
  s.Evaluate(0.0, 0.0, &value, &dx, &dy, nullptr, nullptr, nullptr);
  EXPECT_NEAR(value, 0.0, 1e-9);
  EXPECT_NEAR(dx, 0.0, 1e-12);
  EXPECT_NEAR(dy, 0.0, 1e-12);
  EXPECT_NEAR(s.m_c[4], eye.m_c[4], 1e-15);

  // With the flags off the three terms are simply cleared, and nothing is centred.
  r.pistonFlag = r.tiltFlag = 0;
  s = eye;
  MaskSurface(s, r);
  EXPECT_EQ(s.m_c[0], 0.0);
  EXPECT_EQ(s.m_c[1], 0.0);
  EXPECT_EQ(s.m_c[2], 0.0);

  // A masked-out term gives nothing to the centring sums.
  SetMask(r.mask, SettingsMask::Coma);
  // The coma terms still have a slope at the centre, which the tilt terms must cancel. The piston
  // must come out as exactly 0: neither the eye's own 0.7 nor a share from the masked terms 4, 12
  // and 24 may remain.
  r.pistonFlag = r.tiltFlag = 1;
  s = eye;
  MaskSurface(s, r);
  EXPECT_EQ(s.m_c[4], 0.0);
  EXPECT_EQ(s.m_c[12], 0.0);
  EXPECT_EQ(s.m_c[0], 0.0) << "coma has no constant part";
  s.Evaluate(0.0, 0.0, &value, &dx, &dy, nullptr, nullptr, nullptr);
  EXPECT_NEAR(dx, 0.0, 1e-12);
  EXPECT_NEAR(dy, 0.0, 1e-12);
}

TEST_F(BuilderTest, WorkingSurfaceZoneAndTexts)
{
  // The result is the smaller of the surface radius and the requested zone, and at most 5000 µm:
  // 6000 with 9000 gives 5000. A surface without a radius gives 0.
  EXPECT_EQ(DisplayZone(3000.0, 5000), 3000.0);
  EXPECT_EQ(DisplayZone(6000.0, 9000), 5000.0);
  EXPECT_EQ(DisplayZone(3000.0, 1500), 1500.0);
  EXPECT_EQ(DisplayZone(0.0, 1500), 0.0);
  // Takes a radius in micrometers and writes the diameter in millimeters. With the inlay flag the
  // text is fixed and does not follow the radius, since 1700 µm would otherwise read 3.40 mm.
  EXPECT_EQ(Utf8(ZoneText(2500.0, 0)), "5.00 mm");
  EXPECT_EQ(Utf8(ZoneText(0.0, 0)), "0.00 mm");
  EXPECT_EQ(Utf8(ZoneText(1700.0, 1)), "Vessant 2.4mm");

  // The inlay text is the refraction of the whole rescaled surface, before the mask.
  CMapSettings r = g_Settings.maps[9];
  SetMask(r.mask, SettingsMask::HoTotal);
  g_Settings.roundToHundredth = 0;
  CZernikeSurface work;
  CString text;
  // The text and the surface come from different stages of one call. Taken after the mask, the
  // refraction would lack the defocus, which HO Total sets to zero.
  PrepareWorkingSurface(work, wftest::KnownEye(), 1700.0, r, 1, &text);
  EXPECT_EQ(work.m_r, 1700.0);
  EXPECT_EQ(work.m_c[4], 0.0) << "HO Total masks the defocus";
  CZernikeSurface whole = wftest::KnownEye();
  whole.RescaleToRadius(1700.0);
  double se, sphere, cylinder;
  int axis;
  ZernikeToRefraction(g_Settings.vertexDistance, whole, g_Settings.plusCylinder, se, sphere, cylinder, axis);
  CString expected;
  expected.Format(L" %+.2f D %+.2f D x %i\u00B0 ", RoundToEighth(sphere), RoundToEighth(cylinder), axis);
  EXPECT_EQ(Utf8(text), Utf8(expected));
  // Makes sure the eye has a clear refraction at this radius; with a sphere near zero the text
  // could match even if it came from the masked surface.
  EXPECT_LT(sphere, -1.0);

  // The same call with the other rounding setting: the values are printed to two decimals without
  // first going to the nearest eighth.
  g_Settings.roundToHundredth = 1;
  PrepareWorkingSurface(work, wftest::KnownEye(), 1700.0, r, 1, &text);
  expected.Format(L" %+.2f D %+.2f D x %i\u00B0 ", sphere, cylinder, axis);
  EXPECT_EQ(Utf8(text), Utf8(expected));

  // Without the inlay flag the caller's string must not be written, not even cleared.
  CString untouched = L"kept";
  PrepareWorkingSurface(work, wftest::KnownEye(), 1700.0, r, 0, &untouched);
  EXPECT_EQ(Utf8(untouched), "kept");
}

TEST_F(BuilderTest, SideRecordReplacesTheFitOnlyWhenItReadsBack)
{
  CExamSideRecord side{};
  // Each coefficient gets its own nonzero value, so a shifted, skipped or repeated entry shows up
  // in the comparison.
  for (int i = 0; i < 45; ++i) side.zernike[i] = (i + 1) * 1e-5;
  // RefitExam is given no path; it finds the record by the exam id, so the file has to be saved
  // under exactly this name.
  const CString path = GetExamSideFilePath(exam.m_header.examId);
  SaveExamSideFile(side, path);
  const double radius = exam.m_wavefront.m_r;

  RefitExam(exam, 0);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(exam.m_wavefront.m_c[i], side.zernike[i]) << i;
  EXPECT_EQ(exam.m_wavefront.m_r, radius) << "the radius stays";

  // A damaged file (its digest no longer matches) leaves the fresh fit.
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  // XOR with a nonzero value is certain to change the byte, whatever it held.
  bytes[bytes.size() / 2] ^= 0x5a;
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  // The exam still carries the side values from the first refit. Comparing with a new copy of the
  // prototype shows that the second call really fitted again instead of leaving them in place.
  CWFExam fresh = Prototype();
  RefitExam(exam, 0);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(exam.m_wavefront.m_c[i], fresh.m_wavefront.m_c[i]) << i;
}

bool SameValues(const Matrix<double>& a, const Matrix<double>& b)
{
  // Compares bit by bit, without a tolerance, so equal NaN patterns count as the same. Empty
  // matrices are refused, or two children that computed nothing would pass as equal. The cast
  // comes before the product so that it is not formed in int.
  return a.rows == b.rows && a.cols == b.cols && a.rows > 0 &&
         std::memcmp(a.data, b.data, sizeof(double) * (size_t)a.rows * a.cols) == 0;
}

// What a child shows, as far as its computation goes: the map, or the PSF or letter picture.
::testing::AssertionResult SameChild(CDispWnd* a, CDispWnd* b)
{
  // Must come first: typeid on a dereferenced null pointer throws, and the later checks read
  // through both pointers.
  if (!a || !b) return ::testing::AssertionFailure() << "a child is missing";
  // Equal dynamic types are what allow the static_casts of b below, once a has been identified by
  // dynamic_cast.
  if (typeid(*a) != typeid(*b)) return ::testing::AssertionFailure() << "kinds differ";
  if (a->m_Type != b->m_Type || a->m_TypeLines[0] != b->m_TypeLines[0] || a->m_TypeLines[2] != b->m_TypeLines[2])
    return ::testing::AssertionFailure() << "titles differ";
  if (auto* m = dynamic_cast<CEyeWnd*>(a)) {
    const CSquareMap &x = m->m_Map, &y = static_cast<CEyeWnd*>(b)->m_Map;
    if (x.m_n != y.m_n || x.m_step != y.m_step || x.m_min != y.m_min || x.m_max != y.m_max ||
        !SameValues(x.m_values, y.m_values))
      return ::testing::AssertionFailure() << "maps differ";
  }
  // Both stay null for a child that is neither a PSF nor a letter picture, and the picture
  // comparison is then skipped. For other kinds, such as RMS, only type and titles are compared.
  const CPsf* p = nullptr;
  const CPsf* q = nullptr;
  if (auto* w = dynamic_cast<CPSFWnd*>(a)) p = &w->psf, q = &static_cast<CPSFWnd*>(b)->psf;
  if (auto* w = dynamic_cast<CLtrWnd*>(a)) p = &w->psf, q = &static_cast<CLtrWnd*>(b)->psf;
  if (p && (!SameValues(p->m_image, q->m_image) || p->m_peakValue != q->m_peakValue || p->m_r50 != q->m_r50 ||
            p->m_centreColumn != q->m_centreColumn || p->m_pixelsPerArcmin != q->m_pixelsPerArcmin))
    return ::testing::AssertionFailure() << "pictures differ";
  return ::testing::AssertionSuccess();
}

// Cells built together (their computations side by side on the pool) show what each shows built
// alone; a picture computed for a window of another size is not taken.
TEST_F(BuilderTest, ChildrenBuiltTogetherShowWhatEachShowsBuiltAlone)
{
  struct Cell {
    int type;
    int inlay;
    CRect rect;
  };
  const Cell cells[] = {
      {MAP_WAVEFRONT, 0, CRect(0, 0, 420, 300)}, {MAP_REFRACTION, 0, CRect(0, 300, 420, 560)},
      {MAP_REFRACTION, 1, CRect(420, 0, 840, 300)}, {MAP_PSF, 0, CRect(420, 300, 840, 600)},
      {MAP_ACUITY, 0, CRect(840, 0, 1260, 300)}, {MAP_RMS, 0, CRect(840, 300, 1260, 600)},
  };
  const int n = (int)std::size(cells);
  // Sized in full before the loop, because the requests keep plain pointers into these vectors;
  // growing them later would leave those pointers dangling. Both vectors must outlive every build
  // below.
  std::vector<CMapSettings> shown(n);
  std::vector<CZernikeSurface> surfaces(n);
  std::vector<WFChildRequest> requests(n);
  for (int i = 0; i < n; ++i) {
    shown[i] = g_Settings.maps[8];
    shown[i].type = cells[i].type;
    shown[i].view3d = 0;
    shown[i].letterSize = 100;
    shown[i].letterRotation = 90;
    // Each cell gets a radius of its own, from 2500 down to 1250 µm in steps of 250, so a result
    // that lands in the wrong cell does not pass unnoticed.
    PrepareWorkingSurface(surfaces[i], exam.m_wavefront, 2500.0 - 250.0 * i, shown[i], 0, nullptr);
    WFChildRequest& q = requests[i];
    q.rect = cells[i].rect;
    q.parent = &host;
    q.record = &shown[i];
    q.surface = &surfaces[i];
    q.exam = &exam;
    q.inlay = cells[i].inlay;
    q.zoneText = ZoneText(2500.0 - 250.0 * i, q.inlay);
  }
  const std::vector<CDispWnd*> together = BuildWavefrontChildren(requests);
  ASSERT_EQ((int)together.size(), n);
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<CDispWnd> alone(BuildWavefrontChild(requests[i]));
    // The returned pointers belong to the caller; each is taken over here and deleted at the end
    // of its round.
    std::unique_ptr<CDispWnd> built(together[i]);
    EXPECT_TRUE(SameChild(alone.get(), built.get())) << "cell " << i;
  }

  // A taken picture leaves its holder empty; one computed for another height is computed again.
  for (int i : {0, 3, 4}) {
    WFChildPicture picture;
    ComputeWavefrontChildPicture(requests[i], picture);
    EXPECT_NE(picture.kind, WFChildPicture::None) << i;
    WFChildRequest q = requests[i];
    q.picture = &picture;
    std::unique_ptr<CDispWnd> taken(BuildWavefrontChild(q));
    EXPECT_EQ(picture.kind, WFChildPicture::None) << i;
  }
  WFChildPicture other;
  WFChildRequest taller = requests[0];
  // The cell grows from 300 to 400 high, so the map computed for it does not fit the original
  // request. The child must compute its own, and SameChild would notice a wrong one by its step or
  // size.
  taller.rect.bottom += 100;
  ComputeWavefrontChildPicture(taller, other);
  WFChildRequest q = requests[0];
  q.picture = &other;
  std::unique_ptr<CDispWnd> alone(BuildWavefrontChild(requests[0])), given(BuildWavefrontChild(q));
  EXPECT_TRUE(SameChild(alone.get(), given.get()));
  EXPECT_EQ(other.kind, WFChildPicture::Map) << "a map for another step is left alone";
}

}  // namespace
