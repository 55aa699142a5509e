/*
 * Edits a colour scale in a dialog with one row per colour, a painted swatch beside a numbered
 * button. All changes go to the copy m_Scale, and only OnOK writes it back to the caller's scale,
 * so Cancel discards everything, a loaded palette included. Whatever changes the number of colours
 * must call Layout, which sizes the window and shows as many buttons as there are rows, and then
 * repaint the swatches.
 */
#include "display/CustomColorsDlg.h"

#include "display/NumDlg.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/SystemConfig.h"

#include <cmath>
#include <limits>

using namespace korvane::ui;

namespace {
// Button k has the ID 5501 + k; the item table, the command range and OnColor all rely on these
// IDs being consecutive.
constexpr int kFirstColorButton = 5501;
constexpr int kMinColors = 11;
constexpr int kMaxColors = 21;
const wchar_t* kPaletteFilter = L"Palette files (*.pal)|*.pal||";

// The colour buttons have y = 0 here because Layout places them, and a button exists for each of
// the 21 possible colours.
const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"OK", 124, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 124, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5531, ControlKind::Button, L"New...", 124, 50, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5532, ControlKind::Button, L"Load...", 124, 68, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5533, ControlKind::Button, L"Save...", 124, 86, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5501, ControlKind::Button, L"1", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5502, ControlKind::Button, L"2", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5503, ControlKind::Button, L"3", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5504, ControlKind::Button, L"4", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5505, ControlKind::Button, L"5", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5506, ControlKind::Button, L"6", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5507, ControlKind::Button, L"7", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5508, ControlKind::Button, L"8", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5509, ControlKind::Button, L"9", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5510, ControlKind::Button, L"10", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5511, ControlKind::Button, L"11", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5512, ControlKind::Button, L"12", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5513, ControlKind::Button, L"13", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5514, ControlKind::Button, L"14", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5515, ControlKind::Button, L"15", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5516, ControlKind::Button, L"16", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5517, ControlKind::Button, L"17", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5518, ControlKind::Button, L"18", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5519, ControlKind::Button, L"19", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5520, ControlKind::Button, L"20", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {5521, ControlKind::Button, L"21", 74, 0, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CCustomColorsDlg::IDD, L"Custom colors", L"Microsoft Sans Serif", 10, 181, 200,
                                  DS_MODALFRAME, kItems, (int)(sizeof(kItems) / sizeof(kItems[0]))};
}  // namespace

// Keeps the caller's pointer for OnOK, so the scale must outlive the dialog.
CCustomColorsDlg::CCustomColorsDlg(CColorScale* scale) : CDialog(kTemplate, nullptr), m_pScale(scale), m_Scale(*scale) {}

void CCustomColorsDlg::DoDataExchange(CDataExchange* dx)
{
  for (int i = 0; i < kMaxColors; ++i) DDX_Control(dx, kFirstColorButton + i, m_ColorButtons[i]);
}

bool CCustomColorsDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const MessageMap<CCustomColorsDlg> map{
      MapCommandRange(5501u, 5521u, &CCustomColorsDlg::OnColor),
      MapCommand(5531u, &CCustomColorsDlg::OnNew),
      MapCommand(5532u, &CCustomColorsDlg::OnLoad),
      MapCommand(5533u, &CCustomColorsDlg::OnSave),
  };
  // Messages the map does not take go on to the base class, which handles the rest.
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}

void CCustomColorsDlg::Layout()
{
  int n = m_Scale.count;
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The frame stays as it is around the new client height.
  int frame = window.Height() - client.Height();
  // Each colour takes 30 pixels, plus 20 for the margins: 11 colours need a client height of 350.
  SetWindowPos(nullptr, 0, 0, window.Width(), 30 * n + 20 + frame, SWP_NOMOVE | SWP_NOZORDER);
  for (int k = 0; k < kMaxColors; ++k) {
    if (!m_ColorButtons[k].m_hWnd) continue;
    if (k < n) {
      // The first colour is at the bottom. With 11 colours, button 0 is at y = 310 and button 10
      // at y = 10. OnPaint's row formula gives the same tops, so the two must change together.
      m_ColorButtons[k].MoveWindow(130, 30 * (n - k) - 20, 70, 25);
      m_ColorButtons[k].ShowWindow(SW_SHOW);
    } else {
      m_ColorButtons[k].ShowWindow(SW_HIDE);
    }
  }
}

