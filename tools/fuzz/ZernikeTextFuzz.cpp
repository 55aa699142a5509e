// The simulation dialog's coefficient file: a diameter, then term and micrometre pairs, shown
// as the dialog shows them.
#include "exam/ZernikeSurface.h"
#include "platform/base/File.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static const bool folder = CreateDirectoryTree(L"C:\\Halden");
  const CString file = L"C:\\Halden\\fuzz.txt";
  if (!folder || !fuzz::WriteInput(file, data, size)) return 0;
  CZernikeSurface surface;
  if (!surface.LoadFromTextFile(file)) return 0;
  CString text;
  for (int term = 3; term < ZERNIKE_TERMS; ++term) text.Format(L"%.10f", surface.GetCoefficient(term));
  text.Format(L"%.10f", surface.m_r * 0.002);
  return 0;
}
