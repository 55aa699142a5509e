#include "screens/topography/CTSingleCmpWnd.h"

#include "exam/CTExam.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/CTScreenParts.h"
#include "screens/topography/CTSingleSumWnd.h"

#include <algorithm>

CCTSingleCmpWnd::CCTSingleCmpWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* a, CCTExam* b,
                                 CMapSettings* record)
    : CSumWnd(parent, rect, patient, record), examA(a), examB(b)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The summary screen's grid with the rows turned: three cells above, the two panels below.
  LayOutCTScreen(*this);
  const RECT upperLeft = m_Rect[0], lowerLeft = m_Rect[1], upperMiddle = m_Rect[2], lowerMiddle = m_Rect[3];
  const RECT column = m_Rect[4];
  m_Rect[1] = upperMiddle;
  m_Rect[2] = CRect(column.left, upperLeft.top, column.right, upperLeft.bottom);
  m_Rect[3] = CRect(0, 0, 0, 0);
  m_Rect[4] = lowerLeft;
  m_Rect[5] = lowerMiddle;
  m_LargeRect = CRect(0, 0, 0, 0);
  g_MaxZoneRadius = SmallerCornealRadius(a, b);
  m_Active = 0;
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0;
  CreatePanelDetailsButton(*this, 0, m_Rect[4], compact);
  CreatePanelDetailsButton(*this, 1, m_Rect[5], compact);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CCTSingleCmpWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0;
  DrawCTPanel(*this, examA, m_Rect[4], compact);
  DrawCTPanel(*this, examB, m_Rect[5], compact);
}

void CCTSingleCmpWnd::CreateChildDisplay()
{
  if (m_pMapSettings) CreateCTCompareChildren(*this, examA, examB);
}

void CCTSingleCmpWnd::BuildContextMenu()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !m_pMenu) return;
  AppendCTDisplayMenu(*this, *rec, true, !(g_MaxZoneRadius > 700.0));
  if (!IsRecordAtDefault()) {
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(ID_CT_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
  }
}

bool CCTSingleCmpWnd::IsRecordAtDefault() { return !m_pMapSettings || IsPairedDefault(*m_pMapSettings, MAP_AXIAL); }

void CCTSingleCmpWnd::OnReturnToDefault()
{
  if (!m_pMapSettings) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WritePairedDefault(*m_pMapSettings, MAP_AXIAL);
  CreateChildDisplay();
  RefreshCTScreen(*this);
}

void CCTSingleCmpWnd::OnPanelDetails() { FlipPanelDetails(*this); }

bool CCTSingleCmpWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  switch (msg) {
    case WM_VIEW_ROTATED:
    case WM_SCALE_MIDDLE_SET:
    case WM_SCALE_STEP_SET:
    case WM_ZOOM_CHANGED: result = PairComparison(*this, msg, wParam, lParam); return true;
    case WM_TOGGLE_DETAILS: result = ToggleComparisonDetails(*this, wParam); return true;
    default: break;
  }
  using namespace korvane::ui;
  using V = CCTSingleCmpWnd;
  static const MessageMap<V> map{
      MapCommand(ID_CT_RETURN_TO_DEFAULT, &V::OnReturnToDefault),
      MapCommand(ID_CT_PANEL_DETAILS, &V::OnPanelDetails),
      MapCommand(ID_CT_PANEL_DETAILS2, &V::OnPanelDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
