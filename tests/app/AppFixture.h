// The program started in-process on the embedded database of a fresh data root, with the
// simulated instrument, on a pretended screen; its boxes recorded and answered.
#pragma once

#include "app/KorvaneApp.h"
#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "device/Hardware.h"
#include "foundation/PackedRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"
#include "tests/common/TextFit.h"
#include "tests/device/VorlickDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace apptest {

namespace ui = korvane::ui::test;

// The system ini an installation writes, as tools/run writes it.
inline void WriteSystemIni(int edition)
{
  const wchar_t* ini = L"C:\\Halden\\Halden620sys.ini";
  CreateLocalDirectoryTree(MapPath(L"C:\\Halden\\Data\\MSJet"));
  WritePrivateProfileString(L"Halden 6.2.0", L"Main Folder", L"C:\\Halden", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"0", ini);
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Folder", L"C:\\Halden\\Data\\MSJet", ini);
  CString text;
  text.Format(L"%d", edition);
  WritePrivateProfileString(L"Halden 6.2.0", L"Edition", text, ini);
}

// The unpacked size of a packed settings file; -1 when it cannot be read.
inline int UnpackedSize(const wchar_t* path)
{
  std::vector<BYTE> bytes;
  if (!ReadLocalFile(MapPath(path), bytes) || bytes.empty()) return -1;
  return GetUnpackedSize(bytes.data(), (int)bytes.size());
}

// A fresh schema on the tests' private server, made as an installation makes it, and the
// system ini pointing the next start at it.
inline void UseMySqlDatabase()
{
  korvane::test::MariaDbServer& server = korvane::test::SharedMariaDbServer();
  ASSERT_TRUE(server.Start()) << server.Error();
  HMODULE module = LoadLibrary(GetDatabaseModuleFile(1));
  ASSERT_NE(module, nullptr);
  auto init = reinterpret_cast<PFN_InitDatabase>(GetProcAddress(module, "InitDatabase"));
  const int made = init ? init(korvane::test::MariaDbServer::kRootPassword) : 0;
  FreeLibrary(module);
  ASSERT_EQ(made, 1);
  WritePrivateProfileString(L"Halden 6.2.0", L"Database Type", L"1", L"C:\\Halden\\Halden620sys.ini");
}

class AppTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    korvane::test::StartTextFitCheck();
    Screen(1920, 1080, RECT{0, 0, 1920, 1040});
    WriteSystemIni(1);
    ASSERT_TRUE(sim.Load());
  }
  void TearDown() override
  {
    Stop();
    sim.Unload();
    ui::UseRealScreen();
    DataRootTest::TearDown();
  }
  void Screen(int w, int h, RECT workArea) { ui::PretendScreen(w, h, workArea); }

  // The global objects on the library at that path, then the start-up; main is the window.
  void Build(const wchar_t* library = HARDWARE_LIBRARY_PATH)
  {
    CreateGlobalObjects(library);
    m_built = true;
    sim.ClearLog();
  }
  void Start(const wchar_t* library = HARDWARE_LIBRARY_PATH)
  {
    Build(library);
    StartBuilt();
  }
  void StartBuilt()
  {
    theApp.InitInstance();
    main = static_cast<CMainWnd*>(theApp.m_pMainWnd);
    ui::RunUntilIdle();
  }
  // What the message loop's end does: the exit routine, then the objects go.
  void Stop()
  {
    if (!m_built) return;
    m_built = false;
    if (theApp.m_pMainWnd) {
      // The window's end posts the quit, which the program's own loop takes.
      theApp.m_pMainWnd->DestroyWindow();
      theApp.Run();
    } else {
      ui::RunUntilIdle();
      theApp.ExitInstance();
    }
    DestroyGlobalObjects();
    main = nullptr;
  }
  // The exit command answered with answer; true when the window went.
  bool ExitWith(int answer)
  {
    boxes.Answer(answer);
    ui::PressKey(main, VK_ESCAPE);
    ui::RunUntilIdle();
    if (theApp.m_pMainWnd) return false;
    main = nullptr;
    m_built = false;
    // The run above took the window's quit outside any application loop, which leaves every
    // later modal loop of this process ending at once; the program's loop takes one more and
    // clears that, then runs the exit routine.
    PostQuitMessage(0);
    theApp.Run();
    DestroyGlobalObjects();
    return true;
  }
  // The close a command left queued, taken by the program's own loop: its exit code.
  int RunQueuedClose()
  {
    const int code = theApp.Run();
    m_built = false;
    main = nullptr;
    DestroyGlobalObjects();
    return code;
  }
  // A stored patient, and the exam page opened on it from the patient list.
  CPatient StorePatient()
  {
    CPatient p;
    p.lastName = L"Flow";
    p.firstName = L"Fay";
    p.birthYear = 1968;
    p.birthMonth = 3;
    p.birthDay = 14;
    p.sex = 2;
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
  void OpenExamPageOf(const CPatient& p)
  {
    main->m_CurrentPatient.id = GUID_NULL;
    main->OnRefreshDatabase();
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      const bool mine = theDatabase.m_patients[(int)list.GetItemData(r)].id == p.id;
      list.SetItemState(r, mine ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
      if (mine) list.SetSelectionMark(r);
    }
    main->OnSelectPatient();
    ASSERT_EQ(main->m_Page, 1);
  }
  // The listed exams of p selected on the exam page and viewed (from a shown screen, back to the
  // exam list first, as the operator goes; another patient's exam page from the patient list).
  void ViewExams(const CPatient& p, const std::vector<GUID>& ids)
  {
    if (main->m_Display) {
      // Back from the shown screen to the exam list, as the operator goes.
      ui::PressKey(main, VK_ESCAPE);
      ui::RunUntilIdle();
      ASSERT_EQ(main->m_Page, 1);
      ASSERT_EQ(main->m_Display, nullptr);
    }
    if (main->m_Page == 1 && main->m_CurrentPatient.id != p.id) {
      ui::PressKey(main, VK_ESCAPE);
      ui::RunUntilIdle();
    }
    if (main->m_Page != 1) OpenExamPageOf(p);
    int found = 0;
    for (CXPListCtrl& l : main->m_ExamLists)
      for (int r = 0; r < l.GetItemCount(); ++r) {
        const GUID& id = theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId;
        const bool mine = std::find(ids.begin(), ids.end(), id) != ids.end();
        l.SetItemState(r, mine ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
        found += mine;
      }
    ASSERT_EQ(found, (int)ids.size());
    RunMainWndCommandHook(*main, 1023);
    ui::RunUntilIdle();
  }
  // The main window's visible button with that caption, or 0.
  int ButtonCalled(const wchar_t* caption)
  {
    for (int id = 300; id < 1200; ++id)
      if (CBtn* b = main->Button(id); b && b->IsWindowVisible() && b->m_Text == CString(caption)) return id;
    return 0;
  }
  void Press(int id)
  {
    CBtn* b = main->Button(id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->IsWindowVisible()) << id;
    CRect face;
    b->GetClientRect(&face);
    ui::Click(b, face.CenterPoint());
    ui::RunUntilIdle();
  }
  // Renders a window into $KORVANE_RENDER_DIR, else into a folder of its own.
  static void SavePicture(CWnd* wnd, const std::string& name)
  {
    const char* d = getenv("KORVANE_RENDER_DIR");
    static const std::string folder = d ? std::string(d) : korvane::test::MakeTempFolder("korvane-app-pictures-");
    EXPECT_TRUE(ui::RenderToPng(wnd, CString(Utf8ToWide(folder + "/" + name).c_str())));
    korvane::test::ExpectTextsFit(name);
  }
  std::vector<std::string> CallsOf(const std::vector<std::string>& names) const
  {
    std::vector<std::string> lines;
    for (const std::string& line : sim.Log())
      for (const std::string& name : names)
        if (line.compare(0, name.size() + 1, name + "(") == 0) lines.push_back(line);
    return lines;
  }
  CRect Place(int id)
  {
    CWnd* w = main ? main->GetDlgItem(id) : nullptr;
    CRect r(0, 0, 0, 0);
    if (!w) return r;
    w->GetWindowRect(&r);
    main->ScreenToClient(&r);
    return r;
  }

  devicetest::VorlickDriver sim;
  korvane::test::MessageBoxRecorder boxes;
  CMainWnd* main = nullptr;
  bool m_built = false;
};

}  // namespace apptest
