// The instruments under tools/ run as programs: bad arguments give the usage and exit 2,
// failed writes name the file written and the reason.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CommandOutcome;
// Outcome carries the process exit code and its printed output, which the tests search for
// messages.
Outcome run(const std::string& command) { return runCommand(command); }

const std::string kTools = std::string(ZARVIK_BINARY_DIR) + "/tools/";
const fs::path kFixtures = ZARVIK_FIXTURES_DIR;

TEST(Kitrender, BadArgumentsGiveTheUsageAndExit2) {
  const fs::path line = kFixtures / "drawings/dxf/2000/Line.dxf";
  // Without the fixture a nonexistent path is passed, so each case must fail on its arguments
  // alone.
  const std::string file = fs::exists(line) ? line.string() : std::string("/nonexistent.dxf");
  // Unparsable or out-of-range values, a missing value, a zero size, an unknown option, and
  // --extents combined with --camera must each be refused.
  const char* cases[] = {
      "--background zz", "--background 0x", "--background 12345678", "--background -1",
      "--mode abc",      "--mode 3x",       "--mode 99",              "--mode",
      "--size 0x10",     "--unknown",       "--extents --camera 0,0,0,0,0,1,0,1,0,1,1",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    // Single quotes keep a path with spaces as one shell argument.
    Outcome r = run(kTools + "kitrender '" + file + "' -o /tmp/zk_kitrender_args.png " + args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("usage: kitrender"), std::string::npos) << r.output;
  }
}

// Without a camera kitrender shows the view the drawing opens with: here its saved view,
// which leaves out the yellow line at the origin that the extents take in.
TEST(Kitrender, ShowsTheOpeningViewUnlessAskedForTheExtents) {
  const fs::path dxf = fs::path(ZARVIK_SOURCE_DIR) / "tests/kit_render/fixtures/saved_view_target_z.dxf";
  // The process id keeps parallel test runs from sharing one image file.
  const std::string png = "/tmp/zk_kitrender_view_" + std::to_string(::getpid()) + ".png";
  int lit = 0;
  // Renders with the given extra arguments, returns the count of pure yellow pixels and leaves the
  // count of non-black pixels in lit.
  auto yellowPixels = [&](const std::string& args) {
    Outcome r = run(kTools + "kitrender '" + dxf.string() + "' -o " + png + " --size 400x300 " + args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    QImage img(QString::fromStdString(png));
    int n = 0;
    lit = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        // Alpha is masked off so only the colour is compared.
        QRgb p = img.pixel(x, y) & 0xFFFFFF;
        n += p == 0xFFFF00;
        lit += p != 0;
      }
    // Removed so the next call cannot read a stale image.
    fs::remove(png);
    return n;
  };
  EXPECT_EQ(yellowPixels(""), 0);
  // Proves the opening view drew something, so no yellow is not just an empty image.
  EXPECT_GT(lit, 100);
  EXPECT_GT(yellowPixels("--extents"), 0);
}

// kitdump tells what reading a drawing left out.
TEST(Kitdump, PrintsTheReadReportOfARepairedDrawing) {
  const fs::path dxf = fs::path(ZARVIK_SOURCE_DIR) / "tests/kit_render/fixtures/bad_values.dxf";
  Outcome r = run(kTools + "kitdump '" + dxf.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("read report\n"), std::string::npos) << r.output;
  // The fixture holds exactly four values the reader has to drop.
  EXPECT_NE(r.output.find("  values left out 4\n"), std::string::npos) << r.output;
  Outcome clean = run(kTools + "kitdump '" + (fs::path(ZARVIK_SOURCE_DIR) / "tests/kit_render/fixtures/saved_view_target_z.dxf").string() + "'");
  // A drawing read without trouble prints no report section at all.
  EXPECT_EQ(clean.output.find("read report"), std::string::npos) << clean.output;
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
  // The folder does not exist, so the write must fail.
  const std::string out = "/tmp/zk-no-such-folder-" + std::to_string(::getpid()) + "/out.ctb";
  Outcome r = run(kTools + "psdump '" + input.string() + "' --write " + out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find(out + ": folder missing"), std::string::npos) << r.output;
  // The message names the requested output, never a temporary file or the input.
  EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(input.string() + ":"), std::string::npos) << r.output;
}

}  // namespace
