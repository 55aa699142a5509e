// Picks a wavefront and a topography exam of the fellow eye for the combined displays; exams
// taken together as a linked pair select each other.
#pragma once

#include "display/ImgInfoWnd.h"
#include "display/XPListCtrl.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CMFont;
class CPatient;

class CSelectTwoExamDlg : public CDialog {
public:
  enum { IDD = 304 };
  // marks: per exam-header index the caller's mark text (" ." for an exam whose linked exam is
  // stored); indexes beyond it have none.
  CSelectTwoExamDlg(CWnd* parent, const CPatient* patient, int eye, CMFont* font, int wfCount, int ctCount,
                    const std::vector<CString>& marks);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnClickList(NMHDR* nm, LRESULT* result);
  void OnRClickList(NMHDR* nm, LRESULT* result);
  void OnDblClkList(NMHDR* nm, LRESULT* result);
  void OnHotTrackList(NMHDR* nm, LRESULT* result);
  void OnMouseMove(UINT flags, CPoint point) override;

  GUID m_wfExamId = GUID_NULL;
  GUID m_ctExamId = GUID_NULL;
  int m_eye;
  CMFont* m_font;
  int m_wfCount;
  int m_ctCount;
  int m_preselect;
  // One entry per exam header of the patient, however many there are.
  std::vector<CString> m_marks;
  std::vector<int> m_imageCounts;
  std::vector<double> m_scanDiameters;
  CXPListCtrl m_wfList;
  CXPListCtrl m_ctList;
  CStatic m_wfLabel, m_ctLabel, m_wfCountLabel, m_ctCountLabel;
  CImgInfoWnd m_preview;
  int m_hoverList = 0;
  int m_hoverRow = -1;
  int m_listScreenLeft = 0;
  int m_ctListTop = 0;
  int m_numberColumnWidth = 0;

private:
  CXPListCtrl* ListOf(const NMHDR* nm);
  CXPListCtrl& Other(CXPListCtrl& list) { return &list == &m_wfList ? m_ctList : m_wfList; }
  // Highlights in B the partner of A's marked exam, or clears B's highlight.
  void ClickLogic(CXPListCtrl& a);
  // The linked exam of a row's exam; false (with the message shown) when it does not load.
  bool LinkedExamOf(CXPListCtrl& list, int row, GUID& examId, GUID& linked);
  CButton m_ok;
  CButton m_cancel;
};
