// The display-page fixture of the app tests: the program started on the embedded database with
// recording factories standing in for the screens, scripted exam pickers, a database module whose
// loads can fail and whose saves are counted, and stored patients and exams to select.
#pragma once

#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"
#include "app/DisplayFactory.h"
#include "app/DisplayRunners.h"
#include "app/DisplayTables.h"
#include "app/ExamPage.h"
#include "app/MainWndHooks.h"
#include "database/Database.h"
#include "database/Physician.h"
#include "display/ControlClass.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/CodePage.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTDoubleSumWnd.h"
#include "screens/topography/CTSingleCmpWnd.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "app/SpreadsheetRecord.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/excel/WorkbookProbe.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace apptest {
namespace {

using tables_test::NewGuid;

// A name's position here ties its factory to its recorder: RegisterAll puts Record<I> under entry
// I, and MakeRecorded reads the same entry back for Made::windowClass. TearDown walks the same
// list to clear the factories, so a class left out is neither recorded nor cleared.
const char* const kWindowClasses[] = {
  "CWFSingleSumWnd", "CWFSingleQuenbyWnd", "CWFDoubleQuenbyWnd", "CWFCTAngleSumWnd", "CWFDOFCWnd",
  "CWFNearVisionSumWnd", "CWFSingleCmpWnd", "CWFQuenbyCmpWnd", "CWFDoubleSumWnd", "CWFQuenbyVfaWnd",
  "CCTSingleSumWnd", "CCTSingleCmpWnd", "CCTDoubleSumWnd", "CWFCTSumWnd", "CWFCTOrlithWnd",
  "CWFCTOrlithPtWnd", "CWFCTTorAliWnd", "CWFCTOUSumWnd", "CWFCTIolWnd", "CCTBrennAliWnd",
  "CWFMultiSumWnd", "CWFSingleVrfWnd", "CCTSingleVrfWnd", "CPlannerWnd", "CPlanBigWnd", "CLumoraSumWnd",
};
constexpr int kClassCount = (int)(sizeof(kWindowClasses) / sizeof(kWindowClasses[0]));

struct Made {
  std::string windowClass;
  DisplayRequest request;
  // The copied request still holds the caller's exam pointers, which may be gone when a test
  // looks; these ids are copied out and stay readable.
  std::vector<GUID> wfList;  // the GUIDs of a multi-exam request's exams
};
std::vector<Made> g_made;
// MakeRecorded adds one and ~RecordedWnd takes one off, so a test sees from it whether the windows
// made since StartProgram have been destroyed.
int g_alive = 0;

// A stand-in window; it frees the exams the real window would keep.
class RecordedWnd : public CWnd {
public:
  ~RecordedWnd() override
  {
    --g_alive;
    for (CWFExam* e : kept) delete e;
  }
  std::vector<CWFExam*> kept;
};

// Notes the request before the window exists, then creates a plain child window at the requested
// place. A null entry in the request's list is kept as GUID_NULL, so that positions in wfList
// match those of the request.
CWnd* MakeRecorded(int i, const DisplayRequest& r)
{
  Made m{kWindowClasses[i], r, {}};
  for (int k = 0; k < r.wfCount; ++k) m.wfList.push_back(r.wfList[k] ? r.wfList[k]->m_header.examId : GUID_NULL);
  g_made.push_back(m);
  auto* w = new RecordedWnd();
  const std::string c = kWindowClasses[i];
  // Ownership differs by class: this one takes over only the second exam, the next one both. For
  // the other classes kept stays empty and the exams remain the caller's; a wrong entry here would
  // leak an exam or delete it twice.
  if (c == "CWFDOFCWnd") w->kept = {r.wf[1]};
  if (c == "CWFNearVisionSumWnd") w->kept = {r.wf[0], r.wf[1]};
  w->Create(g_ChildWndClass, L"", WS_CHILD | WS_VISIBLE, r.rect, r.parent, 0);
  ++g_alive;
  return w;
}
// A factory receives only the request, not its class name, so each index gets a function of its
// own that carries the index as template argument.
template <int I>
CWnd* Record(const DisplayRequest& r)
{
  return MakeRecorded(I, r);
}
template <int... I>
void RegisterAll(std::integer_sequence<int, I...>)
{
  (SetDisplayFactory(kWindowClasses[I], &Record<I>), ...);
}

// The summary screens of the screen folders, as the program puts them on the table.
[[maybe_unused]] CWnd* RealWFSummary(const DisplayRequest& r)
{
  return new CWFSingleSumWnd(r.parent, r.rect, r.patient, r.wf[0], r.records, r.variant);
}
// Windows from these factories leave no entry in g_made and do not count in g_alive. The attribute
// is needed because the header gives each including test file its own copies, which it may not
// use.
[[maybe_unused]] CWnd* RealCTSummary(const DisplayRequest& r)
{
  return new CCTSingleSumWnd(r.parent, r.rect, r.patient, r.ct[0], r.records, r.variant);
}
[[maybe_unused]] CWnd* RealCTBothEyes(const DisplayRequest& r)
{
  return new CCTDoubleSumWnd(r.parent, r.rect, r.patient, r.ct[0], r.ct[1], r.records);
}
[[maybe_unused]] CWnd* RealCTCompare(const DisplayRequest& r)
{
  return new CCTSingleCmpWnd(r.parent, r.rect, r.patient, r.ct[0], r.ct[1], r.records);
}

// Pickers answered by the test.
int g_pickAnswer = IDCANCEL;
std::vector<GUID> g_pickGuids;
std::vector<std::vector<int>> g_pickCalls;  // kind, eye of each call
// The call is noted even when the answer is a cancel, and pick is filled only for IDOK. With IDOK
// and no GUIDs the choice is GUID_NULL with a count of 0. The copy does not check its room, so
// g_pickGuids must fit pick.list.
int ScriptedPick(CMainWnd&, int, int kind, int eye, ExamPick& pick)
{
  g_pickCalls.push_back({kind, eye});
  if (g_pickAnswer != IDOK) return IDCANCEL;
  pick.chosen = g_pickGuids.empty() ? GUID_NULL : g_pickGuids[0];
  pick.count = (int)g_pickGuids.size();
  std::copy(g_pickGuids.begin(), g_pickGuids.end(), pick.list);
  return IDOK;
}

// The database module seen from the test: saves counted, loads of chosen exams failing.
PFN_LoadExam g_realLoadExam = nullptr;
PFN_SaveExam g_realSaveExam = nullptr;
std::vector<GUID> g_saved;
// GUID has no ordering for a std::set, hence the pair of fields; two ids that agree in both would
// fail together.
std::set<std::pair<uint32_t, uint16_t>> g_failing;  // first fields of the GUIDs whose loads fail
// A chosen id gives 0 without reaching the real function; a null id is passed on.
int FailingLoadExam(const GUID* id, void* buffer, int size)
{
  if (id && g_failing.count({id->Data1, id->Data2})) return 0;
  return g_realLoadExam(id, buffer, size);
}
int CountingSaveExam(const GUID* id, const void* data, int size)
{
  // Noted before the real save runs, so a save that then fails is counted too.
  if (id) g_saved.push_back(*id);
  return g_realSaveExam(id, data, size);
}

class RunnerTest : public AppTest {
protected:
  std::function<void(CWFExam&)> m_tweakWF;
  std::function<void(CCTExam&)> m_tweakCT;
  // The stored exams are those of the simulated instrument (for the kept pictures), not made up.
  bool m_simulated = false;
  // Editions 1 (with topography) unless a test starts another.
  void StartProgram(int edition = 1)
  {
    // Taken before Start, because taking an exam resets the simulator; AddWF and AddCT later copy
    // these exams.
    if (m_simulated) {
      SimulatedWF();
      SimulatedCT();
    }
    WriteSystemIni(edition);
    Start();
    ASSERT_NE(main, nullptr);
    RegisterAll(std::make_integer_sequence<int, kClassCount>());
    g_made.clear();
    g_alive = 0;
    g_PickExam = &ScriptedPick;
    // The real functions must be read before they are replaced below: read afterwards, each
    // wrapper would hold its own address and call itself without end.
    g_realLoadExam = theDatabase.m_LoadExam;
    g_realSaveExam = theDatabase.m_SaveExam;
    theDatabase.m_LoadExam = &FailingLoadExam;
    theDatabase.m_SaveExam = &CountingSaveExam;
  }
  void TearDown() override
  {
    // Without a main window StartProgram stopped before it saved the real functions, and there is
    // nothing to put back. Otherwise they return before the base class tears down, so that its
    // work no longer passes through the wrappers.
    if (main) {
      theDatabase.m_LoadExam = g_realLoadExam;
      theDatabase.m_SaveExam = g_realSaveExam;
    }
    AppTest::TearDown();
    for (const char* c : kWindowClasses) SetDisplayFactory(c, nullptr);
    g_PickExam = &RunExamPicker;
    g_pickAnswer = IDCANCEL;
    g_pickGuids.clear();
    g_pickCalls.clear();
    g_failing.clear();
    g_saved.clear();
    g_made.clear();
  }

