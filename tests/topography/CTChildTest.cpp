// The children by display type: the record corrections, the working surface, the labels and
// buttons of the table, the colour scale; and the both-eye and comparison builds on the same
// screen members.
#include "display/Btn.h"
#include "display/EyeWnd.h"
#include "display/MFont.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/TopographyDisplays.h"
#include "tests/topography/TopographyFixture.h"

#include <cmath>
#include <optional>

namespace {

using namespace korvane::test;

class CTChildTest : public TopographyTest {
protected:
  void SetUp() override
  {
    TopographyTest::SetUp();
    DefaultRecords();
    BuildCT(0, exam.get());
  }
  // Rebuilds sub-display 0 from its record as changed by set.
  template <class Set>
  CDispWnd* Rebuild(Set set)
  {
    set(ctRecords[0]);
    ct->m_Active = 0;
    ct->CreateChildDisplay();
    return Child(0);
  }
};

TEST_F(CTChildTest, RecordCorrections)
{
  struct Case {
    const char* name;
    int type, view3d, letterSize, rotation;
    int wantType, wantView3d, wantSplit, wantSize, wantRotation;
  } cases[] = {
      {"RMS in 3-D shows separate terms", 36, 1, 100, 0, 36, 1, 1, 100, 0},
      {"keratometry is flat", 51, 1, 100, 0, 51, 0, 0, 100, 0},
      {"unknown type is an axial map", 77, 0, 100, 0, 31, 0, 0, 100, 0},
      {"letter values into the menu's choices", 14, 0, 60, 45, 14, 0, 0, 70, 0},
      {"letter values kept", 14, 0, 200, 270, 14, 0, 0, 200, 270},
  };
  for (const Case& c : cases) {
    CDispWnd* child = Rebuild([&](CMapSettings& r) {
      r.type = c.type;
      r.view3d = c.view3d;
      r.splitView = 0;
      r.letterSize = c.letterSize;
      r.letterRotation = c.rotation;
      r.letterType = 5;
    });
    const CMapSettings& r = ctRecords[0];
    EXPECT_EQ(r.type, c.wantType) << c.name;
    EXPECT_EQ(r.view3d, c.wantView3d) << c.name;
    EXPECT_EQ(r.splitView, c.wantSplit) << c.name;
    if (c.type == 14) {
      EXPECT_EQ(r.letterSize, c.wantSize) << c.name;
      EXPECT_EQ(r.letterRotation, c.wantRotation) << c.name;
      EXPECT_EQ(r.letterType, 0) << c.name;
    }
    ASSERT_NE(child, nullptr) << c.name;
    if (c.type == 36) {
      EXPECT_EQ(child->m_DetailsButton, nullptr) << c.name;
    }
  }
  // Type 50 leaves the cell empty.
  EXPECT_EQ(Rebuild([](CMapSettings& r) { r.type = 50; }), nullptr);
  // A flat RMS display of separate terms has its details button.
  CDispWnd* rms = Rebuild([](CMapSettings& r) {
    r.type = 36;
    r.view3d = 0;
    r.splitView = 1;
    r.rmsMode = 1;
  });
  ASSERT_NE(rms, nullptr);
  ASSERT_NE(rms->m_DetailsButton, nullptr);
  EXPECT_EQ(rms->m_DetailsButton->m_Tip, CString(L"Show Details"));
}

TEST_F(CTChildTest, ZoneButtonsAtTheirLimits)
{
  struct Case {
    int type, zone;
    int larger, smaller;
  } cases[] = {
      {35, 500, 1, 0},
      {35, 2000, 1, 1},
      {35, (int)g_MaxZoneRadius, 0, 1},
      {36, 500, 1, 0},
      {36, (int)g_MaxZoneRadius + 500, 0, 1},
  };
  for (const Case& c : cases) {
    CDispWnd* child = Rebuild([&](CMapSettings& r) {
      r.type = c.type;
      r.view3d = 0;
      r.zoneRadius = c.zone;
    });
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->m_ZoneLargerButton, nullptr);
    EXPECT_EQ(child->m_ZoneLargerButton->m_Enabled, c.larger) << c.type << " " << c.zone;
    EXPECT_EQ(child->m_ZoneSmallerButton->m_Enabled, c.smaller) << c.type << " " << c.zone;
  }
}

