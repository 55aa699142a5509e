// The message queue: messages posted from any thread are delivered on the user-interface
// thread, and calls from workers are run there while the caller waits.
//
// The queue and the hand-back of a call's result are our own mutex and condition variable: the
// Qt event only wakes the user-interface thread and carries nothing, so every hand-off between
// threads is one that the thread sanitizer sees (Qt's own locking is invisible to it).
#include "platform/ui/MessageQueue.h"

#include "platform/ui/ModalLoops.h"

#include "platform/base/Assert.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define KORVANE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_TSAN 1
#endif
#endif
#ifdef KORVANE_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace korvane::ui {

void ReleasePostedEvent(const void* event)
{
#ifdef KORVANE_TSAN
  __tsan_release(const_cast<void*>(event));
#else
  (void)event;
#endif
}

void AcquirePostedEvent(const void* event)
{
#ifdef KORVANE_TSAN
  __tsan_acquire(const_cast<void*>(event));
#else
  (void)event;
#endif
}

std::atomic<int> g_pendingPosts{0};
std::function<BOOL(MSG*)> g_appPreTranslate;

namespace {

const QEvent::Type kWake = QEvent::Type(QEvent::User + 101);

// A call from a worker, waiting on its thread until the user-interface thread has run it.
struct Call {
  const std::function<void()>* fn = nullptr;
  bool done = false;
};

// One entry per wake-up event, delivered in the order posted.
struct Entry {
  MSG msg{};
  Call* call = nullptr;
  std::function<void()> task;  // handed over without a waiting caller
};

std::mutex g_queueMutex;
std::condition_variable g_callDone;
std::deque<Entry> g_queue;

void Deliver(const MSG& m)
{
  if (m.message == WM_QUIT && !m.hwnd) {
    QCoreApplication::exit((int)m.wParam);
    return;
  }
  if (CWnd* w = CWnd::FromHandle(m.hwnd)) RouteMessage(w, m.message, m.wParam, m.lParam, true);
}

// Lives on the user-interface thread: each wake-up takes the oldest entry.
class Dispatcher : public QObject {
public:
  bool event(QEvent* e) override
  {
    AcquirePostedEvent(e);
    if (e->type() != kWake) return QObject::event(e);
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_queue.empty()) return true;
      entry = g_queue.front();
      g_queue.pop_front();
    }
    if (entry.task) {
      g_pendingPosts--;
      entry.task();
      return true;
    }
    if (!entry.call) {
      g_pendingPosts--;
      Deliver(entry.msg);
      return true;
    }
    (*entry.call->fn)();
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      entry.call->done = true;
    }
    g_callDone.notify_all();
    return true;
  }
};

std::atomic<Dispatcher*> g_dispatcher{nullptr};
std::atomic<Qt::HANDLE> g_uiThread{nullptr};

void Enqueue(const Entry& entry)
{
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_queue.push_back(entry);
  }
  auto* wake = new QEvent(kWake);
  ReleasePostedEvent(wake);
  QCoreApplication::postEvent(g_dispatcher.load(), wake);
}

}  // namespace

bool StartMessageQueue()
{
  if (g_dispatcher) return false;
  g_uiThread = QThread::currentThreadId();
  g_dispatcher = new Dispatcher;
  return true;
}

void RunOnUiThread(const std::function<void()>& fn)
{
  if (IsUiThread() || !g_dispatcher) {
    fn();
    return;
  }
  Call call{&fn};
  Enqueue(Entry{MSG{}, &call, {}});
  std::unique_lock<std::mutex> lock(g_queueMutex);
  g_callDone.wait(lock, [&] { return call.done; });
}

void PostToUiThread(std::function<void()> fn)
{
  if (!fn || !g_dispatcher) return;
  g_pendingPosts++;
  Entry entry;
  entry.task = std::move(fn);
  Enqueue(entry);
}

bool IsUiThread()
{
  Qt::HANDLE ui = g_uiThread;
  return !ui || QThread::currentThreadId() == ui;
}

void AssertUiThread(const char* file, int line)
{
  if (!IsUiThread()) ReportAssertion(file, line, "on the user-interface thread");
}

LRESULT RouteMessage(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam, bool preTranslate)
{
  if (!wnd) return 0;
  if (preTranslate) {
    MSG m{wnd->m_hWnd, msg, wParam, lParam, 0, {0, 0}};
    for (CWnd* w = wnd; w; w = w->GetParent())
      if (w->PreTranslateMessage(&m)) return 0;
    if (g_appPreTranslate && g_appPreTranslate(&m)) return 0;
    if (!CWnd::FromHandle(m.hwnd)) return 0;
  }
  return wnd->WindowProc(msg, wParam, lParam);
}

}  // namespace korvane::ui

using namespace korvane::ui;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (!g_dispatcher) return FALSE;
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  g_pendingPosts++;
  Enqueue(Entry{MSG{hwnd, msg, wParam, lParam, 0, {0, 0}}, nullptr, {}});
  return TRUE;
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, (WPARAM)exitCode, 0); }

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) return 0;
  if (IsUiThread() || !g_dispatcher) return w->WindowProc(msg, wParam, lParam);
  // From a worker: the user-interface thread runs the handler while this thread waits.
  LRESULT result = 0;
  RunOnUiThread([&]() {
    if (CWnd* live = CWnd::FromHandle(hwnd)) result = live->WindowProc(msg, wParam, lParam);
  });
  return result;
}
