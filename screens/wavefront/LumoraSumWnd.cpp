/*
 * Puts a wavefront exam, an optional topography exam and the lens order data on one screen. The
 * constructor computes the rectangles, sets the shared zone limit and creates the sub-displays one
 * at a time by stepping m_Active, which CreateChildDisplay and GetActiveMapSettings work from.
 * RepaintMemDC then adds the two exam panels, the lens panel and the logo. The edit commands
 * change the wavefront exam in place, redraw through Refresh and save. wfExam must be present
 * throughout, while ctExam may be null.
 */
#include "screens/wavefront/LumoraSumWnd.h"

#include "database/Database.h"
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "display/MFont.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/Logo.h"
#include "exam/WFExam.h"
#include "exam/WavefrontMaps.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/PanelText.h"
#include "screens/wavefront/WFChildBuilder.h"
#include "platform/base/Numbers.h"

#include <algorithm>

namespace {

constexpr int kNoteLines = 10;

// The value 1e9 marks a number that was not entered and is shown as dashes; -3.25 is shown as
// "-3.25 D" after the label.
CString Dioptres(const wchar_t* label, double value)
{
  return value == 1e9 ? CString(label) + L"--.-- D" : CString(label) + FormatShown(L"%.2f D", value);
}

}  // namespace

CLumoraSumWnd::CLumoraSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                             CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), wfExam(wf), ctExam(ct)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const double u = m_u, W = m_w, H = m_h;
  // Three equal columns with four gaps of u: for W = 1000 and u = 10, c is 320 and the columns
  // start at 10, 340 and 670, the last ending at 990. Below the top strip t, two rows share the
  // height, with one gap between them and one at the bottom.
  const double c = (W - 4.0 * u) / 3.0, t = 0.09 * H + u, h = (H - t - 2.0 * u) / 2.0;
  const auto R = RoundedRect;
  m_Rect[0] = R(u, t, u + c, t + h);
  m_Rect[1] = R(2 * u + c, t, 2 * u + 2 * c, t + h);
  m_Rect[2] = R(2 * u + c, t + h + u, 2 * u + 2 * c, t + 2 * h + u);
  m_LensRect = R(u, t + h + u, u + c, t + 2 * h + u);
  m_WFInfoRect = R(3 * u + 2 * c, t, 3 * u + 3 * c, t + h);
  m_CTInfoRect = R(3 * u + 2 * c, t + h + u, 3 * u + 3 * c, t + 2 * h + u);

  // The limit is a global, set before the sub-displays are created. With both exams the smaller
  // radius wins, so a zone within it is covered by both surfaces.
  g_MaxZoneRadius = wfExam->m_wavefront.m_r;
  if (ctExam) g_MaxZoneRadius = std::min(g_MaxZoneRadius, ctExam->m_cornealWavefront.m_r);
  const int count = ctExam ? 3 : 2;
  // m_Active itself is the loop variable because CreateChildDisplay builds the cell it names.
  // Without a topography exam the third cell is left out. Afterwards it goes back to 0, the eye
  // image.
  for (m_Active = 0; m_Active < count; ++m_Active) CreateChildDisplay();
  m_Active = 0;
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

CString CLumoraSumWnd::GetTitle() { return L"Lumora Lens Order Display"; }

CMapSettings* CLumoraSumWnd::GetActiveMapSettings() { return RecordOfActiveCell(3); }

