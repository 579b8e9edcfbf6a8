#pragma once
// Special files for reader tests: a FIFO blocks an open for read until a writer comes,
// so a reader that opens one before checking what it is hangs. The guard below turns
// such a regression into a failure: after the limit it plays the writer, which ends
// the blocked open and its reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

namespace zktest {

// False when the file system cannot hold a FIFO (the caller skips).
inline bool makeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// Runs fn (which opens the FIFO at fifo) on a thread; true when it returned within the limit.
template <class Fn>
bool returnsWithin(Fn&& fn, const std::filesystem::path& fifo,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto done = std::async(std::launch::async, std::forward<Fn>(fn));
  if (done.wait_for(limit) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  done.get();
  return false;
}

}  // namespace zktest
