// The operator's program: its application object, the globals that exist before anything runs,
// the start-up and the exit routine.
#pragma once

#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/ui/WinApp.h"

#include <cstdint>

class CKorvaneApp : public CWinApp {
public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The imaging library needs no start-up here; the token stays for the exit routine's symmetry.
  uintptr_t m_GdiplusToken = 0;
};

extern CKorvaneApp& theApp;

extern Matrix<int> g_PatientSortKeys[5];
extern CString g_RegDateFilterFrom;
extern CString g_RegDateFilterTo;
// Micrometres on the retina per arc minute for an eye focal length of 16,600 µm, and back.
extern const double g_RetinaUmPerArcmin;
extern const double g_ArcminPerRetinaUm;

// The hardware object on the library at that path, then the application object: built once the
// toolkit exists, so that the boxes the hardware raises are shown. Destroyed in reverse order.
void CreateGlobalObjects(const CString& hardwareLibraryPath);
void DestroyGlobalObjects();

// Powers the main unit on when the device is there with a calibration on it, and says whether
// it is; clears the main-unit-on flag when it is not.
bool CheckDeviceReady();

// The whole program: start-up, message loop, exit. SIGTERM and SIGINT end it as the exit command
// does, from wherever it is: the open boxes and dialogs are ended innermost first, a running
// acquisition is stopped, then the main window goes. A second signal ends it at once. Returns
// the exit code.
int KorvaneMain();
