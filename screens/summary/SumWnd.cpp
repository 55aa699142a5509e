/*
 * Composes up to six child displays and the header, title, logo and version texts into one memory
 * picture, and answers the zone, correction and menu messages the children send. A button message
 * selects the active cell, changes the zone radius or mask in its settings record, has the virtual
 * CreateChildDisplay build the sub-displays anew and then repaints. Rebuild can limit that repaint
 * to the children when their places have not moved; FinishZoneStep repaints everything. The
 * handlers share m_Active, the map records and the three global zone limits, so the active cell
 * must be settled before a record or limit is picked.
 */
#include "screens/summary/SumWnd.h"

#include "database/Database.h"
#include "database/Patient.h"
#include "display/DispWnd.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/BasicImage.h"
#include "exam/Logo.h"
#include "exam/ZernikeMask.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "foundation/WorkerPool.h"
#include "settings/RunState.h"

#include <algorithm>
#include <vector>

void RegisterDisplayPictures();

// On two-exam and both-eye screens the zone handlers overwrite this with one of the two limits
// below; on other screens they only read it.
double g_MaxZoneRadius = 0.0;
double g_MaxZoneRadius1 = 0.0;
double g_MaxZoneRadius2 = 0.0;

// The window is created before m_u is set because the unit is taken from the window's height. The
// patient and the records are only pointed to and must outlive the screen.
CSumWnd::CSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CMapSettings* records)
    : m_pPatient(patient), m_pMapSettings(records)
{
  CMemWnd::Create(rect, parent);
  m_u = 0.01 * m_h;
  m_ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
}

// The menu and the six sub-displays are owned here and deleted; the patient and the map records
// are left alone.
CSumWnd::~CSumWnd()
{
  delete m_pMenu;
  m_pMenu = nullptr;
  for (CMemWnd*& d : m_pDispWnd) {
    delete d;
    d = nullptr;
  }
}

// Can return null, for an index outside 0 to 5, for missing records or from the virtual fallback,
// so callers test the result before writing to it.
CMapSettings* CSumWnd::ActiveRecord()
{
  if (m_IndexedRecord) return m_pMapSettings && m_Active >= 0 && m_Active < 6 ? &m_pMapSettings[m_Active] : nullptr;
  return GetActiveMapSettings();
}

// The message parameter is only compared with the stored pointers and never dereferenced, so a
// value from some other window simply gives -1.
int CSumWnd::SlotOf(WPARAM window) const
{
  for (int i = 0; i < 6; ++i)
    if (m_pDispWnd[i] && (WPARAM)m_pDispWnd[i] == window) return i;
  return -1;
}

void CSumWnd::PaintChild(CMemWnd& child)
{
  child.RepaintMemDC();
  CopyChild(child);
}

// Null entries are skipped, so the sparse m_pDispWnd array can be passed as it is.
void CSumWnd::RepaintChildPictures(CMemWnd* const* children, int count)
{
  // The GL pictures (PSFs, letters) are most of a repaint, and each draws into its own.
  std::vector<CMemWnd*> apart;
  for (int i = 0; i < count; ++i)
    if (children[i] && children[i]->PaintsApart()) apart.push_back(children[i]);
  ParallelFor((int)apart.size(), [&](int k) { apart[k]->RepaintMemDC(); });
  for (int i = 0; i < count; ++i)
    if (children[i] && !children[i]->PaintsApart()) children[i]->RepaintMemDC();
}

void CSumWnd::CopyChild(CMemWnd& child)
{
  CRect own, r;
  GetWindowRect(&own);
  child.GetWindowRect(&r);
  // Both window rectangles are in screen coordinates, so their difference is the child's offset
  // inside this picture.
  m_MemDC.BitBlt(r.left - own.left, r.top - own.top, child.m_w, child.m_h, &child.m_MemDC, 0, 0, SRCCOPY);
}

CRect CSumWnd::ChildPlace(const CMemWnd& child) const
{
  CRect own, r;
  GetWindowRect(&own);
  child.GetWindowRect(&r);
  // A child without picture data counts as having no place, so the background fill covers its area
  // and the in-place repaint skips it.
  if (!child.m_MemDC.m_RGBData) return CRect(0, 0, 0, 0);
  CRect place(r.left - own.left, r.top - own.top, r.left - own.left + child.m_w, r.top - own.top + child.m_h);
  place.IntersectRect(place, CRect(0, 0, m_w, m_h));
  return place;
}

