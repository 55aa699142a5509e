#include "platform/base/ProgramEnd.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> s_ending{false};
}

void BeginProgramEnd() { s_ending = true; }
bool IsProgramEnding() { return s_ending; }

void LogProgramEnd(const char* text)
{
  std::fprintf(stderr, "[End] %s\n", text ? text : "");
  std::fflush(stderr);
}
