// The patient page's list as a click leaves it, for the tests and benchmarks that drive it.
#pragma once

#include "app/MainWnd.h"
#include "database/Database.h"

// Only the patient's row selected and marked, as a click on it leaves it; false when he is not
// listed.
inline bool MarkOnlyPatient(CMainWnd& main, const GUID& id)
{
  CXPListCtrla& list = main.m_PatientList;
  bool found = false;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    const bool mine = theDatabase.m_patients[(int)list.GetItemData(r)].id == id;
    list.SetItemState(r, mine ? (UINT)(LVIS_SELECTED | LVIS_FOCUSED) : 0u, LVIS_SELECTED | LVIS_FOCUSED);
    if (mine) list.SetSelectionMark(r);
    found = found || mine;
  }
  return found;
}
