/*
 * Lets the user enter a simulated eye as a surface: a scan diameter, OD or OS, and one edit for
 * each Zernike term. OnInitDialog lays the edits out as a triangle and remembers their rectangles,
 * which OnPaint uses for the term numbers. Values come from the surface through ShowSurface, at
 * the start or after a file is loaded, and go back into it only in OnOK, which reads the texts of
 * the edits.
 */
#include "device/SimulationDlg.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PaintDC.h"
#include "settings/SystemConfig.h"

#include <cmath>
#include <vector>

using namespace korvane::ui;

namespace {

constexpr int kLoadFromFile = 5570;
constexpr int kDiameterEdit = 5571;
constexpr int kOdRadio = 7049;
constexpr int kOsRadio = 7050;
// Edit ids are 1300 plus the term number; Items and DoDataExchange both depend on this.
constexpr int kFirstTermEdit = 1300 + CSimulationDlg::kFirstTerm;
// The triangle of term edits, in pixels: one row a radial order.
constexpr int kTopY = -20;
constexpr int kRowStartX = 320;
constexpr int kRowStep = 40;
constexpr int kColumnStep = 80;
constexpr int kEditWidth = 40;
constexpr int kEditHeight = 20;
constexpr int kLabelGap = 5;
constexpr int kBottomMargin = 10;

const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The fixed controls, then the 42 term edits, which OnInitDialog places.
const std::vector<DialogItem>& Items()
{
  // The list is static because the dialog template keeps a bare pointer to its data, which must
  // stay valid as long as the template.
  static const std::vector<DialogItem> items = [] {
    std::vector<DialogItem> v = {
        {IDOK, ControlKind::Button, L"OK", 425, 7, 55, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {kLoadFromFile, ControlKind::Button, L"Load from file", 425, 25, 55, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {-1, ControlKind::Static, L"Diameter, mm", 375, 45, 46, 8, SS_LEFT},
        {kDiameterEdit, ControlKind::Edit, L"", 425, 43, 27, 12, kEdit},
        {kOdRadio, ControlKind::Button, L" OD", 425, 62, 26, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {kOsRadio, ControlKind::Button, L" OS", 455, 62, 26, 10, BS_AUTORADIOBUTTON},
    };
    for (int term = CSimulationDlg::kFirstTerm; term <= CSimulationDlg::kLastTerm; ++term)
      v.push_back({1300 + term, ControlKind::Edit, L"", 0, 0, 27, 12, kEdit});
    return v;
  }();
  return items;
}

const DialogTemplate& Template()
{
  static const DialogTemplate t = {CSimulationDlg::IDD, L"Simulation", L"MS Shell Dlg", 8, 490, 183,
                                   DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, Items().data(),
                                   (int)Items().size()};
  return t;
}

}  // namespace

CSimulationDlg::CSimulationDlg(CWnd* parent) : CDialog(Template(), parent)
{
  m_surface.Reset();
}

void CSimulationDlg::DoDataExchange(CDataExchange* dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kDiameterEdit, m_diameter);
  DDX_Control(dx, kOdRadio, m_od);
  DDX_Control(dx, kOsRadio, m_os);
  for (int i = 0; i < kTermCount; ++i) DDX_Control(dx, kFirstTermEdit + i, m_terms[i]);
}

bool CSimulationDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CSimulationDlg> map{
      MapCommand((UINT)kLoadFromFile, &CSimulationDlg::OnLoadFromFile),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

BOOL CSimulationDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The starting values lie one step before the first row. The first term differs from order -1,
  // so it moves to y = 20 and x = 280; the next order begins at y = 60 and x = 240. Each row
  // shifts left by half a column step, which forms the triangle.
  int y = kTopY, rowStart = kRowStartX, x = rowStart;
  int order = -1;
  for (int term = kFirstTerm; term <= kLastTerm; ++term) {
    if (g_ZernikeN[term] != order) {
      order = g_ZernikeN[term];
      y += kRowStep;
      rowStart -= kRowStep;
      x = rowStart;
    }
    m_termRects[term - kFirstTerm] = CRect(x, y, x + kEditWidth, y + kEditHeight);
    m_terms[term - kFirstTerm].MoveWindow(x, y, kEditWidth, kEditHeight);
    x += kColumnStep;
  }
  // The pixel triangle must fit whatever the dialog font's units make of the template's size.
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Only the missing client height is added to the window: with 370 needed and 340 present it
  // grows by 30, and the frame and caption keep their size.
  const int needed = y + kEditHeight + kBottomMargin;
  if (client.Height() < needed)
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + needed - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CRect diameter;
  m_diameter.GetWindowRect(&diameter);
  ScreenToClient(&diameter);
  m_diameter.MoveWindow(diameter.left, diameter.top, kEditWidth, kEditHeight);
  ShowSurface(L"%.3f", L"%.2f");
  m_od.SetCheck(m_eye == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_os.SetCheck(m_eye == 1 ? BST_UNCHECKED : BST_CHECKED);
  m_labelFont.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
  return TRUE;
}

void CSimulationDlg::ShowSurface(const wchar_t* termFormat, const wchar_t* diameterFormat)
{
  CString text;
  for (int term = kFirstTerm; term <= kLastTerm; ++term) {
    text.Format(termFormat, m_surface.GetCoefficient(term));
    m_terms[term - kFirstTerm].SetWindowText(text);
  }
  // The surface holds a radius in micrometres and the box shows a diameter in millimetres: 3000 *
  // 0.002 gives 6. OnOK reverses this with the factor 500.
  text.Format(diameterFormat, m_surface.m_r * 0.002);
  m_diameter.SetWindowText(text);
}

void CSimulationDlg::OnPaint()
{
  CPaintDC dc(this);
  CFont* old = dc.SelectObject(&m_labelFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CString label;
  for (int term = kFirstTerm; term <= kLastTerm; ++term) {
    const CRect& edit = GetTermRect(term);
    // The label's box ends kLabelGap pixels before the edit and is right-aligned, so one-digit and
    // two-digit numbers end at the same distance from it.
    CRect rect(0, edit.top, edit.left - kLabelGap, edit.top + kEditHeight);
    label.Format(L"%i", term);
    dc.DrawText(label, &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  // The font must be out of the device context before that is released, as m_labelFont is used
  // again at the next paint.
  dc.SelectObject(old);
}

void CSimulationDlg::OnLoadFromFile()
{
  CFileDialog dialog(TRUE, L"txt", nullptr, OFN_HIDEREADONLY, L"Text files (*.txt)|*.txt||", this);
  dialog.m_initialDir = g_MainFolder;
  if (dialog.DoModal() != IDOK) return;
  // A file that cannot be used leaves the surface and the edits as they were.
  CZernikeSurface loaded = m_surface;
  if (!loaded.LoadFromTextFile(dialog.GetPathName())) return;
  m_surface = loaded;
  // Ten decimals instead of three, because OnOK reads the terms back from these texts and would
  // otherwise store the loaded values coarsely rounded.
  ShowSurface(L"%.10f", L"%.10f");
}

void CSimulationDlg::OnOK()
{
  // Every term is divided by the radius, so a diameter that is no positive number is refused.
  const double diameter = ParseDouble(m_diameter.GetWindowText().GetString());
  // Written as a negated comparison so that NaN is refused as well; infinity needs the second
  // test.
  if (!(diameter > 0.0) || !std::isfinite(diameter)) {
    ErrorBox(L"Please enter a scan diameter greater than 0.");
    GotoDlgCtrl(&m_diameter);
    return;
  }
  m_eye = m_od.GetCheck() == BST_CHECKED ? 1 : 2;
  // The radius must be set before the loop, which divides by it.
  m_surface.m_r = diameter * 500.0;
  for (int term = kFirstTerm; term <= kLastTerm; ++term) {
    const double value = ParseDouble(m_terms[term - kFirstTerm].GetWindowText().GetString());
    // The typed value is scaled by the term's norm and the radius: 0.6 with a norm of 1 and a
    // radius of 3000 is stored as 0.0002. Coefficients outside kFirstTerm..kLastTerm keep what the
    // surface already held.
    m_surface.m_c[term] = value * g_ZernikeNorm[term] / m_surface.m_r;
  }
  EndDialog(IDOK);
}