void CSumWnd::GetChildPlaces(CRect (&places)[6]) const
{
  for (int i = 0; i < 6; ++i) places[i] = m_pDispWnd[i] ? ChildPlace(*m_pDispWnd[i]) : CRect(0, 0, 0, 0);
}

// All places are compared before anything is drawn, so a FALSE leaves the picture untouched for
// the full repaint that follows.
BOOL CSumWnd::PaintChildrenInPlace(const CRect (&before)[6], CRgn& changed)
{
  CRect now[6];
  GetChildPlaces(now);
  for (int i = 0; i < 6; ++i)
    if (now[i] != before[i]) return FALSE;
  // The region must exist even when it stays empty: a null region handle makes InvalidateRgn
  // invalidate the whole window.
  if (!changed.IsCreated()) changed.CreateRectRgn(0, 0, 0, 0);
  // The screen's picture under a child is hidden by it: the child alone is shown anew.
  CMemWnd* shown[6] = {};
  for (int i = 0; i < 6; ++i)
    if (m_pDispWnd[i] && !now[i].IsRectEmpty()) shown[i] = m_pDispWnd[i];
  RepaintChildPictures(shown, 6);
  for (CMemWnd* child : shown) {
    if (!child) continue;
    CopyChild(*child);
    child->Invalidate(FALSE);
  }
  return TRUE;
}

// The strip is added to whatever the region already holds, so several strips can be cleared before
// one ShowChanged.
void CSumWnd::ClearStrip(const RECT& strip, CRgn& changed)
{
  m_MemDC.FillSolidRect(&strip, g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0));
  if (!changed.IsCreated()) changed.CreateRectRgn(0, 0, 0, 0);
  CRgn place;
  place.CreateRectRgnIndirect(&strip);
  changed.CombineRgn(&changed, &place, RGN_OR);
}

void CSumWnd::ShowChanged(BOOL inPlace, CRgn& changed)
{
  if (!inPlace) {
    RepaintMemDC();
    InvalidateRgn(&m_Rgn, FALSE);
  } else {
    // The region holds only the screen's own strips. The children were invalidated one by one in
    // PaintChildrenInPlace, so each is updated by itself here.
    InvalidateRgn(&changed, FALSE);
    for (CMemWnd* d : m_pDispWnd)
      if (d) d->UpdateWindow();
  }
  UpdateWindow();
}

// The right edge takes the larger half of an odd width: a logo 101 wide reaches from 50 left of
// the middle to 51 right of it. RepaintMemDC uses the same split to keep the patient's name clear.
CRect CSumWnd::HeaderLogoRect() const
{
  CKorvaneLogo logo(g_Printing);
  if (!logo.HasPixels()) return CRect();
  // Centred on its point as DrawImage centres it: by the integer halves.
  const int x = RoundToInt(0.5 * m_w) - logo.m_width / 2, y = RoundToInt(0.05 * m_h) - logo.m_height / 2;
  return CRect(x, y, x + logo.m_width, y + logo.m_height);
}

