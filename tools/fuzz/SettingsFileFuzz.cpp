// The settings file loaders, one target each (KORVANE_FUZZ_LOADER picks it): the current and
// second settings records, the older second records the migration reads, and palette files.
#include "settings/ColorScale.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tools/fuzz/FuzzSupport.h"

#include "platform/base/File.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static bool folder = CreateDirectoryTree(L"C:\\Halden");
  (void)folder;
  const CString path = L"C:\\Halden\\fuzzed";
  if (!fuzz::WriteInput(path, data, size)) return 0;
#if KORVANE_FUZZ_LOADER == 1
  g_Settings.LoadFile(path);
#elif KORVANE_FUZZ_LOADER == 2
  g_NewSettings.LoadFile(path);
  static std::vector<BYTE> older(kNewSettings600Size);
  LoadNewSettings600File(older.data(), path);
  LoadNewSettings531File(path);
#else
  auto scale = std::make_unique<CColorScale>();
  scale->LoadFromFile(path);
#endif
  return 0;
}