TEST_F(CTChildTest, AutoMiddleRoundedToTheSmallestStep)
{
  auto* mm = dynamic_cast<CEyeWnd*>(Rebuild([](CMapSettings& r) {
    r.type = 31;
    r.unitsMm = 1;
    r.GetColorScale().autoMiddle = 1;
  }));
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->m_Units, CString(L"mm"));
  EXPECT_NEAR(mm->m_Middle, RoundToStep(exam->m_apexAxialRadius * 0.001, 0.01), 1e-9);
  auto* d = dynamic_cast<CEyeWnd*>(Rebuild([](CMapSettings& r) {
    r.type = 31;
    r.unitsMm = 0;
    r.GetColorScale().autoMiddle = 1;
  }));
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->m_Middle, RoundToStep(exam->m_apexPower, 0.25), 1e-9);
  EXPECT_NEAR(std::fmod(d->m_Middle, 0.25), 0.0, 1e-9);
  // The refractive map is always in dioptres, whatever the record's units.
  auto* refractive = dynamic_cast<CEyeWnd*>(Rebuild([](CMapSettings& r) {
    r.type = 33;
    r.unitsMm = 1;
  }));
  EXPECT_EQ(refractive->m_Units, CString(L"D"));
}

TEST_F(CTChildTest, AutoStepOverTheSpan)
{
  CMapSettings r{};
  r.type = 31;
  r.unitsMm = 0;
  r.ResetColorScales();
  CColorScale& s = r.GetColorScale();
  s.autoStep = 1;
  s.count = 15;
  const double minStep = r.GetMinStep();
  ASSERT_EQ(minStep, 0.25);
  EXPECT_EQ(CTScaleStep(r, 3.2 / 15), std::min(0.25, r.GetMaxStep()));
  // A span on the grid stays; a hair above it does not add a step.
  EXPECT_EQ(CTScaleStep(r, 0.5), std::min(0.5, r.GetMaxStep()));
  EXPECT_EQ(CTScaleStep(r, 0.5005), std::min(0.5, r.GetMaxStep()));
  // A map without data spans everything: the largest step.
  EXPECT_EQ(CTScaleStep(r, 1e12), r.GetMaxStep());
  s.autoStep = 0;
  s.step = 0.6;
  EXPECT_EQ(CTScaleStep(r, 99.0), 0.5);
}

TEST_F(CTChildTest, ElevationReferenceLines)
{
  // The sphere's fit as exact as its picture was drawn.
  sphere->m_bestSphere.Set(5000.0, 7800.0, 0.0);
  BuildCT(0, sphere.get());
  CDispWnd* child = Rebuild([](CMapSettings& r) {
    r.type = 34;
    r.view3d = 0;
    r.refSurface = 0;
  });
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->m_TypeLines[0], CString(L"Z Elevation Map"));
  EXPECT_EQ(child->m_BottomRight[4], CString(L"Ref Surface"));
  EXPECT_EQ(child->m_BottomRight[5], CString(L"R0 = 7.80 mm, Q = 0.00"));
  child = Rebuild([](CMapSettings& r) {
    r.refSurface = 2;
    r.refRadius = 8123.0;
    r.refQ = -0.25;
  });
  EXPECT_EQ(child->m_BottomRight[5], CString(L"R0 = 8.12 mm, Q = -0.25"));
  EXPECT_EQ(static_cast<CEyeWnd*>(child)->m_Units, CString(L"\u00B5"));
  // The map has one cell per screen pixel of the child.
  EXPECT_NEAR(static_cast<CEyeWnd*>(child)->m_Map.m_step, 13000.0 / child->m_h, 1e-9);
  // In 3-D the polar map is built instead of the square one.
  auto* view3d = static_cast<CEyeWnd*>(Rebuild([](CMapSettings& r) { r.view3d = 1; }));
  EXPECT_NE(view3d->m_PolarMap.m_values.data, nullptr);
  EXPECT_GT(view3d->m_PolarMap.m_n, 0);
}

