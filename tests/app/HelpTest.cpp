// F1 in the running program: the help beside the program opens at its contents page in the
// desktop's viewer (a stand-in here, first on PATH, that notes the file it was given); every link
// of every page leads to a page that is there; without the file an error box names it.
#include "tests/app/AppFixture.h"

#include "platform/base/File.h"
#include "tests/common/Pace.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace apptest {
namespace {

std::string ReadText(const std::string& local)
{
  std::vector<BYTE> bytes;
  ReadLocalFile(local, bytes);
  return std::string(bytes.begin(), bytes.end());
}

bool IsFile(const std::string& local)
{
  struct stat st;
  return stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class HelpTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // The stand-in viewer notes its arguments, one a line.
    m_viewerFolder = korvane::test::MakeTempFolder("korvane-viewer-");
    m_record = m_viewerFolder + "/opened";
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_record + ".new' && mv '" + m_record +
                               ".new' '" + m_record + "'\n";
    ASSERT_TRUE(WriteLocalFile(m_viewerFolder + "/xdg-open", script.data(), script.size()));
    ASSERT_EQ(chmod((m_viewerFolder + "/xdg-open").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    m_path = path ? path : "";
    setenv("PATH", (m_viewerFolder + ":" + m_path).c_str(), 1);
    Start();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override
  {
    setenv("PATH", m_path.c_str(), 1);
    AppTest::TearDown();
    korvane::test::RemoveTree(m_viewerFolder);
  }
  std::string m_viewerFolder, m_record, m_path;
};

TEST_F(HelpTest, F1OpensTheContentsPageEveryLinkResolvesAndAMissingFileIsNamed)
{
  const std::string folder = GetProgramFolder() + "/KorvaneDocs";
  const std::string contents = folder + "/index.html";
  ASSERT_TRUE(IsFile(contents));
  ASSERT_EQ(main->m_Page, 0);
  ui::PressKey(main, VK_F1);
  ASSERT_TRUE(korvane::test::RunUntil([&] { return IsFile(m_record); }, 10000)) << "the viewer was not started";
  EXPECT_EQ(ReadText(m_record), contents + "\n");
  EXPECT_TRUE(boxes.Boxes().empty());

  // Every page reachable from the contents, and every file a page names, is there.
  const std::regex link(R"re((?:href|src)\s*=\s*"([^"]*)")re");
  std::set<std::string> seen{"index.html"};
  std::vector<std::string> pending{"index.html"};
  while (!pending.empty()) {
    const std::string page = pending.back();
    pending.pop_back();
    const std::string text = ReadText(folder + "/" + page);
    ASSERT_FALSE(text.empty()) << page;
    EXPECT_NE(text.find("<title>"), std::string::npos) << page;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1].str().substr(0, (*it)[1].str().find('#'));
      SCOPED_TRACE(page + " -> " + (*it)[1].str());
      ASSERT_FALSE(target.empty());
      EXPECT_EQ(target.find("://"), std::string::npos) << "the help needs no network";
      EXPECT_EQ(target.find('/'), std::string::npos) << "every page lies in the help's folder";
      EXPECT_TRUE(IsFile(folder + "/" + target));
      if (target.size() > 5 && target.compare(target.size() - 5, 5, ".html") == 0 && seen.insert(target).second)
        pending.push_back(target);
    }
  }
  // The contents reach every page shipped.
  for (const CString& name : ListFolder(CString(Utf8ToWide(folder).c_str()), L"*.html"))
    EXPECT_TRUE(seen.count(WideToUtf8(name.str()))) << WideToUtf8(name.str()) << " is reached from no page";

  // Moved away: the box names the file and no viewer is started.
  std::remove(m_record.c_str());
  const std::string away = contents + ".away";
  ASSERT_EQ(std::rename(contents.c_str(), away.c_str()), 0);
  boxes.Clear();
  ui::PressKey(main, VK_F1);
  ui::RunUntilIdle();
  std::rename(away.c_str(), contents.c_str());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Failed to open the help file '") + CString(Utf8ToWide(contents).c_str()) + L"'.");
  EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONERROR, (UINT)MB_ICONERROR);
  EXPECT_FALSE(IsFile(m_record));

  // No viewer at all: the same box.
  const std::string empty = korvane::test::MakeTempFolder("korvane-no-viewer-");
  setenv("PATH", empty.c_str(), 1);
  boxes.Clear();
  ui::PressKey(main, VK_F1);
  ui::RunUntilIdle();
  setenv("PATH", m_path.c_str(), 1);
  korvane::test::RemoveTree(empty);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.Find(CString(Utf8ToWide(contents).c_str())), -1);
}

TEST_F(HelpTest, AViewerThatCannotShowThePageIsHeardOf)
{
  // xdg-open's answer when it finds no program for the page.
  const std::string script = "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n";
  ASSERT_TRUE(WriteLocalFile(m_viewerFolder + "/xdg-open", script.data(), script.size()));
  const std::string contents = GetProgramFolder() + "/KorvaneDocs/index.html";
  boxes.Clear();
  ui::PressKey(main, VK_F1);
  ASSERT_TRUE(korvane::test::RunUntil([&] { return !boxes.Boxes().empty(); }, 10000)) << "the failure went unheard";
  ui::RunUntilIdle();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Failed to open the help file '") + CString(Utf8ToWide(contents).c_str()) + L"'.");
  EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONERROR, (UINT)MB_ICONERROR);
}

}  // namespace
}  // namespace apptest
