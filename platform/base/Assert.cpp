/*
 * Keeps one process-wide assertion handler behind a mutex and falls back to the program log when
 * none is installed.
 */
#include "platform/base/Assert.h"

#include "platform/base/Log.h"

#include <mutex>

namespace {

std::mutex& HandlerMutex()
{
  static std::mutex m;
  return m;
}

AssertHandler& Handler()
{
  static AssertHandler h;
  return h;
}

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler)
{
  std::lock_guard<std::mutex> lock(HandlerMutex());
  AssertHandler previous = Handler();
  Handler() = std::move(handler);
  return previous;
}

void ReportAssertion(const char* file, int line, const char* expression)
{
  AssertHandler h;
  {
    // Only the copy is made under the lock; the handler runs after its release, so it may itself
    // call SetAssertHandler without deadlocking.
    std::lock_guard<std::mutex> lock(HandlerMutex());
    h = Handler();
  }
  if (h) {
    h(file, line, expression);
    return;
  }
  WriteLog(kProgramLog, std::string("Assertion failed: ") + (expression ? expression : "") + ", file " +
                            (file ? file : "") + ", line " + std::to_string(line),
           true);
}
