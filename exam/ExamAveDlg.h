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

class CExamAveDlg : public CExamRecordsDlg {
public:
  enum { IDD = 351 };
  // The exams (wavefront exams of the caller, 2 to 1,024) are only read.
  CExamAveDlg(CWnd* parent, CExam* const* exams, int count);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnPreviousImage();
  void OnNextImage();

  std::vector<CExam*> m_exams;
  int m_count;
  int m_index = 0;
  CBtn m_previousButton;
  CBtn m_nextButton;
  CImgInfoWnd m_preview;

private:
  void DrawPreview();
};
