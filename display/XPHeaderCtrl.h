// The owner-drawn column header of the system's lists: hover look and the sort column's
// colour and arrow.
#pragma once

#include "platform/ui/ListCtrl.h"

class CXPHeaderCtrl : public CHeaderCtrl {
public:
  int m_Count = 0;
  int m_SortShown = 0;
  int m_SortColumn = 0;
  int m_SortAscending = 1;
  CFont* m_pFont = nullptr;
  int m_Tracking = 0;
  int m_HotItem = -1;

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
};
