/*
 * Exercises reading and writing plot-style files: a 60-byte head followed by a zlib stream of
 * key=value text, which the services parse into a table and serialise back with the file's own
 * layout kept. The Files fixture reads byte strings through psfile::stream, writes into a memory
 * stream and unpacks the text again with psfile::textOf, so most tests state plain text, wrap it
 * with psfile::file, read it and compare. describe and changedLines give exact comparisons of
 * whole tables and of text, and the last test hands written files to python3-ezdxf for an
 * independent reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "OdCodePage.h"
#include "OdPsPlotStyleImpl.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "OdPsPlotStyleTableImpl.h"
#include "ps_file_builder.h"

namespace fs = std::filesystem;

namespace {

// A header and one style record with the given extra lines, for the rule tables.
const std::string kHead =
    "description=\"\naci_table_available=FALSE\nscale_factor=1.0\napply_factor=FALSE\n"
    "custom_lineweight_display_units=0\n";

// Builds a record numbered 0, with the name after a single quote, then the given key lines and the
// closing brace. All records made here share the number 0, yet the tests still see them in file
// order.
std::string record(const std::string& name, const std::string& lines = {}) {
  return " 0{\n  name=\"" + name + "\n" + lines + " }\n";
}

// Reads the whole file as raw bytes. A missing file gives an empty string, which the reader then
// rejects.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh services object. The helpers read from bytes or text and write into a
// memory stream.
struct Files : ::testing::Test {
  OdPsPlotStyleServicesImplPtr services = odrxCreate<OdPsPlotStyleServicesImpl>();

  // Reads a complete file, head and compressed stream included. A null result means the bytes made
  // no table.
  OdPsPlotStyleTablePtr readBytes(const std::string& bytes) {
    auto s = psfile::stream(bytes);
    return services->readPlotStyleFile(s.get());
  }
  // psfile::file packs plain text into a head plus compressed stream, so tests can state the text
  // alone.
  OdPsPlotStyleTablePtr readText(const std::string& text) { return readBytes(psfile::file(text)); }
  std::string write(const OdPsPlotStyleTable& t) {
    auto s = OdMemoryStream::createNew();
    services->writePlotStyleFile(s.get(), &t);
    // The writer is expected to leave the stream at 60, the end of the head, and this is checked
    // on every file written through the fixture.
    EXPECT_EQ(s->tell(), 60u);
    return psfile::bytesOf(*s);
  }
  // Copies the values of the style at index i. plotStyleByIndex is used without a null check, so
  // callers make sure the index exists.
  OdPsPlotStyleValues values(const OdPsPlotStyleTable& t, unsigned i) {
    OdPsPlotStyleValues v;
    t.plotStyleByIndex(i)->getValues(v);
    return v;
  }
};

// Everything a table says, as text, to compare two tables.
std::string describe(const OdPsPlotStyleTable& t) {
  std::ostringstream o;
  // Seventeen significant digits print distinct doubles distinctly, so two tables describe alike
  // only when their numbers are equal.
  o.precision(17);
  o << t.getDescription().toUtf8() << '|' << t.isAciTableAvailable() << t.isApplyFactor()
    << t.isCustomLineweightDisplayUnits() << '|' << t.getScaleFactor() << "\nlw";
  for (unsigned i = 0; i < t.lineweightCount(); ++i) o << ' ' << t.getLineweightAt(i);
  for (unsigned i = 0; i < t.plotStyleCount(); ++i) {
    auto s = t.plotStyleByIndex(i);
    OdPsPlotStyleValues v;
    s->getValues(v);
    o << '\n' << s->getName().toUtf8() << '|' << s->getLocalizedName().toUtf8() << '|' << s->getDescription().toUtf8()
      << '|' << v.m_color.word << ' ' << v.m_colorPolicy << ' ' << v.m_bAdaptiveLinetype << ' ' << v.m_nScreening
      << ' ' << v.m_nPhysicalPenNumber << ' ' << v.m_nVirtualPenNumber << ' ' << v.m_nLinetype << ' '
      << v.m_nFillStyle << ' ' << v.m_nEndStyle << ' ' << v.m_nJoinStyle << ' ' << v.m_dLinePatternSize << ' '
      << v.m_dLineweight;
  }
  return o.str();
}

// The lines of b that a does not have in the same place (both split at LF, same count).
std::vector<std::string> changedLines(const std::string& a, const std::string& b) {
  // Splits at every LF, and a text ending in LF yields a final empty part, so "a\nb\n" gives three
  // parts.
  auto split = [](const std::string& t) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = t.find('\n', from)) != std::string::npos; from = at + 1) out.push_back(t.substr(from, at - from));
    out.push_back(t.substr(from));
    return out;
  };
  auto la = split(a), lb = split(b);
  // Different line counts give one message line instead of the differences. No caller accepts that
  // as a changed key line, so the check fails and shows the counts.
  if (la.size() != lb.size()) return {"line count " + std::to_string(la.size()) + " -> " + std::to_string(lb.size())};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < la.size(); ++i)
    if (la[i] != lb[i]) out.push_back(lb[i]);
  return out;
}

std::vector<fs::path> fixtureFiles() {
  std::vector<fs::path> files;
  // Fixtures are optional: a missing directory yields no files, and callers then skip. Sorting
  // makes every run visit the files in the same order.
  fs::path dir = fs::path(ZARVIK_FIXTURES_DIR) / "plotstyles";
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// ---------------------------------------------------------------------------

TEST_F(Files, EveryFixtureReadsAndWritesBackByteForByte) {
  auto files = fixtureFiles();
  if (files.empty()) GTEST_SKIP() << "no plot-style fixtures at " << ZARVIK_FIXTURES_DIR;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = fileBytes(path);
    auto first = readBytes(bytes);
    ASSERT_TRUE(first);
    EXPECT_GT(first->plotStyleCount(), 0u);
    EXPECT_EQ(first->lineweightCount(), 27u);  // real files carry 27, not 24
    // Nobody changed it: the very bytes, through the editor's copy as well.
    EXPECT_TRUE(write(*first) == bytes);
    EXPECT_TRUE(write(*first->clone()) == bytes);
    // One style changed: the file's text with that style's colour lines alone written anew.
    OdPsPlotStyleValues v = values(*first, 0);
    // Only the first style's colour changes, so every other record must come back untouched, as
    // the line comparison below checks.
    v.m_color = OdCmPackedColor::byColor(0x123456);
    first->plotStyleByIndex(0)->setValues(v);
    std::string written = write(*first);
    // This is the colour word expected for the new RGB, written as the signed 32-bit decimal the
    // file uses.
    const std::string colour = std::to_string(std::int32_t(0xC3123456u));
    // The unpacked texts are compared, so any difference shows line by line.
    const auto changed = changedLines(psfile::textOf(bytes), psfile::textOf(written));
    EXPECT_FALSE(changed.empty());
    // A record may carry color, mode_color or both, so either key with the new value is accepted.
    for (const std::string& l : changed) EXPECT_TRUE(l == "  color=" + colour || l == "  mode_color=" + colour) << l;
    // After the edit, the first 52 bytes of the head are still those of the source file.
    EXPECT_EQ(written.substr(0, 52), bytes.substr(0, 52));
    auto second = readBytes(written);
    ASSERT_TRUE(second);
    // Reading the edited file must give back the edited table, and describe compares every field.
    EXPECT_EQ(describe(*second), describe(*first));
  }
}

// Files of the kinds other programs write, each read and written back unchanged byte for
// byte, and with one style renamed only that style's name lines written anew.
TEST_F(Files, MadeFilesOfOtherKindsWriteBackByteForByte) {
  // Record lines with every key set, reused in each case so that only the names differ between
  // styles.
  const std::string styleLines =
      "  localized_name=\"\n  description=\"\n  color=-1\n  color_policy=1\n  physical_pen_number=-1\n"
      "  virtual_pen_number=-1\n  screen=100\n  linepattern_size=0.5\n  linetype=31\n  adaptive_linetype=TRUE\n"
      "  lineweight=-1\n  fill_style=73\n  end_style=4\n  join_style=5\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"names in the Chinese Windows code page",
       "description=\"\xB4\xF2\xD3\xA1\nfiletype=0\naci_table_available=FALSE\nscale_factor=1.0\napply_factor=FALSE\n"
       "custom_lineweight_display_units=0\nplot_style{\n 0{\n  name=\"\xCF\xDF\xBF\xED\n" + styleLines +
           " }\n 1{\n  name=\"Normal\n" + styleLines + " }\n}\ncustom_lineweight_table{\n 0=0.0\n 1=0.05\n}\n"},
      {"a colour-dependent table of two styles named by its colour block",
       "description=\"\naci_table_available=TRUE\nscale_factor=1.0\napply_factor=FALSE\n"
       "custom_lineweight_display_units=0\naci_table{\n 0=\"A\n 1=\"B\n 2=\"A\n}\nplot_style{\n 0{\n  name=\"A\n" +
           styleLines + " }\n 1{\n  name=\"B\n" + styleLines + " }\n}\ncustom_lineweight_table{\n 0=0.0\n}\n"},
      {"lineweights first, two spaces, CR LF, no LF at the end, bytes after a NUL",
       "description=\"x\r\nfiletype=\"Named\naci_table_available=FALSE\nscale_factor=2.0\napply_factor=TRUE\n"
       "custom_lineweight_display_units=1\ncustom_lineweight_table{\n  0=0.0\n  1=0.25\n}\n\nplot_style{\n 0{\n"
       "  name=\"Normal\n  unknown_key=7\n" + styleLines + " }\n}"},
  };
  // The NUL is appended separately because inside a literal it would end the const char* used to
  // build the string. The length 6 keeps the NUL and the five bytes after it.
  cases[2].text += std::string("\0after", 6);
  // Two records of one name: the name finds the first, the second is still written back.
  const std::string twice = kHead + "plot_style{\n 0{\n  name=\"Same\n" + styleLines + " }\n 1{\n  name=\"Same\n" +
                            styleLines + " }\n}\n";
  {
    // Duplicate names must not drop or merge the second record when the table is written.
    auto t = readBytes(psfile::file(twice));
    ASSERT_TRUE(t);
    EXPECT_TRUE(write(*t) == psfile::file(twice));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each quirk of the case, from unknown keys to CR LF and bytes after a NUL, must come back
    // byte for byte.
    const std::string bytes = psfile::file(c.text);
    auto t = readBytes(bytes);
    ASSERT_TRUE(t);
    EXPECT_TRUE(write(*t) == bytes);
    // Renamed: the name lines of that style change (in the file's own code page), nothing else.
    OdPsPlotStylePtr s = t->plotStyleByIndex(0);
    const OdString old = s->getName();
    s->setName(old + u"\u7EBF");
    const std::string text = psfile::textOf(write(*t));
    // Text that is not valid UTF-8 is taken as code page 936 and written back in it. The expected
    // line is the old name in that encoding followed by fixed bytes for the appended character in
    // the same encoding; UTF-8 files get the UTF-8 bytes instead.
    const bool gbk = !psIsUtf8(c.text);
    const std::string newName = std::string("  name=\"") + (gbk ? odEncodeCodePage(old, CP_ANSI_936) : old.toUtf8()) +
                                (gbk ? "\xCF\xDF" : "\xE7\xBA\xBF");
    const auto changed = changedLines(c.text, text);
    for (const std::string& l : changed)
      EXPECT_TRUE(l == newName || l.starts_with(" 0=\"") || l.starts_with(" 2=\"")) << l;
    // Every changed line must be the new name line or a colour-block entry, and the new name line
    // must be among them.
    EXPECT_NE(std::find(changed.begin(), changed.end(), newName), changed.end());
    // The renamed file reads back into the same table, so the new name survives its own encoding.
    auto back = readBytes(psfile::file(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(*back), describe(*t));
  }
  // The colour-dependent table keeps its two styles, not one per colour.
  auto two = readBytes(psfile::file(cases[1].text));
  ASSERT_TRUE(two);
  // Writing a clone yields the original text exactly, so cloning keeps the colour block and
  // records as they were read.
  const std::string again = psfile::textOf(write(*two->clone()));
  EXPECT_EQ(again, cases[1].text);
}

TEST_F(Files, FixtureFacts) {
  fs::path dir = fs::path(ZARVIK_FIXTURES_DIR) / "plotstyles";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no plot-style fixtures";
  // Lineweights stand before the styles in this file; the styles still count.
  auto build = readBytes(fileBytes(dir / "neiljackson_build_acad.stb"));
  ASSERT_TRUE(build);
  EXPECT_EQ(build->plotStyleCount(), 150u);
  EXPECT_FALSE(build->isAciTableAvailable());

  // The facts checked here for a colour-dependent fixture are its description, its scale factor of
  // 2.0 and the seventh style's name.
  auto ctb = readBytes(fileBytes(dir / "ezdxf_ctbtest.ctb"));
  ASSERT_TRUE(ctb);
  EXPECT_TRUE(ctb->isAciTableAvailable());
  EXPECT_EQ(ctb->plotStyleCount(), 255u);
  EXPECT_EQ(ctb->getDescription(), OdString("Comment"));
  EXPECT_EQ(ctb->getScaleFactor(), 2.0);
  EXPECT_EQ(ctb->plotStyleByIndex(6)->getName(), OdString("Color_7"));
  auto v = values(*ctb, 0);
  EXPECT_EQ(v.m_color.rgb(), 0xEB8714u);  // from mode_color, the later line
  EXPECT_EQ(v.m_nScreening, 95);
  // 18.0 is the lineweight reference as read, not millimetres, and no reference is resolved here.
  EXPECT_EQ(v.m_dLineweight, 18.0);
  // Index 26 is the 27th entry, three past the 24 defaults.
  EXPECT_DOUBLE_EQ(ctb->getLineweightAt(26), 2.11);

  auto stb = readBytes(fileBytes(dir / "ezdxf_stbtest.stb"));
  ASSERT_TRUE(stb);
  EXPECT_EQ(stb->plotStyleCount(), 3u);
  // The localized name is kept separate from the name.
  EXPECT_EQ(stb->plotStyleByIndex(1)->getLocalizedName(), OdString("Style 1"));
}

// ---------------------------------------------------------------------------
// Reader rules.

TEST_F(Files, HeaderKeys) {
  struct Case {
    const char* text;
    const char* description;
    // inches holds custom_lineweight_display_units. The scale field expects 0.0 whenever
    // scale_factor is absent or unreadable.
    bool aci, apply, inches;
    double scale;
  } cases[] = {
      {"description=\"Mono\n", "Mono", false, false, false, 0.0},
      {"description=Plain\n", "Plain", false, false, false, 0.0},
      {"description=\"\"quoted\"\n", "\"quoted\"", false, false, false, 0.0},
      {"description=\"a=b\n", "a=b", false, false, false, 0.0},
      {"apply_factor=TRUE\nscale_factor=2.5\naci_table_available=TRUE\n", "", true, true, false, 2.5},
      {"apply_factor=true\naci_table_available=TRUE\r\n", "", false, false, false, 0.0},
      {"apply_factor=\"TRUE\n", "", false, true, false, 0.0},
      {"custom_lineweight_display_units=1\n", "", false, false, true, 0.0},
      {"custom_lineweight_display_units=TRUE\n", "", false, false, false, 0.0},
      {"scale_factor=0.01\n", "", false, false, false, 0.01},
      {"scale_factor= 3\n", "", false, false, false, 3.0},
      {"scale_factor=x\n", "", false, false, false, 0.0},
      {"scale_factor=nan\n", "", false, false, false, 0.0},
      {"scale_factor=-inf\n", "", false, false, false, 0.0},
      {"scale_factor=1e999\n", "", false, false, false, 0.0},
      {"unknown_key=5\ndescription=\"late\n", "late", false, false, false, 0.0},
      {"description=\"first\nplot_style{\ndescription=\"second\n", "first", false, false, false, 0.0},
  };
  // One leading quote is stripped from any value, so apply_factor="TRUE counts and a doubled quote
  // keeps one. Booleans need exactly TRUE, and the units flag needs exactly 1. A trailing CR stays
  // in the value, so TRUE plus CR is false. scale_factor accepts a leading space but gives 0.0 for
  // anything not a finite number. Unknown keys are skipped, header keys after plot_style{ are
  // ignored, and a table forms even with no styles.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = readText(c.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDescription(), OdString(c.description));
    EXPECT_EQ(t->isAciTableAvailable(), c.aci);
    EXPECT_EQ(t->isApplyFactor(), c.apply);
    EXPECT_EQ(t->isCustomLineweightDisplayUnits(), c.inches);
    EXPECT_EQ(t->getScaleFactor(), c.scale);
  }
}

TEST_F(Files, RecordKeys) {
  struct Case {
    std::string lines;
    std::function<bool(const OdPsPlotStyleValues&)> check;
  } cases[] = {
      {"  color=-1006632961\n", [](auto& v) { return v.m_color.word == 0xC2FFFFFFu; }},
      {"  color=16711680\n", [](auto& v) { return v.m_color.word == 0xC2FF0000u; }},
      {"  color=-1\n", [](auto& v) { return v.m_color.word == 0xC2FFFFFFu; }},
      {"  color=4294967295\n", [](auto& v) { return v.m_color.word == 0xC2FFFFFFu; }},
      {"  color=99999999999\n", [](auto& v) { return v.m_color.word == 0xC2FFFFFFu; }},
      {"  color=255\n  mode_color=65280\n", [](auto& v) { return v.m_color.rgb() == 0x00FF00u; }},
      {"  mode_color=65280\n  color=255\n", [](auto& v) { return v.m_color.rgb() == 0x0000FFu; }},
      {"  color_policy=7\n", [](auto& v) { return v.m_colorPolicy == 7; }},
      {"  physical_pen_number=12\n  virtual_pen_number=200\n",
       [](auto& v) { return v.m_nPhysicalPenNumber == 12 && v.m_nVirtualPenNumber == 200; }},
      {"  screen=70000\n", [](auto& v) { return v.m_nScreening == std::int16_t(70000 - 65536); }},
      {"  screen=abc\n", [](auto& v) { return v.m_nScreening == 100; }},
      {"  screen=40\n  screen=x\n", [](auto& v) { return v.m_nScreening == 40; }},
      {" screen=40\n", [](auto& v) { return v.m_nScreening == 100; }},  // one space: not a key
      {"   screen=40\n", [](auto& v) { return v.m_nScreening == 100; }},
      {"  linepattern_size=0.25\n", [](auto& v) { return v.m_dLinePatternSize == 0.25; }},
      {"  linepattern_size=nan\n", [](auto& v) { return v.m_dLinePatternSize == 0.0; }},
      {"  linepattern_size=inf\n", [](auto& v) { return v.m_dLinePatternSize == 0.0; }},
      {"  linetype=4\n", [](auto& v) { return v.m_nLinetype == 4; }},
      {"  adaptive_linetype=TRUE\n", [](auto& v) { return v.m_bAdaptiveLinetype; }},
      {"  adaptive_linetype=True\n", [](auto& v) { return !v.m_bAdaptiveLinetype; }},
      {"  lineweight=3\n", [](auto& v) { return v.m_dLineweight == 3.0; }},
      {"  lineweight=2.75\n", [](auto& v) { return v.m_dLineweight == 2.0; }},
      {"  fill_style=66\n  end_style=2\n  join_style=1\n",
       [](auto& v) { return v.m_nFillStyle == 66 && v.m_nEndStyle == 2 && v.m_nJoinStyle == 1; }},
      {"  unknown=1\n", [](auto& v) { return v == OdPsPlotStyleValues(); }},
  };
  // Each case is one record S in a minimal file. The later of color and mode_color wins, and
  // 4294967295 or 99999999999 give the same word as -1. Key lines need exactly two leading spaces.
  // An unreadable number keeps the earlier value or the default; for pattern size, nan and inf
  // give 0.0. screen wraps to 16 bits, so 70000 gives 4464, and a lineweight keeps its whole part,
  // so 2.75 gives 2.0. Only TRUE sets adaptive_linetype.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    auto t = readText(kHead + "plot_style{\n" + record("S", c.lines) + "}\n");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->plotStyleCount(), 1u);
    EXPECT_TRUE(c.check(values(*t, 0)));
  }
}

TEST_F(Files, StyleTexts) {
  // Only the first quote after = is removed, so a name written with two quotes starts with one.
  // Quotes inside or at the end of a text stay.
  auto t = readText(kHead + "plot_style{\n 0{\n  name=\"\"Q\n  localized_name=L\r\n  description=\"say \"hi\"\n }\n}\n");
  ASSERT_TRUE(t);
  auto s = t->plotStyleByIndex(0);
  EXPECT_EQ(s->getName(), OdString("\"Q"));
  EXPECT_EQ(s->getLocalizedName(), OdString("L\r"));  // only LF ends a line
  EXPECT_EQ(s->getDescription(), OdString("say \"hi\""));
  // Lookup by name ignores letter case: the lower-case spelling finds the same style.
  EXPECT_EQ(t->findPlotStyleByName("\"q"), s);
}

TEST_F(Files, TextEncodings) {
  // UTF-8 as we write it; other 8-bit text as the Chinese Windows code page.
  auto utf8 = readText("description=\"\xE7\xBA\xBF\xE5\xAE\xBD\n");
  auto gbk = readText("description=\"\xCF\xDF\xBF\xED\n");
  ASSERT_TRUE(utf8 && gbk);
  EXPECT_EQ(utf8->getDescription(), OdString(u"\u7EBF\u5BBD"));
  EXPECT_EQ(gbk->getDescription(), OdString(u"\u7EBF\u5BBD"));
}

TEST_F(Files, ColourBlockOrdersStyles) {
  // styles wraps names in a plot_style block, and aci builds an aci_table block from raw entry
  // lines.
  auto styles = [](std::vector<std::string> names) {
    std::string s = "plot_style{\n";
    for (auto& n : names) s += record(n);
    return s + "}\n";
  };
  auto aci = [](std::vector<std::string> entries) {
    std::string s = "aci_table{\n";
    for (auto& e : entries) s += e + "\n";
    return s + "}\n";
  };
  std::vector<std::string> full;  // 255 entries naming C, A, B, then A again
  // Entry 0 names C, entry 1 names A, entry 2 names b in lower case, and every later entry names
  // A. The block thus has 255 entries but names only three styles, and the lower-case b still
  // finds B.
  for (int i = 0; i < 255; ++i) full.push_back(" " + std::to_string(i) + "=\"" + (i == 0 ? "C" : i == 1 ? "A" : i == 2 ? "b" : "A"));
  std::vector<std::string> withBadIndex = full;
  withBadIndex.push_back(" 300=\"X");
  withBadIndex.push_back(" x=\"X");
  std::vector<std::string> unknownName = full;
  unknownName[5] = " 5=\"Nobody";
  std::vector<std::string> short3 = {" 0=\"C", " 1=\"A", " 2=\"B"};

  struct Case {
    std::string text;
    std::vector<std::string> first3;
    unsigned count;
  } cases[] = {
      {aci(full) + styles({"A", "B", "C"}), {"C", "A", "B"}, 255},
      {aci(withBadIndex) + styles({"A", "B", "C"}), {"C", "A", "B"}, 255},
      {aci(unknownName) + styles({"A", "B", "C"}), {"A", "B", "C"}, 3},
      {aci(short3) + styles({"A", "B", "C"}), {"A", "B", "C"}, 3},  // the missing entries are empty names
      {styles({"B", "A", "C"}), {"B", "A", "C"}, 3},
      {"aci_table{\n 0=\"A\nplot_style{\n" + record("A") + record("B") + record("C") + "}\n", {"A", "B", "C"}, 3},
  };
  // When every entry names a style, the table holds one style per entry (255) in block order, and
  // entries with index 300 or x are ignored. If any entry names no style, or the block is short or
  // unclosed, the three records stay in file order. This holds even though kHead says
  // aci_table_available=FALSE.
  for (const auto& c : cases) {
    auto t = readText(kHead + c.text);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->plotStyleCount(), c.count);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(t->plotStyleByIndex(i)->getName().toUtf8(), c.first3[i]) << i;
  }
}

TEST_F(Files, StyleBlockShapes) {
  struct Case {
    std::string body;
    std::vector<std::string> names;
  } cases[] = {
      {"plot_style{\n\n" + record("A") + record("B") + "}\n", {"A", "B"}},  // one empty line skipped
      {"plot_style{\n 0{\n  name=\"A\n\n 1{\n  name=\"B\n }\n}\n", {"A", "B"}},  // any line without "=" ends a record
      {"plot_style{ trailing\n" + record("A") + "}\n", {"A"}},
      {"Plot_style{\n" + record("A") + "}\n", {}},
      {"plot_style{\n" + record("A") + " 1{\n  name=\"Cut", {"A", "Cut"}},  // a record cut short still counts
      {"plot_style{\n" + record("A") + "}\nplot_style{\n" + record("B") + "}\n", {"A"}},
  };
  // One blank line after the opening is skipped, and a line without = ends the current record.
  // Text after plot_style{ on its line is allowed, but the block name is case-sensitive. A record
  // cut off by the end of text is kept, and only the first plot_style block is read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto t = readText(kHead + c.body);
    ASSERT_TRUE(t);
    std::vector<std::string> names;
    for (unsigned i = 0; i < t->plotStyleCount(); ++i) names.push_back(t->plotStyleByIndex(i)->getName().toUtf8());
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(Files, Lineweights) {
  std::vector<double> defaults;
  // These are the 24 built-in lineweights. Index 24 lies outside them and reads as 0.0.
  for (int i = 0; i < 24; ++i) defaults.push_back(defaultLineweight(i));
  EXPECT_EQ(defaults[7], 0.25);
  EXPECT_EQ(defaults[23], 2.11);
  EXPECT_EQ(defaultLineweight(24), 0.0);

  // Builds the expected table: the defaults with the given entries replaced, padded with zeros
  // when an index lies past the end. So {30, 0.5} gives 31 entries, with 24 to 29 at 0.0.
  auto with = [&](std::vector<std::pair<std::size_t, double>> changes) {
    auto v = defaults;
    for (auto [i, w] : changes) {
      if (i >= v.size()) v.resize(i + 1, 0.0);
      v[i] = w;
    }
    return v;
  };
  const std::string styles = "plot_style{\n" + record("A") + "}\n";
  struct Case {
    std::string tail;
    std::vector<double> expected;
  } cases[] = {
      {"", defaults},
      {"custom_lineweight_table{\n 3=0.5\n}\n", with({{3, 0.5}})},
      {"custom_lineweight_table{\n  3=0.5\n}\n", with({{3, 0.5}})},
      {"custom_lineweight_table{\n 24=1.58\n 25=2.0\n 26=2.11\n}\n", with({{24, 1.58}, {25, 2.0}, {26, 2.11}})},
      {"custom_lineweight_table{\n 30=0.5\n}\n", with({{30, 0.5}})},
      {"custom_lineweight_table{\n 255=0.5\n 256=0.7\n 99999=1\n -1=2\n}\n", with({{255, 0.5}})},
      {"custom_lineweight_table{\n 3 =0.5\n x=1\n 4=y\n 5=nan\n 6=inf\n}\n", defaults},
      {"custom_lineweight_table{\n 3=0.5\n\n 4=0.5\n}\n", with({{3, 0.5}})},   // an empty line ends the block
      {"custom_lineweight_table{\n 3=0.5\n}\n 4=0.5\n", with({{3, 0.5}})},
      {" 3=0.5\n}\n", with({{3, 0.5}})},  // no opening line: the lines after the styles
  };
  // Entries may be indented by one or two spaces. Indices run from 0 to 255, and any other index
  // is ignored. Malformed or non-finite entries are ignored, leaving the defaults. An empty line
  // or a closing brace ends the block. With no opening line, lines after the styles are still read
  // as entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    auto t = readText(kHead + styles + c.tail);
    ASSERT_TRUE(t);
    std::vector<double> got;
    for (unsigned i = 0; i < t->lineweightCount(); ++i) got.push_back(t->getLineweightAt(i));
    EXPECT_EQ(got, c.expected);
  }
  // Lineweights first: the styles after them are still read.
  auto t = readText(kHead + "custom_lineweight_table{\n 3=0.5\n}\n" + styles);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->plotStyleCount(), 1u);
  EXPECT_EQ(t->getLineweightAt(3), 0.5);
}

// ---------------------------------------------------------------------------
// Damaged files.

TEST_F(Files, BadFilesReadAsNoTable) {
  const std::string text = kHead + "plot_style{\n" + record("A") + "}\n";
  const std::string good = psfile::file(text);
  // The stream's text is one byte over kMaxTextSize and is paired with a matching declared length,
  // so only the cap can reject it.
  std::string bomb = psfile::compress(std::string(OdPsPlotStyleServicesImpl::kMaxTextSize + 1, 'x'));
  std::string garbage = good;
  // Bytes from 62 onward, after the two-byte zlib header at 60, are overwritten with a pattern so
  // inflating fails.
  for (std::size_t i = 62; i < garbage.size(); ++i) garbage[i] = char(0xA5 ^ i);
  std::string dictionary = good;  // a preset-dictionary header
  dictionary[60] = 0x78, dictionary[61] = char(0xBB);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than the head", good.substr(0, 59)},
      {"head only", good.substr(0, 60)},
      {"text length 0", psfile::file(text, 0)},
      {"stream length 0", psfile::file(text, -1, 0)},
      {"stream past the end", psfile::file(text, -1, std::int64_t(psfile::compress(text).size()) + 1)},
      {"stream length huge", psfile::file(text, -1, 0xFFFFFFFF)},
      {"text length huge", psfile::file(text, 0xFFFFFFFF)},
      {"text past the cap", psfile::file("", OdPsPlotStyleServicesImpl::kMaxTextSize + 1, -1, bomb)},
      {"not zlib", garbage},
      {"zlib with a dictionary", dictionary},
  };
  // Every damaged case must give a null table, not a partial one.
  for (const auto& c : cases) EXPECT_FALSE(readBytes(c.bytes)) << c.what;
  // The undamaged file reads, so each failure above comes from its one change.
  EXPECT_TRUE(readBytes(good));
  EXPECT_FALSE(services->readPlotStyleFile(nullptr));
}

TEST_F(Files, TooManyStylesIsNoTable) {
  std::string many = kHead + "plot_style{\n";
  // The loop runs kMaxStyles + 1 times, putting one entry past the style cap into the block.
  for (std::size_t i = 0; i <= OdPsPlotStyleServicesImpl::kMaxStyles; ++i) many += "r\n.\n";
  EXPECT_FALSE(readText(many + "}\n"));
  std::string why;
  // tableFromText parses text with no head or stream, and gives the reason for a missing table
  // through its second argument.
  EXPECT_FALSE(services->tableFromText(many, &why));
  EXPECT_EQ(why, "too many plot styles");
}

TEST_F(Files, ShortOrDamagedStreamsGiveWhatTheyHold) {
  const std::string text = kHead + "plot_style{\n" + record("A", "  screen=40\n") + record("B", "  screen=50\n") +
                           "}\ncustom_lineweight_table{\n 0=0.5\n}\n";
  const std::string packed = psfile::compress(text);

  // A damaged checksum is not needed: the declared length is reached first.
  std::string trailer = psfile::file(text);
  // The last byte of the compressed stream belongs to the Adler-32 checksum that zlib appends
  // after the data.
  trailer.back() ^= 0x55;
  auto t = readBytes(trailer);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->plotStyleCount(), 2u);
  EXPECT_EQ(t->getLineweightAt(0), 0.5);

  // A declared length shorter than the text cuts it: here inside the second record,
  // which is kept with what it had; the lineweights stay the defaults.
  std::size_t cut = text.find("  screen=50");
  // cut is the offset of B's screen line, so B ends after its name and keeps screening 100. The
  // lineweight block is lost too, so index 0 holds the default 0.0 instead of 0.5.
  t = readBytes(psfile::file(text, std::int64_t(cut)));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->plotStyleCount(), 2u);
  EXPECT_EQ(values(*t, 0).m_nScreening, 40);
  EXPECT_EQ(values(*t, 1).m_nScreening, 100);
  EXPECT_EQ(t->getLineweightAt(0), 0.0);

  // A stream cut before its end gives the text as far as it came.
  t = readBytes(psfile::file(text, -1, std::int64_t(packed.size() - 20), packed.substr(0, packed.size() - 20)));
  ASSERT_TRUE(t);
  // Only at least one record is required, since how much text a cut stream yields depends on where
  // inflating stops.
  EXPECT_GE(t->plotStyleCount(), 1u);

  // A declared length longer than the text: the text is all there is.
  t = readBytes(psfile::file(text, std::int64_t(text.size()) + 1000));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->plotStyleCount(), 2u);

  // A NUL ends the text (the old readers' end of string).
  std::string withNul = kHead + "plot_style{\n" + record("A") + std::string(1, '\0') + record("B") + "}\n";
  t = readText(withNul);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->plotStyleCount(), 1u);
}

TEST_F(Files, HeadBytesAreNotLookedAt) {
  std::string f = psfile::file(kHead + "plot_style{\n" + record("A") + "}\n");
  // psfile::file fills the first 52 bytes with NULs, so no marker text is present and the read
  // must still succeed.
  ASSERT_EQ(f.substr(0, 52), std::string(52, '\0'));
  EXPECT_TRUE(readBytes(f));
  // Bytes after the compressed stream are left unread.
  auto s = psfile::stream(f + "trailing bytes");
  EXPECT_TRUE(services->readPlotStyleFile(s.get()));
  EXPECT_EQ(s->tell(), f.size());  // the stream stays open where reading stopped
}

// ---------------------------------------------------------------------------
// Writing.

OdPsPlotStyleTablePtr smallTable(OdPsPlotStyleServices& services, bool aci) {
  // Sets every header field and every value of the first style away from its default, while the
  // second style keeps all defaults, so one written file shows both forms. aci picks a
  // colour-dependent or a named table.
  auto t = services.createEmptyTable();
  t->setDescription("Mono");
  t->setAciTableAvailable(aci);
  t->setScaleFactor(0.25);
  t->setApplyFactor(true);
  t->setCustomLineweightDisplayUnits(true);
  t->setLineweights({0.25, 1.0, 0.13});
  auto a = t->createNamedPlotStyle("Color_1");
  a->setLocalizedName("Rot");
  a->setDescription("first");
  OdPsPlotStyleValues v;
  v.m_color = OdCmPackedColor::byColor(0xFF0000);
  v.m_colorPolicy = 5;
  v.m_nPhysicalPenNumber = 3;
  v.m_nVirtualPenNumber = 4;
  v.m_nScreening = 80;
  v.m_dLinePatternSize = 0.5;
  v.m_nLinetype = 2;
  v.m_bAdaptiveLinetype = true;
  v.m_dLineweight = 2;
  v.m_nFillStyle = 64;
  v.m_nEndStyle = 2;
  v.m_nJoinStyle = 1;
  a->setValues(v);
  t->createNamedPlotStyle("Color_2");
  return t;
}

TEST_F(Files, WriterText) {
  // The second record shows what defaults are written as: the localized name equals the name, and
  // linetype, fill, end and join styles get fixed numbers.
  const std::string records =
      "plot_style{\n"
      " 0{\n  name=\"Color_1\n  localized_name=\"Rot\n  description=\"first\n  color=-1006698496\n"
      "  mode_color=-1006698496\n  color_policy=5\n  physical_pen_number=3\n  virtual_pen_number=4\n  screen=80\n"
      "  linepattern_size=0.5\n  linetype=2\n  adaptive_linetype=TRUE\n  lineweight=2\n  fill_style=64\n"
      "  end_style=2\n  join_style=1\n }\n"
      " 1{\n  name=\"Color_2\n  localized_name=\"Color_2\n  description=\"\n  color=-1006632961\n"
      "  mode_color=-1006632961\n  color_policy=0\n  physical_pen_number=-1\n  virtual_pen_number=-1\n  screen=100\n"
      "  linepattern_size=0.0\n  linetype=31\n  adaptive_linetype=FALSE\n  lineweight=-1\n  fill_style=73\n"
      "  end_style=4\n  join_style=5\n }\n"
      "}\n"
      "custom_lineweight_table{\n 0=0.25\n 1=1.0\n 2=0.13\n}\n";
  auto head = [](const char* aci) {
    return std::string("description=\"Mono\naci_table_available=") + aci +
           "\nscale_factor=0.25\napply_factor=TRUE\ncustom_lineweight_display_units=1\n";
  };

  std::string ctb = write(*smallTable(*services, true));
  // The first 48 bytes name the version and kind of table. The next four bytes differ between the
  // two kinds and are compared exactly as given.
  EXPECT_EQ(ctb.substr(0, 48), std::string("PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec"));
  EXPECT_EQ(ctb.substr(48, 4), std::string("\x31\xB1\x48\x49"));
  // A colour-dependent table gets a colour block before the records, with one entry per style,
  // here two.
  EXPECT_EQ(psfile::textOf(ctb), head("TRUE") + "aci_table{\n 0=\"Color_1\n 1=\"Color_2\n}\n" + records);

  std::string stb = write(*smallTable(*services, false));
  EXPECT_EQ(stb.substr(0, 48), std::string("PIAFILEVERSION_2.0,STBVER1,compress\r\npmzlibcodec"));
  EXPECT_EQ(stb.substr(48, 4), std::string("\x20\x2E\x5A\x74"));
  EXPECT_EQ(psfile::textOf(stb), head("FALSE") + records);

  // The stream is deflate at zlib's default level.
  std::string text = psfile::textOf(stb);
  // Bytes from 60 onward must equal a fresh compression of the unpacked text.
  EXPECT_EQ(stb.substr(60), psfile::compress(text));
}

TEST_F(Files, NumbersKeepTheirValue) {
  struct Case {
    double value;
    const char* oneDecimal;  // scale factor, line pattern size
    const char* lineweight;  // in the lineweight block
  } cases[] = {
      {2.0, "2.0", "2.0"},     {0.25, "0.25", "0.25"},   {0.01, "0.01", "0.01"},
      {0.5, "0.5", "0.5"},     {0.1, "0.1", "0.1"},      {1e-7, "1e-07", "1e-07"},
      {0.123456789, "0.123456789", "0.123456789"},       {-3.0, "-3.0", "-3.0"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
  };
  // Numbers are written with the fewest digits that read back as the same double. Whole numbers
  // keep one decimal place (2.0, -3.0), and small values take exponent form (1e-07).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto t = services->createEmptyTable();
    t->setScaleFactor(c.value);
    t->setLineweights({c.value});
    auto s = t->createNamedPlotStyle("A");
    OdPsPlotStyleValues v;
    v.m_dLinePatternSize = c.value;
    s->setValues(v);
    std::string text = OdPsPlotStyleServicesImpl::plotStyleText(*t);
    EXPECT_NE(text.find(std::string("scale_factor=") + c.oneDecimal + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("  linepattern_size=") + c.oneDecimal + "\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(" 0=") + c.lineweight + "\n"), std::string::npos);
    // Reading the written file must restore each double exactly, not approximately.
    auto back = readBytes(write(*t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getScaleFactor(), c.value);
    EXPECT_EQ(back->getLineweightAt(0), c.value);
    EXPECT_EQ(values(*back, 0).m_dLinePatternSize, c.value);
  }
}

TEST_F(Files, LineweightReferencesReadBackWhole) {
  // Lineweight references must come back unchanged, including large and negative ones.
  for (double ref : {0.0, 3.0, -1.0, 1234567.0, -1023410176.0}) {
    auto t = services->createEmptyTable();
    OdPsPlotStyleValues v;
    v.m_dLineweight = ref;
    t->createNamedPlotStyle("A")->setValues(v);
    auto back = readBytes(write(*t));
    ASSERT_TRUE(back);
    EXPECT_EQ(values(*back, 0).m_dLineweight, ref);
  }
}

TEST_F(Files, TextsSpanningLinesRoundTrip) {
  // What a text holds, and what reads back: a line break stays where the next part reads
  // as a continuation, and becomes a space where it would read as a key or a block line.
  const struct {
    std::u16string text, back;
  } cases[] = {
      {u"two\nlines", u"two\nlines"},
      {u"a\r\nb", u"a\r\nb"},
      {u"cr\rinside", u"cr\rinside"},
      {u"blank\n\nline", u"blank\n\nline"},
      {u"key\nlike=this", u"key like=this"},
      {u"block\n }", u"block  }"},
      {u"opens\nx{", u"opens x{"},
      {u"trailing\n", u"trailing "},
      {std::u16string(u"nul\0z", 5), u"nul z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OdString(c.text).toUtf8());
    auto t = services->createEmptyTable();
    t->setDescription(OdString(c.text));
    auto s = t->createNamedPlotStyle(OdString(c.text));
    s->setDescription(OdString(c.text));
    // The second style shares the text, checking that a multi-line text in the record before it
    // does not swallow this record and that its values stay at their defaults.
    t->createNamedPlotStyle("next")->setDescription(OdString(c.text));
    auto back = readBytes(write(*t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getDescription(), OdString(c.back));
    ASSERT_EQ(back->plotStyleCount(), 2u);
    EXPECT_EQ(back->plotStyleByIndex(0)->getName(), OdString(c.back));
    EXPECT_EQ(back->plotStyleByIndex(0)->getDescription(), OdString(c.back));
    EXPECT_EQ(back->plotStyleByIndex(1)->getName(), OdString("next"));
    EXPECT_EQ(back->plotStyleByIndex(1)->getDescription(), OdString(c.back));
    EXPECT_EQ(values(*back, 1), OdPsPlotStyleValues());
  }
}

TEST_F(Files, ATextWrittenOverSeveralLinesByAnotherProgramIsKeptWhole) {
  std::string text =
      "description=\"first line\n"
      "second line\r\n"
      "aci_table_available=FALSE\n"
      "scale_factor=1.0\n"
      "apply_factor=FALSE\n"
      "custom_lineweight_display_units=0\n"
      "plot_style{\n"
      " 0{\n"
      "  name=\"Normal\n"
      "  localized_name=\"Normal\n"
      "  description=\"one\n"
      "\n"
      "three\n"
      "  color=-1006632961\n"
      "  screen=50\n"
      " }\n"
      "}\n";
  std::string why;
  auto t = services->tableFromText(text, &why);
  ASSERT_TRUE(t) << why;
  // The description's second line has no key, so it joins the first with an LF and keeps its CR.
  // The style description keeps its empty line, and the color and screen lines after it are still
  // read as keys.
  EXPECT_EQ(t->getDescription(), OdString("first line\nsecond line\r"));
  ASSERT_EQ(t->plotStyleCount(), 1u);
  EXPECT_EQ(t->plotStyleByIndex(0)->getDescription(), OdString("one\n\nthree"));
  EXPECT_EQ(values(*t, 0).m_nScreening, 50);
}

TEST_F(Files, RoundTripKeepsEverything) {
  auto t = smallTable(*services, true);
  // A non-ASCII name must survive a write and read unchanged.
  t->plotStyleByIndex(1)->setName(OdString(u"\u7EBF\u5BBD"));
  t->setLineweights({0.25, 1.0, 0.13, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                     0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 3.5, 4.25});  // 26: past the 24 defaults
  auto back = readBytes(write(*t));
  ASSERT_TRUE(back);
  EXPECT_EQ(describe(*back), describe(*t));
}

// A table whose lineweights give out in the middle of writing.
class FailingTable : public OdPsPlotStyleTableImpl {
 public:
  using OdPsPlotStyleTableImpl::OdPsPlotStyleTableImpl;
  // Reports one more lineweight than the table holds, so partway through the file the writer asks
  // for a missing index. The test expects that to throw OdError_InvalidIndex.
  unsigned lineweightCount() const override { return OdPsPlotStyleTableImpl::lineweightCount() + 1; }
};

TEST_F(Files, AFailedWriteLeavesTheOldFile) {
  // A directory named with the process id keeps parallel runs apart.
  fs::path dir = fs::temp_directory_path() / ("zk_ps_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  OdString path = OdString::fromUtf8((dir / "t.stb").string());
  auto big = smallTable(*services, false);
  // Fifty more styles make this file larger than the small table's, so the last step can check
  // that none of its tail is left behind.
  for (int i = 0; i < 50; ++i) big->createNamedPlotStyle(OdString());
  odWriteFileAtomically(path, [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, big.get()); });
  std::string before = fileBytes((dir / "t.stb").string());

  auto failing = odrxCreate<FailingTable>(OdRxObjectPtr(services.get()));
  // The throw inside the callback reaches the caller, and the file must keep its earlier bytes.
  EXPECT_THROW(odWriteFileAtomically(path, [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, failing.get()); }),
               OdError_InvalidIndex);
  EXPECT_EQ(fileBytes((dir / "t.stb").string()), before);

  // A smaller table replaces a larger file with nothing of the old one left over.
  auto small = smallTable(*services, false);
  odWriteFileAtomically(path, [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, small.get()); });
  std::string after = fileBytes((dir / "t.stb").string());
  EXPECT_EQ(after, write(*small));
  // Only t.stb remains, so the atomic write leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// An independent reader: python3-ezdxf reads what we write.

// One line for the table and one per style, as ezdxf_dump.py prints them; named
// tables by name, as ezdxf keeps them.
std::string ourLines(const OdPsPlotStyleTable& t) {
  // Formats numbers to six significant digits, to match the lines the script prints.
  auto g = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6g", v);
    return std::string(b);
  };
  std::string out = "table|" + t.getDescription().toUtf8() + "|" + g(t.getScaleFactor()) + "|" +
                    std::to_string(t.isApplyFactor()) + "|" + std::to_string(t.isCustomLineweightDisplayUnits()) +
                    "|" + std::to_string(t.lineweightCount()) + "|";
  // Each lineweight goes through float first, so its single-precision value is what gets printed.
  for (unsigned i = 0; i < t.lineweightCount(); ++i) out += (i ? "," : "") + g(float(t.getLineweightAt(i)));
  out += "\n";
  std::vector<std::pair<std::string, std::string>> styles;
  for (unsigned i = 0; i < t.plotStyleCount(); ++i) {
    auto s = t.plotStyleByIndex(i);
    OdPsPlotStyleValues v;
    s->getValues(v);
    char b[512];
    // The lineweight is printed as an int, so a reference of 2.0 appears as 2, and the colour is
    // printed as six hex digits of the RGB.
    std::snprintf(b, sizeof b, "style|%s|%s|%s|%06X|%d|%d|%d|%d|%s|%d|%d|%d|%d|%d|%d\n", s->getName().toUtf8().c_str(),
                  s->getLocalizedName().toUtf8().c_str(), s->getDescription().toUtf8().c_str(), v.m_color.rgb(),
                  v.m_colorPolicy, v.m_nPhysicalPenNumber, v.m_nVirtualPenNumber, v.m_nScreening,
                  g(v.m_dLinePatternSize).c_str(), v.m_nLinetype, int(v.m_bAdaptiveLinetype), int(v.m_dLineweight),
                  v.m_nFillStyle, v.m_nEndStyle, v.m_nJoinStyle);
    styles.emplace_back(s->getName().toUtf8(), b);
  }
  // The stable sort keeps styles of equal name in file order.
  if (!t.isAciTableAvailable()) std::stable_sort(styles.begin(), styles.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [name, line] : styles) out += line;
  return out;
}

TEST_F(Files, EzdxfReadsWhatWeWrite) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  fs::path dir = fs::temp_directory_path() / ("zk_ps_ezdxf_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  std::vector<std::pair<fs::path, OdPsPlotStyleTablePtr>> tables;
  auto add = [&](const std::string& name, OdPsPlotStyleTablePtr t) {
    // The extension follows the kind of table: .ctb for colour-dependent, .stb for named.
    fs::path p = dir / (name + (t->isAciTableAvailable() ? ".ctb" : ".stb"));
    odWriteFileAtomically(OdString::fromUtf8(p.string()),
                          [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, t.get()); });
    tables.emplace_back(p, t);
  };
  auto named = smallTable(*services, false);
  named->plotStyleByIndex(0)->setName("Normal");  // ezdxf starts every named table with one
  add("small_named", named);
  auto ctb = smallTable(*services, true);
  // Adds Color_3 to Color_255 after the two styles from smallTable, giving 255 styles in all.
  for (int i = 2; i < 255; ++i) ctb->createNamedPlotStyle(OdString::format("Color_%d", i + 1));
  add("small_colour", ctb);
  for (const auto& f : fixtureFiles()) {
    auto t = readBytes(fileBytes(f));
    ASSERT_TRUE(t);
    // Colour tables for which psDistinctStyles does not give 255 are left out.
    if (t->isAciTableAvailable() && psDistinctStyles(*t).size() != 255) continue;
    // Written back as they came: ezdxf reads no record without a "mode_color" line.
    if (psfile::textOf(fileBytes(f)).find("  mode_color=") == std::string::npos) continue;
    add(f.stem().string(), t);
  }

  std::string cmd = "/usr/bin/python3 " + std::string(ZARVIK_SOURCE_DIR) + "/tests/printing/ezdxf_dump.py";
  // Each path goes in single quotes so the shell passes it as one argument.
  for (auto& [p, t] : tables) cmd += " '" + p.string() + "'";
  cmd += " > '" + (dir / "out.txt").string() + "'";
  int rc = std::system(cmd.c_str());
  // Exit status 3 from the script means ezdxf is missing, and the test skips after removing its
  // files.
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 3) {
    fs::remove_all(dir);
    GTEST_SKIP() << "/usr/bin/python3 has no ezdxf";
  }
  ASSERT_EQ(rc, 0) << cmd;
  std::string expected;
  for (auto& [p, t] : tables) {
    if (!t->isAciTableAvailable()) {
      // ezdxf keys named styles by name: a later style of the same name would replace the first.
      std::set<std::string> seen;
      for (unsigned i = 0; i < t->plotStyleCount(); ++i) seen.insert(t->plotStyleByIndex(i)->getName().toUtf8());
      // Two named styles of one name would break the comparison, so the names are asserted
      // distinct first.
      ASSERT_EQ(seen.size(), t->plotStyleCount()) << p;
    }
    expected += ourLines(*t);
  }
  // The script's output must match ourLines for every table, in the same order.
  EXPECT_EQ(fileBytes((dir / "out.txt").string()), expected);
  fs::remove_all(dir);
}

}  // namespace
