// Starting programs and opening files, always with an argument vector, never a shell command.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <string>
#include <vector>

// Starts a program without waiting for it; FALSE when it could not be started.
// program is a program path (mapped like every path; "X.exe" starts X when only that is there)
// or a name looked up on PATH. The arguments are passed as they are, one each.
BOOL StartProgram(const CString& program, const std::vector<CString>& arguments,
                  const CString& workingFolder = CString());
// Opens a file or folder with the desktop's viewer for it, without waiting; FALSE when it is
// missing or no viewer could be started.
BOOL OpenWithDesktop(const CString& path);
// The same, and once the viewer has ended, exited(status) on a thread of its own: 0 when the
// viewer reported success, -1 when a signal ended it. Never called for a viewer not started.
BOOL OpenWithDesktop(const CString& path, std::function<void(int)> exited);
// Opens a text file with the desktop's text viewer, without waiting.
BOOL OpenTextFile(const CString& path);

// Tests see what would have been started instead of starting it.
struct StartedProgram {
  std::string program;  // local path, or the name to look up on PATH
  std::vector<std::string> arguments;
  std::string workingFolder;  // local path; empty for the caller's
};
using ProgramStarter = BOOL (*)(const StartedProgram& what);
ProgramStarter SetProgramStarter(ProgramStarter starter);