void CLumoraSumWnd::CreateChildDisplay()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  const int i = m_Active;
  delete m_pDispWnd[i];
  m_pDispWnd[i] = nullptr;

  if (i == 2) {
    // The axial map comes from the topography folder; no exam, no child.
    if (ctExam && g_AxialChildCreator) m_pDispWnd[2] = g_AxialChildCreator(m_Rect[2], this, ctExam, *rec);
    return;
  }

  WFChildRequest q;
  q.rect = m_Rect[i];
  q.parent = this;
  q.exam = wfExam;
  q.normalSize = 1;
  q.correction = 0;
  q.zoneButtons = 0;
  if (i == 0) {
    // The lens dots and scan points are what this screen is for: the record keeps them.
    CMapSettings view = *rec;
    // The forced settings go into a copy, so the stored record is not changed by them. The request
    // points at this local copy and must not be used after the function returns.
    view.type = MAP_WF_EYE_IMAGE;
    view.view3d = 0;
    view.showEyeImage = 1;
    q.record = &view;
    q.showLimbus = 1;
    q.surface = &wfExam->m_wavefront;
    m_pDispWnd[0] = BuildWavefrontChild(q);
    return;
  }

  // The whole exam surface up to 5 mm, whatever zone and mask the record held before.
  for (int k = 0; k < kZernikeTerms; ++k) rec->mask[k] = k < 3 ? 0 : 1;
  // Zone, mask, type and view are written to the record itself and so persist; only the overlay
  // switches below are confined to the copy.
  rec->zoneRadius = 5000;
  rec->type = MAP_WAVEFRONT;
  rec->view3d = 0;
  CMapSettings view = *rec;
  view.showMap = 1;
  view.showNumbers = view.showPupil = view.showVertex = view.showLimbus = view.translucent = 0;
  q.record = &view;
  q.surface = &wfExam->m_wavefront;
  // The factor 0.002 turns a radius in micrometres into a diameter in millimetres: 3200 gives 6.40
  // mm, and anything from 5000 up gives 10.00 mm.
  q.zoneText = FormatShown(L"%.2f mm", std::min(wfExam->m_wavefront.m_r, 5000.0) * 0.002);
  if (auto* map = dynamic_cast<CEyeWnd*>(BuildWavefrontChild(q))) {
    ShareColorStep(*rec, {map});
    m_pDispWnd[1] = map;
  }
}

std::vector<CString> CLumoraSumWnd::LensPanelLines(const CWFExam& x, CDC& dc, CFont* font, int width)
{
  // The order and number of the lines before the notes are fixed: DrawLensPanel spaces the first
  // seven by index and expects the notes to start at index 7. Adding a line here means changing
  // kAdvance there.
  std::vector<CString> lines;
  lines.emplace_back(L" Acquisition Lens");
  lines.push_back(Dioptres(L"   Power  ", x.m_trialLensPower));
  lines.emplace_back(x.m_baseCurve == 1   ? L"   Base Curve  Median"
                     : x.m_baseCurve == 2 ? L"   Base Curve  Steep"
                                          : L"   Base Curve  Unknown");
  lines.push_back(CString(L"   Other  ") + x.m_otherBaseCurve);
  lines.emplace_back(L" Manifest Refraction");
  CString refraction = Dioptres(L"   Sph  ", x.m_manifestSphere) + Dioptres(L"   Cyl  ", x.m_manifestCylinder);
  // The axis has its own integer mark for "not entered"; it is then left out instead of being
  // shown as dashes.
  if (x.m_manifestAxis != 1000000000) refraction += FormatString(L" x %i\u00B0", x.m_manifestAxis);
  lines.push_back(refraction);
  lines.emplace_back(L" Lumora Notes");
  // The pieces are measured with one leading blank; the panel's lines carry three.
  const int indent = PanelTextWidth(dc, font, CString(L"  "));
  for (const CString& piece : WrapNote(dc, font, x.m_lensNotes, width - indent, NoteCut::ToBlank, kNoteLines))
    lines.push_back(CString(L"   ") + piece + L" ");
  return lines;
}

void CLumoraSumWnd::DrawLensPanel()
{
  const RECT& r = m_LensRect;
  m_MemDC.DrawRect(r, g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64), (COLORREF)-1);
  // The logo stands in the panel's lower left corner: the last note line ends a blank above it.
  const CLumoraLogo logo(g_Printing ? TRUE : FALSE);
  // Must agree with the place where RepaintMemDC draws the logo, 2 * m_u above the lower edge of
  // the screen.
  const int logoTop = m_h - RoundToInt(2 * m_u) - logo.m_height;
  // With ten note lines the last one starts 18.5 line heights down and ends at 19.5. That fits the
  // 22 of the whole panel and, when the logo reaches into it, the 20 allowed above the logo.
  double l = (r.bottom - r.top) / 22.0;
  if (logoTop < r.bottom) l = std::min(l, (logoTop - r.top) / 20.0);
  CMFont font(RoundToInt(1.1 * l), 400, L"Arial");
  const COLORREF color = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const std::vector<CString> lines = LensPanelLines(*wfExam, m_MemDC, &font, r.right - r.left);
  // Gaps before each line, in line heights: a heading stands apart from what it heads.
  static const double kAdvance[7] = {0.0, 1.5, 1.0, 1.0, 1.5, 1.5, 1.5};
  double y = r.top;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Past the table, the first note line gets the wider gap below its heading and the rest follow
    // at single height.
    y += k < 7 ? kAdvance[k] * l : k == 7 ? 1.5 * l : l;
    const RECT line = {r.left, RoundToInt(y), r.right, RoundToInt(y + l + 1)};
    m_MemDC.DrawTextAligned(lines[k], line, &font, color, 0, (COLORREF)-1);
  }
}

void CLumoraSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  static const int kAllLines[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The panels come after the base class has repainted the memory image, and the logo comes last
  // so that it lies over the lens panel. The same 22 switches, all on, serve both exam panels.
  DrawWFInfoDetailed(wfExam, m_WFInfoRect, kAllLines);
  DrawLensPanel();
  if (ctExam) DrawCTInfoDetailed(ctExam, kAllLines, m_CTInfoRect);
  const CLumoraLogo logo(g_Printing ? TRUE : FALSE);
  m_MemDC.DrawImage(logo, RoundToInt(2 * m_u), m_h - RoundToInt(2 * m_u), 0, 2, TRUE);
}

void CLumoraSumWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r || !m_pMenu) return;
  CXPMenu& menu = *m_pMenu;
  // The eye image gets overlay switches and the two edit commands, and returns early because map
  // steps and colours don't apply to it.
  if (m_Active == 0) {
    menu.AppendItem(5127, 0, r->showPupil != 0, L"Show pupil", L"");
    menu.AppendItem(5129, 0, r->showVertex != 0, L"Show corneal vertex", L"");
    menu.AppendItem(5132, 0, r->showLimbus != 0, L"Show limbus", L"");
    menu.AppendItem(5130, 0, r->showScanPoints != 0, L"Show scan points", L"");
    menu.AppendItem(5128, 0, r->showLensDots != 0, L"Show lens dots", L"");
    menu.AppendMenu(MF_SEPARATOR);
    // This command and the next are handled by the message map in DispatchMapped; the other
    // commands of this menu are not in it and go on to CSumWnd.
    menu.AppendItem(5051, 0, 0, L"Edit pupil, limbus and vertex", L"");
    menu.AppendItem(5050, 0, 0, L"Edit lens dots", L"");
    return;
  }
  menu.AppendItem(5124, 0, r->showEyeImage != 0, L"Show eye image", L"");
  menu.AppendMenu(MF_SEPARATOR);
  // Units and the middle value are offered for the axial map only; the wavefront map shares just
  // the eye image switch, the steps and the colours.
  if (m_Active == 2) {
    menu.AppendItem(5160, r->unitsMm == 0, 0, L"Diopters", L"");
    menu.AppendItem(5161, r->unitsMm == 1, 0, L"Millimeters", L"");
    menu.AppendMenu(MF_SEPARATOR);
    if (CXPMenu* sub = menu.AppendSubMenu(L"Map middle value", L"")) {
      const int automatic = r->GetColorScale().autoMiddle;
      sub->AppendItem(5144, automatic == 0, 0, L"Fixed...", L"");
      sub->AppendItem(5143, automatic != 0, 0, L"Auto", L"");
    }
  }
  AddMapStepMenu();
  AddMapColorMenu();
}

void CLumoraSumWnd::Refresh()
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
}

void CLumoraSumWnd::OnEditEyeImage()
{
  if (!wfExam->m_eyeImage.HasPixels()) return;
  if (OpenImageDlg(this, &wfExam->m_eyeImage, 1) != IDOK) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The refit comes first, so that the redrawn screen and the saved exam both hold results for the
  // edited image.
  RefitExam(*wfExam, 0);
  Refresh();
  theDatabase.SaveWFExam(*wfExam);
  SetArrowCursor();
}

void CLumoraSumWnd::OnEditLensDots()
{
  if (!wfExam->m_eyeImage.HasPixels()) return;
  if (OpenLensDlg(this, &wfExam->m_eyeImage) != IDOK) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Edited lens dots are redrawn and saved without a refit, unlike an edited eye image.
  Refresh();
  theDatabase.SaveWFExam(*wfExam);
  SetArrowCursor();
}

bool CLumoraSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CLumoraSumWnd> map{
      MapCommand(5051, &CLumoraSumWnd::OnEditEyeImage),
      MapCommand(5050, &CLumoraSumWnd::OnEditLensDots),
  };
  // The base class sees a message only when this screen's own map has not handled it.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
