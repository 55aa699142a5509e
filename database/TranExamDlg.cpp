/*
 * Lets the user choose between overriding the eye of an exam and moving the exam to another
 * patient, and hands the choice back in public members. OnInitDialog builds the patient list
 * hidden, the two radio handlers show or hide it, and OnOK turns the checked radio and the marked
 * row into m_action and m_patientIndex. The index refers to theDatabase.m_patients as
 * FillPatientList loaded it, so use it before that array is loaded again.
 */
#include "database/TranExamDlg.h"

#include "database/Database.h"
#include "exam/RecordFiles.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"

namespace {

constexpr int kPatientListId = 1080;
constexpr DWORD kPatientListStyle = 0x40800409;  // bordered owner-drawn report, several rows

const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Please select your implementation:", 7, 11, 150, 8, SS_LEFT},
    {8429, ControlKind::Button, L" Override auto OD/OS", 20, 25, 120, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {8430, ControlKind::Button, L" Transferring this exam to another patient", 20, 36, 170, 10, BS_AUTORADIOBUTTON},
    {IDOK, ControlKind::Button, L"OK", 379, 210, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 436, 210, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CTranExamDlg::IDD, L"Transferring Exam", L"MS Shell Dlg", 8, 493, 231,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CTranExamDlg::CTranExamDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CTranExamDlg::~CTranExamDlg() = default;

void CTranExamDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 8429, m_overrideRadio);
  DDX_Control(dx, 8430, m_transferRadio);
}

BOOL CTranExamDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_overrideRadio.SetCheck(BST_CHECKED);
  // Has to agree with the checked radio and the list hidden below, because each click handler acts
  // only when the other mode is set.
  m_overrideMode = 1;
  CRect window;
  GetWindowRect(&window);
  const int W = window.Width(), H = window.Height();
  // The list and its header take bare pointers to this font, so it is kept in a member rather than
  // a local.
  m_font = std::make_unique<CMFont>(RoundToInt(H * 0.05), FW_NORMAL, L"Arial");
  m_list.m_pFont = m_font.get();
  m_list.m_Header.m_pFont = m_font.get();
  m_list.m_Header.m_SortShown = 1;
  const int right = RoundToInt(W * 0.95);
  m_list.Create(kPatientListStyle, CRect(10, RoundToInt(H * 0.25), right, H - RoundToInt(H * 0.2)), this, kPatientListId);
  m_list.SetFont(m_font.get());
  // The width of the list, which starts at 10. The columns take 0.99 of it: for a window 1000
  // wide, x is 940 and the columns are 94, 188 and three of 216, together 930.
  const int x = right - 10;
  m_list.InsertColumn(0, L"ID", RoundToInt(x * 0.1));
  m_list.InsertColumn(1, L"Reg. Date", RoundToInt(x * 0.2));
  m_list.InsertColumn(2, L"Last name", RoundToInt(x * 0.23));
  m_list.InsertColumn(3, L"First name", RoundToInt(x * 0.23));
  m_list.InsertColumn(4, L"Middle name", RoundToInt(x * 0.23));
  FillPatientList();
  m_list.ShowWindow(SW_HIDE);
  return TRUE;
}

void CTranExamDlg::FillPatientList()
{
  m_list.DeleteAllItems();
  theDatabase.LoadPatients();
  for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) {
    const CPatient& p = theDatabase.m_patients[i];
    const int row = m_list.InsertItem(m_list.GetItemCount(), p.customId);
    m_list.SetItemText(row, 1, FormatDate(p.registrationYear, p.registrationMonth, p.registrationDay));
    m_list.SetItemText(row, 2, DecodeNonLatinName(p.lastName));
    m_list.SetItemText(row, 3, DecodeNonLatinName(p.firstName));
    m_list.SetItemText(row, 4, DecodeNonLatinName(p.middleName));
    // OnOK reads the array index from here, so it does not rely on the row's position in the list.
    m_list.SetItemData(row, (DWORD_PTR)i);
  }
  Invalidate();
}

bool CTranExamDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CTranExamDlg> map{MapCommand(8429, &CTranExamDlg::OnOverrideClicked),
                                            MapCommand(8430, &CTranExamDlg::OnTransferClicked)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CTranExamDlg::OnOverrideClicked()
{
  if (m_overrideMode != 0) return;
  m_list.ShowWindow(SW_HIDE);
  m_overrideMode = 1;
}

void CTranExamDlg::OnTransferClicked()
{
  if (m_overrideMode != 1) return;
  m_list.ShowWindow(SW_SHOW);
  m_overrideMode = 0;
}

void CTranExamDlg::OnOK()
{
  if (m_overrideRadio.GetCheck() == BST_CHECKED) {
    m_action = 0;
  } else {
    const int mark = m_list.GetSelectionMark();
    if (mark < 0 || mark >= m_list.GetItemCount()) {
      // Answering no keeps the dialog open so that a patient can still be picked.
      if (!AskYesNo(L"You did not select any patient. Do you want to give up this transform?", TRUE, TRUE)) return;
      m_action = -1;
    } else {
      m_action = 1;
      m_patientIndex = (int)m_list.GetItemData(mark);
    }
  }
  // Giving up also ends with IDOK, so the caller has to look at m_action and not just at the
  // dialog's result.
  EndDialog(IDOK);
}
