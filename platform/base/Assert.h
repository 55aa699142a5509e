// Assertions report the file and line, then the code goes on with its safe value: a broken
// invariant is shown, never a crash.
#pragma once

#include <functional>

using AssertHandler = std::function<void(const char* file, int line, const char* expression)>;

// Installs a handler (tests count reports) and returns the one it replaces; null restores the
// default, which writes to stderr.
AssertHandler SetAssertHandler(AssertHandler handler);
void ReportAssertion(const char* file, int line, const char* expression);

// Evaluates to the condition, so callers can write: if (!ASSERT_CHECK(i < n)) return safe;
#define ASSERT_CHECK(cond) ((cond) ? true : (ReportAssertion(__FILE__, __LINE__, #cond), false))
#define ASSERT(cond) ((void)ASSERT_CHECK(cond))
#define VERIFY(cond) ASSERT(cond)
