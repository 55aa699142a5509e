/*
 * Collects the connection settings and search keys of a worklist query, sends the query and keeps
 * the records it returned. OnInitDialog fills the boxes from the system ini, and OnQuery reads
 * them back, checks the connection values and calls QueryWorklist. A refused or failed query
 * leaves the dialog open with the typed texts in place. Only a successful one fills m_records,
 * saves the settings and closes with IDOK, so the caller reads m_count and m_records after IDOK
 * alone.
 */
#include "export/DicomMWLRecDlg.h"

#include "display/MemWnd.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "settings/SystemConfig.h"

#include <memory>

namespace {

// These ids tie the template's items to the members bound in DoDataExchange, and kQuery also to
// its handler in DispatchMapped; a changed id must stay the same in all of them.
constexpr int kQuery = 8475;
constexpr int kIpAddress = 8471;
constexpr int kPort = 8472;
constexpr int kTargetAE = 8473;
constexpr int kLocalAE = 8474;
constexpr int kModality = 8476;
constexpr int kFirstName = 8477;
constexpr int kLastName = 8478;
constexpr int kPatientID = 8479;
constexpr int kDateFrom = 8020;
constexpr int kDateTo = 8022;

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPicker = DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP;

// Labels and frames carry -1 because no code here looks them up.
const DialogItem kItems[] = {
    {kQuery, ControlKind::Button, L"Query", 55, 226, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 151, 226, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {-1, ControlKind::Static, L"IP Address", 20, 55, 45, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Port", 20, 71, 45, 8, SS_LEFT},
    {kIpAddress, ControlKind::Edit, L"", 65, 53, 168, 14, kEdit},
    {kPort, ControlKind::Edit, L"", 65, 70, 168, 14, kEdit},
    {-1, ControlKind::Static, L"Target AE", 19, 38, 45, 8, SS_LEFT},
    {kTargetAE, ControlKind::Edit, L"", 65, 36, 168, 14, kEdit},
    {-1, ControlKind::Static, L"Local AE", 20, 22, 45, 8, SS_LEFT},
    {kLocalAE, ControlKind::Edit, L"", 65, 19, 168, 14, kEdit},
    {-1, ControlKind::Static, L"Modality", 21, 103, 45, 8, SS_LEFT},
    {kModality, ControlKind::ComboBox, L"", 65, 103, 168, 83, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"First Name", 20, 154, 38, 8, SS_LEFT},
    {kFirstName, ControlKind::Edit, L"", 65, 152, 168, 14, kEdit},
    {-1, ControlKind::Static, L"Last Name", 20, 171, 39, 8, SS_LEFT},
    {kLastName, ControlKind::Edit, L"", 65, 169, 168, 14, kEdit},
    {-1, ControlKind::Static, L"Date Range", 20, 201, 45, 8, SS_LEFT},
    {kDateFrom, ControlKind::DateTime, L"", 65, 199, 71, 15, kPicker},
    {kDateTo, ControlKind::DateTime, L"", 163, 199, 70, 15, kPicker},
    {-1, ControlKind::Static, L"to", 145, 202, 10, 8, SS_LEFT},
    {-1, ControlKind::Static, L"Patient ID", 19, 120, 41, 8, SS_LEFT},
    {kPatientID, ControlKind::Edit, L"", 65, 118, 168, 14, kEdit},
    {-1, ControlKind::Button, L"", 15, 9, 223, 83, BS_GROUPBOX},
    {-1, ControlKind::Button, L"", 15, 143, 222, 45, BS_GROUPBOX},
    {-1, ControlKind::Button, L"", 15, 95, 222, 45, BS_GROUPBOX},
    {-1, ControlKind::Button, L"", 15, 191, 222, 28, BS_GROUPBOX},
};
const DialogTemplate kTemplate = {CDicomMWLRecDlg::IDD, L"Import patient from MWL System", L"MS Shell Dlg", 8, 254, 247,
                                  DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// These names are the stored form of the settings: after a rename the values already in the ini
// are no longer found.
const wchar_t* const kLocalAEKey = L"Dicom MWL Local AE";
const wchar_t* const kTargetAEKey = L"Dicom MWL Target AE";
const wchar_t* const kIpAddressKey = L"Dicom MWL IP Address";
const wchar_t* const kPortKey = L"Dicom MWL IP Port";
const wchar_t* const kModalityKey = L"Dicom Modality";

// text is what the box shows and what the ini keeps; code is what the query sends.
struct ModalityEntry {
  const wchar_t* text;
  const wchar_t* code;
};
// In the order the box is filled; the box sorts them.
const ModalityEntry kModalities[] = {
    {L"", L""},
    {L"OPM \u2013 Ophthalmic Mapping", L"OPM"},
    {L"AR \u2013 Autorefraction", L"AR"},
    {L"IOL \u2013 Intraocular lens data", L"IOL"},
    {L"KER \u2013 Keratometry", L"KER"},
};

// The lower bound also refuses the 0 that ParsePortNumber gives for a text without leading digits.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

}  // namespace

CString DicomModalityCode(const CString& text)
{
  for (const ModalityEntry& m : kModalities)
    if (text == CString(m.text)) return m.code;
  return CString();
}

// Reads an optional sign, then digits up to the first other character: "104abc" gives 104, "-80"
// gives -80 and "abc" gives 0. The range check is left to OnQuery.
int ParsePortNumber(const CString& text)
{
  int i = 0;
  const int n = text.GetLength();
  int sign = 1;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) {
    if (text[i] == L'-') sign = -1;
    ++i;
  }
  long long value = 0;
  // Digits are still passed over once the value is above kHighestPort, but no longer added.
  // "99999999" stops growing at 99999, and no input gets beyond 655359, so the cast to int cannot
  // overflow and the result still counts as too large.
  for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i)
    if (value <= kHighestPort) value = value * 10 + (text[i] - L'0');
  return (int)(sign * value);
}

CDicomMWLRecDlg::CDicomMWLRecDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CDicomMWLRecDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kIpAddress, m_ipAddress);
  DDX_Control(dx, kPort, m_port);
  DDX_Control(dx, kTargetAE, m_targetAE);
  DDX_Control(dx, kLocalAE, m_localAE);
  DDX_Control(dx, kFirstName, m_firstName);
  DDX_Control(dx, kLastName, m_lastName);
  DDX_Control(dx, kPatientID, m_patientID);
  DDX_Control(dx, kDateFrom, m_dateFrom);
  DDX_Control(dx, kDateTo, m_dateTo);
  DDX_Control(dx, kModality, m_modality);
  DDX_Control(dx, kQuery, m_queryButton);
}