// Children are repainted first, because their finished pictures are copied in before the texts and
// the logo are drawn over the result.
void CSumWnd::RepaintMemDC()
{
  const int W = m_w, H = m_h;
  CMDC& dc = m_MemDC;
  RepaintChildPictures(m_pDispWnd, 6);
  // The children's pictures are copied over their places whole: filling under them only
  // writes a full-screen picture twice.
  const COLORREF background = g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0);
  CRgn uncovered;
  uncovered.CreateRectRgn(0, 0, W, H);
  for (CMemWnd* d : m_pDispWnd)
    if (d) {
      CRgn place;
      const CRect r = ChildPlace(*d);
      place.CreateRectRgnIndirect(&r);
      uncovered.CombineRgn(&uncovered, &place, RGN_DIFF);
    }
  CBrush fill(background);
  dc.FillRgn(&uncovered, &fill);
  dc.SetBkColor(background);
  // Badges belong to the previous picture. DrawMaskIcon shows them again, so icons have to be
  // drawn after this repaint, not before it.
  for (CMemWnd& b : m_Badges)
    if (b.GetSafeHwnd()) b.ShowWindow(SW_HIDE);

  for (CMemWnd* d : m_pDispWnd)
    if (d) CopyChild(*d);

  const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const double u = m_u, L = 3.0 * u;
  CMFont fontA(RoundToInt(3.3 * u), 400, L"Arial");
  // The version strip is u high, right under the children: in our fonts a 1.5 u line does not
  // fit it, so its font is no taller than keeps the line's ink inside the strip, and never
  // under the least type.
  CMFont fontB(std::max(RoundToInt(std::min(1.5 * u, u / 0.75)), LeastTypeHeight()), 400, L"Arial");
  // Rows are L high plus one pixel of overlap: with a height of 1000, u is 10 and L is 30, so the
  // first row spans 0 to 31 and the second 30 to 61.
  auto row = [&](double top) { return CRect(0, RoundToInt(top), RoundToInt(0.99 * W), RoundToInt(top + L + 1)); };

  const CGroup* group = m_pPatient ? theDatabase.FindGroup(m_pPatient->groupId) : nullptr;
  double y = 0.0;
  CKorvaneLogo logo(g_Printing);
  if (!m_NoHeader) {
    if (m_pPatient) {
      // A long name ends where it began and keeps a blank off the logo in the middle: its font
      // comes down to fit what is left of the row, never below a readable height.
      const CString name = m_pPatient->GetFullName();
      CRect r = row(0.0);
      r.left = RoundToInt(0.5 * W) + (logo.HasPixels() ? logo.m_width - logo.m_width / 2 : 0) + RoundToInt(u);
      const int height = FitTextHeight(RoundToInt(3.3 * u), 400, L"Arial", {name}, r.Width(), std::min(RoundToInt(3.3 * u), 12));
      CMFont nameFont(height, 400, L"Arial");
      DrawTextAligned(dc, name, r, &nameFont, text, 2, (COLORREF)-1);
    }
    y = L;
    if (m_pPatient && !m_pPatient->customId.IsEmpty()) {
      CString id = L"ID:  " + m_pPatient->customId;
      // Both-eye screens put the group behind the ID in the second row, and only when there is an
      // ID; other screens give it the third row below.
      if (m_BothEyes && group) id += L"     Group:  " + DecodeNonLatinName(group->name);
      DrawTextAligned(dc, id, row(y), &fontA, text, 2, (COLORREF)-1);
    }
  }

  // With a header y is L here, so the title goes to the first row when there is topography and to
  // the second otherwise. Without a header it stays at 0.
  const double titleTop = g_HasTopography && !m_NoHeader ? y - L : y;
  DrawTextAligned(dc, GetTitle(), CRect(RoundToInt(0.01 * W), RoundToInt(titleTop), W, RoundToInt(titleTop + L + 1)), &fontA,
                  text, 0, (COLORREF)-1);

  if (!m_BothEyes && !m_NoHeader && group)
    DrawTextAligned(dc, L"Group:  " + DecodeNonLatinName(group->name), row(2.0 * L), &fontA, text, 2, (COLORREF)-1);

  const CRect logoPlace = HeaderLogoRect();
  if (!logoPlace.IsRectEmpty()) dc.DrawImage(logo, logoPlace.left, logoPlace.top, 0, 0, TRUE);

  CString version;
  GetVersionString(version);
  // The line has figures and capitals only: it stands on the strip's last row, their ink inside
  // the strip, its (empty) descent below the window.
  CFont* old = dc.SelectObject(&fontB);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  // fontB was selected only to be measured; the old font goes back so that the context does not
  // keep a font that is destroyed at the end of this function.
  dc.SelectObject(old);
  CRect strip(RoundToInt(0.005 * W), RoundToInt(H - u), W, H);
  // Example: with H 600, u 6 and an ascent of 12 the strip would start at 594, past 587, so it
  // moves up to 587 and the baseline falls on 599, the last row.
  if (strip.top > H - 1 - (int)tm.tmAscent) {
    strip.top = H - 1 - (int)tm.tmAscent;
    strip.bottom = strip.top + (int)tm.tmHeight;
  }
  DrawTextAligned(dc, L"Version " + version + L"." + EditionCode(), strip, &fontB, text, 0, (COLORREF)-1);
}

