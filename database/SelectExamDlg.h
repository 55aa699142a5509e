// Picks stored exams of the current patient of one kind and one eye: one wavefront exam, several
// to average, or one topography exam. It changes nothing in the database.
#pragma once

#include "database/ExamSourceLists.h"
#include "display/ImgInfoWnd.h"
#include "display/XPListCtrl.h"
#include "platform/ui/Dialog.h"

class CMFont;
class CPatient;

class CSelectExamDlg : public CDialog {
public:
  enum { IDD = 114 };
  CSelectExamDlg(CWnd* parent, const CPatient* patient, int currentNumber, int examType, int eye, CMFont* font);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnHotTrackList(NMHDR* nm, LRESULT* result);
  void OnDblClkList(NMHDR* nm, LRESULT* result);
  void OnMouseMove(UINT flags, CPoint point) override;

  GUID m_selectedId = GUID_NULL;
  int m_selectedCount = 0;
  GUID m_selectedIds[kMaxSourceExams] = {};
  int m_currentNumber;
  int m_examType;
  int m_eye;
  CMFont* m_font;
  CXPListCtrl m_list;
  CImgInfoWnd m_preview;
  int m_hoverRow = -1;
  int m_listScreenLeft = 0;
  int m_dialogHeight = 0;
  int m_numberColumnWidth = 0;

private:
  CButton m_ok;
  CButton m_cancel;
};
