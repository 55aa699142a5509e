#include "tests/common/DataRootFixture.h"

#include <cstdlib>
#include <filesystem>

namespace korvane::test {

std::string MakeTempFolder(const char* prefix)
{
  std::string base = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return std::string();
  return std::string(buf.data());
}

void RemoveTree(const std::string& path)
{
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void DataRootTest::SetUp()
{
  const char* prev = getenv("KORVANE_ROOT");
  m_previousRoot = prev ? prev : "";
  m_root = MakeTempFolder("korvane-root-");
  ASSERT_FALSE(m_root.empty());
  setenv("KORVANE_ROOT", m_root.c_str(), 1);
}

void DataRootTest::TearDown()
{
  RemoveTree(m_root);
  if (m_previousRoot.empty())
    unsetenv("KORVANE_ROOT");
  else
    setenv("KORVANE_ROOT", m_previousRoot.c_str(), 1);
}

MessageBoxRecorder::MessageBoxRecorder()
{
  m_previous = SetMessageBoxPresenter([this](const MessageBoxRequest& box) {
    m_boxes.push_back(box);
    if (!m_answers.empty()) {
      int answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    }
    return DefaultMessageBoxAnswer(box.flags);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter(m_previous); }

std::string SourceDir()
{
  const char* dir = getenv("KORVANE_SOURCE_DIR");
  return dir ? dir : ".";
}

}  // namespace korvane::test
