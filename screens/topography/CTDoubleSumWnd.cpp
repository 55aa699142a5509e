#include "screens/topography/CTDoubleSumWnd.h"

#include "exam/CTExam.h"
#include "screens/summary/ToggleDetails.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/CTScreenParts.h"
#include "screens/topography/CTSingleSumWnd.h"

#include <algorithm>

namespace {
bool IsRightEye(const CCTExam& exam) { return exam.m_header.eye == 1 || exam.m_header.eye == 4; }
}  // namespace

CCTDoubleSumWnd::CCTDoubleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam1, CCTExam* exam2,
                                 CMapSettings* records)
    : CSumWnd(parent, rect, patient, records)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LayOutCTScreen(*this);
  // The panel column is split by the rows: the right eye's panel above, the left eye's below.
  const RECT column = m_Rect[4];
  m_Rect[4] = CRect(column.left, m_Rect[2].top, column.right, m_Rect[2].bottom);
  m_Rect[5] = CRect(column.left, m_Rect[3].top, column.right, m_Rect[3].bottom);
  for (CCTExam* e : {exam1, exam2})
    if (e) (IsRightEye(*e) ? odExam : osExam) = e;
  g_MaxZoneRadius = SmallerCornealRadius(odExam, osExam);
  if (m_pMapSettings)
    for (m_Active = 0; m_Active <= 2; m_Active += 2) CreateChildDisplay();
  m_Active = 0;
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0;
  if (odExam) CreatePanelDetailsButton(*this, 0, m_Rect[4], compact);
  if (osExam) CreatePanelDetailsButton(*this, 1, m_Rect[5], compact);
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CCTDoubleSumWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  const int compact = m_pMapSettings ? m_pMapSettings[0].hideDetails2 : 0;
  DrawCTPanel(*this, odExam, m_Rect[4], compact);
  DrawCTPanel(*this, osExam, m_Rect[5], compact);
}

CMapSettings* CCTDoubleSumWnd::GetActiveMapSettings()
{
  const int c = ActiveColumn();
  return m_pMapSettings && c >= 0 ? &m_pMapSettings[c] : nullptr;
}

void CCTDoubleSumWnd::CreateChildDisplay()
{
  const int c = ActiveColumn();
  if (m_pMapSettings && c >= 0) CreateCTDoubleChildren(*this, odExam, osExam, c);
}

void CCTDoubleSumWnd::BuildContextMenu()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !m_pMenu) return;
  AppendCTDisplayMenu(*this, *rec, true, !(g_MaxZoneRadius > 700.0));
  if (!IsColumnAtDefault()) {
    m_pMenu->AppendMenu(MF_SEPARATOR);
    m_pMenu->AppendItem(ID_CT_RETURN_TO_DEFAULT, 0, 0, L"Return to default", L"");
  }
}

bool CCTDoubleSumWnd::IsColumnAtDefault()
{
  CMapSettings* rec = GetActiveMapSettings();
  return !rec || IsPairedDefault(*rec, ActiveColumn() == 0 ? MAP_AXIAL : MAP_LOCAL_ROC);
}

void CCTDoubleSumWnd::OnReturnToDefault()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WritePairedDefault(*rec, ActiveColumn() == 0 ? MAP_AXIAL : MAP_LOCAL_ROC);
  CreateChildDisplay();
  RefreshCTScreen(*this);
}

void CCTDoubleSumWnd::OnPanelDetails() { FlipPanelDetails(*this); }

bool CCTDoubleSumWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  switch (msg) {
    case WM_VIEW_ROTATED:
    case WM_SCALE_MIDDLE_SET:
    case WM_SCALE_STEP_SET:
    case WM_ZOOM_CHANGED: result = PairBothEyes(*this, msg, wParam, lParam); return true;
    case WM_TOGGLE_DETAILS: result = ToggleBothEyeDetails(*this, wParam); return true;
    default: break;
  }
  using namespace korvane::ui;
  using V = CCTDoubleSumWnd;
  static const MessageMap<V> map{
      MapCommand(ID_CT_RETURN_TO_DEFAULT, &V::OnReturnToDefault),
      MapCommand(ID_CT_PANEL_DETAILS, &V::OnPanelDetails),
      MapCommand(ID_CT_PANEL_DETAILS2, &V::OnPanelDetails),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
