// The message queue: messages posted from any thread are delivered on the user-interface
// thread, and calls from workers are run there while the caller waits.
#include "platform/ui/MessageQueue.h"

#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace korvane::ui {

// Pending posted messages, so that a test can run the loop until none is left.
std::atomic<int> g_pendingPosts{0};
std::function<BOOL(MSG*)> g_appPreTranslate;

namespace {

const QEvent::Type kPostedMessage = QEvent::Type(QEvent::User + 101);

struct PostedMessage : QEvent {
  PostedMessage(const MSG& m) : QEvent(kPostedMessage), msg(m) {}
  MSG msg;
};

// Lives on the user-interface thread: delivers posted messages and runs cross-thread sends.
class Dispatcher : public QObject {
public:
  bool event(QEvent* e) override
  {
    if (e->type() != kPostedMessage) return QObject::event(e);
    MSG m = static_cast<PostedMessage*>(e)->msg;
    g_pendingPosts--;
    if (m.message == WM_QUIT && !m.hwnd) {
      QCoreApplication::exit((int)m.wParam);
      return true;
    }
    if (CWnd* w = CWnd::FromHandle(m.hwnd)) RouteMessage(w, m.message, m.wParam, m.lParam, true);
    return true;
  }
};

Dispatcher* g_dispatcher = nullptr;
Qt::HANDLE g_uiThread = nullptr;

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
  if (IsUiThread() || !g_dispatcher) fn();
  else QMetaObject::invokeMethod(g_dispatcher, fn, Qt::BlockingQueuedConnection);
}

bool IsUiThread() { return !g_uiThread || QThread::currentThreadId() == g_uiThread; }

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
  QCoreApplication::postEvent(g_dispatcher, new PostedMessage(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}}));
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
  QMetaObject::invokeMethod(
      g_dispatcher,
      [&]() {
        if (CWnd* live = CWnd::FromHandle(hwnd)) result = live->WindowProc(msg, wParam, lParam);
      },
      Qt::BlockingQueuedConnection);
  return result;
}
