// The program's modal loops, known while they run, so that the program can end from wherever it
// is: every loop is ended from the innermost out with its cancel or safe answer, and only once
// all of them have returned does the main window go.
#pragma once

#include "platform/base/String.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::ui {

// Held by every modal loop while it runs: what it is (for the log) and how it is ended from
// outside. User-interface thread only.
class ModalLoopScope {
public:
  ModalLoopScope(std::string what, std::function<void()> end);
  ~ModalLoopScope();
  ModalLoopScope(const ModalLoopScope&) = delete;
  ModalLoopScope& operator=(const ModalLoopScope&) = delete;

private:
  int m_id;
};

// What the open modal loops are, outermost first.
std::vector<std::string> OpenModalLoops();

// Ends every open modal loop not ended before, from the innermost out.
void EndModalLoops();

// The way out from wherever the program is, on the user-interface thread: no box or dialog opens
// any more, the open loops are ended innermost first, and once every one has returned (an
// acquisition's only when its worker has stopped) close runs. When loops still run after boundMs,
// overdue runs instead. Each step goes to the log. A second call while the first runs does nothing.
void EndProgramInOrder(std::function<void()> close, std::function<void()> overdue, int boundMs);

// Hands fn to the user-interface thread without waiting for it: safe from a thread that must
// never block on that one (the signal watcher).
void PostToUiThread(std::function<void()> fn);

}  // namespace korvane::ui
