#include "setup/MainApp.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Shell.h"

#include <cstring>
#include <string>
#include <sys/utsname.h>

bool IsSystem64Bit()
{
  struct utsname name;
  if (uname(&name) != 0) return false;
  const std::string machine = name.machine;
  // x86_64, aarch64, ppc64le, riscv64, mips64, loongarch64, sparc64 ...; a 32-bit personality
  // (i686, armv7l) reports the small type.
  return machine.find("64") != std::string::npos || machine == "s390x" || machine == "alpha";
}

BOOL CMainApp::InitInstance()
{
  CWinApp::InitInstance();
  const char* installer = IsSystem64Bit() ? "setup64.exe" : "setup32.exe";
  // By its full path in this program's own folder: a program of that name in the current
  // folder or on PATH is never taken for it.
  const std::string program = GetProgramFolder() + "/" + installer;
  // Nothing to report when it cannot start; the installer runs on after this program ends.
  StartProgram(CString(Utf8ToWide(program)), {});
  return FALSE;
}
