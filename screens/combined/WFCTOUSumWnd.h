// The both-eye overview of wavefront and topography: for each eye one corneal display, two
// wavefront displays and four text blocks, the right eye in the left half.
#pragma once

#include "screens/summary/SumWnd.h"

class CCTExam;
class CEyeWnd;
class CWFExam;

// The eye window of the overview's maps and images; one place to change what it is.
CEyeWnd* CreateOverviewEyeWnd(const RECT& rect, CWnd* parent, int fieldRadius);

class CWFCTOUSumWnd : public CSumWnd {
public:
  static constexpr UINT kReturnToDefault = 351;
  static constexpr UINT kCornealOnly = 386;

  // wfB and ctB are the other eye's pair (both or neither); records are the four stored ones.
  CWFCTOUSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wfA, CWFExam* wfB, CCTExam* ctA,
                CCTExam* ctB, CMapSettings* records);
  ~CWFCTOUSumWnd() override;

  CWFExam* m_pWFExamOD = nullptr;
  CWFExam* m_pWFExamOS = nullptr;
  CCTExam* m_pCTExamOD = nullptr;
  CCTExam* m_pCTExamOS = nullptr;
  // Records 0-3 mirror the stored group; 4 and 5 (the left eye's zones, masks and flags) are
  // this screen's own: the stored group has no room for them.
  CMapSettings m_Records[6]{};
  CMapSettings* m_pStored;
  int m_XE = 0, m_XD = 0, m_YB = 0;
  int m_WFFieldRadius = 5000;  // of the wavefront map windows: the larger fitted radius, whole mm up
  RECT m_EyeLabel[2] = {}, m_WFBlock[2] = {}, m_CTBlock[2] = {}, m_Complaints[2] = {}, m_Angles[2] = {};

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override;
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"OU WF and CT Overview"; }
  void BuildContextMenu() override;

  // Whether the record of display column (0-2) is at its defaults.
  bool IsDefaultColumn(int column);
  void OnReturnToDefault();
  void OnCornealOnly();

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Layout();
  void CreateWavefrontPair(int eye, double zone);
  void CreateCornealDisplay(int eye);
  void ShareScales();
  void Store();
  void Refresh();
  LRESULT OnScaleMiddleSet(WPARAM sender);
  LRESULT OnScaleStepSet(WPARAM sender);
};
