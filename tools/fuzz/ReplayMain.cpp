// The fuzz targets without libFuzzer: each argument is an input file or a folder of them, and
// every input goes once through the target's entry point. CTest runs it over the committed
// corpus, so the inputs that once broke a parser keep being refused.
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>

int main(int argc, char** argv)
{
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(arg);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s (%zu bytes)\n", path.filename().c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  // A parser that allocates for a claim it has not checked shows here even when it then fails.
  const long kPeakLimitKb = 100 * 1024;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu inputs replayed, peak memory %ld kB\n", inputs.size(), (long)usage.ru_maxrss);
  if (usage.ru_maxrss > kPeakLimitKb) {
    std::fprintf(stderr, "peak memory above %ld kB\n", kPeakLimitKb);
    return 1;
  }
  return 0;
}
