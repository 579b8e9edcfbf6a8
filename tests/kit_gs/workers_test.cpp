// The threads a device keeps for drawing in strips.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "OdGsQtWorkers.h"

namespace {

// Every call of a round is made once, on as many threads as asked, and the round is over
// when run returns: rounds of changing sizes one after another, the work taken from a counter.
TEST(GsQtWorkers, EachRoundCallsEveryWorkerOnceAndEndsWithItsWork) {
  OdGsQtWorkers workers;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + (round * 7) % 9;
    std::vector<std::atomic<int>> calls(static_cast<std::size_t>(n));
    std::atomic<int> next{0}, done{0};
    const int items = 50 + round % 13;
    workers.run(n, [&](int w) {
      calls[std::size_t(w)].fetch_add(1);
      while (next.fetch_add(1) < items) done.fetch_add(1);
    });
    ASSERT_EQ(done.load(), items) << "round " << round;
    for (int w = 0; w < n; ++w) ASSERT_EQ(calls[std::size_t(w)].load(), 1) << "round " << round << " worker " << w;
    EXPECT_LE(workers.threads(), 8);
  }
  EXPECT_EQ(workers.threads(), 8);
}

}  // namespace