// The child's picture must already be in m_MemDC: the badge is drawn over it there, and the small
// window then copies the blended pixels. Mask types other than 0, 4 and 9 draw nothing.
void CSumWnd::DrawMaskIcon(int maskType, int small, int index)
{
  if (index < 0 || index >= 6 || !m_pDispWnd[index]) return;
  static const int kTotal[6] = {345, 346, 347, 348, 349, 350};
  static const int kHoTotal[6] = {339, 341, 342, 340, 343, 344};
  static const int kNoDefocus[6] = {439, 440, 441, 442, 443, 444};
  const int(*ids)[6] = maskType == 0 ? &kTotal : maskType == 4 ? &kHoTotal : maskType == 9 ? &kNoDefocus : nullptr;
  if (!ids) return;
  // The child's place in this picture: its screen rectangle is right only at the screen origin.
  CRect R;
  m_pDispWnd[index]->GetWindowRect(&R);
  ScreenToClient(&R);
  // Leaves room for two buttons: a child 600 wide gives 35 each, so the badge ends 72 pixels from
  // its right edge; one 400 wide would give 23 and takes the minimum of 25.
  const int a = std::max(25, RoundToInt(0.058 * R.Width()));
  RegisterDisplayPictures();
  CBasicImage badge;
  if (!badge.LoadFromResource(ButtonPictureId(*ids, small, m_ScreenWidth)) || !badge.HasPixels()) return;
  const int x = R.right - 2 * a - 2, y = R.bottom - 2;
  m_MemDC.DrawImage(badge, x, y, 2, 2, TRUE);

  CRect place(x - badge.m_width, y - badge.m_height, x, y);
  place.IntersectRect(place, R);
  if (place.IsRectEmpty()) return;
  CMemWnd& shown = m_Badges[index];
  // A badge window is reused while its size stays the same. When the size differs it is destroyed
  // and created again, so that its memory picture matches the pixels copied below.
  if (shown.GetSafeHwnd() && (shown.m_w != place.Width() || shown.m_h != place.Height())) shown.DestroyWindow();
  if (!shown.GetSafeHwnd() && !shown.Create(place, this)) return;
  shown.MoveWindow(place, FALSE);
  shown.m_MemDC.BitBlt(0, 0, place.Width(), place.Height(), &m_MemDC, place.left, place.top, SRCCOPY);
  shown.SetWindowPos(wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  shown.Invalidate(FALSE);
}

// With limit 2800 the last grid value is 2500. Between them the nearer wins and a tie goes to the
// limit: 2600 gives 2500, 2650 gives 2800. Up to 2500 the radius rounds to the nearest 500, halves
// upward: 1250 gives 1500, 1240 gives 1000. A radius above the limit gives the limit.
int CSumWnd::SnapZoneRadius(int radius, int limit)
{
  const int k = limit - limit % 500;
  if (limit - radius < limit - k) return radius - k < limit - radius ? k : limit;
  const int rest = radius % 500;
  if (rest == 0) return radius;
  return rest >= 250 ? radius - rest + 500 : radius - rest;
}

void CSumWnd::Rebuild()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int alone = RebuiltAlone();
  CRect before[6];
  // The places have to be read before CreateChildDisplay, which may replace the windows they are
  // measured from.
  GetChildPlaces(before);
  CreateChildDisplay();
  // The others' pictures are in the screen's already; a sub-display that appeared, went or
  // moved leaves background to be drawn.
  CRgn changed;
  // PaintChildrenInPlace also draws, so it is called last, once the replaced cell is known and had
  // a visible place.
  const BOOL inPlace = alone >= 0 && alone < 6 && !before[alone].IsRectEmpty() && PaintChildrenInPlace(before, changed);
  ShowChanged(inPlace, changed);
  SetArrowCursor();
}

LRESULT CSumWnd::OnChildButtonDown(WPARAM wParam, LPARAM)
{
  const int slot = SlotOf(wParam);
  if (slot >= 0) m_Active = slot;
  return 0;
}

