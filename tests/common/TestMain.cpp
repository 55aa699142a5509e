// Every test executable starts here: a private data root for the whole process, so that no
// test ever touches the user's files, removed when the tests end.
#include "platform/base/Numbers.h"
#include "tests/common/DataRootFixture.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) && defined(KORVANE_LSAN_SUPPRESSIONS)
// Leaks that belong to third-party libraries are listed there; LSAN_OPTIONS still overrides.
extern "C" const char* __lsan_default_options() { return "suppressions=" KORVANE_LSAN_SUPPRESSIONS; }
#endif

int main(int argc, char** argv)
{
  UseCNumericLocale();
  ::testing::InitGoogleTest(&argc, argv);
  std::string root = korvane::test::MakeTempFolder("korvane-run-");
  if (root.empty()) return 2;
  setenv("KORVANE_ROOT", root.c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int result = RUN_ALL_TESTS();
  korvane::test::RemoveTree(root);
  return result;
}