TEST_F(CTChildTest, UserReferenceThroughTheRegisteredDialog)
{
  const RefSurfaceDialogHook previous = SetRefSurfaceDialogHook(nullptr);
  RegisterTopographyDisplays();
  Rebuild([](CMapSettings& r) {
    r.type = 34;
    r.view3d = 0;
    r.refSurface = 0;
    r.refRadius = 7800.0;
    r.refQ = -0.2;
  });
  korvane::ui::test::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    EXPECT_EQ(korvane::ui::test::GetText(&dlg, 7004), CString(L"7.80"));
    korvane::ui::test::SetText(&dlg, 7004, L"8.1");
    korvane::ui::test::SetText(&dlg, 7005, L"-0.5");
    korvane::ui::test::PressButton(&dlg, IDOK);
  });
  ct->m_Active = 0;
  ct->SendMessage(WM_COMMAND, 5442, 0);
  SetRefSurfaceDialogHook(previous);
  EXPECT_EQ(ctRecords[0].refSurface, 2);
  EXPECT_NEAR(ctRecords[0].refRadius, 8100.0, 1e-9);
  EXPECT_NEAR(ctRecords[0].refQ, -0.5, 1e-12);
  ASSERT_NE(Child(0), nullptr);
  EXPECT_EQ(Child(0)->m_BottomRight[5], CString(L"R0 = 8.10 mm, Q = -0.50"));
}

TEST_F(CTChildTest, WorkingSurfaceMasksAndCentres)
{
  CMapSettings r = ctRecords[1];
  SetMask(r.mask, SettingsMask::HoTotal);
  r.zoneRadius = 9000;
  r.pistonFlag = r.tiltFlag = 1;
  CZernikeSurface s;
  const double zone = CTZoneRadius(exam.get(), r);
  EXPECT_EQ(zone, std::min(5000.0, exam->m_cornealWavefront.m_r));
  PrepareCTWorkSurface(*exam, r, zone, s);
  EXPECT_EQ(s.m_r, zone);
  for (int k = 3; k < ZERNIKE_TERMS; ++k)
    if (!r.mask[k]) {
      EXPECT_EQ(s.m_c[k], 0.0) << k;
    }
  double value = 1.0, dx = 1.0, dy = 1.0;
  ASSERT_EQ(s.Evaluate(0.0, 0.0, &value, &dx, &dy, nullptr, nullptr, nullptr), 1);
  EXPECT_NEAR(value, 0.0, 1e-9);
  EXPECT_NEAR(dx, 0.0, 1e-9);
  EXPECT_NEAR(dy, 0.0, 1e-9);
  r.pistonFlag = r.tiltFlag = 0;
  PrepareCTWorkSurface(*exam, r, zone, s);
  EXPECT_EQ(s.m_c[0], 0.0);
  EXPECT_EQ(s.m_c[1], 0.0);
  EXPECT_EQ(s.m_c[2], 0.0);
}

TEST_F(CTChildTest, BothEyeWithOnlyTheLeftEye)
{
  ctRecords[0].type = 31;
  ctRecords[0].unitsMm = 0;
  ctRecords[0].GetColorScale().autoMiddle = 1;
  CreateCTDoubleChildren(*ct, nullptr, sphere.get(), 0);
  EXPECT_EQ(ct->m_pDispWnd[0], nullptr);
  auto* left = dynamic_cast<CEyeWnd*>(ct->m_pDispWnd[1]);
  ASSERT_NE(left, nullptr);
  EXPECT_NEAR(left->m_Middle, RoundToStep(sphere->m_apexPower, 0.25), 1e-9);
  EXPECT_EQ(left->m_OkulixButton, nullptr);
  // Both present: the mean of the two.
  CreateCTDoubleChildren(*ct, exam.get(), sphere.get(), 0);
  auto* upper = dynamic_cast<CEyeWnd*>(ct->m_pDispWnd[0]);
  auto* lower = dynamic_cast<CEyeWnd*>(ct->m_pDispWnd[1]);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NEAR(upper->m_Middle, RoundToStep(0.5 * (exam->m_apexPower + sphere->m_apexPower), 0.25), 1e-9);
  EXPECT_EQ(upper->m_Middle, lower->m_Middle);
  EXPECT_EQ(upper->m_Step, lower->m_Step);
  // The keratometry map builds nothing on this screen.
  ctRecords[0].type = 51;
  CreateCTDoubleChildren(*ct, exam.get(), sphere.get(), 0);
  EXPECT_EQ(ct->m_pDispWnd[0], nullptr);
  EXPECT_EQ(ct->m_pDispWnd[1], nullptr);
}

