/*
 * Each mark prints the milliseconds since the previous mark or construction to stderr, only when
 * DWG_PHASES is set, then restarts the clock.
 */
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
struct PhaseTimer {
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  bool on = std::getenv("DWG_PHASES") != nullptr;
  void mark(const char* what) {
    auto n = std::chrono::steady_clock::now();
    if (on) std::fprintf(stderr, "  %-24s %7.2f ms\n", what, std::chrono::duration<double, std::milli>(n - t).count());
    t = n;
  }
};
