// Packed records: the size claim and the unpacking, as every reader of a stored record uses them.
#include "foundation/PackedRecord.h"
#include "tools/fuzz/FuzzSupport.h"

#include <climits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  if (size > (size_t)INT_MAX) return 0;
  const int n = (int)size;
  GetUnpackedSize(data, n);
  const int claim = GetCheckedUnpackedSize(data, n, 1 << 20);
  if (claim > 0) {
    std::vector<uint8_t> record((size_t)claim);
    UnpackData(data, n, record.data(), claim);
  }
  return 0;
}