TEST_F(CTChildTest, SelfComparisonIsZeroWhereBothHaveData)
{
  ctRecords[0].type = 33;
  ctRecords[0].view3d = 0;
  for (int i = 0; i < 4; ++i) {
    delete ct->m_pDispWnd[i];
    ct->m_pDispWnd[i] = nullptr;
  }
  ct->m_Rect[2] = ct->m_Rect[3];
  CreateCTCompareChildren(*ct, exam.get(), exam.get());
  auto* diff = dynamic_cast<CEyeWnd*>(ct->m_pDispWnd[2]);
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(diff->m_pCTExam, nullptr);
  EXPECT_EQ(diff->m_TypeLines[0], CString(L"Refractive Map"));
  const CSquareMap& m = diff->m_Map;
  int defined = 0;
  for (int i = -m.m_n; i <= m.m_n; ++i)
    for (int j = -m.m_n; j <= m.m_n; ++j) {
      const double v = m.Get(i, j);
      if (v == 1e9) continue;
      ++defined;
      ASSERT_EQ(v, 0.0) << i << " " << j;
    }
  EXPECT_GT(defined, 1000);
  EXPECT_EQ(diff->m_Middle, 0.0);
  // The letter of the difference is that of a surface without aberration.
  ctRecords[0].type = 14;
  CreateCTCompareChildren(*ct, exam.get(), exam.get());
  for (int k = 0; k < ZERNIKE_TERMS; ++k) EXPECT_EQ(ct->m_Surfaces[2].m_c[k], 0.0) << k;
  EXPECT_NE(ct->m_pDispWnd[2], nullptr);
}


// The keratometry display in a summary's small cell (445 × 378 at 1,500 × 900) and in its large
// window: the zones' picture, 1.2 × 7 mm across at 378 / 13000 px per µm, stands 4.8 mm in from
// the right edge; in the small cell that leaves 144 px of the left column, too few for its
// widest line at 12 px, so the picture moves right towards the edge and the column keeps 12 px.
TEST_F(CTChildTest, KeratometryColumnKeepsAReadableFontBesideItsPicture)
{
  // The eye window stands alone on the host: the summary screen of the fixture goes from sight.
  ct->ShowWindow(SW_HIDE);
  struct Case {
    const char* what;
    int w, h;
    bool atItsPlace;  // where the Part puts it, 4.8 mm (scaled) from the right edge
  };
  for (const Case& c : {Case{"small cell", 445, 378, false}, Case{"large window", 889, 765, true}}) {
    SCOPED_TRACE(c.what);
    CEyeWnd w(CRect(0, 0, c.w, c.h), &host);
    w.m_Type = 51;
    w.m_pCTExam = exam.get();
    const std::vector<DCTextEntry> log = LogTexts(w.m_MemDC, [&] { w.Repaint(); });
    SaveRender(&w, c.atItsPlace ? "keratometry-large-window" : "keratometry-small-cell");
    const double k = 1.2 * c.h / 13000.0;
    const int R = RoundToInt(3500 * k), top = RoundToInt(4800 * k);
    // The outer zone circle, found on a row just off its centre (the centre row may hold an axis).
    int left = c.w, right = -1;
    for (int x = 0; x < c.w; ++x)
      if (w.m_MemDC.GetPixel(x, top + 4) == RGB(128, 128, 128)) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0);
    const int centre = (left + right) / 2;
    EXPECT_NEAR(right - left, 2 * R, 2);
    if (c.atItsPlace) { EXPECT_NEAR(centre, c.w - top, 1); }
    EXPECT_LT(right, c.w - 1) << "the picture stays in the window";
    const int x = RoundToInt(c.w * 0.015);
    int lines = 0;
    for (const DCTextEntry& e : log) {
      if (e.rect.left != x || e.rect.top > top + R) continue;
      ++lines;
      EXPECT_GE(e.fontHeight, 12) << Utf8(e.text);
      CMFont font(e.fontHeight, 400, L"Arial");
      CFont* old = w.m_MemDC.SelectObject(&font);
      const int width = w.m_MemDC.GetTextExtent(e.text).cx;
      w.m_MemDC.SelectObject(old);
      EXPECT_LT(x + width, left) << Utf8(e.text) << " ends before the picture";
    }
    EXPECT_GE(lines, 12);
  }
}


