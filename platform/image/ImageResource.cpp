#include "platform/image/ImageResource.h"

#include <mutex>
#include <vector>

namespace {

struct Table {
  const CImageResource* entries;
  int count;
};

std::mutex& TablesLock()
{
  static std::mutex lock;
  return lock;
}

std::vector<Table>& Tables()
{
  static std::vector<Table> tables;
  return tables;
}

}  // namespace

void RegisterImageResources(const CImageResource* table, int count)
{
  if (!table || count <= 0) return;
  std::lock_guard<std::mutex> guard(TablesLock());
  for (const Table& t : Tables())
    if (t.entries == table) return;
  Tables().push_back({table, count});
}

const CImageResource* FindImageResource(int id)
{
  std::lock_guard<std::mutex> guard(TablesLock());
  for (const Table& t : Tables())
    for (int i = 0; i < t.count; ++i)
      if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}
