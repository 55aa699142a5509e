/*
 * Keeps a one-way atomic flag that threads can share, and sends the end's messages through
 * WriteLog.
 */
#include "platform/base/ProgramEnd.h"

#include "platform/base/Log.h"

#include <atomic>

namespace {
std::atomic<bool> s_ending{false};
}

void BeginProgramEnd() { s_ending = true; }
bool IsProgramEnding() { return s_ending; }

void LogProgramEnd(const char* text)
{
  WriteLog(kProgramLog, std::string("[End] ") + (text ? text : ""), true);
}
