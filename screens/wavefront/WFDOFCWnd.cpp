/*
 * Lays out and feeds the comparison of two wavefront exams: one chart over three rows, three text
 * blocks in the fourth. The constructor fits both exams again and only then derives the difference
 * surface, the spherical equivalents and, through CreateChildDisplay, the curves, since all of
 * them read the fitted coefficients. Later rebuilds reuse the curves, while RepaintMemDC draws the
 * blocks from the exams and from m_Surfaces[3].
 */
#include "screens/wavefront/WFDOFCWnd.h"

#include "display/DispWnd.h"
#include "exam/VisualStrehl.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "settings/RunState.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kComparisonType = 62;

// Works on a copy, so the exam keeps its own radius. Half the cylinder is added to the sphere:
// -2.00 D with -1.00 D of cylinder gives -2.50 D.
double SphericalEquivalent(const CWFExam& exam)
{
  CZernikeSurface s = exam.m_wavefront;
  s.RescaleToRadius(2000.0);
  double sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  PanelRefraction(s, sphere, cylinder, axis);
  return sphere + 0.5 * cylinder;
}

}  // namespace

CWFDOFCWnd::CWFDOFCWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                       CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), firstExam(first), secondExam(second)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // Three columns and four gaps of u fill the width, four rows of h the height below t. With W
  // 400, H 600 and u 4, w is 128, t 58 and h 133.5, so the lower blocks end at 596, one u above
  // the bottom.
  const double w = (W - 4.0 * u) / 3.0, t = 0.09 * H + u, h = (H - t - 2.0 * u) / 4.0;
  m_Rect[0] = CRect(RoundToInt(u), RoundToInt(t), RoundToInt(3 * u + 3 * w), RoundToInt(t + 3 * h));
  for (int k = 0; k < 3; ++k) {
    const double left = u + k * (u + w);
    m_Rect[1 + k] = CRect(RoundToInt(left), RoundToInt(t + 3 * h + u), RoundToInt(left + w), RoundToInt(t + 4 * h + u));
  }

  if (firstExam && secondExam) {
    RefitExam(*firstExam, 0);
    RefitExam(*secondExam, 0);
    CMapSettings mask = m_pMapSettings ? *m_pMapSettings : CMapSettings{};
    // Set on a copy, so the record keeps its own choice of terms: 0 to 2 are left out, 3 to 44
    // kept.
    for (int j = 0; j < 45; ++j) mask.mask[j] = j >= 3;
    // Coefficients can be subtracted only on equal radii, so the smaller exam decides: 3100 and
    // 2800 µm give 2800.
    const double common = std::min({5000.0, firstExam->m_wavefront.m_r, secondExam->m_wavefront.m_r});
    CZernikeSurface b;
    PrepareWorkingSurface(m_Surfaces[3], firstExam->m_wavefront, common, mask, 0, nullptr);
    PrepareWorkingSurface(b, secondExam->m_wavefront, common, mask, 0, nullptr);
    m_Surfaces[3].Subtract(b);
    sphEqA = SphericalEquivalent(*firstExam);
    sphEqB = SphericalEquivalent(*secondExam);
  }

  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CWFDOFCWnd::~CWFDOFCWnd()
{
  // The children may point at the curves and the exam: they go first.
  for (CMemWnd*& d : m_pDispWnd) {
    delete d;
    d = nullptr;
  }
  delete secondExam;
  secondExam = nullptr;
}

void CWFDOFCWnd::CreateChildDisplay()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  delete m_pDispWnd[0];
  m_pDispWnd[0] = nullptr;
  if (m_pMapSettings) m_pMapSettings->type = kComparisonType;
  if (firstExam && secondExam) {
    // An empty matrix means not yet computed. Nothing in this class empties them again, so the
    // curves remain those of the exams as the constructor fitted them.
    if (defocusA.GetCount() == 0) ComputeThroughFocusVisualStrehl(firstExam->m_wavefront, defocusA, valuesA);
    if (defocusB.GetCount() == 0) ComputeThroughFocusVisualStrehl(secondExam->m_wavefront, defocusB, valuesB);
    if (g_DofComparisonCreator) {
      CDispWnd* chart = g_DofComparisonCreator(m_Rect[0], this, defocusA, valuesA, defocusB, valuesB, sphEqA, sphEqB);
      if (chart) {
        chart->m_Type = kComparisonType;
        chart->m_TypeLines[0] = L"Through-focus VSOTFa Comparison";
      }
      m_pDispWnd[0] = chart;
    }
  }
  SetArrowCursor();
}

void CWFDOFCWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (firstExam) DrawDofExamInfo(firstExam, m_Rect[1], 1, 0);
  if (secondExam) DrawDofExamInfo(secondExam, m_Rect[2], 1, 1);
  if (firstExam && secondExam) {
    // DrawDofExamInfo takes an exam, so the difference surface is lent to a temporary one that
    // lives only for this drawing.
    auto difference = std::make_unique<CWFExam>();
    difference->m_wavefront = m_Surfaces[3];
    DrawDofExamInfo(difference.get(), m_Rect[3], 0, 2);
  }
}

void CWFDOFCWnd::BuildContextMenu()
{
  CMapSettings* r = m_pMapSettings;
  if (!m_pMenu || !r) return;
  CXPMenu& m = *m_pMenu;
  static const struct {
    UINT id;
    const wchar_t* text;
    int type;
  } kTypes[] = {
      {5055, L"Eye Image", 1},
      {5056, L"Wavefront Map", 10},
      {5057, L"Refraction Map", 11},
      {5058, L"Point Spread Function", 12},
      {5060, L"Modulation Transfer Function", 15},
      {5059, L"Visual Acuity Chart", 14},
      {5063, L"Encircled Energy Function", 13},
      {5061, L"Root Mean Square", 16},
      {5062, L"Annular / Zonal Refraction", 17},
  };
  for (const auto& t : kTypes) m.AppendItem(t.id, r->type == t.type, 0, t.text, L"");
  if (g_HasTopography) m.AppendItem(403, r->type == 61, 0, L"Depth of Focus Function", L"");
  m.AppendMenu(MF_SEPARATOR);
  m.AppendItem(351, 0, 0, L"Return to default", L"");
}

void CWFDOFCWnd::OnReturnToDefault()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (m_pMapSettings) m_pMapSettings->viewChoice = 0;
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

bool CWFDOFCWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CWFDOFCWnd> map{MapCommand(351, &CWFDOFCWnd::OnReturnToDefault)};
  // 351 is the one command taken here; whatever the map does not take goes on to the base class.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
