/*
 * Pages through the eye images of a list of source exams and returns the id of the exam whose
 * image is showing when OK is pressed. The constructor copies the ids from the global list that
 * the mode picks and loads the exams, which the dialog then owns until OK, Cancel or the
 * destructor frees them. The current index links the paging buttons, the drawing and the result.
 */
#include "database/SelectImgDlg.h"

#include "database/Database.h"
#include "database/EyeImageBrowsing.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"

#include <algorithm>

namespace {

const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"OK", 158, 136, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 85, 136, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CSelectImgDlg::IDD, L"Select eye image", L"MS Shell Dlg", 8, 275, 157,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// The eye picture's own frame, for the height of a dialog whose first exam has no image.
constexpr double kFrameAspect = 468.0 / 624.0;

void SourceList(int mode, const GUID*& ids, int& count)
{
  switch (mode) {
  case 0: case 3: ids = g_BothEyeSourceIdsOD; count = g_BothEyeSourceCountOD; break;
  case 1: case 5: ids = g_BothEyeSourceIdsOS; count = g_BothEyeSourceCountOS; break;
  case 4: ids = g_CompareSourceIdsOD; count = g_CompareSourceCountOD; break;
  case 6: ids = g_CompareSourceIdsOS; count = g_CompareSourceCountOS; break;
  default: ids = nullptr; count = 0; break;
  }
  // The clamp keeps the constructor's loops inside the fixed arrays, whatever the global count
  // holds. An unknown mode yields 0, so its null pointer is never read.
  count = std::clamp(count, 0, kMaxSourceExams);
}

}  // namespace

CSelectImgDlg::CSelectImgDlg(CWnd* parent, int mode) : CDialog(kTemplate, parent)
{
  const GUID* ids = nullptr;
  int count = 0;
  SourceList(mode, ids, count);
  for (int i = 0; i < count; ++i) m_examIds[i] = ids[i];
  for (int i = 0; i < count; ++i) {
    auto* exam = new CWFExam;
    if (!theDatabase.LoadWFExam(m_examIds[i], *exam)) {
      // A failed exam is not yet in m_exams, so it must be deleted here. Stopping keeps the array
      // dense: if the third of four ids fails, m_count is 2 and the fourth is not tried.
      delete exam;
      ErrorBox(L"Failed to load exams.");
      break;
    }
    m_exams[m_count++] = exam;
  }
}

CSelectImgDlg::~CSelectImgDlg() { FreeExams(); }

// Clearing each pointer makes a second call harmless, which is needed because the destructor runs
// after OnOK or OnCancel has already freed the exams.
void CSelectImgDlg::FreeExams()
{
  for (CWFExam*& exam : m_exams) {
    delete exam;
    exam = nullptr;
  }
}

bool CSelectImgDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CSelectImgDlg> map{MapCommand(IDC_PREV_EYE_IMAGE, &CSelectImgDlg::OnPrevImage),
                                             MapCommand(IDC_NEXT_EYE_IMAGE, &CSelectImgDlg::OnNextImage)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSelectImgDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CRect window;
  GetWindowRect(&window);
  const int W = window.Width(), Hw = window.Height();
  const CEyeImage* first = m_count > 0 ? &m_exams[0]->m_eyeImage : nullptr;
  // The width test avoids a division by zero, and the cast keeps the ratio from being cut to an
  // integer. For a window 800 wide and the fallback ratio of 0.75, the image is 400 by 300.
  const double aspect =
      first && first->m_width > 0 ? (double)first->m_height / first->m_width : kFrameAspect;
  const int ih = RoundToInt(W * 0.5 * aspect);
  const int bh = RoundToInt(Hw * 0.1);
  CreateEyeImageButtons(this, W, m_prevButton, CRect(RoundToInt(W * 0.1), ih, RoundToInt(W * 0.2), ih + bh),
                        m_nextButton, CRect(RoundToInt(W * 0.8), ih, RoundToInt(W * 0.9), ih + bh), m_count > 1);
  m_index = 0;
  m_image.Create(CRect(RoundToInt(W * 0.25), bh, RoundToInt(W * 0.75), ih + bh), this);
  DrawImage();
  return FALSE;
}

void CSelectImgDlg::DrawImage()
{
  // Drawn when no exam loaded: index 0 is not below count 0, so m_exams is not read.
  static const CBasicImage kNoImage;
  DrawEyeThumbnail(m_image, m_index < m_count ? m_exams[m_index]->m_eyeImage : kNoImage);
}

void CSelectImgDlg::OnPrevImage()
{
  if (StepEyeImage(m_index, -1, m_count, m_prevButton, m_nextButton)) DrawImage();
}

void CSelectImgDlg::OnNextImage()
{
  if (StepEyeImage(m_index, 1, m_count, m_prevButton, m_nextButton)) DrawImage();
}

void CSelectImgDlg::OnOK()
{
  // With no exam loaded there is nothing to choose: the caller gets no GUID, as after Cancel.
  const bool chosen = m_index < m_count;
  // The id must be read before FreeExams, which deletes the exam it comes from.
  m_selectedId = chosen ? m_exams[m_index]->m_header.examId : GUID_NULL;
  FreeExams();
  EndDialog(chosen ? IDOK : IDCANCEL);
}

void CSelectImgDlg::OnCancel()
{
  FreeExams();
  EndDialog(IDCANCEL);
}
