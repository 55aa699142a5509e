/*
 * Keeps three dots in µm and draws them over the eye picture. A radio button picks the dot, a
 * press or drag inside the picture moves it, and each change redraws an off-screen bitmap that
 * OnPaint copies to the window. DotPixel and ClientToMicrons rely on the scales, centre and origin
 * that OnInitDialog sets, so it has to run first.
 */
#include "planner/LensDlg.h"

#include "database/Database.h"
#include "exam/EyeImage.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/PaintDC.h"

#include <algorithm>
#include <cmath>

namespace {

const DialogItem kItems[] = {
    {IDC_LENS_DOT1, ControlKind::Button, L" Dot 1", 380, 10, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {IDC_LENS_DOT2, ControlKind::Button, L" Dot 2", 380, 24, 50, 10, BS_AUTORADIOBUTTON},
    {IDC_LENS_DOT3, ControlKind::Button, L" Dot 3", 380, 38, 50, 10, BS_AUTORADIOBUTTON},
    {IDCANCEL, ControlKind::Button, L"Cancel", 180, 266, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {IDOK, ControlKind::Button, L"OK", 240, 266, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogTemplate kTemplate = {CLensDlg::IDD, L"Lens Dots", L"Microsoft Sans Serif", 10, 482, 288,
                                  DS_MODALFRAME | DS_CENTER | WS_CAPTION | WS_SYSMENU, kItems,
                                  (int)(sizeof kItems / sizeof kItems[0])};

// Rounds down for negatives too, where a bare cast goes toward zero. Callers add 0.5 to get the
// nearest integer: -2.7 becomes -2.2 and then -3.
int Floor(double v) { return (int)std::floor(v); }

}  // namespace

CLensDlg::CLensDlg(CWnd* parent, CEyeImage* image) : CDialog(kTemplate, parent), m_image(image)
{
  if (image->m_lensDotsFound) {
    std::copy(image->m_lensDotX, image->m_lensDotX + 3, m_x);
    std::copy(image->m_lensDotY, image->m_lensDotY + 3, m_y);
  } else {
    // Starting layout when the picture has no dots: 1000 µm left of, below and right of the
    // centre, since y points up.
    const double x[3] = {-1000.0, 0.0, 1000.0}, y[3] = {0.0, -1000.0, 0.0};
    std::copy(x, x + 3, m_x);
    std::copy(y, y + 3, m_y);
  }
}

BOOL CLensDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_w = m_image->m_width;
  m_h = m_image->m_height;
  // A field of view that is not positive gives scale 0, which ClientToMicrons tests before
  // dividing.
  m_sx = m_image->m_fovW > 0.0 ? m_w / m_image->m_fovW : 0.0;
  m_sy = m_image->m_fovH > 0.0 ? m_h / m_image->m_fovH : 0.0;
  m_cx = 0.5 * m_w;
  m_cy = 0.5 * m_h - 1;

  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  // Margins and buttons scale with the screen: a width of 1920 gives 9.6 + 0.5, so a margin of 10,
  // and buttons 125 wide.
  const int m = Floor(0.005 * W + 0.5);
  m_ox = m_oy = m;
  const int areaW = std::max(m_w, 640), areaH = std::max(m_h, 480);
  m_memDC.Create(std::max(m_w, 1), std::max(m_h, 1));
  m_imageRgn.CreateRectRgn(m, m, m + m_w, m + m_h);
  const int bw = Floor(0.065 * W + 0.5), bh = Floor(0.033 * H + 0.5);

  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The difference between window and client size adds the frame, so the client area itself gets
  // the computed size.
  SetWindowPos(nullptr, 0, 0, 3 * m + bw + areaW + window.Width() - client.Width(),
               bh + 3 * m + areaH + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow();

  const int step = Floor(0.018 * W + 0.5);
  for (int i = 0; i < 3; ++i) {
    // The dot ids must stay consecutive, because the index i also selects the dot's coordinates.
    CWnd* radio = GetDlgItem(IDC_LENS_DOT1 + i);
    CRect r;
    radio->GetWindowRect(&r);
    radio->MoveWindow(areaW + 2 * m, m + i * step, r.Width(), r.Height());
  }
  GetClientRect(&client);
  const int top = client.Height() - bh - m;
  GetDlgItem(IDCANCEL)->MoveWindow(Floor(client.Width() / 2.0 - m / 2.0 + 0.5) - bw, top, bw, bh);
  GetDlgItem(IDOK)->MoveWindow(Floor(client.Width() / 2.0 + m / 2.0 + 0.5), top, bw, bh);

  DrawPicture();
  GetDlgItem(IDOK)->EnableWindow(IsDatabaseWritable() ? TRUE : FALSE);
  return FALSE;
}

CPoint CLensDlg::DotPixel(double x, double y) const
{
  // With 0.04 pixels per µm and a 640 by 480 picture the centre is 320, 239, so the dot at 0,
  // -1000 lands on pixel 320, 279.
  return CPoint(Floor(x * m_sx + m_cx + 0.5), Floor(m_cy - y * m_sy + 0.5));
}

void CLensDlg::ClientToMicrons(CPoint p, double* x, double* y) const
{
  *x = m_sx != 0.0 ? (p.x - m_ox - m_cx) / m_sx : 0.0;
  *y = m_sy != 0.0 ? (m_cy - (p.y - m_oy)) / m_sy : 0.0;
}

void CLensDlg::DrawPicture()
{
  m_memDC.FillSolidRect(0, 0, m_memDC.m_w, m_memDC.m_h, RGB(0, 0, 0));
  m_memDC.DrawImage(*m_image, 0, 0, 0, 0, TRUE);
  // Every dot is joined to the midpoint of dots 1 and 3, so moving either of those shifts all
  // three lines.
  const CPoint centre = DotPixel(0.5 * (m_x[0] + m_x[2]), 0.5 * (m_y[0] + m_y[2]));
  for (int i = 0; i < 3; ++i) {
    const COLORREF color = i == m_dot ? RGB(255, 0, 0) : RGB(255, 255, 0);
    const CPoint p = DotPixel(m_x[i], m_y[i]);
    m_memDC.DrawLine(p.x, p.y, centre.x, centre.y, 1, color);
    m_memDC.DrawCircle(p.x, p.y, 4, 1, color, color);
  }
}

void CLensDlg::OnPaint()
{
  CPaintDC dc(this);
  dc.BitBlt(m_ox, m_oy, m_w, m_h, &m_memDC, 0, 0, SRCCOPY);
}

void CLensDlg::OnDotRadio()
{
  // Stays -1 if no radio is checked, which makes MoveDot ignore the mouse.
  m_dot = -1;
  for (int i = 0; i < 3 && m_dot < 0; ++i)
    if (IsDlgButtonChecked(IDC_LENS_DOT1 + i) == BST_CHECKED) m_dot = i;
  DrawPicture();
  InvalidateRgn(&m_imageRgn, FALSE);
}

void CLensDlg::MoveDot(CPoint point)
{
  // PtInRect leaves out the right and bottom edges, so a dot dragged off the picture stays at its
  // last position inside.
  if (m_dot < 0 || !ImageRect().PtInRect(point)) return;
  ClientToMicrons(point, &m_x[m_dot], &m_y[m_dot]);
  DrawPicture();
  InvalidateRgn(&m_imageRgn, FALSE);
}

void CLensDlg::OnLButtonDown(UINT, CPoint point) { MoveDot(point); }

void CLensDlg::OnMouseMove(UINT flags, CPoint point)
{
  if (flags & MK_LBUTTON) MoveDot(point);
}

void CLensDlg::OnOK()
{
  // The checks run on a copy: a refused placement stays on screen to be corrected, and the
  // picture keeps the dots it had.
  CEyeImage trial;
  std::copy(m_x, m_x + 3, trial.m_lensDotX);
  std::copy(m_y, m_y + 3, trial.m_lensDotY);
  trial.ValidateLensDots();
  if (!trial.m_lensDotsFound) {
    ErrorBox(L"Invalid dots placement.");
    return;
  }
  // Copied from the checked object, not from m_x and m_y, so the picture receives exactly what
  // ValidateLensDots left there.
  std::copy(trial.m_lensDotX, trial.m_lensDotX + 3, m_image->m_lensDotX);
  std::copy(trial.m_lensDotY, trial.m_lensDotY + 3, m_image->m_lensDotY);
  m_image->m_lensDotsFound = 1;
  EndDialog(IDOK);
}

bool CLensDlg::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  static const korvane::ui::MessageMap<CLensDlg> map{
      korvane::ui::MapCommand(IDC_LENS_DOT1, &CLensDlg::OnDotRadio),
      korvane::ui::MapCommand(IDC_LENS_DOT2, &CLensDlg::OnDotRadio),
      korvane::ui::MapCommand(IDC_LENS_DOT3, &CLensDlg::OnDotRadio),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDialog::DispatchMapped(msg, wParam, lParam, result);
}