bool CDicomMWLRecDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  // Built at the first message and shared by all instances, which works because it holds member
  // function pointers and gets the object with each Dispatch. Messages it does not take go on to
  // CDialog.
  static const MessageMap<CDicomMWLRecDlg> map{MapCommand(kQuery, &CDicomMWLRecDlg::OnQuery)};
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CDicomMWLRecDlg::OnInitDialog()
{
  // The base call comes before the first use of the box members, which DoDataExchange ties to
  // their controls.
  CDialog::OnInitDialog();
  CenterWindow();
  // The port filter looks at the port text as each key is released.
  TranslateKeyReleases();
  const CString localAE = ReadIniString(g_SystemIniSection, kLocalAEKey, g_SystemIniPath);
  const CString targetAE = ReadIniString(g_SystemIniSection, kTargetAEKey, g_SystemIniPath);
  const CString ipAddress = ReadIniString(g_SystemIniSection, kIpAddressKey, g_SystemIniPath);
  const CString port = ReadIniString(g_SystemIniSection, kPortKey, g_SystemIniPath);
  const CString modality = ReadIniString(g_SystemIniSection, kModalityKey, g_SystemIniPath);
  m_ipAddress.SetWindowText(ipAddress);
  m_port.SetWindowText(port);
  m_targetAE.SetWindowText(targetAE);
  m_localAE.SetWindowText(localAE);
  for (const ModalityEntry& m : kModalities) m_modality.AddString(m.text);
  // The saved value is the full text of the box, not the code, so DicomModalityCode recognises it
  // again at the next query.
  m_modality.SetWindowText(modality);
  m_dateFrom.SetWindowText(L"1/1/1990");
  return FALSE;
}

