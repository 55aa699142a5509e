// A tab strip over a page area: the pages are windows of their own that the owner shows and
// hides; a change of tab reaches the parent as WM_NOTIFY TCN_SELCHANGE.
#pragma once

#include "platform/ui/Wnd.h"

enum : int { TCN_SELCHANGE = -551 };

class CTabCtrl : public CWnd {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Inserts a tab before index (or at the end); its index, -1 on failure.
  int InsertItem(int index, LPCTSTR text);
  int GetItemCount() const;
  int GetCurSel() const;
  // Selects a tab as a click does not: without a notification. The previous tab, -1 when none.
  int SetCurSel(int index);
  // Selects a tab as the user does: the parent is notified.
  void ClickTab(int index);
  // Height in pixels of the strip of tab headers.
  int GetStripHeight() const;
};
