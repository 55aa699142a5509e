#include "tests/common/MariaDbServer.h"

#include "tests/common/DataRootFixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace korvane::test {

namespace {

const char kDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so";
const int kStartSeconds = 60;
const int kStopSeconds = 30;

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

MariaDbServer::~MariaDbServer()
{
  Stop();
  RemoveTree(m_folder);
}

bool MariaDbServer::Install()
{
  m_folder = MakeTempFolder("korvane-mariadb-");
  if (m_folder.empty()) {
    m_error = "cannot make a temporary folder";
    return false;
  }
  m_port = FreeLoopbackPort();
  if (m_port == 0) {
    m_error = "no free loopback port";
    return false;
  }
  // Its own temporary folder too: servers of parallel test processes share nothing.
  std::string temp = m_folder + "/tmp";
  if (mkdir(temp.c_str(), 0700) != 0) {
    m_error = "cannot make " + temp;
    return false;
  }
  std::vector<std::string> args = {"mariadb-install-db", "--no-defaults", "--datadir=" + m_folder + "/data",
                                    "--tmpdir=" + temp, "--auth-root-authentication-method=normal",
                                    "--skip-test-db"};
  if (geteuid() == 0) args.push_back("--user=root");
  std::string output;
  int rc = RunProgram(args, &output, kStartSeconds);
  if (rc != 0) {
    m_error = "mariadb-install-db failed (" + std::to_string(rc) + "): " + output;
    return false;
  }
  return WriteOdbcFiles();
}

bool MariaDbServer::WriteOdbcFiles()
{
  {
    std::ofstream f(m_folder + "/odbcinst.ini");
    f << "[MariaDB Test]\nDriver = " << kDriver << "\n";
    if (!f) return false;
  }
  {
    std::ofstream f(m_folder + "/odbc.ini");
    // A short connection time-out keeps a stopped server from holding a test up.
    f << "[MySql]\nDriver = MariaDB Test\nServer = 127.0.0.1\nPort = " << m_port << "\nCONN_TIMEOUT = " << m_connectWait
      << "\nREAD_TIMEOUT = " << m_readWriteWait << "\nWRITE_TIMEOUT = " << m_readWriteWait << "\n";
    if (!f) return false;
  }
  setenv("ODBCSYSINI", m_folder.c_str(), 1);
  setenv("ODBCINI", (m_folder + "/odbc.ini").c_str(), 1);
  return true;
}

bool MariaDbServer::Start()
{
  if (m_pid > 0) return true;
  m_error.clear();
  if (m_folder.empty() && !Install()) return false;
  // The port was free when it was picked, but the installation takes seconds, and a parallel
  // test process may have taken it meanwhile. Only a first start may move to another port: a
  // restarted server must keep the one the data source names.
  for (int attempt = 1;; ++attempt) {
    if (StartOnce()) return true;
    if (m_rootPasswordSet || attempt == 3 || LogTail().find("Bind on TCP/IP port") == std::string::npos) return false;
    m_port = FreeLoopbackPort();
    if (m_port == 0 || !WriteOdbcFiles()) return false;
  }
}

bool MariaDbServer::StartOnce()
{
  if (!Exists(kDriver)) {
    m_error = std::string("the ODBC driver is missing: ") + kDriver;
    return false;
  }
  // The driver manager caches the ODBC ini files in its globals for the life of the process. Keep
  // it loaded when a test unloads the module that pulled it in, as the program does, so that the
  // cache stays reachable instead of showing as a leak of unmapped memory.
  static void* const driverManager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NODELETE);
  (void)driverManager;
  std::vector<std::string> args = {"mariadbd",
                                   "--no-defaults",
                                   "--datadir=" + m_folder + "/data",
                                   "--socket=" + m_folder + "/mysqld.sock",
                                   "--pid-file=" + m_folder + "/mysqld.pid",
                                   "--log-error=" + m_folder + "/error.log",
                                   "--tmpdir=" + m_folder + "/tmp",
                                   "--port=" + std::to_string(m_port),
                                   "--bind-address=127.0.0.1",
                                   "--skip-name-resolve",
                                   // Set up as a dedicated server would be: a clinic's few hundred MB
                                   // stay in memory, and a commit is written to the log at once but
                                   // flushed to disk once a second. A killed server (kill -9) loses no
                                   // commit that way, as the written log stays with the operating
                                   // system; only a crash of the host could.
                                   "--innodb-buffer-pool-size=256M",
                                   "--innodb-flush-log-at-trx-commit=2",
                                   "--skip-log-bin"};
  if (geteuid() == 0) args.push_back("--user=root");
  pid_t pid = fork();
  if (pid < 0) {
    m_error = "fork failed";
    return false;
  }
  if (pid == 0) {
    // A test process that is killed takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The server binary lives in sbin, which a normal user's search path may lack.
    execv("/usr/sbin/mariadbd", argv.data());
    execvp("mariadbd", argv.data());
    _exit(127);
  }
  m_pid = pid;
  if (!WaitUntilReady()) {
    std::string why = m_error;
    Stop();
    m_error = why;
    return false;
  }
  if (!m_rootPasswordSet) {
    // Root may log in over the loopback port with the test password, as the module's
    // re-initialisation does.
    std::string sql = std::string("ALTER USER root@localhost IDENTIFIED BY '") + kRootPassword +
                      "'; CREATE USER IF NOT EXISTS root@'127.0.0.1'; ALTER USER root@'127.0.0.1' IDENTIFIED BY '" +
                      kRootPassword + "'; GRANT ALL ON *.* TO root@'127.0.0.1' WITH GRANT OPTION;";
    std::string output;
    if (RunProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + m_folder + "/mysqld.sock", "-uroot",
             "-e", sql},
            &output, 30) != 0) {
      m_error = "setting the root password failed: " + output;
      return false;
    }
    m_rootPasswordSet = true;
  }
  return true;
}

