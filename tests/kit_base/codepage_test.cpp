/*
 * Checks the code-page helpers: turning page names into ids and back, decoding a page's bytes into
 * an OdString, encoding UTF-8 text into a page's bytes, and reading the escapes drawing text
 * carries. Each table pairs an input with what the helper must give, and the streamed name tells
 * which case failed.
 */
#include <gtest/gtest.h>

#include "OdCodePage.h"

TEST(OdCodePage, NamesAndNumbers) {
  struct Case { const char* name; OdCodePageId id; };
  // Name lookup ignores case ("ansi_1252"), accepts a bare number ("936") and a "cp" prefix;
  // unknown and empty names give CP_UNDEFINED.
  const Case cases[] = {{"ANSI_936", CP_ANSI_936}, {"ansi_1252", CP_ANSI_1252}, {"ANSI_950", CP_ANSI_950},
                        {"ANSI_932", CP_ANSI_932}, {"ANSI_949", CP_ANSI_949}, {"ANSI_1250", CP_ANSI_1250},
                        {"ANSI_1258", CP_ANSI_1258}, {"936", CP_ANSI_936}, {"cp1251", CP_ANSI_1251},
                        {"nonsense", CP_UNDEFINED}, {"", CP_UNDEFINED}};
  for (const auto& c : cases) EXPECT_EQ(odCodePageFromName(c.name), c.id) << c.name;
  EXPECT_STREQ(odCodePageName(CP_ANSI_936), "ANSI_936");
  // An id with no name gives an empty string rather than throwing.
  EXPECT_STREQ(odCodePageName(static_cast<OdCodePageId>(999)), "");
}

TEST(OdCodePage, DecodesAndEncodesTheCommonPages) {
  struct Case { OdCodePageId cp; const char* bytes; const char* utf8; };
  const Case cases[] = {
      {CP_ANSI_936, "\xCD\xBC\xD6\xBD", "图纸"},
      {CP_ANSI_950, "\xB9\xCF\xAF\xC8", "圖紙"},
      {CP_ANSI_932, "\x90\x7D\x96\xCA", "図面"},
      {CP_ANSI_949, "\xB5\xB5\xB8\xE9", "도면"},
      {CP_ANSI_1251, "\xCF\xF0\xE8", "При"},
      {CP_ANSI_1252, "\x80 \xE9", "€ é"},
      {CP_ANSI_1250, "\x8A\xE8", "Šč"},
      {CP_ANSI_1253, "\xC1", "Α"},
  };
  // Every page must round-trip: decoding the bytes gives the text, and encoding that text gives
  // the same bytes back.
  for (const auto& c : cases) {
    EXPECT_EQ(odDecodeCodePage(c.bytes, c.cp).toUtf8(), c.utf8) << odCodePageName(c.cp);
    EXPECT_EQ(odEncodeCodePage(OdString::fromUtf8(c.utf8), c.cp), c.bytes) << odCodePageName(c.cp);
  }
  // Truncated double-byte text decodes what it can and never fails.
  EXPECT_EQ(odDecodeCodePage("\xCD\xBC\xD6", CP_ANSI_936).toUtf8(), "图\xEF\xBF\xBD");
  // A character the page lacks becomes '?'.
  EXPECT_EQ(odEncodeCodePage(OdString::fromUtf8("a图b"), CP_ANSI_1252), "a?b");
}

TEST(OdCodePage, DrawingTextEscapes) {
  // Each escape becomes one character, and the plain text after the escapes is kept as it is.
  EXPECT_EQ(odDecodeUnicodeEscapes(OdString("\\U+56FE\\U+7EB8 x")).toUtf8(), "图纸 x");
  EXPECT_EQ(odDecodeUnicodeEscapes(OdString("\\M+5CDBC")).toUtf8(), "图");
  EXPECT_EQ(odDecodeUnicodeEscapes(OdString("\\U+12")).toUtf8(), "\\U+12");  // too short: kept
}
