// Start-up of the program as a user meets it: `zarvik -exit` (a complete start-up that shows
// the main window with the folder list, then ends) timed from the start of the process to its
// end, with its peak resident memory, beside a bare Qt window program run the same way. The
// two alternate, each in a fresh profile, so that both meet the same load.
//   bench_startup [--runs N] [--folder N] [--program PATH] [--bare PATH]
// --folder N: the remembered folder (the profile's last folder) holds N drawings.
// Run it on the display the program is to be measured on (an X server such as Xvfb, or
// QT_QPA_PLATFORM=offscreen).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process and all its threads
  double peakMb = 0;
  int status = 0;
};

// Runs the program with a home of its own; the profile, when given, is its settings file.
Run runOnce(const std::string& program, const fs::path& home, const std::string& profile) {
  fs::remove_all(home);
  fs::create_directories(home / "config/Quorlan");
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  if (!profile.empty()) std::ofstream(home / "config/Quorlan/Zarvik Plus.ini") << profile;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    // what the program says on its way is no part of the measure
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1), dup2(fileno(null), 2);
    execl(program.c_str(), program.c_str(), "-exit", static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  struct rusage ru;
  if (pid < 0 || wait4(pid, &r.status, 0, &ru) != pid) {
    r.status = -1;
    return r;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peakMb = ru.ru_maxrss / 1024.0;
  r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A folder of n drawings, copies of the sample DWG files in turn.
bool makeFolder(const fs::path& dir, int n) {
  std::vector<fs::path> samples;
  const fs::path src = fs::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg";
  if (fs::is_directory(src))
    for (const auto& e : fs::directory_iterator(src))
      if (e.is_regular_file() && e.path().extension() == ".dwg") samples.push_back(e.path());
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return false;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "drawing%05d.dwg", i);
    fs::copy_file(samples[i % samples.size()], dir / name);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10, folder = 0;
  std::string program = ZARVIK_PROGRAM, bare = BARE_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = std::max(0, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--program") && i + 1 < argc) program = argv[++i];
    else if (!std::strcmp(argv[i], "--bare") && i + 1 < argc) bare = argv[++i];
    else {
      std::printf("usage: bench_startup [--runs N] [--folder N] [--program PATH] [--bare PATH]\n");
      return 2;
    }
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path work = fs::temp_directory_path() / ("zarvik_bench_startup." + std::to_string(getpid()));
  std::string profile;
  if (folder > 0) {
    if (!makeFolder(work / "drawings", folder)) {
      std::printf("no sample drawings under %s\n", ZARVIK_FIXTURES_DIR);
      return 1;
    }
    profile = "[Folders]\nLastDir=" + (work / "drawings").string() + "\n";
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::printf("platform: %s; %d runs each, alternating; remembered folder: %d drawings\n",
              platform ? platform : (std::string("display ") + std::getenv("DISPLAY")).c_str(), runs, folder);
  std::vector<double> tb, mb, tz, mz, cb, cz;
  int failures = 0;
  for (int r = 0; r < runs; ++r) {
    Run b = runOnce(bare, work / "home", std::string());
    Run z = runOnce(program, work / "home", profile);
    if (b.status != 0 || z.status != 0) {
      std::printf("run %d: exit status bare %d, program %d\n", r + 1, b.status, z.status);
      ++failures;
      continue;
    }
    tb.push_back(b.seconds), mb.push_back(b.peakMb), tz.push_back(z.seconds), mz.push_back(z.peakMb);
    cb.push_back(b.cpuSeconds), cz.push_back(z.cpuSeconds);
  }
  fs::remove_all(work);
  if (tz.empty()) return 1;
  // Processor time (median, all threads) says more than the wall clock on a loaded machine.
  std::printf("%-24s %12s %12s %14s %12s\n", "", "median s", "best s", "peak RSS MB", "CPU s");
  std::printf("%-24s %12.3f %12.3f %14.1f %12.3f\n", "bare Qt window", median(tb), *std::min_element(tb.begin(), tb.end()),
              median(mb), median(cb));
  std::printf("%-24s %12.3f %12.3f %14.1f %12.3f\n", "zarvik -exit", median(tz), *std::min_element(tz.begin(), tz.end()),
              median(mz), median(cz));
  std::printf("zarvik / bare: %.2f x the time (median), %.2f x the memory\n", median(tz) / median(tb), median(mz) / median(mb));
  return failures ? 1 : 0;
}
