// Both eyes' corneal topography on one screen: the right eye in the upper row, the left eye in
// the lower row, two map columns each showing one display for both eyes, and each eye's CT exam
// panel in the third column. A turn, scale or zoom on one eye's map is copied to the other's.
#pragma once

#include "screens/summary/SumWnd.h"

class CCTExam;

class CCTDoubleSumWnd : public CSumWnd {
public:
  // The exams (either may be null, neither owned) go to the rows by their eye; the second
  // replaces the first when both are of one eye. records: the two column records.
  CCTDoubleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam1, CCTExam* exam2,
                  CMapSettings* records);

  CCTExam* odExam = nullptr;
  CCTExam* osExam = nullptr;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  // Both cells of the active column.
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"OD/OS CT Summary Display"; }
  void BuildContextMenu() override;

  bool IsColumnAtDefault();
  void OnReturnToDefault();
  void OnPanelDetails();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  int ActiveColumn() const { return m_Active >= 0 && m_Active < 4 ? m_Active / 2 : -1; }
};
