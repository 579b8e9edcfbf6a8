// Values the writer keeps by handle: in an array below the bound it sets, hashed above it,
// found the same way on both sides.
#include <gtest/gtest.h>

#include <cstdint>

#include "DwgHandleTable.h"

using namespace zdwg;

namespace {

struct Pair {
  std::uint64_t a = 0, b = 0;
};

TEST(DwgHandleTable, ValuesAreFoundOnBothSidesOfTheBoundAndAbsentOnesAreNot) {
  for (std::uint64_t bound : {0ull, 1ull, 100ull}) {
    SCOPED_TRACE(bound);
    DwgHandleTable<Pair> t;
    t.setDenseBound(bound);
    EXPECT_TRUE(t.empty());
    const std::uint64_t handles[] = {1, 50, 99, 100, 101, 0x7FFFFFFFFFull};
    for (std::uint64_t h : handles) t[h] = {h, h * 2};
    EXPECT_FALSE(t.empty());
    for (std::uint64_t h : handles) {
      const Pair* p = t.find(h);
      ASSERT_NE(p, nullptr) << h;
      EXPECT_EQ(p->a, h);
      EXPECT_EQ(p->b, h * 2);
    }
    // Neighbours of entered handles, and handle 0, were never entered.
    for (std::uint64_t h : {0ull, 2ull, 49ull, 98ull, 102ull, 0x7FFFFFFFFEull}) EXPECT_FALSE(t.contains(h)) << h;
    // Entering a handle again changes its value, not its presence.
    t[50].a = 7;
    EXPECT_EQ(t.find(50)->a, 7u);
  }
}

}  // namespace
