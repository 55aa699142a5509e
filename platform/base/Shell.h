// Starting programs and opening files, always with an argument vector, never a shell command.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

// Starts a program without waiting for it; FALSE when it could not be started.
// program is a program path (mapped like every path) or a name looked up on PATH.
BOOL StartProgram(const CString& program, const std::vector<CString>& arguments,
                  const CString& workingFolder = CString());
// Opens a file or folder with the desktop's viewer for it, without waiting.
BOOL OpenWithDesktop(const CString& path);
// Opens a text file with the desktop's text viewer, without waiting.
BOOL OpenTextFile(const CString& path);

// Tests see what would have been started instead of starting it.
struct StartedProgram {
  std::string program;
  std::vector<std::string> arguments;
};
using ProgramStarter = BOOL (*)(const StartedProgram& what);
ProgramStarter SetProgramStarter(ProgramStarter starter);
