// Up, down, left and right of the retinal pictures and the wavefront map, taken together on one
// eye: the PSF display and the spot diagram show the retinal image, so their flare lies on one
// side; the letter shows the letter as the patient perceives it, flipped top to bottom against
// the retinal image; the map shows the wavefront with the superior side up.
#include "display/EyeWnd.h"
#include "exam/LetterImage.h"
#include "exam/Psf.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Helpers.h"
#include "screens/detail/LtrWnd.h"
#include "screens/detail/PSFWnd.h"
#include "screens/detail/RSDWnd.h"
#include "tests/detail/DetailFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>

namespace {

using namespace korvane::test;

// Third central moments of a picture's light across (x) and down (y), of a normalised
// distribution: the side the light trails off to. Blurring by a spot adds the spot's moments.
struct Skew {
  double x = 0, y = 0;
};
Skew SkewOf(const CMemWnd& w, const std::function<double(int, int)>& light)
{
  double s = 0, sx = 0, sy = 0;
  for (int y = 0; y < w.m_h; ++y)
    for (int x = 0; x < w.m_w; ++x) {
      const double v = light(x, y);
      s += v, sx += v * x, sy += v * y;
    }
  if (s <= 0) return {};
  const double mx = sx / s, my = sy / s;
  Skew k;
  for (int y = 0; y < w.m_h; ++y)
    for (int x = 0; x < w.m_w; ++x) {
      const double v = light(x, y);
      k.x += v * std::pow(x - mx, 3), k.y += v * std::pow(y - my, 3);
    }
  k.x /= s, k.y /= s;
  return k;
}

// The grey of a cell of a PSF-style picture about its middle, clear of the texts and buttons;
// the grid's grey is no light.
double Grey(const CMemWnd& w, int x, int y)
{
  if (std::hypot(x - w.m_w / 2.0, y - w.m_h / 2.0) > 0.35 * w.m_h) return 0;
  const COLORREF c = MemPixel(w, x, y);
  if (c == RGB(51, 51, 51) || GetRValue(c) != GetGValue(c)) return 0;
  return GetGValue(c) / 255.0;
}

class DirectionTest : public ControlTest {
protected:
  CZernikeSurface Surface(int term, double microns)
  {
    CZernikeSurface s;
    s.m_r = 2400;
    s.m_c[term] = microns * 0.001;
    return s;
  }
  Skew Psf(const CZernikeSurface& s)
  {
    CPSFWnd w(CRect(0, 0, 400, 400), &host);
    ComputePsf(s, w.psf, 0);
    w.RepaintMemDC();
    return SkewOf(w, [&](int x, int y) { return Grey(w, x, y); });
  }
  // The letter's skew less that of the sharp letter: the skew its blur adds.
  Skew Letter(const CZernikeSurface& s, int orientation)
  {
    auto one = [&](const CZernikeSurface& surface) {
      CLtrWnd w(CRect(0, 0, 400, 400), &host);
      ComputeLetterImage(surface, w.psf, LETTER_E, 100, orientation);
      w.RepaintMemDC();
      return SkewOf(w, [&](int x, int y) { return Grey(w, x, y); });
    };
    CZernikeSurface sharp;
    sharp.m_r = s.m_r;
    const Skew blurred = one(s), plain = one(sharp);
    return {blurred.x - plain.x, blurred.y - plain.y};
  }
  // The spots: every lit pixel that is neither the grid, the frame nor the field.
  Skew Spots(const CZernikeSurface& s)
  {
    CWFExam exam;
    exam.m_wavefrontFitted = 1;
    exam.m_wavefront = s;
    for (int ring = 1; ring <= 8; ++ring)
      for (int j = 0; j < 16; ++j) {
        CScanPoint p;
        p.m_r = 300.0 * ring - 1;
        p.m_angle = j * M_PI / 8;
        exam.m_points.AddTail(&p);
      }
    exam.m_currentPoint = -1;
    CRSDWnd w(CRect(0, 0, 400, 400), &host);
    w.exam = &exam;
    w.surface = s;
    w.zoom = 100;
    w.RepaintMemDC();
    return SkewOf(w, [&](int x, int y) {
      if (std::hypot(x - 200.0, y - 200.0) > 140) return 0.0;
      const COLORREF c = MemPixel(w, x, y);
      return c != 0 && c != RGB(64, 64, 64) && c != RGB(255, 255, 255) && GetRValue(c) + GetGValue(c) + GetBValue(c) > 0 &&
                     !(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
                 ? 1.0
                 : 0.0;
    });
  }
  // The scale index (0 lowest .. 14 highest) of the map colour nearest to the one at (x, y) mm
  // from the centre, right and up positive as the map is looked at; the map blends its colours.
  struct Map {
    int Index(double xmm, double ymm) const
    {
      const COLORREF c = MemPixel(*w, RoundToInt(cx + xmm * 1000 * w->m_k), RoundToInt(cy - ymm * 1000 * w->m_k));
      int best = -1, bestDistance = 1 << 30;
      for (int i = 0; i < 15; ++i) {
        const COLORREF k = w->m_Colors[i];
        const int d = std::abs(GetRValue(c) - GetRValue(k)) + std::abs(GetGValue(c) - GetGValue(k)) + std::abs(GetBValue(c) - GetBValue(k));
        if (d < bestDistance) best = i, bestDistance = d;
      }
      return bestDistance < 40 ? best : -1;
    }
    std::unique_ptr<CEyeWnd> w;
    double cx = 0, cy = 0;
  };
  Map WavefrontMap(const CZernikeSurface& s)
  {
    Map m;
    m.w = std::make_unique<CEyeWnd>(CRect(0, 0, 560, 450), &host);
    CEyeWnd& w = *m.w;
    w.m_Type = 10;
    w.m_ShowMap = 1;
    w.m_Units = L"\u00B5";
    w.m_ColorCount = 15;
    for (int i = 0; i < 15; ++i) w.m_Colors[i] = RGB(10 + 15 * i, 100, 240 - 15 * i);
    CreateWavefrontMap(w.m_Map, s, 1.0 / w.m_k);
    w.m_Middle = 0.0;
    w.m_Step = 0.02;
    w.RepaintMemDC();
    // The map's disc centre: the middle of the part right of the colour bar.
    m.cx = w.m_LabelIndent + (560 - w.m_LabelIndent) / 2.0;
    m.cy = 450 / 2.0;
    return m;
  }
};

TEST_F(DirectionTest, PsfSpotsLetterAndMapAgreeOnWhereTheEyeSeesItsFlare)
{
  // Sides as +1 (down or right in the picture), -1 (up or left), 0 (symmetric that way) and
  // kAny where the picture gives no clear side. The PSF's light trails off towards the flare;
  // the spot diagram's pixels gather in the long outer rings at the flare's far end, so their
  // skew points back at the head; the letter's blur trails off as the patient perceives it,
  // flipped top to bottom; the map is the sign of the wavefront 2.3 mm up and 2.3 mm right.
  constexpr int kAny = 9;
  struct Side {
    int down, right;
  };
  struct Case {
    const char* what;
    int term;
    Side psf, spots, letter, map;
  } cases[] = {
      {"vertical coma", 7, {1, 0}, {-1, 0}, {-1, 0}, {1, kAny}},
      {"oblique trefoil", 6, {1, 0}, {1, 0}, {-1, kAny}, {-1, kAny}},
      {"horizontal coma", 8, {0, -1}, {0, 1}, {0, -1}, {kAny, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CZernikeSurface s = Surface(c.term, 0.3);
    auto expect = [](const char* which, const Skew& k, const Side& want) {
      const double scale = std::max(std::fabs(k.x), std::fabs(k.y));
      ASSERT_GT(scale, 0) << which;
      auto side = [&](double v) { return std::fabs(v) < 0.2 * scale ? 0 : v > 0 ? 1 : -1; };
      if (want.down != kAny) {
        EXPECT_EQ(side(k.y), want.down) << which << " " << k.y << " of " << scale;
      }
      if (want.right != kAny) {
        EXPECT_EQ(side(k.x), want.right) << which << " " << k.x << " of " << scale;
      }
    };
    expect("PSF", Psf(s), c.psf);
    expect("spots", Spots(s), c.spots);
    expect("letter", Letter(s, 0), c.letter);

    const Map map = WavefrontMap(s);
    // Probes a little off the axes, whose grid lines cross the map.
    auto sign = [](int index) { return index < 0 ? -9 : index > 7 ? 1 : index < 7 ? -1 : 0; };
    if (c.map.down != kAny) {
      EXPECT_EQ(sign(map.Index(0.1, 2.3)), c.map.down);
      EXPECT_EQ(sign(map.Index(0.1, -2.3)), -c.map.down);
    }
    if (c.map.right != kAny) {
      EXPECT_EQ(sign(map.Index(2.3, 0.1)), c.map.right);
      EXPECT_EQ(sign(map.Index(-2.3, 0.1)), -c.map.right);
    }
    SaveRender(map.w.get(), (std::string("direction-map-") + c.what).c_str());
  }
}

}  // namespace
