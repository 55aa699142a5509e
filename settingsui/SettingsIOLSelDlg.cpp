/*
 * Runs a modal dialog that edits nine numeric limits through eighteen edits, two per limit. One
 * table ties each control id to its partner, limit, format and default text, and layout, filling,
 * mirroring and reading all go through its indexes. Values arrive by the constructor and reach the
 * members again only after OnOK has accepted all nine. RunIolThresholdsDialog wraps that round
 * trip for callers holding a plain array, and m_EditLeads remembers which edit of a pair is copied
 * to the other.
 */
#include "settingsui/SettingsIOLSelDlg.h"

#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "settingsui/TemplateBuilder.h"

#include <algorithm>
#include <iterator>

namespace {

// The threshold an edit shows: 0 alpha upper, 1 alpha lower, 2 corneal HOA, 3 internal HOA,
// 4 astigmatism, 5..8 spherical aberration.
struct PairedEdit {
  int id;
  int partner;  // index into kEdits
  int threshold;
  const wchar_t* format;
  const wchar_t* defaultText;
};

// Partners point at each other and share threshold, format and default text. The alpha pairs are
// crossed, 0 with 2 and 1 with 3; the rest are neighbours, 4 with 5 up to 16 with 17. kRead,
// BuildTemplate and m_EditLeads use these indexes, so moving a row means renumbering them too.
const PairedEdit kEdits[18] = {
    {8345, 2, 0, L"%.2f", L"0.65"},  {8346, 3, 1, L"%.2f", L"0.5"},   {8347, 0, 0, L"%.2f", L"0.65"},
    {8348, 1, 1, L"%.2f", L"0.5"},   {8352, 5, 2, L"%.3f", L"0.2"},   {8353, 4, 2, L"%.3f", L"0.2"},
    {8362, 7, 3, L"%.3f", L"0.2"},   {8363, 6, 3, L"%.3f", L"0.2"},   {8349, 9, 4, L"%.2f", L"1.0"},
    {8350, 8, 4, L"%.2f", L"1.0"},   {8351, 11, 5, L"%.2f", L"0.14"}, {8354, 10, 5, L"%.2f", L"0.14"},
    {8355, 13, 6, L"%.2f", L"0.20"}, {8356, 12, 6, L"%.2f", L"0.20"}, {8357, 15, 7, L"%.2f", L"0.25"},
    {8358, 14, 7, L"%.2f", L"0.25"}, {8359, 17, 8, L"%.2f", L"0.30"}, {8360, 16, 8, L"%.2f", L"0.30"},
};

// The edits that OK reads, by lead index, in the order of its checks, with their messages.
struct ReadEdit {
  int lead;
  const wchar_t* empty;
  const wchar_t* notPositive;
};
// Row r reads the edit whose threshold is r; row 3, for example, has lead 6, whose threshold is 3.
// OnOK relies on this when it copies v[0] to v[8] into the members by position.
const ReadEdit kRead[9] = {
    {0, L"Alpha values can not be empty.", L"Alpha values must be a positive number."},
    {1, L"Alpha values can not be empty.", L"Alpha values must be a positive number."},
    {4, L"Total Corn. HOA values can not be empty.", L"Total Corn. HOA values must be a positive number."},
    {6, L"Internal Corn. HOA values can not be empty.", L"Internal HOA values must be a positive number."},
    {8, L"Total Astig. values can not be empty.", L"Total Astig. values must be a positive number."},
    {10, L"Spherical Aberration values can not be empty.", L"Spherical Aberration values must be a positive number."},
    {12, L"Spherical Aberration values can not be empty.", L"Spherical Aberration values must be a positive number."},
    {14, L"Spherical Aberration values can not be empty.", L"Spherical Aberration values must be a positive number."},
    {16, L"Spherical Aberration values can not be empty.", L"Spherical Aberration values must be a positive number."},
};

TemplateBuilder BuildTemplate()
{
  TemplateBuilder b;
  auto edit = [&](int lead, short x, short y) { b.Edit(kEdits[lead].id, x, y, 30, 12); };
  b.Group(-1, L"Angle Alpha fields", 7, 4, 376, 34);
  b.Static(-1, L"Angle Alpha >=", 14, 20, 54);
  // Edits 0 and 2 both show the upper alpha limit, 1 and 3 the lower. With 0.65 and 0.5 the line
  // reads >= 0.65, then above 0.5 up to 0.65, then <= 0.5.
  edit(0, 68, 18);
  b.Static(-1, L"mm", 100, 20, 14);
  edit(1, 124, 18);
  b.Static(-1, L"< Angle Alpha <=", 156, 20, 62);
  edit(2, 218, 18);
  b.Static(-1, L"mm", 250, 20, 14);
  b.Static(-1, L"Angle Alpha <=", 276, 20, 54);
  edit(3, 330, 18);
  b.Static(-1, L"mm", 362, 20, 14);

  const struct {
    const wchar_t *group, *above, *below, *unit;
    int lead;
    short y;
  } pairs[3] = {
      {L"Total Corn. HOA fields", L"Total Corn. HOA >=", L"Total Corn. HOA <", L"\u00b5", 4, 42},
      {L"Internal HOA fields", L"Internal HOA >=", L"Internal HOA <", L"\u00b5", 6, 80},
      {L"Total Astig. fields", L"Total Astig. <", L"Total Astig. >= ", L"D", 8, 118},
  };
  // The second edit is taken as lead + 1, which works because pairs 4/5, 6/7 and 8/9 are adjacent
  // in kEdits.
  for (const auto& p : pairs) {
    b.Group(-1, p.group, 7, p.y, 376, 34);
    const short row = (short)(p.y + 16);
    b.Static(-1, p.above, 14, row, 70);
    edit(p.lead, 86, (short)(row - 2));
    b.Static(-1, p.unit, 118, row, 10);
    b.Static(-1, p.below, 196, row, 70);
    edit(p.lead + 1, 268, (short)(row - 2));
    b.Static(-1, p.unit, 300, row, 10);
  }

  b.Group(-1, L"Spherical Aberration fields", 7, 156, 376, 40);
  b.Static(-1, L"<=", 14, 174, 12);
  edit(10, 28, 172);
  edit(11, 70, 172);
  b.Static(-1, L"-", 102, 174, 6);
  edit(12, 110, 172);
  edit(13, 152, 172);
  b.Static(-1, L"-", 184, 174, 6);
  edit(14, 192, 172);
  edit(15, 234, 172);
  b.Static(-1, L"-", 266, 174, 6);
  edit(16, 274, 172);
  b.Static(-1, L">", 316, 174, 8);
  edit(17, 326, 172);

  b.Push(IDCANCEL, L"Cancel", 126, 230, 50);
  b.Push(IDOK, L"OK", 215, 230, 50, 14, BS_DEFPUSHBUTTON);
  b.Push(8361, L"Default", 333, 230, 50);
  return b;
}

double ReadValue(const CString& text) { return ParseDouble(WideToAnsi(text.str()).c_str()); }

}  // namespace

