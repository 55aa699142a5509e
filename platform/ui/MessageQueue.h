// The message queue's side for this layer's .cpp files.
#pragma once

#include "platform/ui/UiTypes.h"

#include <atomic>
#include <functional>

namespace korvane::ui {

// Makes the calling thread the user-interface thread and its dispatcher; false when done before.
// Needs the application object.
bool StartMessageQueue();
// Posted messages not yet delivered, so that a test can run the loop until none is left.
extern std::atomic<int> g_pendingPosts;
// The application's PreTranslateMessage, asked after the windows' chain.
extern std::function<BOOL(MSG*)> g_appPreTranslate;

}  // namespace korvane::ui
