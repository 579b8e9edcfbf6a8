// Saves over an existing file killed at random moments: the file is always the old one
// or the whole new one, and no temporary file stays behind (a catchable signal removes
// it at once; one a SIGKILL leaves goes at the next save of the same file).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "OdStreamBuf.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
  fs::path d = fs::temp_directory_path() / ("zk_kill_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kChunks = 48;

// One save of generation gen: a header naming it, chunks of bytes that depend on it and
// their place, an end mark. Slow enough that kills land in the middle.
void save(const fs::path& target, unsigned gen, bool slow) {
  odWriteFileAtomically(OdString::fromUtf8(target.string()), [&](OdStreamBuf& s) {
    const std::string head = "ZK " + std::to_string(gen) + "\n";
    s.putBytes(head.data(), head.size());
    std::string chunk(kChunk, '\0');
    for (int c = 0; c < kChunks; ++c) {
      for (std::size_t i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>((gen * 31 + c * 7 + i) & 0xFF);
      s.putBytes(chunk.data(), chunk.size());
      if (slow) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    s.putBytes("END\n", 4);
  });
}

// Whether the file is one whole save; its generation in gen.
bool whole(const fs::path& target, unsigned& gen) {
  std::ifstream in(target, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  if (all.compare(0, 3, "ZK ") != 0) return false;
  const std::size_t nl = all.find('\n');
  gen = static_cast<unsigned>(std::stoul(all.substr(3, nl - 3)));
  if (all.size() != nl + 1 + kChunk * kChunks + 4 || all.compare(all.size() - 4, 4, "END\n") != 0) return false;
  for (int c = 0; c < kChunks; ++c)
    for (std::size_t i = 0; i < kChunk; i += 4099)
      if (all[nl + 1 + c * kChunk + i] != static_cast<char>((gen * 31 + c * 7 + i) & 0xFF)) return false;
  return true;
}

int otherFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "plan.dwg") ++n;
  return n;
}

// Starts a process that saves over target again and again until a signal ends it, and
// sends it sig after a random while; returns how the process ended.
int killDuringSaves(const fs::path& target, int sig, bool namedOnly, std::mt19937& rng) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};  // (SIGQUIT would leave one)
    ::setrlimit(RLIMIT_CORE, &noCore);
    odAtomicWriteNamedTemporariesOnly(namedOnly);
    for (unsigned gen = 1;; ++gen) save(target, gen, true);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(3, 60)(rng)));
  ::kill(pid, sig);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST(AtomicWriteKilled, FiftySigkillsLeaveTheOldOrTheNewFileWhole) {
  const fs::path dir = tempDir(), target = dir / "plan.dwg";
  save(target, 0, false);
  std::mt19937 rng(27);
  int leftAtOnce = 0, replaced = 0;
  for (int i = 0; i < 50; ++i) {
    const int status = killDuringSaves(target, SIGKILL, false, rng);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    unsigned gen = 0;
    ASSERT_TRUE(whole(target, gen)) << "kill " << i;
    if (gen > 0) ++replaced;
    leftAtOnce += otherFiles(dir);
  }
  EXPECT_GT(replaced, 10);  // most kills came after a save had replaced the file
  // Unnamed files vanish with the process; only a kill in the instant between naming
  // one and renaming it over the target can leave a name, and the next save removes it.
  EXPECT_LE(leftAtOnce, 2);
  save(target, 100, false);
  EXPECT_EQ(otherFiles(dir), 0);
  fs::remove_all(dir);
}

TEST(AtomicWriteKilled, CatchableSignalsLeaveNoTemporaryWithOrWithoutUnnamedFiles) {
  const fs::path dir = tempDir(), target = dir / "plan.dwg";
  save(target, 0, false);
  std::mt19937 rng(7);
  for (bool namedOnly : {false, true})
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string(namedOnly ? "named temporaries, signal " : "unnamed files, signal ") + std::to_string(sig));
        const int status = killDuringSaves(target, sig, namedOnly, rng);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        unsigned gen = 0;
        EXPECT_TRUE(whole(target, gen));
        EXPECT_EQ(otherFiles(dir), 0);
      }
  fs::remove_all(dir);
}

TEST(AtomicWriteKilled, ANamedTemporaryASigkillLeavesGoesAtTheNextSave) {
  const fs::path dir = tempDir(), target = dir / "plan.dwg";
  save(target, 0, false);
  std::mt19937 rng(1);
  int left = 0;
  for (int i = 0; i < 5; ++i) {
    killDuringSaves(target, SIGKILL, true, rng);
    unsigned gen = 0;
    EXPECT_TRUE(whole(target, gen));
    left += otherFiles(dir);
  }
  EXPECT_GT(left, 0);  // what this test is about
  // Another file's temporaries, and a live process's, are not touched.
  { std::ofstream(dir / "other.dwg.~1.2.tmp") << "x"; }
  const fs::path live = dir / ("plan.dwg.~" + std::to_string(::getppid()) + ".5.tmp");
  { std::ofstream(live) << "x"; }
  save(target, 1, false);
  EXPECT_EQ(otherFiles(dir), 2);
  EXPECT_TRUE(fs::exists(live));
  fs::remove_all(dir);
}
