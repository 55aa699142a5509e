// Test support: every test process runs in a private data root (set up by TestMain), and a
// test that needs a fresh one derives from DataRootTest. MessageBoxRecorder keeps every box
// a test provokes and answers from a script.
#pragma once

#include "platform/base/MessageBox.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace korvane::test {

// Makes a new empty folder under the system's temporary folder; it is removed with everything
// in it when the process ends (RemoveMadeFolders), so a test that fails leaves nothing either.
// Pictures meant for a look go where a variable names instead.
std::string MakeTempFolder(const char* prefix = "korvane-test-");
// Removes every folder MakeTempFolder made in this process so far.
void RemoveMadeFolders();
void RemoveTree(const std::string& path);

// Runs a program by argument vector (never through a shell), collecting its standard output and
// error; the child is killed when it outlives the time limit. The exit code, or -1.
int RunProgram(const std::vector<std::string>& args, std::string* output, int seconds);
// A loopback port that nothing listens on at the moment of the call; 0 when none is found.
int FreeLoopbackPort();

// A fresh $KORVANE_ROOT for each test, removed afterwards.
class DataRootTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string m_root;
  std::string m_previousRoot;
};

// Records message boxes while alive; answers with the queued buttons, then the default button.
class MessageBoxRecorder {
public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  void Answer(int button) { m_answers.push_back(button); }
  const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
  void Clear() { m_boxes.clear(); }

private:
  std::vector<MessageBoxRequest> m_boxes;
  std::deque<int> m_answers;
  MessageBoxPresenter m_previous;
};

// The repository's source folder (for fixtures kept beside the tests).
std::string SourceDir();

}  // namespace korvane::test
