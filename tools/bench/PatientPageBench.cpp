// The patient page on 100,000 patients of the embedded database, one in twenty with a Czech or a
// Chinese last name stored coded: the first show of the page and the answer to each letter typed
// in "Last name", against the module's own table load in the same run. The rows a search shows
// are checked against the names the fill gave the patients, so that no shortcut is timed.
#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "database/Database.h"
#include "database/ModuleContract.h"
#include "foundation/NonLatinName.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tools/bench/BenchDataRoot.h"
#include "tools/bench/BenchPatientFill.h"

#include <chrono>
#include <cstdio>
#include <cwctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// How many of the patients FillBenchPatients made have a last name starting with text, case ignored (the
// letters typed beyond ASCII are typed as the names hold them).
int Matching(int patients, const wchar_t* text)
{
  const std::wstring typed = text;
  int n = 0;
  for (int i = 0; i < patients; ++i) {
    const std::wstring last = BenchLastName(i);
    bool same = typed.size() <= last.size();
    for (size_t k = 0; same && k < typed.size(); ++k)
      same = typed[k] < 128 ? std::towlower(last[k]) == std::towlower(typed[k]) : last[k] == typed[k];
    n += same;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv)
{
  const int patients = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string root = MakeBenchDataRoot();
  if (root.empty()) return 1;

  {
    HMODULE module = LoadLibrary(L"qormsjet62.dll");
    if (!module) {
      std::fprintf(stderr, "qormsjet62 not found beside the benchmark\n");
      return 1;
    }
    auto connect = reinterpret_cast<PFN_Connect>(GetProcAddress(module, "Connect"));
    auto disconnect = reinterpret_cast<PFN_Disconnect>(GetProcAddress(module, "Disconnect"));
    if (!connect("C:\\Halden\\Data\\MSJet", "", "", 0)) return 1;
    disconnect();
    FreeLibrary(module);
  }
  if (!FillBenchPatients(MapPath(L"C:\\Halden\\Data\\MSJet\\qor.mdb"), patients)) return 1;

  korvane::ui::test::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  // The linked database is made at an installation's first start; the starts timed are later
  // ones, the fastest of three, as the table loads below.
  auto end = [] {
    theApp.m_pMainWnd->DestroyWindow();
    korvane::ui::test::RunUntilIdle();
    theApp.ExitInstance();
    DestroyGlobalObjects();
  };
  double firstShow = 1e9;
  CMainWnd* main = nullptr;
  for (int run = 0; run < 4; ++run) {
    if (main) end();
    CreateGlobalObjects(L"C:\\Halden\\Absent.dll");
    const auto start = std::chrono::steady_clock::now();
    theApp.InitInstance();
    korvane::ui::test::RunUntilIdle();
    if (run > 0) firstShow = std::min(firstShow, Seconds(start));
    main = static_cast<CMainWnd*>(theApp.m_pMainWnd);
    if (!main) return 1;
  }
  const int shown = main->m_PatientList.GetItemCount();

  double load = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    theDatabase.LoadPatients();
    load = std::min(load, Seconds(start));
  }

  // Typed letter by letter after an empty field, as the operator types; the fastest of three.
  struct Letter {
    const wchar_t* text;
    double seconds;
    int rows;
  };
  Letter letters[] = {{L"B", 1e9, 0},          {L"Bb", 1e9, 0},      {L"Bbn", 1e9, 0}, {L"", 1e9, 0},
                      {L"\u0158", 1e9, 0},     {L"\u0158eh", 1e9, 0}, {L"", 1e9, 0},    {L"\u5f20", 1e9, 0},
                      {L"\u5f20\u4f1f1", 1e9, 0}, {L"", 1e9, 0}};
  bool right = true;
  CEdit& edit = main->m_SearchEdits[1];
  for (int run = 0; run < 3; ++run) {
    edit.SetWindowText(L"");
    korvane::ui::test::RunUntilIdle();
    for (Letter& letter : letters) {
      const auto start = std::chrono::steady_clock::now();
      edit.SetWindowText(letter.text);
      korvane::ui::test::RunUntilIdle();
      main->UpdateWindow();
      letter.seconds = std::min(letter.seconds, Seconds(start));
      letter.rows = main->m_PatientList.GetItemCount();
      const int expected = Matching(patients, letter.text);
      if (letter.rows != expected) right = false;
      for (int r = 0; r < letter.rows; ++r) {
        const CString last = main->m_PatientList.GetItemText(r, 2);
        const CString typed = letter.text;
        if (last.Left(typed.GetLength()).CompareNoCase(typed) != 0 && last.Left(typed.GetLength()) != typed) right = false;
      }
    }
  }
  std::printf("patients: %d listed at start, one in twenty with a coded last name\n", shown);
  std::printf("%-34s %10s %12s %8s   %s\n", "", "seconds", "table load", "ratio", "goal");
  std::printf("%-34s %10.3f %12.3f %8.2f   at most 1.3 times the table load\n", "first show of the page", firstShow,
              load, firstShow / load);
  for (const Letter& letter : letters) {
    char what[64];
    std::snprintf(what, sizeof what, "%s \"%s\" (%d rows)", *letter.text ? "typed" : "emptied",
                  CString(letter.text).ToUtf8().c_str(), letter.rows);
    std::printf("%-34s %10.3f %12.3f %8.3f   within 0.050 s\n", what, letter.seconds, load, letter.seconds / load);
  }
  if (!right) std::printf("WRONG: a search listed other patients than the ones its letters name\n");
  main->DestroyWindow();
  korvane::ui::test::RunUntilIdle();
  theApp.ExitInstance();
  DestroyGlobalObjects();
  std::filesystem::remove_all(root);
  return shown == patients && right ? 0 : 1;
}
