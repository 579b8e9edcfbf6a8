/*
 * Tests the INI profile store and the typed readers in ZkProfileValues: defaults on an empty or
 * unreadable store, names compared without case, limits on parsed values, loading what a damaged
 * file still holds, text round trips, the default path, and when writes reach the disk. Whether a
 * write touched the disk is judged by the file's inode changing, read with stat. Batches are
 * checked the same way: inside them the inode must stay put, and the change shows only after the
 * outermost one ends.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ProfileValues.h"
#include "ZkProfile.h"

namespace {
// Gives an empty array when the file cannot be opened, so the callers' contains and startsWith
// checks fail instead of crashing.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// ASSERT_TRUE in a void helper returns from the helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}
}  // namespace

// A store that was never loaded holds no values, so each reader returns its own fallback.
TEST(Profile, FreshProfileGivesEveryDefault) {
  ZkProfileStore p;
  using namespace ZkProfileValues;
  EXPECT_EQ(ReadThumbnailType(p), 3);
  EXPECT_EQ(ReadApplicationToolMode(p), 1);  // classic bars
  EXPECT_EQ(ReadDisplayDevice(p), "WinGDI.gs");
  EXPECT_TRUE(ReadPrintViaBitmapDevice(p));
  EXPECT_EQ(ReadModelBackground(p), 0u);
  EXPECT_EQ(ReadPaperBackground(p), 0xFFFFFFu);
  EXPECT_EQ(ReadThumbnailBackground(p), 0xFFFFFFu);
  // The fallback folder comes back with a slash appended.
  EXPECT_EQ(ReadLastDir(p, "/opt/zarvik"), "/opt/zarvik/");
  EXPECT_TRUE(ReadRecentPaths(p).isEmpty());
  EXPECT_EQ(ReadApplicationLook(p), 215);
}

TEST(Profile, NamesCompareWithoutCaseAndKeepSlashes) {
  QTemporaryDir dir;
  // The subfolder in this path does not exist yet; the later Load of the same path succeeding
  // shows the first write created it.
  const QString path = dir.filePath("Quorlan/Zarvik Plus.ini");
  ZkProfileStore p;
  p.Load(path);
  EXPECT_TRUE(p.WriteInt("options", "ThumbnailType", 1));
  EXPECT_TRUE(p.WriteInt("options", "Print/Preview via bitmap device", 0));
  EXPECT_TRUE(p.WriteString("Folders", "a\\b", "c:\\x"));
  // Section and value names match without case, so this write replaces the earlier ThumbnailType
  // value, and 2 is read back.
  EXPECT_TRUE(p.WriteString("OPTIONS", "thumbnailtype", "2"));

  ZkProfileStore q;
  ASSERT_TRUE(q.Load(path));
  // The two sections are the options one and Folders.
  EXPECT_EQ(q.SectionNames().size(), 2);  // "options" and "OPTIONS" are one section
  EXPECT_EQ(ZkProfileValues::ReadThumbnailType(q), 2);
  EXPECT_FALSE(ZkProfileValues::ReadPrintViaBitmapDevice(q));
  EXPECT_EQ(q.GetString("folders", "A\\B"), "c:\\x");
  // "Print/Preview via bitmap device" is one value name, not a path of groups.
  EXPECT_EQ(q.ValueNames("Options"), QStringList({"ThumbnailType", "Print/Preview via bitmap device"}));
  EXPECT_FALSE(q.GetValue("Print", "Preview via bitmap device").has_value());
}

TEST(Profile, ToolModeReadsLeadingDigits) {
  struct Case { const char* text; int mode; };
  // Each case traces the leading-digit rule: "2x" gives 2, " 7" skips the space and gives 7, while
  // "abc" and "" have no digits and give 0.
  for (const Case& c : {Case{"0", 0}, Case{"1", 1}, Case{"abc", 0}, Case{"2x", 2}, Case{" 7", 7}, Case{"", 0}}) {
    ZkProfileStore p;
    p.Parse(QByteArray("[Options]\nApplicationToolMode=") + c.text + "\n");
    EXPECT_EQ(ZkProfileValues::ReadApplicationToolMode(p), c.mode) << c.text;
  }
}

TEST(Profile, OutOfRangeAndMalformedValuesGiveDefaults) {
  ZkProfileStore p;
  // ThumbnailType 9, an unknown display device, a colour above 0xFFFFFF, a colour that is not a
  // number and ApplicationLook 300 are each refused, while the valid 255 is kept.
  p.Parse(
      "[Options]\nThumbnailType=9\nDisplayDevice=WinOpenGL.gs\n"
      "[Format]\nBackground colour=0x1000000\nBackground Paper Colour=green\nBackground Huma Colour=255\n"
      "[Workspace]\nApplicationLook=300\n[Folders]\nPathCount=2147483647\nRecentPath0=/a\n");
  using namespace ZkProfileValues;
  EXPECT_EQ(ReadThumbnailType(p), 3);
  EXPECT_EQ(ReadDisplayDevice(p), "WinGDI.gs");
  EXPECT_EQ(ReadModelBackground(p), 0u);
  EXPECT_EQ(ReadPaperBackground(p), 0xFFFFFFu);
  EXPECT_EQ(ReadThumbnailBackground(p), 255u);
  EXPECT_EQ(ReadApplicationLook(p), 215);
  const QStringList paths = ReadRecentPaths(p);  // a huge count is cut, not looped over
  // The list is capped at kMaxRecentPaths entries even though only RecentPath0 is present.
  EXPECT_EQ(paths.size(), kMaxRecentPaths);
  EXPECT_EQ(paths.front(), "/a");
}

TEST(Profile, DamagedOrUnreadableFileLoadsWhatItCan) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.ini");
  // The explicit length of 46 is needed because the data starts with a NUL byte, where the plain
  // const char* constructor would stop.
  QByteArray junk("\x00\xff\xfe[Opt\nnovalue\n=x\n[Options]\nThumbnailType=1\n\x01\x02garbage\n[", 46);
  writeFile(path, junk);
  ZkProfileStore p;
  // Load still succeeds and keeps the good section, while counting the lines it could not parse.
  EXPECT_TRUE(p.Load(path));
  EXPECT_EQ(ZkProfileValues::ReadThumbnailType(p), 1);
  EXPECT_GT(p.DamagedLines(), 0);

  // A folder where the file should be cannot be read: defaults, no exception.
  const QString folder = dir.filePath("folder.ini");
  // A folder at the file's path cannot be read as a file, so Load fails and writes cannot reach
  // the disk.
  QDir().mkpath(folder);
  ZkProfileStore q;
  EXPECT_FALSE(q.Load(folder));
  EXPECT_EQ(ZkProfileValues::ReadThumbnailType(q), 3);
  EXPECT_FALSE(q.WriteInt("Options", "ThumbnailType", 1));  // write fails quietly
  EXPECT_EQ(ZkProfileValues::ReadThumbnailType(q), 1);     // the store still has the value

  // An oversized file is ignored whole.
  const QString big = dir.filePath("big.ini");
  // The file is the header plus kMaxFileSize spaces, so it is just over the limit and refused
  // whole, the good value included.
  writeFile(big, "[Options]\nThumbnailType=1\n" + QByteArray(ZkProfileStore::kMaxFileSize, ' '));
  ZkProfileStore r;
  EXPECT_FALSE(r.Load(big));
  EXPECT_EQ(ZkProfileValues::ReadThumbnailType(r), 3);
}

TEST(Profile, TextsRoundTripAndWritesLeaveNoTemporaries) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.ini");
  ZkProfileStore p;
  p.Load(path);
  // The texts cover leading and trailing spaces, a newline, quotes, '=' and ';', a backslash,
  // non-ASCII text and an empty text, each of which must come back unchanged.
  const QStringList texts = {"  leading", "trailing ", "two\nlines", "\"quoted\"", "a=b;c", "中文路径\\x", ""};
  for (int i = 0; i < texts.size(); ++i) p.WriteString("Folders", QString("RecentPath%1").arg(i), texts[i]);
  ZkProfileStore q;
  q.Load(path);
  for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(q.GetString("Folders", QString("RecentPath%1").arg(i)), texts[i]);
  // Only p.ini is left in the folder, so no temporary file from the writes remains.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"p.ini"}));
  // The file starts with its first section, with no blank line or other text before it.
  EXPECT_TRUE(readFile(path).startsWith("[Folders]\n"));
}

TEST(Profile, DefaultPathFollowsXdgConfigHome) {
  // Saved so the variable can be put back at the end; a null array means it was unset, and then it
  // is unset again.
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(ZkProfileStore::DefaultPath("Quorlan", "Zarvik Plus"), "/tmp/cfg/Quorlan/Zarvik Plus.ini");
  // A relative XDG_CONFIG_HOME is ignored and the path falls back to .config under the home
  // folder.
  qputenv("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
  EXPECT_EQ(ZkProfileStore::DefaultPath("Quorlan", "Zarvik Plus"), QDir::homePath() + "/.config/Quorlan/Zarvik Plus.ini");
  if (old.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", old);
}

namespace {
// The file's identity: every write goes through a new file renamed over the old one.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  // Gives 0 when stat fails, which the test rules out right after the first write.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

TEST(Profile, OnlyChangesAreWrittenAndABatchWritesOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.ini");
  ZkProfileStore p;
  p.Load(path);
  ASSERT_TRUE(p.WriteInt("Workspace", "ApplicationLook", 212));
  ino_t file = inodeOf(path);
  ASSERT_NE(file, 0u);
  // the same value again, under another case of its names: the file stays as it is
  EXPECT_TRUE(p.WriteInt("workspace", "applicationlook", 212));
  EXPECT_EQ(inodeOf(path), file);
  // Writing "213" as a string over the int 212 is a change and replaces the file.
  EXPECT_TRUE(p.WriteString("Workspace", "ApplicationLook", "213"));
  EXPECT_NE(inodeOf(path), file);
  file = inodeOf(path);

  {
    // Batches nest: the writes inside them are held until the outermost Batch is destroyed, and
    // then written in one go.
    ZkProfileStore::Batch outer(p);
    EXPECT_TRUE(p.WriteString("Folders", "LastDir", "/a"));
    {
      ZkProfileStore::Batch inner(p);
      ZkProfileValues::WriteRecentPaths(p, {"/b", "/c"});
    }
    EXPECT_EQ(inodeOf(path), file);  // nothing written before the outermost batch ends
    EXPECT_FALSE(readFile(path).contains("LastDir"));
  }
  EXPECT_NE(inodeOf(path), file);
  ZkProfileStore q;
  q.Load(path);
  EXPECT_EQ(q.GetString("Folders", "LastDir"), "/a");
  EXPECT_EQ(ZkProfileValues::ReadRecentPaths(q), QStringList({"/b", "/c"}));
  EXPECT_EQ(q.GetInt("Workspace", "ApplicationLook", 0), 213);

  // a batch of values that are already there writes nothing
  file = inodeOf(path);
  { ZkProfileStore::Batch same(p); ZkProfileValues::WriteRecentPaths(p, {"/b", "/c"}); }
  EXPECT_EQ(inodeOf(path), file);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"p.ini"}));
}

TEST(Profile, AFileNotReadCleanlyIsWrittenAnewEvenForAnUnchangedValue) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.ini");
  // The garbage line makes the load count damaged lines, so the next write rewrites the file even
  // for a value it already holds, and the bad line is dropped.
  writeFile(path, "[Options]\nThumbnailType=1\n\x01\x02garbage\n");
  ZkProfileStore p;
  ASSERT_TRUE(p.Load(path));
  ASSERT_GT(p.DamagedLines(), 0);
  EXPECT_TRUE(p.WriteInt("Options", "ThumbnailType", 1));
  EXPECT_FALSE(readFile(path).contains("garbage"));
  EXPECT_TRUE(readFile(path).contains("ThumbnailType=1"));

  // without a file to write, every write says so, changed or not
  ZkProfileStore none;
  // A store with no loaded path cannot write, so each write returns false, the repeated unchanged
  // one included.
  EXPECT_FALSE(none.WriteInt("Options", "ThumbnailType", 1));
  EXPECT_FALSE(none.WriteInt("Options", "ThumbnailType", 1));
}
