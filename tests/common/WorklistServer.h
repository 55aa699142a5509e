// A private modality worklist server for the tests: DCMTK's wlmscpfs on a free loopback port
// over a data folder of its own (a folder named after its AE title with a "lockfile" and one
// .wl file per scheduled step, made by dump2dcm from a text dump). Stopped by its process id.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace korvane::test {

// One scheduled step of a patient; dates YYYYMMDD as they stand in the file.
struct WorklistStep {
  std::string name, id, birthDate, sex, station, date, modality;
};
// The dump of a complete worklist entry for the step (the server passes over files that lack
// the attributes a worklist entry requires).
std::string WorklistDump(const WorklistStep& step);

class WorklistServer {
public:
  explicit WorklistServer(std::string aeTitle = "KORVANE_MWL");
  ~WorklistServer();
  WorklistServer(const WorklistServer&) = delete;
  WorklistServer& operator=(const WorklistServer&) = delete;

  // One worklist entry from a dump in dcmdump's text form ("(0010,0010) PN [Doe^John]" a line,
  // sequences with their item and delimitation lines). The server reads its folder at every
  // query, so entries may be added while it runs. False, with Error(), when dump2dcm refuses.
  bool AddEntry(const std::string& dump);
  bool AddStep(const WorklistStep& step) { return AddEntry(WorklistDump(step)); }
  // The same from a dump whose values are UTF-8, the file then converted by dcmconv to the
  // character set named ("ISO_IR 101", "GB18030", ...), which it declares.
  bool AddEntryInSet(const std::string& utf8Dump, const std::string& characterSet);
  // Many entries at once, made by several dump2dcm runs side by side.
  bool AddEntries(const std::vector<std::string>& dumps);
  // Answers declare the character set (0008,0005) of their entry's file; without it they declare
  // none, whatever the files hold. Before Start.
  void KeepCharacterSet() { m_keepCharacterSet = true; }
  // Starts the server and waits (bounded) until it listens.
  bool Start();
  // Ends the server by its process id (bounded wait, then killed).
  void Stop();

  bool IsRunning() const { return m_pid > 0; }
  int Port() const { return m_port; }
  const std::string& AeTitle() const { return m_aeTitle; }
  const std::string& Error() const { return m_error; }

private:
  bool MakeFolder();
  bool Listening() const;

  std::string m_aeTitle;
  std::string m_folder;
  std::string m_error;
  int m_port = 0;
  int m_entries = 0;
  pid_t m_pid = -1;
  bool m_keepCharacterSet = false;
};

}  // namespace korvane::test
