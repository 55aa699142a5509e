#include "device/ServiceToolText.h"

#include "platform/ui/Wnd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

int ReadDecimalInt(const CString& text)
{
  const CStringA narrow = text.ToAnsi();
  const long long value = std::strtoll(narrow.GetString(), nullptr, 10);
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
