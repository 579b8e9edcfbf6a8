#pragma once
// Threads a device keeps for drawing a picture in parts: started on the first picture
// that needs them, asleep between pictures, stopped with the device. Starting threads
// for every picture costs more than a picture of little work takes.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class OdGsQtWorkers {
 public:
  OdGsQtWorkers() = default;
  OdGsQtWorkers(const OdGsQtWorkers&) = delete;
  OdGsQtWorkers& operator=(const OdGsQtWorkers&) = delete;
  ~OdGsQtWorkers();

  // Runs job(w) for w in [0, workers): 0 on the calling thread, the rest on the kept
  // threads, and returns when every call has returned. Threads the system will not give
  // are done without: the jobs should take their work from a shared counter, so that the
  // calls that do run finish it. Exceptions must not leave job.
  void run(int workers, const std::function<void(int)>& job);
  // Threads started so far (besides the caller).
  int threads() const { return int(m_threads.size()); }

 private:
  void loop(int w);
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::vector<std::thread> m_threads;
  const std::function<void(int)>* m_job = nullptr;
  std::uint64_t m_round = 0;  // counts the calls of run: a new one wakes the threads
  int m_wanted = 0;           // threads taking part in this round (1 .. m_wanted)
  int m_running = 0;          // of those, still in their job
  bool m_stop = false;
};
