/*
 * Flips the details flag of summary-screen children and copies view values between paired
 * children. Each message handler gets its sender as a child's pointer in a WPARAM and looks it up
 * in m_pDispWnd; a sender found in none of the cells it checks ends with 0 and no change. A toggle
 * writes the flag to rmsMode in m_pMapSettings first, then hands it to the children through
 * ShowChildDetails. A pairing message goes from the found cell to CopyValue, which writes the
 * partner's field and repaints it.
 */
#include "screens/summary/ToggleDetails.h"

#include "display/Btn.h"
#include "display/DispWnd.h"
#include "display/EyeWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"

#include <utility>

int DetailsPictureId(int hidden, int normalSize)
{
  // The two tables run in parallel: each shown id is the hidden id at the same position plus 3
  // (387 and 390, 395 and 398). Reorder both together.
  static const int kHidden[6] = {387, 388, 389, 393, 394, 395};
  static const int kShown[6] = {390, 391, 392, 396, 397, 398};
  return ButtonPictureId(hidden ? kHidden : kShown, normalSize, GetSystemMetrics(SM_CXSCREEN));
}

const wchar_t* DetailsTip(int hidden) { return hidden ? L"Show Details" : L"Hide Details"; }

void ShowChildDetails(CDispWnd& child, int hidden, int normalSize)
{
  // The setter is a function pointer that may be null; the button then still changes its tip and
  // picture. It runs before the repaint below so that the child is drawn in its new form.
  if (g_RmsCompactSetter) g_RmsCompactSetter(&child, hidden);
  if (CBtn* button = child.m_DetailsButton) {
    button->SetTip(DetailsTip(hidden));
    button->SetImage(DetailsPictureId(hidden, normalSize));
    button->Repaint();
  }
  child.RepaintMemDC();
  child.Invalidate(FALSE);
  child.UpdateWindow();
}

void CreateExamDetailsButton(CSumWnd& screen, int slot, const RECT& panel, UINT id, int compact)
{
  CBtn& b = screen.m_Buttons[slot];
  const CRect rect(panel.right - 25, panel.top + 5, panel.right - 5, panel.top + 20);
  // Created without WS_VISIBLE, so the button stays hidden until ShowWindow below, when its tip
  // and picture are already set.
  b.Create(L"", L"", WS_CHILD, rect, &screen, id);
  b.m_Themed = 0;
  b.m_BkColor = 0;
  // The screen's picture must not paint over the button.
  CRgn cut;
  cut.CreateRectRgnIndirect(&rect);
  // CombineRgn allows the target to be a source as well. m_Rgn must already hold a region here,
  // and the local cut can go once it has been subtracted.
  screen.m_Rgn.CombineRgn(&screen.m_Rgn, &cut, RGN_DIFF);
  ShowExamDetailsButton(screen, slot, compact);
  b.ShowWindow(SW_SHOW);
}

void ShowExamDetailsButton(CSumWnd& screen, int slot, int compact)
{
  CBtn& b = screen.m_Buttons[slot];
  if (!b.GetSafeHwnd()) return;
  b.SetTip(DetailsTip(compact));
  b.SetImage(DetailsPictureId(compact, 1));
  b.Repaint();
}

LRESULT ToggleSummaryDetails(CSumWnd& screen, WPARAM sender)
{
  if (!screen.m_pMapSettings) return 0;
  for (int i = 0; i < 4; ++i) {
    // The null test comes first, so a sender of 0 can't match an empty cell.
    if (!screen.m_pDispWnd[i] || (WPARAM)screen.m_pDispWnd[i] != sender) continue;
    CMapSettings& record = screen.m_pMapSettings[i];
    // Any nonzero flag becomes 0. The record changes even when the cell's window is no CDispWnd;
    // the cast below then just skips the redraw.
    record.rmsMode = record.rmsMode ? 0 : 1;
    if (auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i])) ShowChildDetails(*child, record.rmsMode, record.normalSize);
    return 0;
  }
  return 0;
}

