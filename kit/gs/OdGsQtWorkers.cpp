/*
 * Keeps helper threads asleep on a condition variable between calls of run, which wakes them by
 * bumping a round counter under the mutex. Each thread numbered up to the round's wanted count
 * runs the job outside the lock and decrements the running count. run waits for that count to
 * reach zero before clearing the job pointer.
 */
#include "OdGsQtWorkers.h"

#include <system_error>

OdGsQtWorkers::~OdGsQtWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void OdGsQtWorkers::run(int workers, const std::function<void(int)>& job) {
  const int helpers = workers - 1;
  try {
    while (int(m_threads.size()) < helpers) {
      const int w = int(m_threads.size()) + 1;
      m_threads.emplace_back([this, w] { loop(w); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work.
  }
  const int wanted = std::min(helpers, int(m_threads.size()));
  if (wanted > 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_job = &job;
    m_wanted = wanted;
    m_running = wanted;
    ++m_round;
  }
  if (wanted > 0) m_wake.notify_all();
  job(0);
  if (wanted > 0) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
  }
}

void OdGsQtWorkers::loop(int w) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
    if (m_stop) return;
    seen = m_round;
    // Threads above this round's count only record the round and sleep again, so they never touch
    // m_running.
    if (w > m_wanted) continue;
    const std::function<void(int)>* job = m_job;
    lock.unlock();
    (*job)(w);
    lock.lock();
    if (--m_running == 0) m_done.notify_one();
  }
}
