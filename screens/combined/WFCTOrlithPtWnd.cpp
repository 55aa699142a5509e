/*
 * Lays out six cells, three across and two down: letters seen through the cornea, the internal
 * optics and the whole eye, then a corneal map, an opacity map and an information panel. The
 * constructor sets the rectangles and calls Open, which prepares the surfaces and comes back into
 * CreateChildDisplay and RepaintMemDC here. CreateChildDisplay deletes the old windows, evens out
 * the masks, derives the surfaces from the active record and builds new windows from them. Menu,
 * default test and reset branch on the active cell.
 */
#include "screens/combined/WFCTOrlithPtWnd.h"

#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "display/XPMenu.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "settings/RunState.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLetters = 3;

// The index label of a letter type; only the internal letter carries the index itself.
CString IndexLabelOf(int type)
{
  switch (type) {
    case MAP_INTERNAL_ACUITY: return L"Orlith Index";
    case MAP_CORNEA_ACUITY: return L"Cornea Index";
    default: return L"Total Eye Index";
  }
}

bool IsLetterType(int type) { return type == MAP_ACUITY || type == MAP_INTERNAL_ACUITY || type == MAP_CORNEA_ACUITY; }

}  // namespace

CWFCTOrlithPtWnd::CWFCTOrlithPtWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct,
                                   CMapSettings* records, int)
    : COrlithScreen(parent, rect, patient, wf, ct, records, 5)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const PairGrid g(*this);
  // Index 4, for example, gives column 1 of row 1, the middle of the lower row. The rectangles
  // must be filled before Open, which builds the children into them.
  for (int i = 0; i < 6; ++i) m_Rect[i] = g.Cell(i % 3, i / 3);
  m_LargeRect = g.Large();

  Open(m_Rect[5]);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CWFCTOrlithPtWnd::CreateChildDisplay()
{
  ChildCells c;
  if (!ClearChildren(c)) return;
  CMapSettings* r = m_pMapSettings;
  const int active = c.active;
  const int normal = c.NormalSize();

  // The surfaces below come from the active record, so the letters must agree on its mask. An
  // active letter passes its mask to the other two; an active corneal or opacity cell takes letter
  // 0's mask instead, so that selecting it doesn't change the aberrations shown.
  if (active < kLetters) {
    for (int i = 0; i < kLetters; ++i)
      if (i != active) std::memcpy(r[i].mask, r[active].mask, sizeof r[0].mask);
  } else {
    std::memcpy(r[active].mask, r[0].mask, sizeof r[0].mask);
  }

  DeriveOrlithDisplay(*m_pWFExam, *m_pCTExam, r[active], m_Orlith);
  const CombinedSurfaces& d = m_Orlith.display;
  // Slot 4 shows the internal optics should it ever hold a letter.
  const CZernikeSurface* surfaces[5] = {&d.cornea, &d.internal, &d.total, nullptr, &d.internal};
  static const wchar_t* const kPrefixes[5] = {L"CORNEA", L"INTERNAL", L"TOTAL EYE", L"", L"INTERNAL"};
  for (int i : {0, 1, 2, 4}) {
    if (!c.Made(i)) continue;
    if (r[i].type == MAP_OPACITY) {
      m_pDispWnd[i] = BuildOrlithOpacity(*this, c.Cell(i), normal, r[i], *m_pWFExam);
    } else if (IsLetterType(r[i].type)) {
      const bool internal = r[i].type == MAP_INTERNAL_ACUITY;
      m_pDispWnd[i] = BuildOrlithLetter(*this, c.Cell(i), normal, r[i], *surfaces[i], m_Orlith, kPrefixes[i],
                                        IndexLabelOf(r[i].type), internal);
    }
  }
  if (c.Made(3) && r[3].type >= MAP_CT_EYE_IMAGE && r[3].type <= MAP_Z_ELEVATION)
    m_pDispWnd[3] = BuildOrlithTopography(*this, *m_pCTExam, r[3], m_Orlith, c.Cell(3), normal);

  if (active < kLetters)
    for (int i = 0; i < kLetters; ++i) r[i].zoneRadius = r[active].zoneRadius;
  // Slots left unbuilt hold null, which passes through the dynamic_cast and is ignored by
  // LimitOrlithZone.
  for (int i = 0; i < kLetters; ++i) LimitOrlithZone(dynamic_cast<CDispWnd*>(m_pDispWnd[i]), r[i].zoneRadius);
}

void CWFCTOrlithPtWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (!m_pMapSettings || !m_pWFExam || !m_pCTExam) return;
  const CMapSettings& r0 = m_pMapSettings[0];
  const double* rms = m_Orlith.panelRms;
  DrawOrlithInfo(m_Orlith.index, m_pWFExam, m_Rect[5], rms[0], rms[1], rms[2]);
  DrawPairLines(*this, *m_pWFExam, *m_pCTExam, m_Orlith.display, g_HasTopography && r0.showAstigAxes);
  if (g_Printing || g_ScreenshotTaken)
    for (int i = 0; i < kLetters; ++i) DrawMaskIcon(GetMaskType(r0.mask), 1, i);
}

void CWFCTOrlithPtWnd::BuildContextMenu()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!m_pMenu || !r) return;
  CXPMenu& menu = *m_pMenu;
  if (r->view3d) r->splitView = 1;
  if (m_Active < kLetters) {
    menu.AppendItem(5099, 0, r->view3d != 0, L"3D", L"");
    menu.AppendItem(5100, 0, r->normalSize == 0, L"Large window", L"");
    menu.AppendMenu(MF_SEPARATOR);
    AddZoneMenu(2);
    AddAberrationMenu();
    menu.AppendMenu(MF_SEPARATOR);
    AddLetterMenu();
  } else if (m_Active == 4) {
    AddOpacityMenu(*this, *r);
  } else {
    AddTopographyMenu(*this, *r);
  }
  AppendMenuEnd(m_Active != 3);
}

bool CWFCTOrlithPtWnd::IsActiveDisplayDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  // A missing record counts as default, so no reset is offered; an enlarged display doesn't,
  // whatever else it holds.
  if (!r || r->normalSize != 1) return r == nullptr;
  if (m_Active < kLetters) return OrlithLetterAtDefault(*r);
  if (m_Active == 3) return TopographyAtDefault(*r);
  return true;
}

void CWFCTOrlithPtWnd::OnReturnToDefault()
{
  CMapSettings* r = GetActiveMapSettings();
  if (!r) return;
  static const int kLetterTypes[kLetters] = {MAP_CORNEA_ACUITY, MAP_INTERNAL_ACUITY, MAP_ACUITY};
  if (m_Active < kLetters) {
    // The mask set here reaches the other letters at the next CreateChildDisplay, because the
    // active letter is its source; their size and rotation stay as they are.
    SetOrlithLetterDefaults(*r, kLetterTypes[m_Active]);
  } else if (m_Active == 3) {
    SetTopographyDefaults(*r);
  } else {
    r->type = MAP_OPACITY;
    r->normalSize = 1;
  }
  Rebuild();
}
