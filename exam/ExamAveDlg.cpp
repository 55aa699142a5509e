/*
 * Lets the operator describe an averaged exam and step through the eye images of its sources, then
 * builds and stores it. The constructor keeps the non-null source pointers, and m_index names the
 * one on preview, whose eye image and scan points OnOK takes over. OnOK does not average the
 * objects it was given: it loads a fresh copy of each from the database by its exam id, processes
 * it and averages the copies. The note is checked before any of this.
 */
#include "exam/ExamAveDlg.h"

#include "database/Database.h"
#include "database/EyeImageBrowsing.h"
#include "exam/RecordFiles.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <memory>

namespace {

// The label above the preview needs an id of its own, since OnInitDialog looks it up to place the
// preview; the other static texts share -1.
constexpr UINT kImageLabel = 8295;
constexpr int kMaxExams = 1024;

const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
const DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Edit the infomation of this averaged exam:", 12, 10, 242, 13, SS_LEFT},
    {IDC_PREOP, ControlKind::Button, L" Preop", 12, 25, 53, 13, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IDC_POSTOP, ControlKind::Button, L" Postop", 12, 38, 57, 13, BS_AUTORADIOBUTTON},
    {IDC_UNSPECIFIED, ControlKind::Button, L" Unspecified", 12, 50, 79, 13, BS_AUTORADIOBUTTON},
    {-1, ControlKind::Static, L"Clinic", 12, 71, 25, 10, SS_LEFT | WS_GROUP},
    {IDC_CLINIC_LIST, ControlKind::ComboBox, L"", 68, 71, 145, 60, kList},
    {IDC_NEW_CLINIC, ControlKind::Button, L"New", 220, 71, 42, 18, kButton},
    {IDC_EDIT_CLINIC, ControlKind::Button, L"Edit", 263, 71, 42, 18, kButton},
    {-1, ControlKind::Static, L"Physician", 12, 89, 43, 10, SS_LEFT},
    {IDC_PHYSICIAN_LIST, ControlKind::ComboBox, L"", 68, 89, 145, 60, kList},
    {IDC_NEW_PHYSICIAN, ControlKind::Button, L"New", 220, 89, 42, 18, kButton},
    {IDC_EDIT_PHYSICIAN, ControlKind::Button, L"Edit", 263, 89, 42, 18, kButton},
    {-1, ControlKind::Static, L"Operator", 12, 108, 43, 10, SS_LEFT},
    {IDC_OPERATOR_LIST, ControlKind::ComboBox, L"", 68, 108, 145, 60, kList},
    {IDC_NEW_OPERATOR, ControlKind::Button, L"New", 220, 108, 42, 18, kButton},
    {IDC_EDIT_OPERATOR, ControlKind::Button, L"Edit", 263, 108, 42, 18, kButton},
    {-1, ControlKind::Static, L"Notes", 12, 134, 29, 10, SS_LEFT},
    {IDC_EXAM_NOTES, ControlKind::Edit, L"", 69, 134, 236, 38,
     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {kImageLabel, ControlKind::Static, L"Select a default eye image:", 13, 182, 242, 13, SS_LEFT},
    {IDCANCEL, ControlKind::Button, L"Cancel", 75, 326, 71, 18, kButton},
    {IDOK, ControlKind::Button, L"OK", 192, 326, 71, 18, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CExamAveDlg::IDD, L"WF Averaged Exam", L"MS Shell Dlg", 8, 331, 351,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

void Failed() { InfoBox(L"Averaged exam creating is failed"); }

}  // namespace

CExamAveDlg::CExamAveDlg(CWnd* parent, CExam* const* exams, int count)
    : CExamRecordsDlg(kTemplate, parent), m_count(std::clamp(count, 0, kMaxExams))
{
  // Null entries are dropped, and m_count is then set to what was kept, so each index below
  // m_count has an exam. Three entries with one null leave m_count at 2.
  for (int i = 0; i < m_count; ++i)
    if (exams[i]) m_exams.push_back(exams[i]);
  m_count = (int)m_exams.size();
}

void CExamAveDlg::DoDataExchange(CDataExchange* dx)
{
  CExamRecordsDlg::DoDataExchange(dx);
}

bool CExamAveDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  using D = CExamAveDlg;
  static const MessageMap<D> map{
      MapCommand(IDC_PREV_EYE_IMAGE, &D::OnPreviousImage), MapCommand(IDC_NEXT_EYE_IMAGE, &D::OnNextImage)};
  // Ctrl+E is translated as in the exam dialog, but nothing here answers its command.
  return map.Dispatch(this, msg, wParam, lParam, result) || CExamRecordsDlg::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CExamAveDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  ShowDescription(m_count > 0 ? &m_exams[0]->m_header : nullptr);
  m_notes.SetWindowText(L"Averaged Exam");
  m_notes.SetFocus();
  ApplyDatabaseWritable(*this);
  SetWindowText(L"Averaged Exam");

  CRect window;
  GetWindowRect(&window);
  // Sizes come from the outer window, so positions scale with it: a width of 500 puts the buttons
  // at 50 to 100 and 400 to 450, with the preview between them at 125 to 375.
  const int W = window.Width(), H = window.Height();
  const int top = RoundToInt(H * 0.8), bottom = RoundToInt(H * 0.85);
  CreateEyeImageButtons(this, W, m_previousButton, CRect(RoundToInt(W * 0.1), top, RoundToInt(W * 0.2), bottom),
                        m_nextButton, CRect(RoundToInt(W * 0.8), top, RoundToInt(W * 0.9), bottom), TRUE);
  m_index = 0;
  // The preview hangs below the label, in client coordinates.
  CRect label(0, 0, 0, 0);
  if (CWnd* l = GetDlgItem(kImageLabel)) {
    l->GetWindowRect(&label);
    ScreenToClient(&label);
  }
  m_preview.Create(CRect(RoundToInt(W * 0.25), label.bottom, RoundToInt(W * 0.75), RoundToInt(H * 0.85)), this);
  DrawPreview();
  return FALSE;
}

void CExamAveDlg::DrawPreview()
{
  // With no exams both m_index and m_count are 0, so the empty image is drawn instead of indexing
  // an empty vector.
  static const CBasicImage kNoImage;
  DrawEyeThumbnail(m_preview, m_index < m_count ? m_exams[m_index]->m_eyeImage : kNoImage);
}

void CExamAveDlg::OnPreviousImage()
{
  if (StepEyeImage(m_index, -1, m_count, m_previousButton, m_nextButton)) DrawPreview();
}

void CExamAveDlg::OnNextImage()
{
  if (StepEyeImage(m_index, 1, m_count, m_previousButton, m_nextButton)) DrawPreview();
}

void CExamAveDlg::OnOK()
{
  if (m_count < 1 || !CheckNote()) return;
  auto averaged = std::make_unique<CWFExam>();
  // Owns the loaded exams while matrix holds bare pointers to them, so it must live until Average
  // has returned.
  std::vector<std::unique_ptr<CWFExam>> copies;
  Matrix<CWFExam*> matrix;
  matrix.Create(m_count);
  CExamSideRecord record{};
  for (int i = 0; i < m_count; ++i) {
    auto copy = std::make_unique<CWFExam>();
    if (!theDatabase.LoadWFExam(m_exams[i]->m_header.examId, *copy)) {
      Failed();
      EndDialog(IDOK);
      return;
    }
    // Runs before the side file is applied, so that the stored coefficients have the last word
    // over the fitted ones.
    copy->Process();
    // Only a side file that reads back whole replaces the fitted coefficients.
    const CString path = GetExamSideFilePath(copy->m_header.examId);
    if (FileExists(path) && LoadExamSideFile(record, path))
      for (int k = 0; k < ZERNIKE_TERMS; ++k) copy->m_wavefront.m_c[k] = record.zernike[k];
    matrix[i] = copy.get();
    copies.push_back(std::move(copy));
  }
  averaged->Average(matrix);
  for (int k = 0; k < ZERNIKE_TERMS; ++k) record.zernike[k] = averaged->m_wavefront.m_c[k];
  CExamHeader& h = averaged->m_header;
  // The eye comes from the first exam and is stored as 1 or 2; the codes 3 and 4 that an override
  // sets in the exam dialog are not carried over.
  h.eye = m_exams[0]->m_header.IsOD() ? 1 : 2;
  // The new id must exist before the save and before the side file path is built from it.
  CoCreateGuid(&h.examId);
  ReadDescription(h);
  h.note = NoteFromEdit(m_notes.GetWindowText());
  h.mode = 2;
  const CExam& shown = *m_exams[m_index];
  averaged->m_eyeImage = shown.m_eyeImage;
  // The source list holds CExam pointers and the scan points belong to CWFExam, so a source of
  // another type leaves the averaged exam's points as they are.
  if (const auto* wf = dynamic_cast<const CWFExam*>(&shown)) averaged->m_points = wf->m_points;
  averaged->m_signalStorage = 1;
  // The side file belongs to a stored exam only; without the exam it would be an orphan.
  if (!SaveExamNow(*averaged)) {
    Failed();
    EndDialog(IDOK);
    return;
  }
  SaveExamSideFile(record, GetExamSideFilePath(h.examId));
  EndDialog(IDOK);
}
