/*
 * Shows a finished check result: the constructor copies the outcome into members and OnPaint draws
 * them straight onto the client area, so the template needs no control but OK.
 */
#include "device/TestResultDlg.h"

#include "display/MFont.h"
#include "display/MemWnd.h"
#include "platform/ui/PaintDC.h"

namespace {

const DialogItem kItems[] = {
    {IDOK, ControlKind::Button, L"OK", 93, 46, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
// The item count follows from the array, so a new row in kItems needs no second edit.
const DialogTemplate kTemplate = {CTestResultDlg::IDD, L"", L"Microsoft Sans Serif", 10, 237, 65,
                                  DS_MODALFRAME | DS_CENTER, kItems, (int)(sizeof kItems / sizeof kItems[0])};

}  // namespace

CTestResultDlg::CTestResultDlg(CWnd* parent, int passed, double sphericalEquivalent, double sphere, double cylinder,
                               int axis)
    : CDialog(kTemplate, parent), m_passed(passed), m_sphericalEquivalent(sphericalEquivalent), m_sphere(sphere),
      m_cylinder(cylinder), m_axis(axis)
{
}

void CTestResultDlg::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CString text;
  // Rounding to two decimals happens in the text alone; the members keep their full values.
  text.Format(L"SphEq = %.2f   Sph = %.2f   Cyl = %.2f   Axis = %i", m_sphericalEquivalent, m_sphere, m_cylinder, m_axis);
  CMFont textFont(16, 400, L"Arial");
  DrawTextAlignedHdc(dc.GetSafeHdc(), text, CRect(0, 10, client.Width(), 35), &textFont, RGB(0, 0, 0), 1, (COLORREF)-1);
  // The verdict takes y 35 to 60, directly below the values at 10 to 35.
  CMFont verdictFont(18, 800, L"Arial");
  DrawTextAlignedHdc(dc.GetSafeHdc(), m_passed ? L"PASSED" : L"FAILED", CRect(0, 35, client.Width(), 60), &verdictFont,
                     m_passed ? RGB(0, 175, 0) : RGB(255, 0, 0), 1, (COLORREF)-1);
}
