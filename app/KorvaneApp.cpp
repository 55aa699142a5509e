#include "app/KorvaneApp.h"

#include "app/MainWnd.h"
#include "app/DisplayRunners.h"
#include "app/PreopDialogHook.h"
#include "database/Database.h"
#include "device/AlignmentDlg.h"
#include "device/Hardware.h"
#include "display/ControlClass.h"
#include "display/UiHooks.h"
#include "exam/Logo.h"
#include "export/ExportHooks.h"
#include "export/OkulixExport.h"
#include "foundation/Helpers.h"
#include "planner/PlannerDialogs.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramEnd.h"
#include "platform/image/ImageResource.h"
#include "platform/ui/ModalLoops.h"
#include "screens/detail/DetailDisplays.h"
#include "screens/detail/WFVrfTestDlg.h"
#include "screens/topography/CTChildDisplays.h"
#include "screens/topography/TopographyDisplays.h"
#include "settings/DicomEdition.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SettingsStartup.h"
#include "settings/SystemConfig.h"

#include <atomic>
#include <cmath>
#include <new>
#include <numbers>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

Matrix<int> g_PatientSortKeys[5];
CString g_RegDateFilterFrom;
CString g_RegDateFilterTo;

// One arc minute is pi / 10,800 rad; the first is computed before the second.
const double g_RetinaUmPerArcmin = std::tan(std::numbers::pi / 10800.0) * 16600.0;
const double g_ArcminPerRetinaUm = 1.0 / g_RetinaUmPerArcmin;

// The button pictures compiled into the program.
void RegisterAppPictures();
// Pictures of libraries that give some of the main window's numbers to other artwork.
void RegisterExamPictures();
void RegisterVerificationPictures();

namespace {

alignas(CKorvaneApp) unsigned char s_appStorage[sizeof(CKorvaneApp)];
bool s_appBuilt = false;
// Signals taken so far: the first ends the program in order, a second at once.
std::atomic<int> s_endSignals{0};
// The end came before the main window existed: it is closed as soon as it does.
bool s_closeWhenBuilt = false;
// How long the open loops (an acquisition's worker among them) may take to end.
constexpr int kEndBoundMs = 4000;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

// The installation's edition; a value the program does not know counts as the default.
int ReadEdition()
{
  int edition = ReadIniInt(g_SystemIniSection, L"Edition", g_SystemIniPath);
  if (edition != 0 && edition != 1 && edition != 5) edition = 1;
  return edition;
}

void CloseMainWindow()
{
  if (auto* main = static_cast<CMainWnd*>(AfxGetMainWnd())) main->CloseForExit();
  else s_closeWhenBuilt = true;
}

// A loop that did not end within the bound (a worker that does not stop): what is kept is written
// whole, and the process ends without touching what the worker may still use.
void EndOverdue()
{
  LogProgramEnd("ending at once: the settings files are written, the instrument is left to the worker");
  SaveSettingsFile(g_MainFolder + L"\\settings620");
  SaveNewSettingsFile(g_MainFolder + L"\\newsettings620");
  _exit(1);
}

// On the user-interface thread: the same way out as the exit command, from wherever the program is.
void EndInOrder() { korvane::ui::EndProgramInOrder(&CloseMainWindow, &EndOverdue, kEndBoundMs); }

// The signal watcher: it only records the request and hands it over, never waiting for the
// user-interface thread, so that a second signal is still taken while that thread is busy.
void WatchEndingSignals(sigset_t ending)
{
  int signal = 0;
  while (sigwait(&ending, &signal) == 0) {
    const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : std::to_string(signal);
    if (s_endSignals++ == 0) {
      LogProgramEnd((name + ": ending in order").c_str());
      korvane::ui::PostToUiThread(&EndInOrder);
      continue;
    }
    // Every stored file is written beside itself and renamed, and the database keeps its journal,
    // so ending here leaves each one whole, old or new.
    LogProgramEnd((name + " again: ending at once").c_str());
    _exit(128 + signal);
  }
}

}  // namespace

CKorvaneApp& theApp = *reinterpret_cast<CKorvaneApp*>(s_appStorage);

