/*
 * Finds how large a font's type comes out for a given cell height, and searches for heights by it.
 * TypeSizeOf measures a real font once per height and face; HeightOfTypeSize steps upward through
 * its answers. Both caches are guarded by mutexes that are not held while measuring, so two
 * threads may measure the same thing and store equal results.
 */
#include "display/TypeSize.h"

#include "display/MFont.h"
#include "platform/ui/Bitmap.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <map>
#include <mutex>
#include <utility>

int TypeSizeOf(int height, const CString& face)
{
  if (height <= 0) return -height;
  // Screens ask for the same few sizes on every repaint.
  static std::mutex lock;
  static std::map<std::pair<int, std::wstring>, int> known;
  const std::pair<int, std::wstring> key{height, face.str()};
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = known.find(key); it != known.end()) return it->second;
  }
  CBitmap picture;
  picture.CreateDIBSection(1, 1);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* oldPicture = dc.SelectObject(&picture);
  CMFont font(height, 400, face);
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  // Font and bitmap are selected out before their destructors run, since GDI does not properly
  // delete an object still selected in a device context.
  dc.SelectObject(old);
  dc.SelectObject(oldPicture);
  // A cell of 16 with an internal leading of 3 counts as type of 13.
  const int size = tm.tmHeight - tm.tmInternalLeading;
  std::lock_guard<std::mutex> hold(lock);
  known[key] = size;
  return size;
}

int HeightOfTypeSize(int typeSize, const CString& face)
{
  // Starts at the type size itself and grows. The bound ends the search for a face that never gets
  // there: for 11 it stops at 52.
  int h = std::max(1, typeSize);
  while (TypeSizeOf(h, face) < typeSize && h < 4 * typeSize + 8) ++h;
  return h;
}

int LeastTypeHeight()
{
  static const int height = HeightOfTypeSize(kLeastTypeSize);
  return height;
}

int KeptFitTextHeight(int height, int weight, const CString& face, const std::vector<CString>& texts, int width, int minimum)
{
  std::wstring key = std::to_wstring(height) + L',' + std::to_wstring(weight) + L',' + std::to_wstring(width) + L',' +
                     std::to_wstring(minimum) + L',' + face.GetString();
  for (const CString& t : texts) {
    // The separator keeps the texts apart, so that "ab", "c" and "a", "bc" get different keys.
    key += L'\x1f';
    key += t.GetString();
  }
  static std::mutex lock;
  // Allocated and never deleted, so the cache outlives the destruction of static objects at exit.
  static auto* kept = new std::unordered_map<std::wstring, int>;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = kept->find(key);
    if (it != kept->end()) return it->second;
  }
  const int fitted = FitTextHeight(height, weight, face, texts, width, minimum);
  std::lock_guard<std::mutex> hold(lock);
  // Emptied as a whole once it holds more than 4000 answers; callers have received plain numbers,
  // so nothing they hold is lost.
  if (kept->size() > 4000) kept->clear();
  kept->emplace(std::move(key), fitted);
  return fitted;
}