bool MariaDbServer::WaitUntilReady()
{
  auto deadline = Clock::now() + std::chrono::seconds(kStartSeconds);
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_error = "mariadbd ended at start-up: " + LogTail();
      return false;
    }
    if (Exists(m_folder + "/mysqld.sock")) {
      std::vector<std::string> args = {"mariadb", "--no-defaults", "--protocol=socket",
                                       "--socket=" + m_folder + "/mysqld.sock", "-uroot", "-e", "SELECT 1"};
      if (m_rootPasswordSet) args.insert(args.begin() + 5, std::string("--password=") + kRootPassword);
      if (RunProgram(args, nullptr, 10) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  m_error = "mariadbd did not answer within " + std::to_string(kStartSeconds) + " s: " + LogTail();
  return false;
}

void MariaDbServer::Stop()
{
  if (m_pid <= 0) return;
  kill(m_pid, SIGCONT);  // a frozen server could not shut down
  kill(m_pid, SIGTERM);
  auto deadline = Clock::now() + std::chrono::seconds(kStopSeconds);
  int status = 0;
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  m_pid = -1;
}

void MariaDbServer::SetDataSourceWaits(int connectSeconds, int readWriteSeconds)
{
  m_connectWait = connectSeconds;
  m_readWriteWait = readWriteSeconds;
  if (!m_folder.empty()) WriteOdbcFiles();
}

void MariaDbServer::Kill()
{
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

bool MariaDbServer::Freeze(bool frozen)
{
  if (m_pid <= 0 || kill(m_pid, frozen ? SIGSTOP : SIGCONT) != 0) return false;
  if (!frozen) return true;
  // The signal stops each thread when it next runs: on a busy machine a thread on another core
  // may still finish an answer meanwhile.
  const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
  for (;;) {
    bool running = false;
    if (DIR* dir = opendir(tasks.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state follows the command name's closing parenthesis.
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() &&
            std::string("TtZX").find(line[close + 2]) == std::string::npos)
          running = true;
      }
      closedir(dir);
    }
    if (!running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string MariaDbServer::LogTail() const
{
  std::ifstream f(m_folder + "/error.log");
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

bool MariaDbServer::Sql(const std::string& statements, std::string* output)
{
  if (m_pid <= 0) return false;
  return RunProgram({"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + m_folder + "/mysqld.sock", "-uroot",
              std::string("--password=") + kRootPassword, "--default-character-set=utf8mb4", "-N", "-B", "-e",
              statements},
             output, 60) == 0;
}

bool MariaDbServer::LoginAndRun(const std::string& user, const std::string& password, const std::string& statement,
                                std::string* output)
{
  if (m_pid <= 0) return false;
  return RunProgram({"mariadb", "--no-defaults", "--protocol=tcp", "-h", "127.0.0.1", "-P", std::to_string(m_port),
              "-u" + user, "--password=" + password, "-N", "-B", "-e", statement},
             output, 30) == 0;
}

MariaDbServer& SharedMariaDbServer()
{
  static std::unique_ptr<MariaDbServer> server = std::make_unique<MariaDbServer>();
  return *server;
}

}  // namespace korvane::test
