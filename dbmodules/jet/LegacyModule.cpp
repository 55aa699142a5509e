// The legacy module (database type 2): the Jet storage as it is; password and linker are unused.
#include "dbmodules/jet/JetModule.h"

extern "C" __attribute__((visibility("default"))) int Connect(const char* path, const char* /*password*/,
                                                              const char* /*linkerFolder*/, int readOnly)
{
  return TheJetModule().Connect(path, readOnly);
}
