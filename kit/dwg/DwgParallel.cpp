#include "DwgParallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zdwg {

namespace {

// Helper threads kept for the life of the program: starting threads for each batch of
// objects and pages costs more than a small drawing takes to write. One caller has them
// at a time; the others (and calls made from inside the work) start threads of their own.
class Helpers {
 public:
  static Helpers& instance() {
    static Helpers h;
    return h;
  }

  // Runs work() on `count` helpers and on the calling thread; false, without running
  // anything, when the helpers are taken.
  bool run(std::size_t count, const std::function<void()>& work) {
    if (t_inside) return false;
    std::unique_lock<std::mutex> use(m_use, std::try_to_lock);
    if (!use.owns_lock()) return false;
    struct Inside {
      Inside() { t_inside = true; }
      ~Inside() { t_inside = false; }
    } inside;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      while (m_threads.size() < count) {
        const std::size_t index = m_threads.size();
        const std::uint64_t round = m_round;
        m_threads.emplace_back([this, index, round] { loop(index, round); });
      }
      m_work = &work;
      m_wanted = count;
      m_running = count;
      ++m_round;
    }
    m_start.notify_all();
    work();
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished.wait(lock, [this] { return m_running == 0; });
    m_work = nullptr;
    return true;
  }

  ~Helpers() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

 private:
  void loop(std::size_t index, std::uint64_t seen) {
    t_inside = true;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_start.wait(lock, [&] { return m_stop || m_round != seen; });
      if (m_stop) return;
      seen = m_round;
      if (index >= m_wanted) continue;
      const std::function<void()>* work = m_work;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--m_running == 0) m_finished.notify_all();
    }
  }

  static thread_local bool t_inside;
  std::mutex m_use;   // held by the caller that has the helpers
  std::mutex m_lock;  // guards what follows
  std::condition_variable m_start, m_finished;
  std::vector<std::thread> m_threads;
  const std::function<void()>* m_work = nullptr;
  std::size_t m_wanted = 0, m_running = 0;
  std::uint64_t m_round = 0;
  bool m_stop = false;
};

thread_local bool Helpers::t_inside = false;

}  // namespace

void forEachParallel(std::size_t n, const std::function<void(std::size_t)>& fn) {
  std::size_t threads = std::min<std::size_t>({n, std::max(1u, std::thread::hardware_concurrency()), 8});
  // A few pages are packed faster than threads start.
  if (threads <= 1 || n < 4) {
    for (std::size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const std::function<void()> work = [&] {
    for (std::size_t i; (i = next++) < n;) {
      try {
        fn(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        next = n;
      }
    }
  };
  if (!Helpers::instance().run(threads - 1, work)) {
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zdwg