BOOL CDicomMWLRecDlg::PreTranslateMessage(MSG* msg)
{
  // At the key's release the typed character is already in the box, so it can be judged there.
  // Only the end of the text is looked at: "80a" becomes "80" again. The message itself goes on to
  // the base class in either case.
  if (msg->message == WM_KEYUP && m_port.m_hWnd && msg->hwnd == m_port.m_hWnd) {
    CString text = m_port.GetWindowText();
    if (!text.IsEmpty() && !EndsWithDigit(text)) {
      text = text.Left(text.GetLength() - 1);
      m_port.SetWindowText(text);
      // Setting the text moves the caret to the start; without this the next digit would be typed
      // in front of the others.
      m_port.SetSel(text.GetLength(), text.GetLength());
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

// Runs in a fixed order: read and trim the boxes, check the required ones, query, copy the
// records, save the settings, close. Each way out restores the arrow cursor that the first line
// replaced.
void CDicomMWLRecDlg::OnQuery()
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The query fills a table of its own, so m_records keeps its contents when the query fails.
  auto found = std::make_unique<DicomPatientRecord[]>(kWorklistTableSize);
  const CString modality = m_modality.GetWindowText();
  CString ipAddress = m_ipAddress.GetWindowText();
  CString port = m_port.GetWindowText();
  CString localAE = m_localAE.GetWindowText();
  CString targetAE = m_targetAE.GetWindowText();
  CString firstName = m_firstName.GetWindowText();
  CString lastName = m_lastName.GetWindowText();
  CString dateFrom = m_dateFrom.GetWindowText();
  CString dateTo = m_dateTo.GetWindowText();
  CString patientID = m_patientID.GetWindowText();
  // After trimming, a box holding only blanks counts as empty in the checks below, and the ini
  // gets the trimmed texts. The modality is not among them, as it is compared as a whole text.
  for (CString* text : {&ipAddress, &port, &localAE, &targetAE, &firstName, &lastName, &dateFrom, &dateTo, &patientID})
    text->Trim();

  const int portNumber = ParsePortNumber(port);
  // A port that no server can listen on is refused like a missing one.
  const bool portUsable = !port.IsEmpty() && portNumber >= kLowestPort && portNumber <= kHighestPort;
  // The order of the rows decides which message comes first: with both the address and the port
  // missing, only the address is asked for. A port of "0" or "70000" gets the same message as an
  // empty one.
  const struct {
    bool missing;
    CEdit* box;
    const wchar_t* message;
  } required[] = {
      {ipAddress.IsEmpty(), &m_ipAddress, L"Please input Ip Address."},
      {!portUsable, &m_port, L"Please input Port."},
      {localAE.IsEmpty(), &m_localAE, L"Please input Local AE."},
      {targetAE.IsEmpty(), &m_targetAE, L"Please input Target AE."},
  };
  for (const auto& r : required) {
    if (!r.missing) continue;
    InfoBox(r.message);
    r.box->SetFocus();
    SetArrowCursor();
    return;
  }

  m_count = 0;
  // On failure the dialog stays open and the ini keeps its former settings. A successful query
  // without matches is no failure: it reports 0 records and closes with IDOK.
  if (!QueryWorklist(found.get(), DicomModalityCode(modality), ipAddress, portNumber, localAE, targetAE, patientID,
                     firstName, lastName, dateFrom, dateTo, &m_count)) {
    SetArrowCursor();
    return;
  }
  InfoBox(FormatString(L"Received %i record(s).", m_count));
  // Both tables have kWorklistTableSize entries, and the loop relies on QueryWorklist keeping the
  // count within that.
  for (int i = 0; i < m_count; ++i) m_records[i] = found[i];
  WriteIniString(g_SystemIniSection, kLocalAEKey, localAE, g_SystemIniPath);
  WriteIniString(g_SystemIniSection, kTargetAEKey, targetAE, g_SystemIniPath);
  WriteIniString(g_SystemIniSection, kIpAddressKey, ipAddress, g_SystemIniPath);
  // The port is saved as typed, not as the parsed number, so the box shows the same text next
  // time.
  WriteIniString(g_SystemIniSection, kPortKey, port, g_SystemIniPath);
  WriteIniString(g_SystemIniSection, kModalityKey, modality, g_SystemIniPath);
  EndDialog(IDOK);
  SetArrowCursor();
}
