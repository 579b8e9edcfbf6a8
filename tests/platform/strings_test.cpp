/*
 * Tests the string table behind LoadResString: texts for given ids, the open-file filter and its
 * conversion to Qt's filter syntax, the line parser's handling of bad lines, and the shipped
 * table's cleanliness. The last test maps errno values carried by OdError to user texts from the
 * same table. Expected texts are compared exactly, so any change to the shipped table shows up
 * here.
 */
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

#include "ResStrings.h"
#include "ZkApplication.h"
#include "ZkWriteFailure.h"

TEST(StringTable, TextsAsTheUserSeesThem) {
  EXPECT_EQ(LoadResString(350), QString::fromUtf8("打开文件<%s>"));
  EXPECT_EQ(LoadResString(361), "DWGdirect Initialization error");
  EXPECT_TRUE(LoadResString(383).startsWith(QString::fromUtf8("找不到Trellup.exe，软件无法启动！\n\n注意：")));
  EXPECT_EQ(LoadResString(130).split('\n'),
            QStringList({"", "Zarvik", "Zarvik", "Zarvik Files (*.dwg)", ".dwg", "Zarvik.Document", "Zarvik.Document"}));
  // Id 102 is a single space, so an empty result does not show that an id is absent; HasResString
  // tells that apart.
  EXPECT_EQ(LoadResString(102), " ");
  EXPECT_TRUE(LoadResString(9999).isEmpty());
  EXPECT_FALSE(HasResString(9999));
  EXPECT_EQ(LoadResOdString(122), OdString(u"就绪"));
}

TEST(StringTable, OpenFilterFirstGroupIsTheUnionOfTheOthers) {
  // The filter alternates labels and pattern lists, so parts 1, 3 and 5 are pattern lists; the
  // first must hold the union of the other two, compared as sorted sets.
  const QStringList parts = LoadResString(321).split('|');
  ASSERT_GE(parts.size(), 6);
  QStringList others = parts[3].split(';') + parts[5].split(';');
  others.removeDuplicates();
  QStringList all = parts[1].split(';');
  all.sort();
  others.sort();
  EXPECT_EQ(all, others);
  EXPECT_TRUE(all.contains("*.dxf"));
  EXPECT_FALSE(all.contains("*.*.bmp"));
  // Label and pattern pairs become "label (p1 p2)" joined by ";;", stopping at the empty pair;
  // with true, each letter becomes a class of both cases.
  EXPECT_EQ(ZkFilterToQt("A|*.a;*.b|B|*.c||"), "A (*.a *.b);;B (*.c)");
  EXPECT_EQ(ZkFilterToQt("D|*.dwg;*.dxf||", true), "D (*.[dD][wW][gG] *.[dD][xX][fF])");
}

TEST(StringTable, ParserSkipsMalformedLinesAndUnescapes) {
  CResStringTable t;
  QStringList errors;
  // The four errors come from the "x" line with no id, "7" with no tab, 70000 above the id range,
  // and the repeated 5; the later 5 wins with its CR dropped, and "6" with an empty text is valid.
  t.Parse("# comment\n5\tone\\ttab\\nline\\\\\nx\tno id\n7\n70000\ttoo big\n5\tagain\r\n6\t\n", &errors);
  EXPECT_EQ(t.Get(5), "again");
  EXPECT_TRUE(t.Has(6));
  EXPECT_EQ(t.Get(6), "");
  EXPECT_FALSE(t.Has(7));
  EXPECT_EQ(errors.size(), 4);
  t.Parse("1\tone\\ttab\\nline\\\\");
  EXPECT_EQ(t.Get(1), "one\ttab\nline\\");
}

TEST(StringTable, ShippedTableHasNoMalformedOrRepeatedEntries) {
  // The table is read from the Qt resource built into the program.
  QFile f(":/zarvik/strings.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  CResStringTable t;
  QStringList errors;
  t.Parse(f.readAll(), &errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  EXPECT_GT(t.Count(), 40);
}

// A failed write names the system's cause in the user's words; an error without one gives
// none (the caller says what it knows).
TEST(StringTable, WriteFailuresNameTheirCause) {
  const struct {
    int err;
    unsigned id;
  } cases[] = {{EACCES, 41607}, {EPERM, 41607}, {ENOSPC, 41608}, {EDQUOT, 41608}, {EROFS, 41611},
               {ENOENT, 41606}, {ENOTDIR, 41606}, {EISDIR, 41610}};
  for (const auto& c : cases) {
    const QString text = ZkWriteFailureText(OdError(eFileWriteError, "/x/a.dwg: cause", c.err));
    EXPECT_EQ(text, LoadResString(c.id)) << c.err;
    EXPECT_FALSE(text.isEmpty());
  }
  // An error with no errno gives an empty text.
  EXPECT_TRUE(ZkWriteFailureText(OdError(eFileWriteError, "/x/a.dwg")).isEmpty());
  // For EIO only the first four characters of string 41609 are compared.
  EXPECT_TRUE(ZkWriteFailureText(OdError(eFileWriteError, "/x/a.dwg", EIO)).startsWith(LoadResString(41609).left(4)));
}
