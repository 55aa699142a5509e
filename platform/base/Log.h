// The program's log files, kept where the operator and the service can find them:
// "<data root>/logs/<name>.log", one time-stamped line per entry, appended.
#pragma once

#include <string>

// The program's own diagnostics (assertions, boxes shown without a screen, the way out).
inline constexpr const char* kProgramLog = "Korvane620";
// The instrument's log.
inline constexpr const char* kInstrumentLog = "Vorlick";

// The local path of the named log.
std::string LogFilePath(const char* name);
// Appends the line to the named log; with toTerminal it also goes to standard error, so that
// whoever started the program from a terminal sees it at once. A log that cannot be written
// loses the line without troubling the caller.
void WriteLog(const char* name, const std::string& line, bool toTerminal = false);