namespace {

// Markers for "no value", compared exactly, which works because a double holds 1e9 without
// rounding.
constexpr double kUnsetScale = 1e9;
constexpr LPARAM kUnsetRange = 1000000000;

int CellOf(const CSumWnd& screen, WPARAM sender, int cells)
{
  for (int i = 0; i < cells; ++i)
    if (screen.m_pDispWnd[i] && (WPARAM)screen.m_pDispWnd[i] == sender) return i;
  return -1;
}

// Whether the sender holds a value this message passes on (a comparison passes no unset one).
bool HasValue(UINT message, CMemWnd& from, LPARAM lParam, bool skipUnset)
{
  if (!skipUnset) return true;
  auto* eye = dynamic_cast<CEyeWnd*>(&from);
  switch (message) {
    // A sender that is no CEyeWnd has no middle or step and counts as unset.
    case WM_SCALE_MIDDLE_SET: return eye && eye->m_Middle != kUnsetScale;
    case WM_SCALE_STEP_SET: return eye && eye->m_Step != kUnsetScale;
    case WM_ZOOM_CHANGED: return lParam != kUnsetRange;
    default: return true;
  }
}

// The sender's value of this message into to, which is then drawn again, in the screen's
// picture too.
void CopyValue(CSumWnd& screen, UINT message, CMemWnd& from, CMemWnd* to, LPARAM lParam)
{
  if (!to) return;
  switch (message) {
    case WM_VIEW_ROTATED: {
      auto* f = dynamic_cast<CDispWnd*>(&from);
      auto* t = dynamic_cast<CDispWnd*>(to);
      if (!f || !t) return;
      t->m_RotZ = f->m_RotZ;
      t->m_RotX = f->m_RotX;
      break;
    }
    case WM_SCALE_MIDDLE_SET:
    case WM_SCALE_STEP_SET: {
      auto* f = dynamic_cast<CEyeWnd*>(&from);
      auto* t = dynamic_cast<CEyeWnd*>(to);
      if (!f || !t) return;
      if (message == WM_SCALE_MIDDLE_SET)
        t->m_Middle = f->m_Middle;
      else
        t->m_Step = f->m_Step;
      break;
    }
    case WM_ZOOM_CHANGED: {
      auto* t = dynamic_cast<CDispWnd*>(to);
      // The setter enables and repaints "Zoom in" by the display's own rule.
      if (!t || !g_RmsRangeSetter) return;
      g_RmsRangeSetter(t, (int)lParam);
      break;
    }
    default: return;
  }
  // Reached only after a value was written: each failed cast, missing setter or other message
  // returned above, so nothing is repainted in vain.
  screen.PaintChild(*to);
  to->Invalidate(FALSE);
  to->UpdateWindow();
}

}  // namespace

LRESULT PairBothEyes(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam)
{
  const int cell = CellOf(screen, sender, 4);
  if (cell < 0) return 0;
  // Flipping the lowest bit turns 2 into 3 and 3 into 2, so the partner of a cell from 0 to 3
  // stays in that range.
  CopyValue(screen, message, *screen.m_pDispWnd[cell], screen.m_pDispWnd[cell ^ 1], lParam);
  return 0;
}

LRESULT PairComparison(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam)
{
  const bool turn = message == WM_VIEW_ROTATED;
  // The narrower search keeps the difference cell from sending middle, step or range, and it keeps
  // 1 - cell below at 0 or 1.
  const int cell = CellOf(screen, sender, turn ? 3 : 2);
  if (cell < 0) return 0;
  CMemWnd& from = *screen.m_pDispWnd[cell];
  if (!HasValue(message, from, lParam, true)) return 0;
  if (turn) {
    for (int i = 0; i < 3; ++i)
      if (i != cell) CopyValue(screen, message, from, screen.m_pDispWnd[i], lParam);
  } else {
    CopyValue(screen, message, from, screen.m_pDispWnd[1 - cell], lParam);
  }
  return 0;
}

LRESULT PairCells(CSumWnd& screen, UINT message, WPARAM sender, LPARAM lParam, int a, int b)
{
  // Tries a to b, then b to a. Both indexes are checked in the first pass, so a cell of -1 ends
  // the call before any array access.
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    if (from < 0 || from >= 6 || to < 0 || to >= 6) return 0;
    if (!screen.m_pDispWnd[from] || (WPARAM)screen.m_pDispWnd[from] != sender) continue;
    CopyValue(screen, message, *screen.m_pDispWnd[from], screen.m_pDispWnd[to], lParam);
    return 0;
  }
  return 0;
}

LRESULT ToggleBothEyeDetails(CSumWnd& screen, WPARAM sender)
{
  const int cell = CellOf(screen, sender, 4);
  if (cell < 0 || !screen.m_pMapSettings) return 0;
  // Cells 0 and 1 share record 0, cells 2 and 3 share record 1. One flip therefore serves both
  // eyes, and neither can drift from the other.
  CMapSettings& record = screen.m_pMapSettings[cell / 2];
  record.rmsMode = record.rmsMode ? 0 : 1;
  for (int i : {cell, cell ^ 1})
    if (auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i])) ShowChildDetails(*child, record.rmsMode, 1);
  return 0;
}

LRESULT ToggleComparisonDetails(CSumWnd& screen, WPARAM sender)
{
  if (CellOf(screen, sender, 3) < 0 || !screen.m_pMapSettings) return 0;
  CMapSettings& record = screen.m_pMapSettings[0];
  record.rmsMode = record.rmsMode ? 0 : 1;
  for (int i = 0; i < 3; ++i)
    if (auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i])) ShowChildDetails(*child, record.rmsMode, 1);
  return 0;
}
