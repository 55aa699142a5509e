// Chooses which of the source exams of an averaged display lends its eye image: the exams of the
// source list that the mode names, one image at a time. It stores nothing.
#pragma once

#include "database/ExamSourceLists.h"
#include "display/Btn.h"
#include "display/ImgInfoWnd.h"
#include "platform/ui/Dialog.h"

class CWFExam;

class CSelectImgDlg : public CDialog {
public:
  enum { IDD = 358 };
  // Modes 0 and 3 take the both-eye right-eye list, 1 and 5 the left-eye one, 4 and 6 the
  // comparison lists of the right and the left eye.
  CSelectImgDlg(CWnd* parent, int mode);
  ~CSelectImgDlg() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnPrevImage();
  void OnNextImage();

  GUID m_selectedId = GUID_NULL;
  // The exams that loaded, in list order: loading stops at the first that does not, and only
  // those before it are offered.
  int m_count = 0;
  GUID m_examIds[kMaxSourceExams] = {};
  CWFExam* m_exams[kMaxSourceExams] = {};
  int m_index = 0;
  CBtn m_prevButton;
  CBtn m_nextButton;
  CImgInfoWnd m_image;

private:
  void DrawImage();
  void FreeExams();
};
