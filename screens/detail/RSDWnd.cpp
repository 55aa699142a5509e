/*
 * Draws where the rays of one shot's scan points land on the retina, as dots joined ring by ring
 * over a 10-arcminute grid. Spot turns the wavefront's slope at a pupil position into window
 * pixels at the present zoom; dots, arcs and the cursor cross share it and so stay aligned. Added
 * defocus changes the window's surface, and a reset takes the term back from the exam. The picture
 * is saved before the cross goes on, so a cursor move can restore it without redrawing the spots.
 */
#include "screens/detail/RSDWnd.h"

#include "display/Btn.h"
#include "exam/Psf.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "screens/detail/DetailShared.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Rgn.h"

#include <cmath>

namespace {
const COLORREF kRingColors[7] = {RGB(255, 0, 255), RGB(255, 0, 0), RGB(255, 143, 0), RGB(255, 255, 0),
                                 RGB(0, 255, 0), RGB(0, 255, 255), RGB(0, 0, 255)};
}  // namespace

// 22,890 µm over the index behind the cornea: the eye's focal length in the eye.
double RetinalSpotFactor() { return g_ArcminPerMicron * (22890.0 / CORNEA_INDEX); }

CRSDWnd::CRSDWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}

CRSDWnd::~CRSDWnd()
{
  delete zoomInButton;
  delete zoomOutButton;
}

void CRSDWnd::CreateZoomButtons() { ::CreateZoomButtons(*this, zoomInButton, zoomOutButton, zoom != 400, zoom != 100); }

// At zoom 100, 240 arcminutes take 80 % of the height: a window 480 pixels high gives 1.6 pixels
// per arcminute, and 6.4 at zoom 400.
double CRSDWnd::PixelsPerArcmin() const { return zoom * 0.01 * (0.8 * m_h / 240.0); }

POINT CRSDWnd::Spot(double r, double angle) const
{
  double dx = 0.0, dy = 0.0;
  // Where the surface gives no slope, the spot falls on the centre of the plot.
  if (!surface.Evaluate(r, angle, nullptr, &dx, &dy, nullptr, nullptr, nullptr)) dx = dy = 0.0;
  const double kp = RetinalSpotFactor() * PixelsPerArcmin();
  // Both directions are reversed; y has a plus sign because window rows count downwards.
  return {RoundToInt(m_w / 2.0 - dx * kp), RoundToInt(m_h / 2.0 + dy * kp)};
}

void CRSDWnd::AddDefocus(double delta)
{
  addedDefocus += delta;
  // The change is linear in delta, so a step of -0.5 undoes one of 0.5. addedDefocus holds the sum
  // for the text and has to change along with the term.
  surface.m_c[4] -= surface.m_r * 1e-6 * delta * 0.25;
}

void CRSDWnd::ResetDefocus()
{
  addedDefocus = 0.0;
  surface.m_c[4] = exam ? exam->m_wavefront.m_c[4] : 0.0;
}

void CRSDWnd::RepaintMemDC()
{
  ClearBackground();
  DrawGrid();
  DrawSpots();
  DrawLabels();
  DrawFrame();
  // Saved without the cross: OnMapCursor relies on this to wipe the old one.
  SaveBits();
  DrawCursor();
}

void CRSDWnd::DrawGrid()
{
  const double W = m_w, H = m_h, c = 10 * PixelsPerArcmin();
  const int n = ZoomGridSteps(zoom);
  const COLORREF grid = g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64);
  for (int i = -n; i <= n; ++i) {
    const int x = RoundToInt(i * c + W / 2), y = RoundToInt(i * c + H / 2);
    m_MemDC.DrawLine(x, RoundToInt(H / 2 - n * c), x, RoundToInt(n * c + H / 2) + 1, 1, grid);
    m_MemDC.DrawLine(RoundToInt(W / 2 - n * c), y, RoundToInt(n * c + W / 2) + 1, y, 1, grid);
  }
  DrawSpacingText(*this);
}

