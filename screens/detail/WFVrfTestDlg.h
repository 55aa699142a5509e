// The full-screen dialog of a camera-alignment pass: the test exam in the verification display,
// "WF Exam Again" for the next pass and "Cancel" to end them; Left and Right step the points
// whichever control has the focus.
#pragma once

#include "platform/ui/Dialog.h"

class CWFExam;
class CWFVrfTestWnd;

enum : UINT { IDC_VRF_EXAM_AGAIN = 8434 };

class CWFVrfTestDlg : public CDialog {
public:
  enum { IDD = 463 };
  explicit CWFVrfTestDlg(CWnd* parent);
  ~CWFVrfTestDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  CButton examAgainButton;
  CButton cancelButton;
  int screenWidth = 0;
  int screenHeight = 0;
  CWFExam* exam = nullptr;  // not owned
  CWFVrfTestWnd* testWindow = nullptr;  // owned while the dialog runs

private:
  void OnExamAgain();
  void DeleteTestWindow();
};

// The camera-alignment pass's review: the dialog on the exam, modally; IDOK asks for another exam.
int RunWFVrfTestDlg(CWnd* parent, CWFExam* exam);