void CreateGlobalObjects(const CString& hardwareLibraryPath)
{
  CreateTheHardware(hardwareLibraryPath);
  if (!s_appBuilt) {
    new (s_appStorage) CKorvaneApp();
    s_appBuilt = true;
  }
}

void DestroyGlobalObjects()
{
  if (s_appBuilt) {
    theApp.~CKorvaneApp();
    s_appBuilt = false;
  }
  DestroyTheHardware();
}

bool CheckDeviceReady()
{
  CHardware& hw = theHardware;
  const bool ready = hw.IsLibraryLoaded() && hw.Sarnel_IsConnected() && hw.m_calibration.id != GUID_NULL;
  if (ready && !hw.m_powered) {
    hw.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hw.m_powered = 1;
  } else if (!ready) {
    hw.m_powered = 0;
  }
  return ready;
}

BOOL CKorvaneApp::InitInstance()
{
  CWinApp::InitInstance();
  // The lower layers reach the dialogs, the exports and the screen through what is set here.
  RegisterAppPictures();
  // The main window's pictures come before any library's of the same number; the verification
  // display finds its own by its library's key.
  SetProgramImageResources(&RegisterAppPictures);
  RegisterExamPictures();
  RegisterVerificationPictures();
  RegisterUiHooks();
  RegisterExportHooks();
  RegisterDetailDisplays();
  RegisterTopographyDisplays();
  RegisterPlannerDialogs();
  SetPreopDataDialogHook(&OpenPreopDataDialog);
  RegisterDisplayRunners();
  RegisterNewExamFlows();
  RegisterDisplayWindows();
  CMainWnd::RegisterReviewCommands();
  SetOkulixExportHook(&ExportOkulixFile);
  SetWFVerificationTestHook(&RunWFVrfTestDlg);
  SetLogoScreenWidthSource(&ScreenWidth);

  LoadSystemConfig();
  LoadSettingsFiles();
  // The main unit goes on only for a device that can measure: one with a calibration on it.
  CheckDeviceReady();

  const int readOnly = g_Settings.databaseReadOnly;
  PreopenDatabase(readOnly);
  theDatabase.Close();
  theDatabase.Open(readOnly);

  GetTrigTables();

  SetEdition(ReadEdition());
  g_DicomEdition = ReadIniInt(g_SystemIniSection, L"DICOM Edition", g_SystemIniPath) > 0 ? 1 : 0;
  CheckDisplaySelections();
  if (g_SettingsMigrated == 1 && g_HasTopography == 1) g_NewSettings.ctIrisView[3] = 1;

  RegisterChildWndClass();
  m_GdiplusToken = 0;
  g_NewSettings.wfDisplaySelection[5] = 0;

  m_pMainWnd = new CMainWnd;
  if (theHardware.IsLibraryLoaded()) theHardware.Sarnel_SetupNotifications(m_pMainWnd->m_hWnd);
  if (s_closeWhenBuilt) CloseMainWindow();
  return TRUE;
}

int CKorvaneApp::ExitInstance()
{
  CHardware& hw = theHardware;
  if (hw.IsLibraryLoaded()) hw.Sarnel_SetPowerState(0, SARNEL_POWER_MAIN);
  if (hw.IsLibraryLoaded()) hw.Sarnel_ClearNotifications();
  theDatabase.Close();
  SaveSettingsFile(g_MainFolder + L"\\settings620");
  SaveNewSettingsFile(g_MainFolder + L"\\newsettings620");
  return CWinApp::ExitInstance();
}

int KorvaneMain()
{
  // The ending signals are taken by one thread of their own; every thread made later inherits
  // the mask, so none of them is interrupted.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  korvane::ui::EnsureApplication();
  std::thread(WatchEndingSignals, ending).detach();

  // Each run is marked in the log, so that its lines can be told from an earlier run's.
  WriteLog(kProgramLog, "Korvane620 started");
  CreateGlobalObjects(HARDWARE_LIBRARY_PATH);
  const int code = AfxWinMain(&theApp);
  DestroyGlobalObjects();
  WriteLog(kProgramLog, "Korvane620 ended (" + std::to_string(code) + ")");
  return code;
}
