// The command-line rules: which characters end a line and what the line then holds.
#include <gtest/gtest.h>

#include <vector>

#include "CommandBuffer.h"

namespace {
// Feeds keys ('\b' is Backspace) and returns the completed lines.
std::vector<QString> Type(CommandBuffer& buf, const QString& keys) {
  std::vector<QString> lines;
  for (QChar c : keys) {
    if (c == u'\b') {
      buf.RemoveChar();
      continue;
    }
    QString before = buf.Text();
    if (!buf.AddChar(c)) {
      buf.Reset();
      if (!before.isEmpty()) lines.push_back(before);
    }
  }
  return lines;
}
}  // namespace

TEST(CommandBuffer, LineEndingRules) {
  struct Case {
    const char* keys;
    std::vector<QString> lines;
    QString pending;
  };
  const Case cases[] = {
      {"zoom ", {"zoom"}, ""},
      {"zoom\r", {"zoom"}, ""},
      {"zoom\n", {"zoom"}, ""},
      {"zoom\t", {"zoom"}, ""},
      {"  ", {}, ""},                                        // empty lines run nothing
      {"open \"a b.dwg\" ", {"open", "\"a b.dwg\""}, ""},    // spaces kept inside quotes
      {"\"a b\r", {"\"a b"}, ""},                            // Enter ends even inside quotes
      {"(a b) c ", {"(a b)", "c"}, ""},                      // and inside parentheses
      {"(a b\rx y", {"(a b", "x"}, "y"},                     // the next line starts at depth 0
      {"\"(\" x", {"\"(\"", }, "x"},                         // parentheses in quotes do not count
      {") a\r", {") a"}, ""},                               // a stray ')' goes negative: spaces kept too
      {"ab\b\bc ", {"c"}, ""},
      {"\"\b x ", {"x"}, ""},                                // Backspace over '"' leaves the quotes
      {"(\b x ", {"x"}, ""},                                 // and over '(' the parentheses
  };
  for (const auto& c : cases) {
    CommandBuffer buf;
    EXPECT_EQ(Type(buf, QString::fromUtf8(c.keys)), c.lines) << c.keys;
    EXPECT_EQ(buf.Text(), c.pending) << c.keys;
  }
}

TEST(CommandBuffer, BackspaceRestoresDepthAndQuotes) {
  CommandBuffer buf;
  Type(buf, "(\"(");
  EXPECT_EQ(buf.Depth(), 1);
  EXPECT_TRUE(buf.InQuotes());
  buf.RemoveChar();  // '(' inside quotes: depth unchanged
  EXPECT_EQ(buf.Depth(), 1);
  buf.RemoveChar();  // '"'
  EXPECT_FALSE(buf.InQuotes());
  EXPECT_FALSE(buf.RemoveChar());  // removing '(' leaves nothing
  EXPECT_EQ(buf.Depth(), 0);
  EXPECT_FALSE(buf.RemoveChar());  // nothing to remove
  Type(buf, "))");
  EXPECT_EQ(buf.Depth(), -2);
  buf.Reset();
  EXPECT_EQ(buf.Depth(), 0);
  EXPECT_TRUE(buf.Text().isEmpty());
}
