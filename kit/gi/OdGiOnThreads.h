#pragma once
// Splitting a piece of regeneration work over a few threads of its own.
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace odgi {

// Runs job(k) for k in [0, n), k = 0 on this thread; what a job throws is rethrown here.
// Where the system gives no more threads, the jobs left run on this thread.
template <class Job>
void onThreads(std::size_t n, Job job) {
  std::vector<std::exception_ptr> errors(n);
  auto run = [&](std::size_t k) {
    try {
      job(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::size_t k = 1;
  try {
    for (; k < n; ++k) threads.emplace_back(run, k);
  } catch (const std::system_error&) {
    // No more threads to be had: the rest run here.
  }
  for (std::size_t rest = k; rest < n; ++rest) run(rest);
  if (n) run(0);
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace odgi