LRESULT CSumWnd::OnChildRButtonUp(WPARAM, LPARAM lParam)
{
  // The menu outlives its tracking and is deleted at the next right click or with the screen.
  delete m_pMenu;
  m_pMenu = new CXPMenu;
  BuildContextMenu();
  // The sender packs x in the high word and y in the low one, the reverse of a mouse message:
  // 0x00640032 means x 100, y 50.
  const int x = (int)(((DWORD)lParam >> 16) & 0xFFFF), y = (int)((DWORD)lParam & 0xFFFF);
  m_pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, this);
  return 0;
}

LRESULT CSumWnd::OnMapCursor(WPARAM wParam, LPARAM lParam)
{
  // The sender is left out, so only the other displays are told of the cursor position.
  for (CMemWnd* d : m_pDispWnd)
    if (d && (WPARAM)d != wParam) d->PostMessage(WM_MAP_CURSOR, 0, lParam);
  return 0;
}

namespace {
// The next lower multiple of 500 below v, as the zone buttons step down.
int StepDown(int v)
{
  // 2750 gives 2500, 2500 gives 2000, and from 1000 down the result is 500, the smallest zone.
  if (v <= 1000) return 500;
  return v % 500 ? v - v % 500 : v - 500;
}

void EnableButton(CMemWnd* sub, bool larger)
{
  // Sub-displays of another class, and empty slots, have no zone buttons and are passed over.
  auto* d = dynamic_cast<CDispWnd*>(sub);
  CBtn* b = d ? (larger ? d->m_ZoneLargerButton : d->m_ZoneSmallerButton) : nullptr;
  if (!b) return;
  b->m_Enabled = 1;
  b->Repaint();
}
}  // namespace

LRESULT CSumWnd::OnZoneDecrease(WPARAM wParam, LPARAM)
{
  const int slot = SlotOf(wParam);
  if (slot >= 0) m_Active = slot;
  CMapSettings* rec = ActiveRecord();
  if (slot >= 0) EnableButton(m_pDispWnd[slot], true);
  // On both-eye screens cells 0 and 3 do not hold the zone being stepped; cells 1 and 4 stand in
  // for them.
  if (m_BothEyes) {
    if (m_Active == 3) m_Active = 4;
    if (m_Active == 0) {
      m_Active = 1;
      rec = m_pMapSettings ? &m_pMapSettings[1] : nullptr;
    }
  }
  const bool paired = m_TwoExams || m_BothEyes;
  double M = g_MaxZoneRadius;
  if (paired) {
    if (m_Active <= 2) {
      M = g_MaxZoneRadius1;
    } else {
      M = g_MaxZoneRadius2;
      rec = m_pMapSettings ? &m_pMapSettings[m_Active] : nullptr;
    }
    g_MaxZoneRadius = M;
  }
  CMapSettings* z = m_UsePrivateRecord ? &m_PrivateMapSettings : rec;
  if (!z) return 0;
  const int old = z->zoneRadius;
  if (old <= 500) return 0;
  // A radius above the limit is first brought down to it and then stepped: 3000 with a limit of
  // 2800 gives 2500.
  int zone = old > M ? RoundToInt(M) : old;
  if (!paired && m_LensIndex) {
    zone = zone % 500 ? zone - zone % 500 : zone - 500;
    if (zone <= 1250) zone = 1250;
  } else {
    zone = StepDown(zone);
    if (paired && m_ZoneStepA == 0) {
      const double own = m_Active < 3 ? g_MaxZoneRadius1 : g_MaxZoneRadius2;
      const double other = m_Active < 3 ? g_MaxZoneRadius2 : g_MaxZoneRadius1;
      // The step stops at the other exam's limit when it would jump over it, so both can be seen
      // at the same zone. With limits 3000 and 2700, a press at 3000 gives 2700 instead of 2500,
      // and the next one 2500.
      if (own > other && zone < other && other < old) zone = RoundToInt(other);
    }
  }
  z->zoneRadius = zone;
  FinishZoneStep(zone);
  return 0;
}

