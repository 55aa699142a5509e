// The message queue's side for this layer's .cpp files.
#pragma once

#include "platform/ui/UiTypes.h"

#include "platform/ui/Wnd.h"

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane::ui {

// Makes the calling thread the user-interface thread and its dispatcher; false when done before.
// Needs the application object.
bool StartMessageQueue();
// Posted messages not yet delivered, so that a test can run the loop until none is left.
extern std::atomic<int> g_pendingPosts;
// Message boxes shown as real boxes even where nobody can answer them (a test that ends the
// program with one open).
extern std::atomic<bool> g_boxesShownOffscreen;
// The application's PreTranslateMessage, asked after the windows' chain.
extern std::function<BOOL(MSG*)> g_appPreTranslate;

// A wake-up event is made on a worker and handed over inside Qt's posting, which the thread
// sanitizer cannot see: the worker releases it, and the user-interface thread acquires it before
// its first look (the application's event filter). No-ops outside that sanitizer.
void ReleasePostedEvent(const void* event);
void AcquirePostedEvent(const void* event);

// Reports a touch of Qt from a thread other than the user-interface thread.
void AssertUiThread(const char* file, int line);
#define ASSERT_UI_THREAD() ::korvane::ui::AssertUiThread(__FILE__, __LINE__)

// Runs fn on the user-interface thread and hands back its result: a worker waits for it, the
// user-interface thread runs it at once. Every operation of a window or control goes through
// here, so that a worker may call any of them.
template <class F>
std::invoke_result_t<F&> OnUiThread(F&& fn)
{
  using R = std::invoke_result_t<F&>;
  if (IsUiThread()) return fn();
  if constexpr (std::is_void_v<R>) {
    RunOnUiThread(fn);
  } else {
    std::optional<R> result;
    RunOnUiThread([&] { result.emplace(fn()); });
    return std::move(*result);
  }
}

}  // namespace korvane::ui
