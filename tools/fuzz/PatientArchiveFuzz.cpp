// The patient archive import into a scratch embedded database (the type-0 module in the
// scratch data root), the way an archive from another installation arrives.
#include "platform/base/File.h"
#include "tools/fuzz/FuzzSupport.h"
#include "tools/fuzz/ScratchDatabase.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static const bool open = CreateDirectoryTree(L"C:\\Import") && fuzz::OpenScratchDatabase(L"C:\\Data\\Scratch");
  if (!open) {
    std::fprintf(stderr, "the scratch database did not open\n");
    std::abort();
  }
  const CString path = L"C:\\Import\\fuzzed.zip";
  if (!fuzz::WriteInput(path, data, size)) return 0;
  theDatabase.ImportPatientArchive(path);
  return 0;
}