const DialogTemplate& SettingsIOLSelTemplate()
{
  static TemplateBuilder builder = BuildTemplate();
  static const DialogTemplate dialog = builder.Make(399, L"IOL Selection Analysis Settings", 8, 390, 252);
  return dialog;
}

CSettingsIOLSelDlg::CSettingsIOLSelDlg(CWnd* parent, int showDefaults, const double alpha[2], double cornealHOA,
                                       double internalHOA, double astigmatism, const double sa[4])
    : CDialog(SettingsIOLSelTemplate(), parent), m_AlphaUpper(alpha[0]), m_AlphaLower(alpha[1]),
      m_CornealHOA(cornealHOA), m_Astigmatism(astigmatism), m_SA{sa[0], sa[1], sa[2], sa[3]},
      m_InternalHOA(internalHOA), m_ShowDefaults(showDefaults)
{
}

void CSettingsIOLSelDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  for (int k = 0; k < 18; ++k) DDX_Control(dx, kEdits[k].id, m_Edits[k]);
}

BOOL CSettingsIOLSelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  TranslateKeyReleases();
  TranslateMousePresses();
  // No edit leads yet, so the EN_CHANGE notices raised by the filling below copy nothing between
  // partners.
  for (int& lead : m_EditLeads) lead = 0;
  if (m_ShowDefaults == 1) {
    OnDefault();
    return TRUE;
  }
  const double values[9] = {m_AlphaUpper, m_AlphaLower, m_CornealHOA, m_InternalHOA, m_Astigmatism,
                            m_SA[0],      m_SA[1],      m_SA[2],      m_SA[3]};
  for (const PairedEdit& e : kEdits) {
    CString text;
    // OnOK reads this rounded text back, so an alpha limit of 0.654 is shown as 0.65 and returned
    // as 0.65 even if nobody touched the edit.
    text.Format(e.format, values[e.threshold]);
    SetDlgItemText(e.id, text);
  }
  return TRUE;
}

void CSettingsIOLSelDlg::OnDefault()
{
  // A leading edit copies its text to its partner during this loop; the result is the same,
  // because both rows of a pair have equal default texts.
  for (const PairedEdit& e : kEdits) SetDlgItemText(e.id, e.defaultText);
}

void CSettingsIOLSelDlg::Lead(int lead)
{
  // At most one edit of a pair may lead. Setting the partner's text raises EN_CHANGE there too,
  // and its cleared flag ends the chain instead of letting the two edits rewrite each other.
  m_EditLeads[lead] = 1;
  m_EditLeads[kEdits[lead].partner] = 0;
}