  CPatient AddPatient()
  {
    CPatient p;
    p.lastName = L"Runner";
    p.firstName = L"Rita";
    p.birthYear = 1970;
    p.birthMonth = 12;
    p.birthDay = 31;
    p.sex = 2;
    p.registrationYear = 2021;
    p.registrationMonth = 5;
    p.registrationDay = 2;
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
  // A GUID_NULL id leaves the exam the id it has, while linked is written as given, so GUID_NULL
  // there makes an unpaired exam.
  static void Stamp(CExamHeader& h, const CPatient& p, int eye, const GUID& linked, const GUID& id, int hour)
  {
    if (id != GUID_NULL) h.examId = id;
    h.patientId = p.id;
    h.eye = eye;
    h.linkedExamId = linked;
    h.hour = hour;
    h.physicianId = GUID_NULL;
    h.clinicId = GUID_NULL;
  }
  // A stored wavefront exam (eye 1 OD, 2 OS).
  GUID AddWF(const CPatient& p, int eye, int series = 1, const GUID& linked = GUID_NULL, double scan = 6000.0,
             int hour = 9, const GUID& id = GUID_NULL)
  {
    CWFExam exam;
    if (m_simulated) {
      exam = SimulatedWF();
      // Copies of one simulated exam would otherwise be stored under the same id. In this branch
      // the scan argument has no effect.
      exam.m_header.examId = NewGuid();
    } else {
      tables_test::MakeWFExam(exam, 16, 1);
      exam.m_header.version = 0x06210000;
      exam.m_scanDiameter = scan;
    }
    Stamp(exam.m_header, p, eye, linked, id, hour);
    exam.m_header.seriesNumber = series;
    // Runs last before the save, so a test can override any value set above, the header included;
    // the id returned is read after it.
    if (m_tweakWF) m_tweakWF(exam);
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  GUID AddCT(const CPatient& p, int eye, const GUID& linked = GUID_NULL, const GUID& id = GUID_NULL, int hour = 9)
  {
    CCTExam exam;
    if (m_simulated) {
      exam = SimulatedCT();
      exam.m_header.examId = NewGuid();
    } else {
      tables_test::MakeCTExam(exam, true);
    }
    Stamp(exam.m_header, p, eye, linked, id, hour);
    // Intact tools unless a test breaks one.
    exam.m_eyeImage.m_radialRulerSet = 0;
    exam.m_colorImage.m_diskSet = 0;
    if (m_tweakCT) m_tweakCT(exam);
    EXPECT_EQ(theDatabase.SaveExam(exam), 1);
    return exam.m_header.examId;
  }
  // A stored wavefront exam and its topography pair.
  std::pair<GUID, GUID> AddPair(const CPatient& p, int eye, double scan = 6000.0)
  {
    // Both ids are made before either exam is stored, since each header must name the other: the
    // wavefront exam links to ctId, the topography exam to wfId.
    const GUID wfId = NewGuid(), ctId = NewGuid();
    AddWF(p, eye, 1, ctId, scan, 9, wfId);
    AddCT(p, eye, wfId, ctId);
    return {wfId, ctId};
  }
  // Lists are numbered from 1, so list 3 is m_ExamLists[2]. A row's item data is its index in
  // m_examHeaders, which is why the row number itself is not used for the lookup. Gives -1 for an
  // exam that is not listed.
  int RowOf(int list, const GUID& id)
  {
    CXPListCtrl& l = main->m_ExamLists[list - 1];
    for (int r = 0; r < l.GetItemCount(); ++r)
      if (theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id) return r;
    return -1;
  }
  // Selects exactly these exams (list 1..4, GUID) and views them.
  void View(std::vector<std::pair<int, GUID>> rows)
  {
    Select(rows);
    // Cleared after the selection, so that g_made holds only what the view command makes.
    g_made.clear();
    RunMainWndCommandHook(*main, 1023);
    ui::RunUntilIdle();
  }
  void Select(const std::vector<std::pair<int, GUID>>& rows)
  {
    // Rows still selected in any of the lists would join the new selection, so they are all
    // cleared first.
    for (CXPListCtrl& l : main->m_ExamLists)
      for (int r = 0; r < l.GetItemCount(); ++r) l.SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (auto [list, id] : rows) {
      const int r = RowOf(list, id);
      ASSERT_GE(r, 0);
      main->m_ExamLists[list - 1].SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  // In-memory first exams for the runner tests that need no database.
  void GiveExams(double scan = 6000.0)
  {
    // Must come before the pointers below are overwritten, or exams main already holds would be
    // lost.
    main->FreeExams();
    main->m_WFExams[0] = new CWFExam();
    tables_test::MakeWFExam(*main->m_WFExams[0], 16, 1);
    main->m_WFExams[0]->m_scanDiameter = scan;
    main->m_CTExams[0] = new CCTExam();
    tables_test::MakeCTExam(*main->m_CTExams[0], true);
    main->m_CTExams[0]->m_eyeImage.m_limbusFound = 1;
    main->m_WFCount = main->m_CTCount = 1;
    main->m_LoadedCount[0] = main->m_LoadedCount[2] = 1;
    main->HideExamPage();
    main->m_Page = 3;
  }
  // Runs the event loop until idle after the hook, so that work the command has queued is finished
  // before the test checks its results.
  void Command(UINT id)
  {
    RunMainWndCommandHook(*main, id);
    ui::RunUntilIdle();
  }
  std::vector<std::string> MadeClasses() const
  {
    std::vector<std::string> out;
    for (const Made& m : g_made) out.push_back(m.windowClass);
    return out;
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
  // The exams of list 1..4 in row order.
  std::vector<GUID> ListGuids(int list)
  {
    std::vector<GUID> out;
    CXPListCtrl& l = main->m_ExamLists[list - 1];
    for (int r = 0; r < l.GetItemCount(); ++r) out.push_back(theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId);
    return out;
  }
  // Copies the first g_MultiExamCountOD entries of the global array; a count of 0 gives an empty
  // vector.
  std::vector<GUID> MultiListOD() const { return {g_MultiExamGuidsOD, g_MultiExamGuidsOD + g_MultiExamCountOD}; }
  std::vector<GUID> MultiListOS() const { return {g_MultiExamGuidsOS, g_MultiExamGuidsOS + g_MultiExamCountOS}; }
  void SavePicture(CWnd* wnd, const std::string& name)
  {
    const char* d = getenv("KORVANE_RENDER_DIR");
    // Static, so the folder is settled at the first picture and the later ones join it, even when
    // it is a temporary one.
    static const std::string folder = d ? std::string(d) : korvane::test::MakeTempFolder("korvane-runner-pictures-");
    EXPECT_TRUE(ui::RenderToPng(wnd, CString(Utf8ToWide(folder + "/" + name).c_str())));
    korvane::test::ExpectTextsFit(name);
  }
  // Fills task k in the settings and returns a reference to it, so a test can change it further.
  // Codes {5, 7} give a displayCount of 2, slots 0 and 1 holding 5 and 7, and 0 in the rest; more
  // codes than kTaskSlots would make displayCount exceed the slots filled.
  CTask& Task(int k, std::vector<int> codes)
  {
    CTask& t = g_NewSettings.tasks[k];
    t.active = 1;
    t.displayCount = (int)codes.size();
    t.currentSlot = 0;
    for (int s = 0; s < kTaskSlots; ++s) {
      t.displayCode[s] = s < (int)codes.size() ? codes[s] : 0;
      t.ownDefinition[s] = 0;
    }
    return t;
  }
};

}  // namespace
}  // namespace apptest
