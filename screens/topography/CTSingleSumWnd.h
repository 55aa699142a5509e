// The summary screen of one corneal topography exam: four sub-displays in a two-by-two block,
// any of them enlarged over the block, and the CT exam panel in a third column. The same class
// serves the five CT displays of the main window, told apart by the screen index.
#pragma once

#include "screens/summary/SumWnd.h"

class CCTExam;
struct CTPrebuilt;

enum : UINT { ID_CT_RETURN_TO_DEFAULT = 351 };

// The four cells of a two-by-two block, the panel column right of it (m_Rect[4]) and the large
// rectangle over the block, from the screen's size.
void LayOutCTScreen(CSumWnd& screen);

class CCTSingleSumWnd : public CSumWnd {
public:
  // records: four consecutive display records, changed in place. exam is not owned; without one
  // the screen shows its header and title only.
  CCTSingleSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam, CMapSettings* records,
                  int screenIndex);
  ~CCTSingleSumWnd() override;

  CCTExam* ctExam;
  int screenIndex;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"CT Summary Display"; }
  void BuildContextMenu() override;
  void ToggleLargeWindow() override;

  // The defaults of screen 0 (by sub-display) and of screen 2 for the active record.
  bool IsSummaryDisplayAtDefault();
  bool IsElevationDisplayAtDefault();
  void OnReturnToDefault();
  LRESULT OnOkulix(WPARAM wParam, LPARAM lParam);
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // Child i from its record, taking over the costly part when it was computed beforehand.
  void BuildChild(int i, CTPrebuilt* prebuilt);
  // The four children built and drawn, with the screen.
  void OpenFourChildren();
  void DeleteChildren();
  // All four, drawn with the screen (true), or the active one alone when it is enlarged.
  bool BuildChildren(bool all);
  void Refresh(bool repaint = true);
};
