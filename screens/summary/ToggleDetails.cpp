#include "screens/summary/ToggleDetails.h"

#include "display/Btn.h"
#include "display/DispWnd.h"
#include "screens/summary/DetailDisplayHooks.h"
#include "screens/summary/SumWnd.h"

LRESULT ToggleSummaryDetails(CSumWnd& screen, WPARAM sender)
{
  if (!screen.m_pMapSettings) return 0;
  for (int i = 0; i < 4; ++i) {
    if (!screen.m_pDispWnd[i] || (WPARAM)screen.m_pDispWnd[i] != sender) continue;
    CMapSettings& record = screen.m_pMapSettings[i];
    record.rmsMode = record.rmsMode ? 0 : 1;
    auto* child = dynamic_cast<CDispWnd*>(screen.m_pDispWnd[i]);
    if (!child) return 0;
    if (g_RmsCompactSetter) g_RmsCompactSetter(child, record.rmsMode);
    if (CBtn* button = child->m_DetailsButton) {
      static const int kHidden[6] = {387, 388, 389, 393, 394, 395};
      static const int kShown[6] = {390, 391, 392, 396, 397, 398};
      button->SetTip(record.rmsMode ? L"Show Details" : L"Hide Details");
      button->SetImage(ButtonPictureId(record.rmsMode ? kHidden : kShown, record.normalSize,
                                       GetSystemMetrics(SM_CXSCREEN)));
      button->Repaint();
    }
    child->RepaintMemDC();
    child->Invalidate(FALSE);
    child->UpdateWindow();
    return 0;
  }
  return 0;
}
