// A private database server for the tests: its own data folder, socket and loopback port,
// installed and started by the tests themselves, with the ODBC data source "MySql" pointing at
// it. Works as root and as a normal user, beside or without any server of the machine.
#pragma once

#include <string>
#include <sys/types.h>

namespace korvane::test {

class MariaDbServer {
public:
  static constexpr const char* kRootPassword = "Root-Test-Pass";

  MariaDbServer() = default;
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  // Installs on first use, then starts and waits (bounded) until the server answers. On failure
  // Error() says why, with the end of the server's log.
  bool Start();
  // Shuts the server down (bounded wait, then killed); its files stay for a restart.
  void Stop();
  // The waits the data source itself allows (connection, then each read or write), for a test
  // that must show that the module's own time-out holds; before the first connection.
  void SetDataSourceWaits(int connectSeconds, int readWriteSeconds);
  // kill -9, as a crash or a power cut: its files stay, and Start restarts on them.
  void Kill();
  // Freezes (SIGSTOP) or thaws (SIGCONT) the server: a host that stops answering. A freeze
  // returns once every thread of the server has stopped, so that nothing it answers afterwards
  // was answered after the freeze.
  bool Freeze(bool frozen);
  bool IsRunning() const { return m_pid > 0; }
  const std::string& Error() const { return m_error; }
  int Port() const { return m_port; }
  pid_t Pid() const { return m_pid; }

  // Runs statements as root through the socket; output is the client's batch form (tab
  // separated, no column names, newlines in values as \n). False when the client fails.
  bool Sql(const std::string& statements, std::string* output = nullptr);
  // Logs in over the loopback port as user and runs one statement: the account test.
  bool LoginAndRun(const std::string& user, const std::string& password, const std::string& statement,
                   std::string* output = nullptr);

private:
  bool Install();
  bool WriteOdbcFiles();
  bool StartOnce();
  bool WaitUntilReady();
  std::string LogTail() const;

  std::string m_folder;
  std::string m_error;
  int m_port = 0;
  pid_t m_pid = -1;
  bool m_rootPasswordSet = false;
  int m_connectWait = 3;
  int m_readWriteWait = 30;
};

// The server shared by every test of the process; stopped and removed when the process ends.
MariaDbServer& SharedMariaDbServer();

}  // namespace korvane::test
