/*
 * Keeps one process-wide list of picture tables and answers look-ups by scanning it in
 * registration order. The list holds only pointers to the arrays, so a look-up returns a pointer
 * straight into a registered table. One mutex covers the list and the program's own key.
 */
#include "platform/image/ImageResource.h"

#include <mutex>
#include <vector>

namespace {

struct Table {
  const CImageResource* entries;
  int count;
  ImageResourceModule module;
};

std::mutex& TablesLock()
{
  // A local static is built at first use, so a table registered during static initialisation finds
  // it ready.
  static std::mutex lock;
  return lock;
}

std::vector<Table>& Tables()
{
  static std::vector<Table> tables;
  return tables;
}

ImageResourceModule g_programModule = nullptr;

const CImageResource* FindIn(const Table& t, int id)
{
  for (int i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return &t.entries[i];
  return nullptr;
}

}  // namespace

void RegisterImageResources(const CImageResource* table, int count) { RegisterImageResources(table, count, nullptr); }

void RegisterImageResources(const CImageResource* table, int count, ImageResourceModule module)
{
  if (!table || count <= 0) return;
  std::lock_guard<std::mutex> guard(TablesLock());
  // The array's address is its identity: a repeated registration keeps the first count and module.
  for (const Table& t : Tables())
    if (t.entries == table) return;
  Tables().push_back({table, count, module});
}

const CImageResource* FindImageResource(int id)
{
  std::lock_guard<std::mutex> guard(TablesLock());
  if (g_programModule)
    for (const Table& t : Tables())
      if (t.module == g_programModule)
        if (const CImageResource* r = FindIn(t, id)) return r;
  for (const Table& t : Tables())
    if (const CImageResource* r = FindIn(t, id)) return r;
  return nullptr;
}

const CImageResource* FindImageResource(int id, ImageResourceModule module)
{
  if (!module) return nullptr;
  // Runs before the lock is taken: module registers its table through the same non-recursive mutex
  // and would deadlock under it.
  module();
  std::lock_guard<std::mutex> guard(TablesLock());
  for (const Table& t : Tables())
    if (t.module == module)
      if (const CImageResource* r = FindIn(t, id)) return r;
  return nullptr;
}

void SetProgramImageResources(ImageResourceModule module)
{
  if (module) module();
  std::lock_guard<std::mutex> guard(TablesLock());
  g_programModule = module;
}
