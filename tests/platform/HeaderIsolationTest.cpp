// Qt stays behind the user-interface layer: no header outside platform/ui may include it, or
// every subsystem would compile Qt's headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The environment variable, unless empty, wins over the path compiled in, so a built test can
// check a source tree elsewhere.
fs::path SourceRoot()
{
  const char* dir = getenv("KORVANE_SOURCE_DIR");
  if (dir && *dir) return dir;
  return KORVANE_SOURCE_ROOT;
}

std::vector<std::string> HeadersIncludingQt(const fs::path& root)
{
  // Matches a module path such as QtCore/, a class header such as QPainter, or a lower-case one
  // such as qglobal.h. The anchor at the line start keeps out an include that is commented out
  // with //.
  static const std::regex qtInclude(R"(^\s*#\s*include\s*[<"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*[>"]|q[a-z]+\.h>))");
  std::vector<std::string> found;
  // With an error code the walk ends quietly instead of throwing, so an unreadable root looks like
  // a root without findings.
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      // Build trees (with Qt's generated headers), hidden folders and the UI layer are not looked at.
      std::string name = path.filename().string();
      // Stops the walk from entering this folder; its siblings are still visited.
      if (name[0] == '.' || fs::exists(path / "CMakeCache.txt") || path == root / "platform" / "ui")
        it.disable_recursion_pending();
      continue;
    }
    if (path.extension() != ".h") continue;
    std::ifstream in(path);
    std::string line;
    // Lines count from 1, giving entries of the form path:line: text.
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line, qtInclude))
        found.push_back(fs::relative(path, root).string() + ":" + std::to_string(number) + ": " + line);
  }
  return found;
}

TEST(HeaderIsolation, NoHeaderOutsideTheUiLayerIncludesQt)
{
  fs::path root = SourceRoot();
  // Without this, a wrong root would yield no findings and the test would pass having checked
  // nothing.
  ASSERT_TRUE(fs::exists(root / "platform" / "base" / "Base.h")) << root;
  std::vector<std::string> found = HeadersIncludingQt(root);
  std::string list;
  for (const std::string& f : found) list += f + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

TEST(HeaderIsolation, TheCheckSeesQtIncludes)
{
  // The process id keeps test runs at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("korvane-qt-check-" + std::to_string(getpid()));
  fs::create_directories(root / "display");
  fs::create_directories(root / "platform" / "ui");
  fs::create_directories(root / "build-x");
  auto put = [](const fs::path& file, const char* text) { std::ofstream(file) << text; };
  put(root / "display" / "Map.h", "#pragma once\n#include \"platform/base/Types.h\"\n");
  put(root / "display" / "Clean.h", "// #include <QWidget> in a comment\n#include <vector>\n");
  put(root / "platform" / "ui" / "Wnd.h", "#include <QWidget>\n");
  put(root / "build-x" / "CMakeCache.txt", "");
  put(root / "build-x" / "moc.h", "#include <QObject>\n");
  // Each Qt include so far is in the UI layer, a build tree or a comment, so none may be reported.
  EXPECT_TRUE(HeadersIncludingQt(root).empty());
  const char* bad[] = {"#include <QWidget>\n", "  #  include <QtCore/QString>\n", "#include \"QPainter\"\n",
                       "#include <qglobal.h>\n"};
  for (const char* text : bad) {
    // Overwrites Bad.h each time, so exactly one finding is expected per spelling.
    put(root / "display" / "Bad.h", text);
    EXPECT_EQ(HeadersIncludingQt(root).size(), 1u) << text;
  }
  fs::remove_all(root);
}

}  // namespace