BOOL CCustomColorsDlg::OnInitDialog()
{
  // The base class comes first: Layout skips buttons that are not yet attached to a window.
  CDialog::OnInitDialog();
  Layout();
  return TRUE;
}

void CCustomColorsDlg::OnOK()
{
  *m_pScale = m_Scale;
  CDialog::OnOK();
}

void CCustomColorsDlg::OnPaint()
{
  CPaintDC dc(this);
  int n = m_Scale.count;
  for (int k = 0; k < n && k < kMaxColors; ++k) {
    int top = 30 * (n - k - 1) + 10;
    CRect row(10, top, 120, top + 25);
    dc.FillSolidRect(&row, m_Scale.colors[k]);
  }
}

void CCustomColorsDlg::OnColor(UINT id)
{
  int i = (int)id - kFirstColorButton;
  if (i < 0 || i >= kMaxColors) return;
  CColorDialog dlg(0, 0, nullptr);
  if (dlg.DoModal() != IDOK) return;
  m_Scale.colors[i] = dlg.GetColor();
  // Only the swatch shows the colour, so a repaint is enough and the layout stays.
  Invalidate();
}

void CCustomColorsDlg::OnNew()
{
  CNumDlg dlg(this, L"Number of colors");
  if (dlg.DoModal() != IDOK) return;
  double value = dlg.m_Value;
  // Only a number that an int can hold is truncated; anything else is out of range too.
  bool representable = std::isfinite(value) && value > (double)std::numeric_limits<int>::min() - 1.0 &&
                       value < (double)std::numeric_limits<int>::max() + 1.0;
  // The fraction is cut off before the range check, so 21.9 counts as 21 and is accepted, while
  // 10.9 becomes 10 and is refused.
  int n = representable ? (int)value : 0;
  if (!representable || n < kMinColors || n > kMaxColors) {
    ErrorBox(L"Number of colors must be between 11 and 21");
    return;
  }
  m_Scale.count = n;
  // A new scale starts all white; the colours set so far are overwritten in the working copy.
  for (int k = 0; k < n; ++k) m_Scale.colors[k] = RGB(255, 255, 255);
  Layout();
  CenterWindow();
  Invalidate(TRUE);
}

CString CCustomColorsDlg::PaletteFolder() const
{
  CString folder = g_MainFolder + L"\\Palettes";
  // Created on demand, so that the file dialogs have a folder to start in.
  CreateDirectoryTree(folder);
  return folder;
}

void CCustomColorsDlg::OnLoad()
{
  CFileDialog dlg(TRUE, L"pal", nullptr, OFN_HIDEREADONLY, kPaletteFilter, this);
  dlg.m_initialDir = PaletteFolder();
  if (dlg.DoModal() != IDOK) return;
  // A file whose count lies outside 11 to 21 leaves the list as it was.
  CColorScale loaded = m_Scale;
  // Reading into a copy keeps a failed or partial load away from m_Scale until the count has been
  // checked.
  loaded.LoadFromFile(dlg.GetPathName());
  if (loaded.count >= kMinColors && loaded.count <= kMaxColors) m_Scale = loaded;
  Layout();
  CenterWindow();
  Invalidate(TRUE);
}

void CCustomColorsDlg::OnSave()
{
  CFileDialog dlg(FALSE, L"pal", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kPaletteFilter, this);
  dlg.m_initialDir = PaletteFolder();
  if (dlg.DoModal() != IDOK) return;
  // Writes the working copy, so edits can be saved to a file without being confirmed with OK.
  m_Scale.SaveToFile(dlg.GetPathName());
}