void CRSDWnd::DrawSpots()
{
  CMDC& dc = m_MemDC;
  // A spot past the grid (a cone's rays land far out) stays on the plot: above it is the title.
  const double c = 10 * PixelsPerArcmin(), reach = ZoomGridSteps(zoom) * c;
  CRgn plot;
  // A region leaves out its right and bottom edges, hence the extra pixel for the last grid lines.
  plot.CreateRectRgn(RoundToInt(m_w / 2.0 - reach), RoundToInt(m_h / 2.0 - reach), RoundToInt(m_w / 2.0 + reach) + 1,
                     RoundToInt(m_h / 2.0 + reach) + 1);
  dc.SelectClipRgn(&plot);
  if (exam) {
    const COLORREF rejected = g_Printing ? 0 : 0xFFFFFF;
    int k = -1;
    double previousRadius = -1.0, previousAngle = 0.0;
    for (CScanPoint* p = exam->m_points.GetFirst(); p; p = exam->m_points.GetNext()) {
      if (p->m_shot != exam->m_currentShot) continue;
      // The small cut lets a point lying exactly on the surface's edge pass the radius test.
      const double r = p->m_r - 1e-5, angle = p->m_angle;
      if (r > surface.m_r) continue;
      // The first point takes k from -1 to 0; after that a radius change above 0.001 starts a new
      // ring, and the eighth ring takes the first colour again.
      if (std::fabs(r - previousRadius) > 0.001) ++k;
      const COLORREF ring = kRingColors[k % 7];
      const POINT spot = Spot(r, angle);
      if (r == previousRadius) {
        // The ring's arc between the two points, as its image on the retina.
        CPen pen(PS_SOLID, 1, ring);
        CPen* old = dc.SelectObject(&pen);
        // The arc is cut into 20 chords, each end sent through Spot, since equal pupil steps need
        // not land evenly: from angle 0 to 0.4 it goes by 0.02.
        for (int j = 0; j <= 20; ++j) dc.LineTo(Spot(r, previousAngle + j * (angle - previousAngle) / 20));
        dc.SelectObject(old);
      } else {
        dc.MoveTo(spot);
      }
      const COLORREF dot = p->m_rejected ? rejected : ring;
      dc.DrawCircle(spot.x, spot.y, 3, 1, dot, dot);
      previousRadius = r;
      previousAngle = angle;
    }
    // Drawn after the loop so that no dot covers it; light and dark circles alternate to show
    // against each ring colour.
    if (const CScanPoint* current = exam->m_points.GetAt(exam->m_currentPoint)) {
      const POINT spot = Spot(current->m_r, current->m_angle);
      const COLORREF light = g_Printing ? 0 : 0xFFFFFF, dark = g_Printing ? 0xFFFFFF : 0;
      dc.DrawCircle(spot.x, spot.y, 3, 1, light, (COLORREF)-1);
      dc.DrawCircle(spot.x, spot.y, 4, 1, dark, (COLORREF)-1);
      dc.DrawCircle(spot.x, spot.y, 5, 1, light, (COLORREF)-1);
    }
  }
  dc.SelectClipRgn(nullptr);
  // Repeated steps can leave a rounding remainder instead of 0, which must not show as added
  // defocus.
  if (std::fabs(addedDefocus) < 1e-6) m_TypeLines[1].Empty();
  else m_TypeLines[1] = FormatShown(L"Added defocus = %.1f dpt ", addedDefocus);
}

void CRSDWnd::DrawCursor()
{
  // Written as a negation so that a NaN radius draws no cross either.
  if (!(cursorRadius <= surface.m_r)) return;
  const POINT c = Spot(cursorRadius, cursorAngle);
  const COLORREF light = g_Printing ? 0 : 0xFFFFFF, dark = g_Printing ? 0xFFFFFF : 0;
  CMDC& dc = m_MemDC;
  // Three light lines each way make the border for the thinner, shorter dark cross drawn over
  // them.
  for (int d = -1; d <= 1; ++d) {
    dc.DrawLine(c.x - 5, c.y + d, c.x + 6, c.y + d, 1, light);
    dc.DrawLine(c.x + d, c.y - 5, c.x + d, c.y + 6, 1, light);
  }
  dc.DrawLine(c.x - 4, c.y, c.x + 5, c.y, 1, dark);
  dc.DrawLine(c.x, c.y - 4, c.x, c.y + 5, 1, dark);
}

LRESULT CRSDWnd::OnMapCursor(WPARAM, LPARAM lParam)
{
  if (!lParam) return 0;
  const double* cursor = reinterpret_cast<const double*>(lParam);
  // Before the first repaint there is no kept picture; that repaint draws the cross.
  const bool painted = !m_SavedBits.empty();
  if (painted) RestoreBits();
  cursorRadius = cursor[0];
  cursorAngle = cursor[1];
  if (!painted) return 0;
  DrawCursor();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  return 0;
}

void CRSDWnd::OnZoomIn() { StepZoomLevel(*this, zoom, ZoomLevelIn(zoom), zoomInButton, zoomOutButton); }

void CRSDWnd::OnZoomOut() { StepZoomLevel(*this, zoom, ZoomLevelOut(zoom), zoomInButton, zoomOutButton); }

bool CRSDWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CRSDWnd> map{
      MapMessage(WM_MAP_CURSOR, &CRSDWnd::OnMapCursor),
      MapCommand(IDC_ZOOM_IN, &CRSDWnd::OnZoomIn),
      MapCommand(IDC_ZOOM_OUT, &CRSDWnd::OnZoomOut),
  };
  // The base class sees a message only when the map has not handled it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
