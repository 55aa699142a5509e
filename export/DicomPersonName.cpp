#include "export/DicomPersonName.h"

void SplitDicomPersonName(const CString& name, CString* first, CString* last, CString* middle)
{
  CString parts[4];
  int part = 0;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    // Past the fourth component every "^" stays in it: only the first three are used.
    if (c == L'^' && part < 3) {
      ++part;
      continue;
    }
    parts[part] += c;
  }
  for (CString& p : parts) p.Trim();
  if (last) *last = parts[0];
  if (first) *first = parts[1];
  if (middle) *middle = parts[2];
}