// The zones' powers along each half-meridian of an axial map with its keratometry lines, 1 mm
// apart (29 px in a small cell of 378 px, 59 px in the large window of 765): no two neighbours may
// run together. A label's centre is found again from where the text log says it was written.
TEST_F(CTChildTest, AxialKeratometryPowersNeverRunTogether)
{
  const CCTExam& e = *exam;
  for (const auto& [w0, h0] : {std::pair{445, 378}, std::pair{889, 765}}) {
    SCOPED_TRACE(h0);
    CEyeWnd w(CRect(0, 0, w0, h0), &host);
    w.m_Type = 31;
    w.m_ShowSimKLines = 1;
    w.m_pCTExam = exam.get();
    const std::vector<DCTextEntry> log = LogTexts(w.m_MemDC, [&] { w.Repaint(); });
    struct Label {
      double x, y, width;
    };
    auto labelOf = [&](int z, int h, int axis) -> std::optional<Label> {
      const bool steep = h < 2;
      const CString text = FormatShown(L"%.2f", steep ? e.m_zoneSteepPower[z][h] : e.m_zoneFlatPower[z][h - 2]);
      const COLORREF colour = steep ? 0x0000FF : 0xFF0000;
      const int ax = ReduceAngle(axis), a = ReduceAngle(ax <= 90 || ax > 270 ? ax : ax <= 179 ? ax + 180 : ax - 180);
      const double t = axis * M_PI / 180, mid = z == 0 ? 750 : 1000 + 1000 * z;
      const double mx = w.m_cx + mid * w.m_k * std::cos(t), my = w.m_cy - mid * w.m_k * std::sin(t);
      std::optional<Label> best;
      double nearest = 1e9;
      for (const DCTextEntry& t2 : log) {
        if (t2.text != text || t2.color != colour) continue;
        CMFont font(t2.fontHeight, 400, L"Arial");
        CFont* old = w.m_MemDC.SelectObject(&font);
        const CSize ext = w.m_MemDC.GetTextExtent(text);
        w.m_MemDC.SelectObject(old);
        // The written corner is the centre turned back by the text's angle.
        const double d = std::hypot(ext.cx / 2.0, ext.cy / 2.0), phi = std::atan2(ext.cy / 2.0, ext.cx / 2.0);
        const double th = a * M_PI / 180;
        const Label l{t2.rect.left + d * std::cos(th - phi), t2.rect.top - d * std::sin(th - phi), (double)ext.cx};
        const double away = std::hypot(l.x - mx, l.y - my);
        if (away < nearest) nearest = away, best = l;
      }
      return best;
    };
    int pairs = 0;
    for (int h = 0; h < 4; ++h) {
      const bool steep = h < 2;
      const int axis = steep ? e.m_zoneSteepMeridian[0][h] : e.m_zoneFlatMeridian[0][h - 2];
      const double t = axis * M_PI / 180;
      for (int z = 0; z + 1 < 3; ++z) {
        if (!e.m_zoneValid[z] || !e.m_zoneValid[z + 1]) continue;
        const int next = steep ? e.m_zoneSteepMeridian[z + 1][h] : e.m_zoneFlatMeridian[z + 1][h - 2];
        if (next != axis) continue;
        const std::optional<Label> p = labelOf(z, h, axis), q = labelOf(z + 1, h, axis);
        ASSERT_TRUE(p && q) << z << " " << h;
        // Along the segment and across it, on the screen whose y runs down.
        const double along = (q->x - p->x) * std::cos(t) - (q->y - p->y) * std::sin(t);
        const double across = (q->x - p->x) * std::sin(t) + (q->y - p->y) * std::cos(t);
        const double ink = 0.75 * RoundToInt(h0 * 0.033);  // the digits' height, about
        const bool apartAlong = std::abs(along) >= (p->width + q->width) / 2 + 3;
        EXPECT_TRUE(apartAlong || std::abs(across) >= ink)
            << "zones " << z << " and " << z + 1 << " at " << axis << "°: " << along << " along, " << across << " across";
        ++pairs;
      }
    }
    EXPECT_GE(pairs, 4);
  }
}

}  // namespace
