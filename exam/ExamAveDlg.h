// Turns several stored wavefront exams of one eye into one new averaged exam: the operator
// describes it and picks the exam whose eye image and scan points it takes; OK reloads and
// reprocesses the exams, averages, saves and writes the side file of the averaged coefficients.
#pragma once

#include "display/Btn.h"
#include "display/ImgInfoWnd.h"
#include "exam/ExamDlgShared.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CExam;

class CExamAveDlg : public CDialog {
public:
  enum { IDD = 351 };
  // The exams (wavefront exams of the caller, 2 to 1,024) are only read.
  CExamAveDlg(CWnd* parent, CExam* const* exams, int count);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnNewClinic() { m_lists.NewClinic(this); }
  void OnEditClinic() { m_lists.EditClinic(this); }
  void OnNewPhysician() { m_lists.NewPhysician(this); }
  void OnEditPhysician() { m_lists.EditPhysician(this); }
  void OnNewOperator() { m_lists.NewOperator(this); }
  void OnEditOperator() { m_lists.EditOperator(this); }
  void OnPreviousImage();
  void OnNextImage();
  void FillClinicList(const GUID& wanted) { m_lists.FillClinicList(wanted); }
  void FillPhysicianList(const GUID& wanted) { m_lists.FillPhysicianList(wanted); }
  void FillOperatorList(const GUID& wanted) { m_lists.FillOperatorList(wanted); }

  std::vector<CExam*> m_exams;
  int m_count;
  int m_index = 0;
  CBtn m_previousButton;
  CBtn m_nextButton;
  CImgInfoWnd m_preview;

private:
  void DrawPreview();
  CButton m_preop, m_postop, m_unspecified;
  CExamRecordLists m_lists;
  CEdit m_notes;
};
