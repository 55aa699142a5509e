// A clinic on one server: ten workstation processes each save 20 patients with two exams of
// 100-500 kB and load the patient list after every patient, while a second writer adds
// patients; against one workstation doing the same through the embedded database in the same
// run. Prints saves and loads per second and p50/p99 per call, and checks that nothing was lost.
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvane::test::MariaDbServer;

// Each workstation is a separate child process with its own data root, and its standard output
// goes to a file. Once all children of a run have exited, those files are parsed line by line into
// one Figures, from which rates and percentiles are printed. The main function starts the server
// and creates the schema through the database module before any child is spawned, then makes three
// runs one after another: the clinic, the embedded database alone, and one workstation alone on
// the server. The closing consistency counts are SQL queries, so they come after both server runs
// and before the server stops.
struct Figures {
  std::vector<double> saves, bigSaves, loads;
  int failedSaves = 0, brokenLists = 0, unfinished = 0;
  double wall = 0;
};

// Set once at the start of main, because both Spawn and the path of the database module depend on
// it.
std::string g_program;

// The machine's one-minute load: other work on this computer moves every wall-clock figure.
double Load()
{
  // getloadavg returns how many samples it filled in; -1 stands for a load that could not be read
  // and is printed as it is.
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Processor seconds the process has used (user and system), from its /proc entry.
double ProcessorSeconds(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses, which may itself hold spaces or
  // parentheses, so counting starts after the last one. Skipping two characters makes the first
  // word read field 3.
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  // Fields 14 and 15 count clock ticks: 250 user and 50 system ticks at 100 ticks a second give
  // 3.0 s.
  return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

pid_t Spawn(const std::string& root, const std::vector<std::string>& args, const std::string& out)
{
  // This also creates the parent folder, where RunClinic places the output file beside the root.
  std::filesystem::create_directories(root);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("KORVANE_ROOT", root.c_str(), 1);
    // Only standard output is redirected; error messages still reach the benchmark's own terminal.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(g_program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(g_program.c_str(), argv.data());
    // Reached only if execv fails. _exit leaves the parent's copied stdio buffers unflushed and
    // its exit handlers unrun, and the 127 makes RunClinic report the workstation as failed.
    _exit(127);
  }
  return pid;
}

// Adds to the figures already in f, so the files of several workstations accumulate in one; lines
// of any other kind are passed over.
void Parse(const std::string& file, Figures& f)
{
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "exam") {
      std::string exam, patient, hash;
      int result = 0, bytes = 0;
      double seconds = 0;
      s >> exam >> patient >> result >> bytes >> hash >> seconds;
      // A failed save still contributes its time below, so the save counts and rates include
      // failures.
      if (result != 1) ++f.failedSaves;
      f.saves.push_back(seconds);
      if (bytes >= 400 * 1024) f.bigSaves.push_back(seconds);
    } else if (kind == "list") {
      size_t entries = 0;
      int whole = 0;
      double seconds = 0;
      s >> entries >> whole >> seconds;
      if (!whole) ++f.brokenLists;
      f.loads.push_back(seconds);
    } else if (kind == "unfinished") {
      int left = 0;
      s >> left;
      f.unfinished += left;
    }
  }
}

// Takes its own copy to sort, and picks the nearest rank without interpolating. With 400 values, p
// = 0.99 gives 0.99 * 399 + 0.5 = 395.51, so index 395 of the sorted values.
double Percentile(std::vector<double> v, double p)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The workstations given, all at once; their figures together.
Figures RunClinic(const std::string& base, const std::vector<std::vector<std::string>>& stations)
{
  Figures f;
  std::vector<pid_t> pids;
  std::vector<std::string> outs;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < stations.size(); ++i) {
    const std::string root = base + "/ws" + std::to_string(i);
    outs.push_back(root + ".out");
    pids.push_back(Spawn(root, stations[i], outs.back()));
  }
  // All children are already running, so waiting in start order costs nothing: the loop ends when
  // the slowest one has exited.
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a workstation failed (%d)\n", status);
  }
  // Taken before parsing, so it covers process start-up and the work, but not the reading of the
  // files.
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const std::string& out : outs) Parse(out, f);
  return f;
}

void Print(const char* what, const Figures& f)
{
  std::printf("%-28s %6zu saves %7.1f/s  p50 %6.1f ms  p99 %6.1f ms (>=400 kB: p99 %6.1f ms)\n", what,
              f.saves.size(), (double)f.saves.size() / f.wall, 1000 * Percentile(f.saves, 0.5),
              1000 * Percentile(f.saves, 0.99), 1000 * Percentile(f.bigSaves, 0.99));
  std::printf("%-28s %6zu loads %7.1f/s  p50 %6.1f ms  p99 %6.1f ms\n", "", f.loads.size(),
              (double)f.loads.size() / f.wall, 1000 * Percentile(f.loads, 0.5), 1000 * Percentile(f.loads, 0.99));
  std::printf("%-28s failed saves %d, lists missing a patient %d, unfinished saves %d\n", "", f.failedSaves,
              f.brokenLists, f.unfinished);
}

}  // namespace

