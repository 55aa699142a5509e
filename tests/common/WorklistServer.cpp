/*
 * Builds a data folder of worklist entries with the DCMTK command line tools and runs one server
 * process over it. The first call that adds an entry or starts the server makes the folder, and
 * entries are numbered by a counter that the single and the bulk path share. The server is forked
 * and executed with its output in a log in that folder, then polled until its port listens. Most
 * failures are kept as text in m_error and reported as false. The object owns both the process and
 * the folder, and ends them in that order.
 */
#include "tests/common/WorklistServer.h"

#include "tests/common/DataRootFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace korvane::test {

namespace {

const int kStartSeconds = 10;
const int kStopSeconds = 5;
// Bounded association and message waits, so that a test's broken client cannot hold the
// single-process server.
const char kServerTimeout[] = "10";

}  // namespace

std::string WorklistDump(const WorklistStep& step)
{
  // The accession number is the id behind an "A", so id 17 gives A17. The study UID ends in the
  // hash of the id modulo 100000, so steps with the same id share a study within one run. The item
  // holds six attributes, from the station to the step id.
  return "(0010,0010) PN [" + step.name + "]\n(0010,0020) LO [" + step.id + "]\n(0010,0030) DA [" +
         step.birthDate + "]\n(0010,0040) CS [" + step.sex + "]\n(0008,0050) SH [A" + step.id +
         "]\n(0020,000d) UI [1.2.826.0.1.3680043.9.7433." + std::to_string(std::hash<std::string>()(step.id) % 100000) +
         "]\n(0040,1001) SH [R1]\n(0032,1060) LO [Eye]\n(0008,0090) PN [Ref^Doc]\n"
         "(0040,0100) SQ (Sequence with undefined length #=1)\n"
         "(fffe,e000) na (Item with undefined length #=6)\n"
         "(0040,0001) AE [" + step.station + "]\n(0040,0002) DA [" + step.date +
         "]\n(0040,0003) TM [101000]\n(0008,0060) CS [" + step.modality +
         "]\n(0040,0007) LO [Scan]\n(0040,0009) SH [S1]\n"
         "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n";
}

WorklistServer::WorklistServer(std::string aeTitle) : m_aeTitle(std::move(aeTitle)) {}

WorklistServer::~WorklistServer()
{
  // The server reads this folder and keeps its log there, so it is ended before the tree goes.
  Stop();
  RemoveTree(m_folder);
}

bool WorklistServer::MakeFolder()
{
  // A folder already made is kept, so entries added before Start and after it land in the same
  // place.
  if (!m_folder.empty()) return true;
  m_folder = MakeTempFolder("korvane-worklist-");
  if (m_folder.empty()) {
    m_error = "cannot make a temporary folder";
    return false;
  }
  const std::string titled = m_folder + "/" + m_aeTitle;
  if (mkdir(titled.c_str(), 0700) != 0) {
    m_error = "cannot make " + titled;
    return false;
  }
  std::ofstream lock(titled + "/lockfile");
  if (!lock) {
    m_error = "cannot write the lockfile";
    return false;
  }
  return true;
}

bool WorklistServer::AddEntry(const std::string& dump)
{
  if (!MakeFolder()) return false;
  // The counter is raised before the name is formed, so the first entry is 1.dump and 1.wl. The
  // dump lies beside the titled folder, not in it, where the server looks.
  const std::string name = std::to_string(++m_entries);
  const std::string dumpPath = m_folder + "/" + name + ".dump";
  {
    // The stream's own block closes the file, so the whole text is on disk before dump2dcm reads
    // it.
    std::ofstream f(dumpPath);
    f << dump;
    if (!f) {
      m_error = "cannot write " + dumpPath;
      return false;
    }
  }
  std::string output;
  const int rc = RunProgram({"dump2dcm", "--write-xfer-little", dumpPath, m_folder + "/" + m_aeTitle + "/" + name + ".wl"},
                            &output, 30);
  std::remove(dumpPath.c_str());
  if (rc != 0) {
    m_error = "dump2dcm failed: " + output;
    return false;
  }
  return true;
}

bool WorklistServer::AddEntryInSet(const std::string& utf8Dump, const std::string& characterSet)
{
  if (!AddEntry("(0008,0005) CS [ISO_IR 192]\n" + utf8Dump)) return false;
  // m_entries still holds the number AddEntry has just used, which is how the new file is found
  // again.
  const std::string file = m_folder + "/" + m_aeTitle + "/" + std::to_string(m_entries) + ".wl";
  const std::string converted = file + ".converted";
  std::string output;
  const int rc = RunProgram({"dcmconv", "--convert-to-charset", characterSet, file, converted}, &output, 30);
  // The converted copy has another ending and replaces the entry by a rename within one folder, so
  // a running server meets either the old file or the finished one.
  if (rc != 0 || std::rename(converted.c_str(), file.c_str()) != 0) {
    std::remove(converted.c_str());
    m_error = "dcmconv cannot convert to " + characterSet + ": " + output;
    return false;
  }
  return true;
}

