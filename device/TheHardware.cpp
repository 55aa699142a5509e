// The program's hardware object, in a file of its own so that only a program that uses it
// builds it. Its storage exists from the start; the object lives between CreateTheHardware and
// DestroyTheHardware.
#include "device/Hardware.h"

#include <new>

namespace {
alignas(CHardware) unsigned char s_storage[sizeof(CHardware)];
bool s_built = false;
}  // namespace

CHardware& theHardware = *reinterpret_cast<CHardware*>(s_storage);

void CreateTheHardware(const CString& libraryPath)
{
  if (s_built) return;
  new (s_storage) CHardware(libraryPath);
  s_built = true;
}

void DestroyTheHardware()
{
  if (!s_built) return;
  theHardware.~CHardware();
  s_built = false;
}
