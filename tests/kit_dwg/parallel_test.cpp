// The helper threads the writers spread their work over: each index once, whoever calls.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DwgParallel.h"

using namespace zdwg;

namespace {

// Counts how often each index ran.
struct Tally {
  std::vector<std::atomic<int>> runs;
  explicit Tally(std::size_t n) : runs(n) {}
  bool eachOnce() const {
    for (const auto& r : runs)
      if (r != 1) return false;
    return true;
  }
};

}  // namespace

TEST(DwgParallel, EachIndexRunsOnceForEveryCallerInTurnAtOnceAndFromInside) {
  // Calls one after the other, with more and then fewer threads than before.
  for (std::size_t n : {1000u, 3u, 7u, 20000u}) {
    Tally t(n);
    forEachParallel(n, [&](std::size_t i) { ++t.runs[i]; });
    EXPECT_TRUE(t.eachOnce()) << n;
  }
  // Callers on two threads at once: one has the helpers, the other starts its own.
  Tally a(5000), b(5000);
  std::thread other([&] { forEachParallel(5000, [&](std::size_t i) { ++b.runs[i]; }); });
  forEachParallel(5000, [&](std::size_t i) { ++a.runs[i]; });
  other.join();
  EXPECT_TRUE(a.eachOnce());
  EXPECT_TRUE(b.eachOnce());
  // A call from inside the work.
  Tally outer(16), inner(16 * 64);
  forEachParallel(16, [&](std::size_t i) {
    ++outer.runs[i];
    forEachParallel(64, [&](std::size_t j) { ++inner.runs[i * 64 + j]; });
  });
  EXPECT_TRUE(outer.eachOnce());
  EXPECT_TRUE(inner.eachOnce());
}

TEST(DwgParallel, AFailureReachesTheCallerAndLeavesTheHelpersFree) {
  EXPECT_THROW(forEachParallel(100000,
                               [&](std::size_t i) {
                                 if (i == 10) throw std::runtime_error("bad page");
                               }),
               std::runtime_error);
  Tally t(100);
  forEachParallel(100, [&](std::size_t i) { ++t.runs[i]; });
  EXPECT_TRUE(t.eachOnce());
}
