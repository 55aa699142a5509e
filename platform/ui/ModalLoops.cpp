/*
 * Keeps a list of the modal loops now running and uses it to end the program in order. A
 * ModalLoopScope adds its entry on construction and removes it on destruction, so an entry stays
 * listed until its loop has really unwound. EndProgramInOrder asks each loop to end, then polls
 * the list from a timer until it is empty or the time bound has passed.
 */
#include "platform/ui/ModalLoops.h"

#include "platform/base/ProgramEnd.h"
#include "platform/ui/MessageQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace korvane::ui {
namespace {

struct Loop {
  int id;
  std::string what;
  std::function<void()> end;
  bool ended = false;
};

std::vector<Loop>& Loops()
{
  static std::vector<Loop> loops;
  return loops;
}

int s_nextId = 1;
bool s_ending = false;

std::string Joined(const std::vector<std::string>& parts)
{
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : " > ") + p;
  return text.empty() ? "nothing" : text;
}

}  // namespace

ModalLoopScope::ModalLoopScope(std::string what, std::function<void()> end) : m_id(s_nextId++)
{
  ASSERT_UI_THREAD();
  Loops().push_back(Loop{m_id, std::move(what), std::move(end)});
}

ModalLoopScope::~ModalLoopScope()
{
  std::vector<Loop>& loops = Loops();
  for (auto it = loops.begin(); it != loops.end(); ++it)
    if (it->id == m_id) {
      if (it->ended) LogProgramEnd(("ended " + it->what).c_str());
      loops.erase(it);
      break;
    }
}

std::vector<std::string> OpenModalLoops()
{
  std::vector<std::string> out;
  for (const Loop& l : Loops()) out.push_back(l.what);
  return out;
}

void EndModalLoops()
{
  // An end may open or close loops of its own; each is looked up again by its id.
  std::vector<int> ids;
  for (const Loop& l : Loops()) ids.push_back(l.id);
  // Innermost first: ids 1, 2, 3 are ended as 3, 2, 1.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    std::function<void()> end;
    for (Loop& l : Loops())
      if (l.id == *id && !l.ended) {
        l.ended = true;
        // Copied out because running it may change the vector and destroy the entry; the ended
        // flag keeps a later pass from running it twice.
        end = l.end;
      }
    if (end) end();
  }
}

void EndProgramInOrder(std::function<void()> close, std::function<void()> overdue, int boundMs)
{
  ASSERT_UI_THREAD();
  if (s_ending) return;
  s_ending = true;
  BeginProgramEnd();
  LogProgramEnd(("open: " + Joined(OpenModalLoops())).c_str());
  EndModalLoops();
  // Shared with the timer's lambda, which runs after this function has returned.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, clock, close, overdue, boundMs] {
    if (!Loops().empty()) {
      // A loop that opened despite the end (none should) is ended too.
      EndModalLoops();
      // The bound matters only while a loop is open: if the list is empty at a tick, close runs
      // even when the bound has passed. Either close or overdue is called, not both.
      if (clock->elapsed() <= boundMs) return;
      LogProgramEnd(("still open after the bound: " + Joined(OpenModalLoops())).c_str());
      poll->stop();
      poll->deleteLater();
      if (overdue) overdue();
      return;
    }
    poll->stop();
    poll->deleteLater();
    LogProgramEnd(("every loop ended after " + std::to_string(clock->elapsed()) + " ms; closing the main window").c_str());
    if (close) close();
  });
  poll->start();
}

}  // namespace korvane::ui