int main(int argc, char** argv)
{
  const int workstations = argc > 1 ? std::atoi(argv[1]) : 10;
  const int patients = argc > 2 ? std::atoi(argv[2]) : 20;
  g_program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "clinic_workstation").string();
  const std::string base = korvane::test::MakeTempFolder("korvane-mysql-bench-");
  // The benchmark loads the database module into its own process too, so it gets a data root apart
  // from those of the workstations.
  setenv("KORVANE_ROOT", (base + "/bench").c_str(), 1);

  MariaDbServer& server = korvane::test::SharedMariaDbServer();
  if (!server.Start()) {
    std::fprintf(stderr, "server: %s\n", server.Error().c_str());
    return 1;
  }
  // The schema and the account, as the database dialog's re-initialisation makes them.
  const std::string module = (std::filesystem::path(g_program).parent_path() / "libqormysqldebug.so").string();
  void* handle = dlopen(module.c_str(), RTLD_NOW);
  auto init = handle ? reinterpret_cast<int (*)(const char*)>(dlsym(handle, "InitDatabase")) : nullptr;
  if (!init || init(MariaDbServer::kRootPassword) != 1) {
    std::fprintf(stderr, "InitDatabase failed\n");
    return 1;
  }

  std::vector<std::vector<std::string>> clinic;
  for (int w = 1; w <= workstations; ++w) clinic.push_back({"mysql", "saver", std::to_string(patients), std::to_string(w)});
  // With the default 20 patients the writer is given 100. Its output is parsed into the same
  // figures as the savers'.
  clinic.push_back({"mysql", "writer", std::to_string(patients * 5), "100"});
  const double loadBefore = Load();
  const double serverBefore = ProcessorSeconds(server.Pid());
  const Figures mysql = RunClinic(base + "/mysql", clinic);
  // Read before the single-workstation run, which uses the same server and would otherwise add to
  // this difference.
  const double serverSeconds = ProcessorSeconds(server.Pid()) - serverBefore;
  const double loadAfter = Load();
  const Figures jet = RunClinic(base + "/jet", {{"jet", "saver", std::to_string(patients), "1"}});
  // One workstation alone on the server: the cost of the server's calls themselves, apart from
  // ten workstations sharing this computer's processors with the server.
  const Figures alone = RunClinic(base + "/alone", {{"mysql", "saver", std::to_string(patients), "1"}});

  std::string stored, orphans;
  server.Sql("SELECT COUNT(*) FROM korvanedatabase.t_exam", &stored);
  // Joins in both directions: headers without data plus data without a header.
  server.Sql("SELECT (SELECT COUNT(*) FROM korvanedatabase.t_exam h LEFT JOIN korvanedatabase.t_exam_data d ON "
             "d.exam_id = h.exam_id WHERE d.exam_id IS NULL) + (SELECT COUNT(*) FROM korvanedatabase.t_exam_data d "
             "LEFT JOIN korvanedatabase.t_exam h ON h.exam_id = d.exam_id WHERE h.exam_id IS NULL)",
             &orphans);

  std::printf("%d workstations x %d patients x 2 exams on one server, and a second writer\n", workstations, patients);
  // Beside the wall-clock figures, which swing with the load, the server's own work per exam
  // saved (every call of the run counted, the loads and the writer's patients too).
  std::printf("machine load %.1f before, %.1f after; server processor time %.2f ms per exam saved\n", loadBefore,
              loadAfter, 1000 * serverSeconds / (double)std::max<size_t>(1, mysql.saves.size()));
  Print("server, all workstations", mysql);
  Print("server, one workstation", alone);
  Print("embedded, one workstation", jet);
  // Both server runs fill the same table, so their successful saves are added together; the
  // embedded run stores nothing there.
  std::printf("exam headers stored %d of %zu saved, half-written exams %d\n", std::atoi(stored.c_str()),
              mysql.saves.size() + alone.saves.size() - (size_t)(mysql.failedSaves + alone.failedSaves),
              std::atoi(orphans.c_str()));
  // The lower bound of 1e-9 keeps the division defined when the embedded run recorded no times and
  // Percentile returns 0.
  std::printf("ratio server/embedded per call: save p50 %.2f, save p99 %.2f, load p50 %.2f\n",
              Percentile(mysql.saves, 0.5) / std::max(Percentile(jet.saves, 0.5), 1e-9),
              Percentile(mysql.saves, 0.99) / std::max(Percentile(jet.saves, 0.99), 1e-9),
              Percentile(mysql.loads, 0.5) / std::max(Percentile(jet.loads, 0.5), 1e-9));
  std::printf("ratio one workstation server/embedded: save p50 %.2f, save p99 %.2f\n",
              Percentile(alone.saves, 0.5) / std::max(Percentile(jet.saves, 0.5), 1e-9),
              Percentile(alone.saves, 0.99) / std::max(Percentile(jet.saves, 0.99), 1e-9));
  // Times are held in seconds, so 0.1 is the 100 ms limit, applied to the clinic's saves of at
  // least 400 * 1024 bytes.
  std::printf("goal: no loss, p99 of a 500 kB save under 100 ms: %s\n",
              mysql.failedSaves + alone.failedSaves == 0 && mysql.brokenLists == 0 && std::atoi(orphans.c_str()) == 0 &&
                      Percentile(mysql.bigSaves, 0.99) < 0.1
                  ? "met"
                  : "not met");
  server.Stop();
  korvane::test::RemoveTree(base);
  return 0;
}