LRESULT CSumWnd::OnZoneIncrease(WPARAM wParam, LPARAM)
{
  const int slot = SlotOf(wParam);
  if (slot >= 0) m_Active = slot;
  if (m_BothEyes) {
    if (m_Active == 3) m_Active = 4;
    if (m_Active == 0) m_Active = 1;
  }
  CMapSettings* rec = ActiveRecord();
  if (slot >= 0) EnableButton(m_pDispWnd[slot], false);
  CMapSettings* z = m_UsePrivateRecord ? &m_PrivateMapSettings : rec;
  int zone;
  if (!m_TwoExams && !m_BothEyes) {
    if (!z || z->zoneRadius >= g_MaxZoneRadius) return 0;
    // The lens-index minimum of 1250 is off the grid, so its first step goes to 1500; other radii
    // grow by a full 500 up to the limit.
    zone = m_LensIndex && z->zoneRadius == 1250 ? 1500 : z->zoneRadius + 500;
    if (zone >= g_MaxZoneRadius) zone = RoundToInt(g_MaxZoneRadius);
  } else {
    const bool first = m_Active < 3;
    const double M = first ? g_MaxZoneRadius1 : g_MaxZoneRadius2;
    if (!first) z = m_pMapSettings ? &m_pMapSettings[m_Active] : nullptr;
    g_MaxZoneRadius = M;
    if (!z || z->zoneRadius >= M) return 0;
    const int old = z->zoneRadius;
    const double own = M, other = first ? g_MaxZoneRadius2 : g_MaxZoneRadius1;
    const bool toGrid = m_ZoneStepA == 0 || (m_ZoneStepA == 1 && m_ZoneStepB == 1 && own > other);
    // On the grid 2700 goes to 3000, otherwise to 3200.
    zone = toGrid && old % 500 ? old - old % 500 + 500 : old + 500;
    // With limits 3200 and 2700, presses from 2500 on the grid give 2700, 3000 and then 3200.
    if (own > other && old < other && other < zone) zone = RoundToInt(other);
    if (zone > g_MaxZoneRadius) zone = RoundToInt(g_MaxZoneRadius);
  }
  z->zoneRadius = zone;
  FinishZoneStep(zone);
  return 0;
}

// Linked screens write the zone to records 0 to 3 unless the active cell is an inlay zone, which
// keeps its radius to itself.
void CSumWnd::FinishZoneStep(int zone)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const bool inlay = m_Active >= 0 && m_Active < 6 && m_InlayZone[m_Active] == 1;
  if (m_ZoneLinked && m_pMapSettings) {
    if (!inlay)
      for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = zone;
    if (m_Active >= 0 && m_Active < 6 && m_pMapSettings[m_Active].normalSize) {
      // m_Active is itself the loop counter, so each CreateChildDisplay call sees the cell to
      // build as the active one. Inlay cells are skipped, and the counter stands at 4 afterwards.
      for (m_Active = 0; m_Active < 4; ++m_Active)
        if (m_InlayZone[m_Active] != 1) CreateChildDisplay();
    } else {
      CreateChildDisplay();
    }
  } else {
    if (m_LensIndex && m_pMapSettings)
      for (int i = 0; i < 4; ++i) m_pMapSettings[i].zoneRadius = zone;
    CreateChildDisplay();
  }
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

LRESULT CSumWnd::OnCorrectionCycle(WPARAM wParam, LPARAM)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int slot = SlotOf(wParam);
  if (slot >= 0) m_Active = slot;
  CMapSettings* rec = ActiveRecord();
  // Two-exam screens keep the correction in record 0, so a press in another cell is redirected
  // there.
  if (m_TwoExams && m_Active != 0) {
    rec = m_pMapSettings ? &m_pMapSettings[0] : nullptr;
    m_Active = 0;
  }
  CMapSettings* z = m_UsePrivateRecord ? &m_PrivateMapSettings : rec;
  if (!z) {
    SetArrowCursor();
    return 0;
  }
  const int type = GetMaskType(z->mask);
  // The cycle runs from higher-order total to total, to total without defocus and back; a mask of
  // any other type enters it at higher-order total.
  SetMask(z->mask, type == SettingsMask::HoTotal ? SettingsMask::Total
                   : type == SettingsMask::Total ? SettingsMask::TotalNoDefocus
                                                 : SettingsMask::HoTotal);
  Rebuild();
  return 0;
}