bool WorklistServer::AddEntries(const std::vector<std::string>& dumps)
{
  const size_t kSideBySide = 8;
  std::vector<std::thread> runs;
  // One int per entry, not a vector<bool>: that packs its flags into shared words, and threads
  // writing neighbouring flags would race.
  std::vector<int> ok(dumps.size(), 0);
  std::vector<std::string> names(dumps.size()), outputs(dumps.size());
  // The names and the folder are settled before any thread starts, so the threads only read them
  // and m_entries is touched by the caller alone.
  for (size_t i = 0; i < dumps.size(); ++i) names[i] = std::to_string(++m_entries);
  if (!MakeFolder()) return false;
  for (size_t t = 0; t < kSideBySide; ++t) {
    runs.emplace_back([&, t] {
      // Thread t takes every eighth dump from t on: with 20 dumps, thread 3 makes 3, 11 and 19. No
      // two threads share an index, so ok and outputs need no lock.
      for (size_t i = t; i < dumps.size(); i += kSideBySide) {
        const std::string dumpPath = m_folder + "/" + names[i] + ".dump";
        {
          std::ofstream f(dumpPath);
          f << dumps[i];
          if (!f) continue;
        }
        ok[i] = RunProgram({"dump2dcm", "--write-xfer-little", dumpPath,
                            m_folder + "/" + m_aeTitle + "/" + names[i] + ".wl"},
                           &outputs[i], 60) == 0;
        std::remove(dumpPath.c_str());
      }
    });
  }
  for (std::thread& run : runs) run.join();
  // Checked after all threads have ended. The first failure in the order of the dumps is the one
  // reported, whichever thread finished first; a dump that could not be written has an empty
  // output here.
  for (size_t i = 0; i < dumps.size(); ++i)
    if (!ok[i]) {
      m_error = "dump2dcm failed for entry " + names[i] + ": " + outputs[i];
      return false;
    }
  return true;
}

bool WorklistServer::Listening() const
{
  // The kernel's socket tables, so that the check itself opens no association.
  char hexPort[8];
  // The tables write ports as four upper-case hex digits after a colon: port 11112 is looked for
  // as ":2B68".
  std::snprintf(hexPort, sizeof hexPort, ":%04X", m_port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream f(table);
    std::string line;
    // The first line of each table is its heading.
    std::getline(f, line);
    while (std::getline(f, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A is a listening socket. Connections that merely use the port have other states and
      // do not count.
      if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, hexPort) == 0) return true;
    }
  }
  return false;
}

bool WorklistServer::Start()
{
  // IsRunning only says that a process id is held, so a second Start keeps the server and its
  // port.
  if (IsRunning()) return true;
  if (!MakeFolder()) return false;
  m_port = FreeLoopbackPort();
  if (m_port == 0) {
    m_error = "no free loopback port";
    return false;
  }
  const std::string log = m_folder + "/server.log";
  std::vector<std::string> args = {"wlmscpfs", "--single-process", "--data-files-path", m_folder,
                                   "--acse-timeout", kServerTimeout, "--dimse-timeout", kServerTimeout};
  if (m_keepCharacterSet) args.push_back("--keep-char-set");
  args.push_back(std::to_string(m_port));
  pid_t pid = fork();
  if (pid < 0) {
    m_error = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The server goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which live on in the child until execvp replaces
    // it.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and the buffered output copied
    // from the test process; the parent then sees the child end and reports it.
    _exit(127);
  }
  m_pid = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Listening()) return true;
    int status = 0;
    // Notices a server that ended instead of listening, without waiting out the deadline. The call
    // also reaps it, so the id is dropped at once and Stop cannot signal a process that has since
    // been given the same number.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      std::ifstream f(log);
      std::stringstream text;
      text << f.rdbuf();
      m_error = "wlmscpfs ended at start: " + text.str();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_error = "wlmscpfs does not listen";
  Stop();
  return false;
}

void WorklistServer::Stop()
{
  // Without a server the id is -1, and kill with -1 would signal every process the user may reach.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
  int status = 0;
  // 0 means still running; the process id (now reaped) or an error ends the loop. Past the
  // deadline SIGKILL cannot be ignored, so the wait after it may block.
  while (waitpid(m_pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_pid = -1;
}

}  // namespace korvane::test
