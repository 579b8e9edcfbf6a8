// The instruments under tools/ run as programs: bad arguments give the usage and exit 2,
// failed writes name the file written and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CommandOutcome;
Outcome run(const std::string& command) { return runCommand(command); }

const std::string kTools = std::string(ZARVIK_BINARY_DIR) + "/tools/";
const fs::path kFixtures = ZARVIK_FIXTURES_DIR;

TEST(Kitrender, BadArgumentsGiveTheUsageAndExit2) {
  const fs::path line = kFixtures / "drawings/dxf/2000/Line.dxf";
  const std::string file = fs::exists(line) ? line.string() : std::string("/nonexistent.dxf");
  const char* cases[] = {
      "--background zz", "--background 0x", "--background 12345678", "--background -1",
      "--mode abc",      "--mode 3x",       "--mode 99",              "--mode",
      "--size 0x10",     "--unknown",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    Outcome r = run(kTools + "kitrender '" + file + "' -o /tmp/zk_kitrender_args.png " + args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("usage: kitrender"), std::string::npos) << r.output;
  }
}

TEST(Psdump, AFailedWriteNamesTheOutputAndWhy) {
  const fs::path ctb = kFixtures / "plotstyles";
  fs::path input;
  if (fs::is_directory(ctb))
    for (const auto& e : fs::directory_iterator(ctb))
      if (e.path().extension() == ".ctb") {
        input = e.path();
        break;
      }
  if (input.empty()) GTEST_SKIP() << "no CTB file under " << ctb;
  const std::string out = "/tmp/zk-no-such-folder-" + std::to_string(::getpid()) + "/out.ctb";
  Outcome r = run(kTools + "psdump '" + input.string() + "' --write " + out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find(out + ": folder missing"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(input.string() + ":"), std::string::npos) << r.output;
}

}  // namespace
