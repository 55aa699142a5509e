/*
 * Converts between the text of dialog boxes and numbers, with the text boxes going through CString
 * and the limits applied here.
 */
#include "device/ServiceToolText.h"

#include "foundation/Helpers.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

int ReadDecimalInt(const CString& text)
{
  const CStringA narrow = text.ToAnsi();
  const long long value = std::strtoll(narrow.GetString(), nullptr, 10);
  // The parse uses 64 bits so that the limit can be applied before narrowing: 3000000000 becomes
  // 2147483647 instead of wrapping to a negative number.
  return (int)std::clamp<long long>(value, INT_MIN, INT_MAX);
}

int ReadDecimalBox(const CWnd* dialog, int id)
{
  CString text;
  dialog->GetDlgItemText(id, text);
  return ReadDecimalInt(text);
}

void ShowIntInBox(CWnd* dialog, int id, int value)
{
  CString text;
  text.Format(L"%i", value);
  dialog->SetDlgItemText(id, text);
}

double ReadDoubleBox(const CWnd* dialog, int id)
{
  CString text;
  dialog->GetDlgItemText(id, text);
  return ParseDouble(text.GetString());
}

void ShowDoubleInBox(CWnd* dialog, int id, const wchar_t* format, double value)
{
  CString text;
  text.Format(format, value);
  dialog->SetDlgItemText(id, text);
}

int ScanDiameterFromMillimetres(double millimetres)
{
  const double microns = RoundToStep(millimetres * 1000.0, 100.0);
  // Rounding comes before the limits: 6.27 gives 6270 and then 6300, while 9 gives 9000 and ends
  // at 8000.
  return (int)std::clamp(microns, 2000.0, 8000.0);
}
