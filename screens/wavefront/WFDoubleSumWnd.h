// Both eyes of a patient side by side: for each eye a wavefront or refraction map, the point
// spread function and the letter, and beneath them the eye's exam panel and its possible visual
// complaints. The two eyes share one zone while it fits both exams.
#pragma once

#include "screens/summary/SumWnd.h"

class CWFExam;

class CWFDoubleSumWnd : public CSumWnd {
public:
  // Either exam may be null; each goes to its eye's side whatever the order. records: the six
  // records, 0-2 for the right eye's cells and 3-5 for the left eye's.
  CWFDoubleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* first, CWFExam* second,
                  CMapSettings* records);

  CWFExam* rightExam = nullptr;
  CWFExam* leftExam = nullptr;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  // All six cells.
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Visual Function Analysis Display"; }
  void BuildContextMenu() override;

  bool IsActiveRecordAtDefault();
  void OnReturnToDefault();
  void OnToggleDetails();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // The zones and masks of the six records brought into step; the active index set on the
  // first rebuild.
  void SynchroniseZones();
  void Refresh();
};
