// The general page: what it shows of the table, and every change written into it at once.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "PsPathText.h"
#include "PsTbEditGeneralPage.h"
#include "editor_env.h"

TEST(GeneralPage, PathsAreShortenedPartByPartAtEitherSeparator) {
  const struct {
    const char *path, *shown;
  } cases[] = {
      {"C:\\Program Files\\Plot Styles\\mono.ctb", "C:\\Progra~1\\Plot S~1\\mono.ctb"},
      {"D:\\pens\\x.stb", "D:\\pens\\x.stb"},
      {"/usr/share/plotstyles/acad-monochrome.ctb", "/usr/share/plotst~1/acad-monochrome.ctb"},
      {"/home/someone/Documents\\a.b.c.d.e\\longer-file-name.stb", "/home/someone/Docume~1\\a.b.c.~1\\longer-file-name.stb"},
      {"plain.ctb", "plain.ctb"},
  };
  // Folder parts of nine or more characters keep their first six and get "~1"; shorter parts and
  // the final file name stay as they are, with either separator.
  for (const auto& c : cases) EXPECT_EQ(PsShortenPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.shown)) << c.path;
}

TEST(GeneralPage, ShowsTheTableWithoutChangingIt) {
  auto t = colorTable();
  t->setDescription("Monochrome");
  t->setScaleFactor(0.04);
  t->setApplyFactor(false);
  CPsTbEditGeneralPage page;
  page.SetTable(t.get());
  page.SetFileName("/srv/a.b/plot styles/mono.ctb");
  ASSERT_TRUE(page.OnInitDialog());
  EXPECT_EQ(page.descriptionEdit()->text(), "Monochrome");
  // 0.04 is shown as "0.0", and the edit is disabled because the factor is not applied.
  EXPECT_EQ(page.scaleEdit()->text(), "0.0");
  EXPECT_FALSE(page.scaleEdit()->isEnabled());
  EXPECT_DOUBLE_EQ(t->getScaleFactor(), 0.04);  // showing 0.0 did not store 0.01
  // The label shows only the file name, even when folders contain dots and spaces.
  EXPECT_EQ(page.fileNameLabel()->text(), "mono.ctb");
  EXPECT_EQ(page.legacyLabel()->text(), "Legacy (can be used to import old DWGs)");
  EXPECT_TRUE(page.showsColorIcon());

  auto named = namedTable({"Thin"});
  CPsTbEditGeneralPage namedPage;
  namedPage.SetTable(named.get());
  namedPage.SetFileName("D:\\pens\\x.stb");
  ASSERT_TRUE(namedPage.OnInitDialog());
  // A named table shows a different legacy label from a colour-dependent one, and no colour icon.
  EXPECT_EQ(namedPage.legacyLabel()->text(), QString::fromUtf8("传统"));
  EXPECT_FALSE(namedPage.showsColorIcon());
  EXPECT_EQ(namedPage.fileNameLabel()->text(), "x.stb");

  CPsTbEditGeneralPage empty;
  // With no table, OnInitDialog fails and the label keeps its placeholder text.
  EXPECT_FALSE(empty.OnInitDialog());
  EXPECT_EQ(empty.fileNameLabel()->text(), "File name");
}

TEST(GeneralPage, EditsGoIntoTheTableAtOnce) {
  auto t = colorTable();
  t->setScaleFactor(2.0);
  CPsTbEditGeneralPage page;
  page.SetTable(t.get());
  ASSERT_TRUE(page.OnInitDialog());

  page.descriptionEdit()->setText(QString::fromUtf8("说明 text"));
  EXPECT_EQ(t->getDescription(), OdString(u"说明 text"));

  // The table starts with the factor off, so one click turns it on and enables the edit.
  page.applyFactorCheck()->click();
  EXPECT_TRUE(t->isApplyFactor());
  EXPECT_TRUE(page.scaleEdit()->isEnabled());

  // Typed scale factors: what the edit then shows and what the table holds.
  const struct {
    const char *typed, *shown;
    double stored;
  } cases[] = {{"0", "0.01", 0.01}, {"10", "10", 10.0},   {"10.5", "0.01", 0.01}, {"", "0.01", 0.01},
               {"abc", "0.01", 0.01}, {"2.5", "2.5", 2.5}, {"-1", "0.01", 0.01},   {"3x", "3x", 3.0}};
  // Accepted values stay as typed: 10, 2.5, and "3x", whose leading number is stored while the
  // text is kept. 0, 10.5, negatives, empty and non-numeric input reset the edit and the table to
  // 0.01. Every case follows the one before it on the same table.
  for (const auto& c : cases) {
    page.scaleEdit()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(page.scaleEdit()->text(), QString::fromUtf8(c.shown)) << c.typed;
    EXPECT_DOUBLE_EQ(t->getScaleFactor(), c.stored) << c.typed;
  }

  // Unchecking disables the factor and keeps its value.
  page.applyFactorCheck()->click();
  EXPECT_FALSE(t->isApplyFactor());
  EXPECT_FALSE(page.scaleEdit()->isEnabled());
  // 3.0 is what "3x", the last case, stored.
  EXPECT_DOUBLE_EQ(t->getScaleFactor(), 3.0);
}
