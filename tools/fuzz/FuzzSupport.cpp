/*
 * Sets up the process on the first Prepare call and keeps the scratch folder's name in Root, where
 * the exit handler finds it.
 */
#include "tools/fuzz/FuzzSupport.h"

#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Numbers.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace fuzz {
namespace {

std::string& Root()
{
  static std::string root;
  return root;
}

void RemoveRoot()
{
  std::error_code ec;
  if (!Root().empty()) std::filesystem::remove_all(Root(), ec);
}

}  // namespace

void Prepare()
{
  static std::once_flag once;
  std::call_once(once, [] {
    UseCNumericLocale();
    std::string base = std::filesystem::temp_directory_path().string() + "/korvane-fuzz-XXXXXX";
    if (mkdtemp(base.data())) {
      // Root is first used before atexit registers RemoveRoot. Exit work runs in reverse order, so
      // the string still exists when the handler reads it.
      Root() = base;
      setenv("KORVANE_ROOT", base.c_str(), 1);
      std::atexit(RemoveRoot);
    }
    SetMessageBoxPresenter([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.flags); });
  });
}

bool WriteInput(const CString& path, const uint8_t* data, size_t size)
{
  return WriteWholeFile(path, data, size) != FALSE;
}

}  // namespace fuzz
