/*
 * Runs the modal form for one clinic and writes the result into the caller's object only when
 * every check has passed. DoDataExchange attaches the controls, OnInitDialog fills them with
 * decoded text, and OnOK checks, encodes and copies back. The zip is shown and stored without the
 * codec. The duplicate test reads theDatabase.m_clinics, so it is only as current as the last load
 * of that table.
 */
#include "database/ClinicDlg.h"

#include "database/Database.h"
#include "database/ModuleContract.h"
#include "database/RecordDlgRules.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"

namespace {
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The ids 5550 to 5556 tie each input to its member in DoDataExchange and to its checks in OnOK,
// so an id must change in all of these together. The combo box's height of 65 includes its dropped
// list.
const DialogItem kItems[] = {
    {-1, ControlKind::Static, L"Name", 10, 10, 88, 8, SS_LEFT},
    {5550, ControlKind::Edit, L"", 100, 10, 130, 12, kEdit},
    {-1, ControlKind::Static, L"Street", 10, 25, 88, 8, SS_LEFT},
    {5551, ControlKind::Edit, L"", 100, 25, 130, 12, kEdit},
    {5552, ControlKind::Edit, L"", 100, 40, 130, 12, kEdit},
    {-1, ControlKind::Static, L"City / Town", 10, 55, 88, 8, SS_LEFT},
    {5553, ControlKind::Edit, L"", 100, 55, 130, 12, kEdit},
    {-1, ControlKind::Static, L"State / Region / Province", 10, 70, 88, 8, SS_LEFT},
    {5554, ControlKind::ComboBox, L"", 100, 70, 130, 65, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {-1, ControlKind::Static, L"Zip / Postal code", 10, 85, 88, 8, SS_LEFT},
    {5555, ControlKind::Edit, L"", 100, 85, 130, 12, kEdit},
    {-1, ControlKind::Static, L"Country", 10, 100, 88, 8, SS_LEFT},
    {5556, ControlKind::Edit, L"", 100, 100, 130, 12, kEdit},
    {IDCANCEL, ControlKind::Button, L"Cancel", 70, 120, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {IDOK, ControlKind::Button, L"OK", 125, 120, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CClinicDlg::IDD, L"Clinic", L"Microsoft Sans Serif", 10, 242, 140,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};
}  // namespace

CClinicDlg::CClinicDlg(CWnd* parent, CClinic* clinic) : CDialog(kTemplate, parent), m_clinic(clinic) {}

void CClinicDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 5550, m_name);
  DDX_Control(dx, 5551, m_address1);
  DDX_Control(dx, 5552, m_address2);
  DDX_Control(dx, 5553, m_city);
  DDX_Control(dx, 5554, m_state);
  DDX_Control(dx, 5555, m_zip);
  DDX_Control(dx, 5556, m_country);
}

BOOL CClinicDlg::OnInitDialog()
{
  // The base call comes first because the lines below already use the control members, which must
  // be attached by then.
  CDialog::OnInitDialog();
  // The codes are only suggestions, since CBS_DROPDOWN also takes typed text. This box gets no
  // LimitText, so a state that is too long is caught in OnOK.
  for (const wchar_t* code : g_StateCodes) m_state.AddString(code);
  const CAddress& a = m_clinic->address;
  m_name.LimitText(FieldChars(sizeof(ClinicRecord::name)));
  m_address1.LimitText(FieldChars(sizeof(ClinicRecord::address1)));
  m_address2.LimitText(FieldChars(sizeof(ClinicRecord::address2)));
  m_city.LimitText(FieldChars(sizeof(ClinicRecord::city)));
  m_zip.LimitText(FieldChars(sizeof(ClinicRecord::zip)));
  m_country.LimitText(FieldChars(sizeof(ClinicRecord::country)));
  m_name.SetWindowText(DecodeNonLatinName(m_clinic->name));
  m_address1.SetWindowText(DecodeNonLatinName(a.address1));
  m_address2.SetWindowText(DecodeNonLatinName(a.address2));
  m_city.SetWindowText(DecodeNonLatinName(a.city));
  m_state.SetWindowText(DecodeNonLatinName(a.state));
  m_zip.SetWindowText(a.zip);
  m_country.SetWindowText(DecodeNonLatinName(a.country));
  m_name.SetFocus();
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(IsDatabaseWritable());
  // FALSE keeps the focus set above; TRUE would let the dialog manager pick the control.
  return FALSE;
}

void CClinicDlg::OnOK()
{
  const CString name = m_name.GetWindowText();
  if (name.IsEmpty()) {
    RefuseField(this, 5550, L"Please enter a name.");
    return;
  }
  if (HasForbiddenNameChar(name)) {
    RefuseField(this, 5550, ForbiddenCharsMessage(L"A name"));
    return;
  }
  // Typing stops at each field's width; the codec may lengthen what was typed, and the code page
  // lose a letter of the zip, which is stored as typed.
  if (!CheckCodedFields(this, {{5550, sizeof(ClinicRecord::name), L"Name"},
                               {5551, sizeof(ClinicRecord::address1), L"Street"},
                               {5552, sizeof(ClinicRecord::address2), L"Street"},
                               {5553, sizeof(ClinicRecord::city), L"City / Town"},
                               {5554, sizeof(ClinicRecord::state), L"State / Region / Province"},
                               {5556, sizeof(ClinicRecord::country), L"Country"}}) ||
      !CheckTypedFields(this, {{5555, sizeof(ClinicRecord::zip), L"Zip / Postal code"}}))
    return;
  // The clinic's own former name is passed over, so a clinic keeps its name in any case.
  const CString former = LowerDecoded(m_clinic->name);
  CString typed = name;
  typed.MakeLower();
  // Renaming "North" to "NORTH" passes: the stored "north" equals the former name and is skipped.
  // Renaming "North" to "South" while a "South" exists is refused, because "south" differs from
  // the former name and equals the typed one.
  for (int k = 0; k < theDatabase.m_clinics.GetCount(); ++k) {
    const CString stored = LowerDecoded(theDatabase.m_clinics[k].name);
    if (stored == former) continue;
    if (stored != typed) continue;
    ErrorBox(L"Clinic '" + name + L"' already exists.");
    m_name.SendMessage(WM_CLEAR);
    m_name.SetFocus();
    return;
  }
  // No check follows this point, so a refused or cancelled dialog leaves the record untouched. The
  // id is not written, so an edited clinic keeps its identity for the caller's save.
  CAddress& a = m_clinic->address;
  m_clinic->name = EncodeNonLatinName(name);
  a.address1 = EncodeNonLatinName(m_address1.GetWindowText());
  a.address2 = EncodeNonLatinName(m_address2.GetWindowText());
  a.city = EncodeNonLatinName(m_city.GetWindowText());
  a.state = EncodeNonLatinName(m_state.GetWindowText());
  a.zip = m_zip.GetWindowText();
  a.country = EncodeNonLatinName(m_country.GetWindowText());
  EndDialog(IDOK);
}