void CSettingsIOLSelDlg::OnEditChange(int lead)
{
  if (!m_EditLeads[lead]) return;
  SetDlgItemText(kEdits[kEdits[lead].partner].id, m_Edits[lead].GetWindowText());
}

bool CSettingsIOLSelDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wParam);
    if (id == 8361 && HIWORD(wParam) == BN_CLICKED) {
      OnDefault();
      result = 0;
      return true;
    }
    if (HIWORD(wParam) == EN_CHANGE)
      for (int k = 0; k < 18; ++k)
        if (kEdits[k].id == id) {
          OnEditChange(k);
          result = 0;
          return true;
        }
  }
  return CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSettingsIOLSelDlg::PreTranslateMessage(MSG* msg)
{
  for (int k = 0; k < 18; ++k) {
    // A message for no window has a null hwnd, which would match an edit that has no window yet,
    // so such edits are skipped first.
    if (!m_Edits[k].m_hWnd || msg->hwnd != m_Edits[k].m_hWnd) continue;
    // A click makes the edit the one its partner copies; Tab alone does not.
    if (msg->message == WM_LBUTTONDOWN) Lead(k);
    if (msg->message == WM_KEYUP) {
      CString text = m_Edits[k].GetWindowText();
      if (!text.IsEmpty() && !IsNumberString(text)) {
        // Each key release that leaves text IsNumberString rejects cuts one character from the
        // end. SetWindowText raises EN_CHANGE, so a leading edit passes the shortened text to its
        // partner; it also resets the caret, which SetSel puts back at the end.
        text = text.Left(text.GetLength() - 1);
        m_Edits[k].SetWindowText(text);
        m_Edits[k].SetSel(text.GetLength(), text.GetLength());
      }
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CSettingsIOLSelDlg::OnOK()
{
  CString texts[9];
  for (int r = 0; r < 9; ++r) texts[r] = m_Edits[kRead[r].lead].GetWindowText();
  auto refuse = [&](int lead, const CString& message) {
    InfoBox(message);
    GotoDlgCtrl(&m_Edits[lead]);
    Lead(lead);
  };
  // Each kind of check covers all nine texts before the next begins, so an empty last field is
  // reported before a malformed first one. A refusal returns without reaching CDialog::OnOK,
  // leaving the dialog open and the members unchanged.
  for (int r = 0; r < 9; ++r)
    if (texts[r].IsEmpty()) return refuse(kRead[r].lead, kRead[r].empty);
  for (int r = 0; r < 9; ++r)
    if (IsInvalidDecimal(texts[r]) || texts[r].Find(L'-') >= 0) return refuse(kRead[r].lead, kRead[r].notPositive);
  double v[9];
  for (int r = 0; r < 9; ++r) v[r] = ReadValue(texts[r]);
  // Equal limits are refused as well: 0.65 over 0.65 would leave the middle alpha range empty. The
  // negated comparison also refuses a NaN.
  if (!(v[0] > v[1])) {
    InfoBox(L"The upper limit of Alpha (" + texts[0] + L") must be greater than the lower limit(" + texts[1] + L").");
    GotoDlgCtrl(&m_Edits[0]);
    return;
  }
  // The four limits must rise strictly: 0.14, 0.20, 0.25, 0.30 passes, while 0.20 in both rows 5
  // and 6 is refused with the focus on row 5's edit.
  for (int r = 5; r < 8; ++r)
    if (!(v[r] < v[r + 1]))
      return refuse(kRead[r].lead, L"The lower limit of Spherical Aberration (" + texts[r] +
                                       L") must be less than the upper limit(" + texts[r + 1] + L").");
  m_AlphaUpper = v[0];
  m_AlphaLower = v[1];
  m_CornealHOA = v[2];
  m_InternalHOA = v[3];
  m_Astigmatism = v[4];
  for (int s = 0; s < 4; ++s) m_SA[s] = v[5 + s];
  CDialog::OnOK();
}

int RunIolThresholdsDialog(CWnd* owner, int showDefaults, double limits[9])
{
  const double alpha[2] = {limits[0], limits[1]};
  const double sa[4] = {limits[5], limits[6], limits[7], limits[8]};
  CSettingsIOLSelDlg dlg(owner, showDefaults, alpha, limits[2], limits[3], limits[4], sa);
  // The dialog worked on copies, so Cancel leaves the caller's limits as they were.
  if (dlg.DoModal() != IDOK) return 0;
  const double chosen[9] = {dlg.m_AlphaUpper, dlg.m_AlphaLower, dlg.m_CornealHOA, dlg.m_InternalHOA, dlg.m_Astigmatism,
                            dlg.m_SA[0],      dlg.m_SA[1],      dlg.m_SA[2],      dlg.m_SA[3]};
  std::copy(std::begin(chosen), std::end(chosen), limits);
  return 1;
}
