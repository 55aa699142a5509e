#include "foundation/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> s_usePool{true};

struct Task {
  const std::function<void(int)>* job = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr error;
};

// Runs one job of the task; false once there are none left to take.
bool RunOne(Task& task)
{
  const int index = task.next.fetch_add(1);
  if (index >= task.count) return false;
  try {
    (*task.job)(index);
  } catch (...) {
    std::lock_guard<std::mutex> lock(task.mutex);
    if (!task.error) task.error = std::current_exception();
  }
  if (task.done.fetch_add(1) + 1 == task.count) {
    std::lock_guard<std::mutex> lock(task.mutex);
    task.finished.notify_all();
  }
  return true;
}

class Pool {
public:
  Pool()
  {
    const unsigned cores = std::thread::hardware_concurrency();
    const int workers = cores > 1 ? (int)cores - 1 : 0;
    for (int k = 0; k < workers; ++k) m_threads.emplace_back([this] { Work(); });
  }

  ~Pool()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  int Size() const { return (int)m_threads.size() + 1; }

  void Run(Task& task, const std::shared_ptr<Task>& shared)
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_tasks.push_back(shared);
    }
    m_wake.notify_all();
    while (RunOne(task)) {
    }
    {
      std::unique_lock<std::mutex> lock(task.mutex);
      task.finished.wait(lock, [&] { return task.done.load() == task.count; });
    }
    Forget(shared);
  }

private:
  void Forget(const std::shared_ptr<Task>& task)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
      if (*it == task) {
        m_tasks.erase(it);
        break;
      }
  }

  void Work()
  {
    for (;;) {
      std::shared_ptr<Task> task;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
        if (m_stop) return;
        task = m_tasks.front();
      }
      // A task with nothing left to take leaves the queue so the next one is seen.
      if (!RunOne(*task)) Forget(task);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<Task>> m_tasks;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

Pool& ThePool()
{
  static Pool pool;
  return pool;
}

}  // namespace

void ParallelFor(int count, const std::function<void(int)>& job)
{
  if (count <= 0) return;
  auto task = std::make_shared<Task>();
  task->job = &job;
  task->count = count;
  // A call from inside a job is queued behind the outer task: the threads that run out of outer
  // jobs help with it. Its caller waits only for jobs that others have taken and are running, so
  // nobody waits forever.
  if (count == 1 || !s_usePool.load() || ThePool().Size() == 1)
    while (RunOne(*task)) {
    }
  else
    ThePool().Run(*task, task);
  if (task->error) std::rethrow_exception(task->error);
}

bool UseWorkerPool(bool use)
{
  return s_usePool.exchange(use);
}

int WorkerPoolSize()
{
  return s_usePool.load() ? ThePool().Size() : 1;
}
