/*
 * Tests the clipboard file lists and the file operation object behind the browser's copy, move,
 * paste and delete. The clipboard tests write a list with SetClipboardFiles and read lists back
 * through ReadClipboardFiles, whether written here or placed by other programs, checking the
 * uri-list, gnome-copied-files and Preferred DropEffect forms. The FileOps fixture gives each test
 * a source and a destination folder in a temporary directory and a factory for a ready
 * CShellFileOperation. A test adds sources and destinations, may replace the conflict prompt or
 * the trash hook, then calls Execute and checks the folders. Deletes are confirmed through
 * ZkMessageBoxRecorder and go to a trash under a redirected XDG_DATA_HOME.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "BrowserTestUtil.h"
#include "ClipboardFiles.h"
#include "FilesListCtrl.h"
#include "ShellFileOperation.h"
#include "ZkMessageBox.h"

using Conflict = CShellFileOperation::Conflict;

// The two paths carry a space and non-ASCII characters, both of which need percent-encoding in the
// URL forms.
TEST(Clipboard, CopyAndCutAreReadableAsUriListAndGnomeList) {
  const QStringList paths = {"/tmp/a b.dwg", QStringLiteral("/tmp/图纸.dxf")};
  // Runs once for copy and once for cut; each pass replaces the clipboard.
  for (bool copy : {true, false}) {
    ASSERT_TRUE(SetClipboardFiles(copy, paths));
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->hasFormat("text/uri-list"));
    QStringList fromUris;
    for (const QUrl& u : d->urls()) fromUris << u.toLocalFile();
    EXPECT_EQ(fromUris, paths);
    const QList<QByteArray> gnome = d->data("x-special/gnome-copied-files").split('\n');
    // Three lines, the verb and one URL per path, so no trailing newline is written.
    ASSERT_EQ(gnome.size(), 3);
    EXPECT_EQ(gnome[0], copy ? "copy" : "cut");
    EXPECT_EQ(QUrl::fromEncoded(gnome[1]).toLocalFile(), paths[0]);
    EXPECT_EQ(QUrl::fromEncoded(gnome[2]).toLocalFile(), paths[1]);
    const QByteArray effect = d->data("Preferred DropEffect");
    // Four bytes, of which only the first is checked: 1 for copy, 2 for cut.
    ASSERT_EQ(effect.size(), 4);
    EXPECT_EQ(effect[0], copy ? 1 : 2);
    // Reading the system clipboard back gives the same paths in order and the matching effect.
    const ClipboardFileList back = ReadClipboardFiles();
    EXPECT_EQ(back.paths, paths);
    EXPECT_EQ(back.dropEffect, copy ? kDropEffectCopy : kDropEffectMove);
  }
}

TEST(Clipboard, ListsPlacedByOtherProgramsAsATable) {
  // Five plus 300 plus four characters, 309 in all.
  const QString longPath = "/tmp/" + QString(300, u'd') + ".dwg";  // longer than 260 characters
  struct Case {
    const char* name;
    std::function<void(QMimeData*)> fill;
    QStringList paths;
    unsigned effect;
  };
  // Each case fills a fresh QMimeData as another program would, and states the paths and the
  // effect expected.
  const Case cases[] = {
      {"gnome cut", [](QMimeData* d) { d->setData("x-special/gnome-copied-files", "cut\nfile:///tmp/a.dwg\nfile:///tmp/b%20c.dxf"); },
       {"/tmp/a.dwg", "/tmp/b c.dxf"}, kDropEffectMove},
      {"gnome copy", [](QMimeData* d) { d->setData("x-special/gnome-copied-files", "copy\nfile:///tmp/a.dwg"); },
       {"/tmp/a.dwg"}, kDropEffectCopy},
      {"uri list and kde cut", [](QMimeData* d) {
         d->setUrls({QUrl::fromLocalFile("/tmp/a.dwg")});
         // The cut marker turns an ordinary uri list into a move.
         d->setData("application/x-kde-cutselection", "1");
       }, {"/tmp/a.dwg"}, kDropEffectMove},
      {"uri list alone copies", [](QMimeData* d) { d->setUrls({QUrl::fromLocalFile("/tmp/a.dwg")}); }, {"/tmp/a.dwg"}, kDropEffectCopy},
      {"drop effect 5 copies", [](QMimeData* d) {
         d->setUrls({QUrl::fromLocalFile("/tmp/a.dwg")});
         // A four-byte effect of 5 is still read as a copy.
         d->setData("Preferred DropEffect", QByteArray("\x05\0\0\0", 4));
       }, {"/tmp/a.dwg"}, kDropEffectCopy},
      {"long path kept whole", [&](QMimeData* d) { d->setUrls({QUrl::fromLocalFile(longPath)}); }, {longPath}, kDropEffectCopy},
      {"remote urls ignored", [](QMimeData* d) { d->setUrls({QUrl("http://127.0.0.1/a.dwg")}); }, {}, kDropEffectCopy},
  };
  for (const Case& c : cases) {
    QMimeData d;
    c.fill(&d);
    // The data is passed in directly, so the system clipboard is not touched; a remote URL yields
    // no path, and the effect then defaults to copy.
    const ClipboardFileList got = ReadClipboardFiles(&d);
    EXPECT_EQ(got.paths, c.paths) << c.name;
    EXPECT_EQ(got.dropEffect, c.effect) << c.name;
  }
}

TEST(ClipboardFiles, ClipboardsWithoutAFileListAreNotReadFurther) {
  // Every form read from another program's clipboard is a round trip to it.
  struct Counting : QMimeData {
    mutable QStringList read;
    QVariant retrieveData(const QString& format, QMetaType type) const override {
      read << format;
      return QMimeData::retrieveData(format, type);
    }
  };
  Counting text;
  text.setText(QStringLiteral("/tmp/a.dwg"));
  // A move effect is present but must not be read, since there is no file list for it to apply to.
  text.setData("Preferred DropEffect", QByteArray("\x02\0\0\0", 4));
  EXPECT_TRUE(ReadClipboardFiles(&text).paths.isEmpty());
  // On failure the message lists the formats that were read.
  EXPECT_TRUE(text.read.isEmpty()) << text.read.join(u' ').toStdString();
  // A list is read as before.
  Counting files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.dwg")});
  // With a list present the effect is read, and 2 gives a move.
  files.setData("Preferred DropEffect", QByteArray("\x02\0\0\0", 4));
  const ClipboardFileList got = ReadClipboardFiles(&files);
  EXPECT_EQ(got.paths, QStringList{"/tmp/a.dwg"});
  EXPECT_EQ(got.dropEffect, kDropEffectMove);
  EXPECT_FALSE(files.read.isEmpty());
}

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    src = dir.filePath("src");
    dst = dir.filePath("dst");
    QDir().mkpath(src);
    QDir().mkpath(dst);
  }
  // Returns a ready operation of the given kind with undo, files-only and no mkdir confirmation
  // set; each test then adds its own paths.
  CShellFileOperation op(CShellFileOperation::Function f) {
    CShellFileOperation o;
    o.m_function = f;
    o.m_flags = CShellFileOperation::AllowUndo | CShellFileOperation::FilesOnly | CShellFileOperation::NoConfirmMkdir;
    o.m_bReady = true;
    return o;
  }
  QTemporaryDir dir;
  QString src, dst;
};

// Each case breaks one precondition on a move, so any file that was touched would show up as a
// missing source.
TEST_F(FileOps, RefusesBadOperationsWithoutTouchingAFile) {
  writeFile(src + "/a.dwg");
  struct Case {
    const char* name;
    std::function<void(CShellFileOperation&)> setup;
  };
  const Case cases[] = {
      {"not ready", [&](CShellFileOperation& o) { o.m_bReady = false; o.AddSourceFile(src + "/a.dwg"); o.AddDestFile(dst); }},
      {"no function", [&](CShellFileOperation& o) { o.m_function = CShellFileOperation::None; o.AddSourceFile(src + "/a.dwg"); o.AddDestFile(dst); }},
      {"no source", [&](CShellFileOperation& o) { o.AddDestFile(dst); }},
      {"no destination", [&](CShellFileOperation& o) { o.AddSourceFile(src + "/a.dwg"); }},
      {"three sources, two destinations", [&](CShellFileOperation& o) {
         for (int i = 0; i < 3; ++i) o.AddSourceFile(src + "/a.dwg");
         o.AddDestFile(dst + "/1.dwg");
         o.AddDestFile(dst + "/2.dwg");
       }},
      {"empty folder as destination", [&](CShellFileOperation& o) { o.AddSourceFile(src + "/a.dwg"); o.AddDestFile(QString()); }},
  };
  for (const Case& c : cases) {
    CShellFileOperation o = op(CShellFileOperation::Move);
    c.setup(o);
    // Starts true so that the check proves Execute cleared it.
    bool started = true;
    EXPECT_FALSE(o.Execute(&started)) << c.name;
    EXPECT_FALSE(started) << c.name;
    EXPECT_TRUE(QFileInfo::exists(src + "/a.dwg")) << c.name;
  }
  // No case created anything in dst.
  EXPECT_TRUE(QDir(dst).isEmpty());
  // three and three: each source to its own destination
  CShellFileOperation o = op(CShellFileOperation::Copy);
  // Equal counts pair the sources and destinations one to one, giving copies named 0, 1 and 2.
  for (int i = 0; i < 3; ++i) o.AddSourceFile(src + "/a.dwg"), o.AddDestFile(dst + QStringLiteral("/%1.dwg").arg(i));
  EXPECT_TRUE(o.Execute());
  // m_bMultiDest is true after a paired run.
  EXPECT_TRUE(o.m_bMultiDest);
  EXPECT_EQ(QDir(dst).entryList(QDir::Files).size(), 3);
}

TEST_F(FileOps, ConflictPromptsAsATable) {
  struct Case {
    const char* name;
    Conflict answer;
    bool ok;
    QByteArray target;           // what dst/a.dwg holds afterwards
    QStringList dstFiles;
  };
  const Case cases[] = {
      {"replace", Conflict::Replace, true, "new", {"a.dwg"}},
      {"skip", Conflict::Skip, true, "old", {"a.dwg"}},
      {"keep both", Conflict::KeepBoth, true, "old", {"a (2).dwg", "a.dwg"}},
      {"cancel", Conflict::Cancel, false, "old", {"a.dwg"}},
  };
  // dst is rebuilt for each case, so the extra copy left by keep both does not carry over.
  for (const Case& c : cases) {
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    writeFile(src + "/a.dwg", "new");
    writeFile(dst + "/a.dwg", "old");
    CShellFileOperation o = op(CShellFileOperation::Copy);
    QStringList asked;
    // Stands in for the prompt: it records the target it is asked about and returns this case's
    // answer.
    o.m_askConflict = [&](const QString&, const QString& target) { asked << target; return c.answer; };
    o.AddSourceFile(src + "/a.dwg");
    o.AddDestFile(dst);
    EXPECT_EQ(o.Execute(), c.ok) << c.name;
    // The prompt comes exactly once, and it names the existing file in dst, not the folder.
    EXPECT_EQ(asked, QStringList({dst + "/a.dwg"})) << c.name;
    EXPECT_EQ(readAll(dst + "/a.dwg"), c.target) << c.name;
    // Keep both leaves a.dwg alone and writes a (2).dwg beside it; the listing is sorted by name.
    EXPECT_EQ(QDir(dst).entryList(QDir::Files, QDir::Name), c.dstFiles) << c.name;
    // A copy never changes the source, whatever the answer.
    EXPECT_EQ(readAll(src + "/a.dwg"), "new") << c.name;
  }
}

TEST_F(FileOps, AFileIsNeverCopiedOrMovedOntoItself) {
  writeFile(src + "/a.dwg", "drawing bytes");
  for (auto f : {CShellFileOperation::Copy, CShellFileOperation::Move}) {
    CShellFileOperation o = op(f);
    o.m_askConflict = [](const QString&, const QString&) { return Conflict::Replace; };
    o.AddSourceFile(src + "/a.dwg");
    // The destination is the source's own folder, while the prompt would answer replace.
    o.AddDestFile(src);
    // Execute still succeeds: the file keeps its bytes and no second or hidden file appears.
    EXPECT_TRUE(o.Execute());
    EXPECT_EQ(readAll(src + "/a.dwg"), "drawing bytes");
    EXPECT_EQ(QDir(src).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

TEST_F(FileOps, DeleteGoesToTheTrashAfterConfirmation) {
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
  QDir().mkpath(dir.filePath("data"));
  writeFile(src + "/a.dwg", "A");
  writeFile(src + "/b.dwg", "B");
  {
    // The recorder answers IDNO, so Execute fails after one prompt and the file stays.
    ZkMessageBoxRecorder no(IDNO);
    CShellFileOperation o = op(CShellFileOperation::Delete);
    o.AddSourceFile(src + "/a.dwg");
    EXPECT_FALSE(o.Execute());
    EXPECT_EQ(no.Ids(), std::vector<unsigned>({41706}));
    EXPECT_TRUE(QFileInfo::exists(src + "/a.dwg"));
  }
  // Two files are confirmed with one prompt, whose id differs from the one-file prompt above.
  ZkMessageBoxRecorder yes(IDYES);
  CShellFileOperation o = op(CShellFileOperation::Delete);
  o.AddSourceFile(src + "/a.dwg");
  o.AddSourceFile(src + "/b.dwg");
  EXPECT_TRUE(o.Execute());
  EXPECT_EQ(yes.Ids(), std::vector<unsigned>({41707}));
  EXPECT_FALSE(QFileInfo::exists(src + "/a.dwg"));
  // Trashed files keep their names and bytes under Trash/files, with an info file named after each
  // one under Trash/info.
  EXPECT_EQ(readAll(dir.filePath("data/Trash/files/a.dwg")), "A");
  EXPECT_EQ(readAll(dir.filePath("data/Trash/files/b.dwg")), "B");
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("data/Trash/info/a.dwg.trashinfo")));
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}

// The trash remembers where each file came from, percent-encoded as the desktop's trash
// format asks, so a file manager restores it to its own name.
TEST_F(FileOps, TrashRecordsTheOriginalPathPercentEncoded) {
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
  QDir().mkpath(dir.filePath("data"));
  // For a b%c.dwg the recorded name part is a%20b%25c.dwg; in the third name the UTF-8 bytes and
  // the # are escaped too.
  for (const QString& name : {QStringLiteral("plain.dwg"), QStringLiteral("a b%c.dwg"), QString::fromUtf8("图纸 1#.dxf")}) {
    SCOPED_TRACE(name.toStdString());
    const QString path = src + "/" + name;
    writeFile(path, "X");
    ZkMessageBoxRecorder yes(IDYES);
    CShellFileOperation o = op(CShellFileOperation::Delete);
    o.AddSourceFile(path);
    EXPECT_TRUE(o.Execute());
    const QByteArray info = readAll(dir.filePath("data/Trash/info/" + name + ".trashinfo"));
    // Built from the file's bytes, with every byte percent-encoded except the unreserved
    // characters and /.
    const QByteArray expected = "Path=" + QFile::encodeName(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/") + "\n";
    EXPECT_TRUE(info.contains(expected)) << info.toStdString();
    // The info file is in trash-info form: the group header first, then the path and the deletion
    // date.
    EXPECT_TRUE(info.startsWith("[Trash Info]\n"));
    EXPECT_TRUE(info.contains("DeletionDate="));
  }
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(FileOps, WithoutATrashTheFileStaysAndTheUserIsTold) {
  writeFile(src + "/a.dwg", "A");
  writeFile(src + "/b.dwg", "B");
  ZkMessageBoxRecorder yes(IDYES);
  CShellFileOperation o = op(CShellFileOperation::Delete);
  // a trash that takes b but has no room for a
  o.m_moveToTrash = [](const QString& f) { return f.endsWith("b.dwg") && QFile::remove(f); };
  o.AddSourceFile(src + "/a.dwg");
  o.AddSourceFile(src + "/b.dwg");
  // One file failing is enough for Execute to return false, even though b went.
  EXPECT_FALSE(o.Execute());
  // The confirmation comes first, then a second message telling the user.
  EXPECT_EQ(yes.Ids(), std::vector<unsigned>({41707, 41708}));
  // a keeps its bytes; b is gone because the hook removed it.
  EXPECT_EQ(readAll(src + "/a.dwg"), "A");
  EXPECT_FALSE(QFileInfo::exists(src + "/b.dwg"));
}

TEST_F(FileOps, PasteInTheFolderListTakesOnlyDrawings) {
  FakeHost host;
  CZarvikView view;
  writeFile(src + "/A.DWG", "a");
  writeFile(src + "/b.Dxf", "b");
  writeFile(src + "/c.png", "c");
  writeFile(src + "/d.dwg.bak", "d");
  // The view shows dst, which has no files, so paste has a target folder without any record.
  view.BrowseFolder(dst);  // empty: no records, but the folder is current
  ASSERT_EQ(view.CurrentFolder(), dst);
  // cut in another program: the drawings move, the rest stays
  QMimeData* d = new QMimeData;
  // Only the .dwg and .dxf files, in any letter case, are expected to move; .png, which the
  // listing does accept, and a .bak ending both stay.
  d->setData("x-special/gnome-copied-files", QByteArray("cut\n") + QUrl::fromLocalFile(src + "/A.DWG").toEncoded() + "\n" +
                                                 QUrl::fromLocalFile(src + "/b.Dxf").toEncoded() + "\n" +
                                                 QUrl::fromLocalFile(src + "/c.png").toEncoded() + "\n" +
                                                 QUrl::fromLocalFile(src + "/d.dwg.bak").toEncoded());
  QGuiApplication::clipboard()->setMimeData(d);
  // With a file list on the clipboard the paste command is enabled.
  EXPECT_TRUE(ZkRouteUpdate({&view}, 32787).m_bEnabled);
  view.PasteFiles();
  EXPECT_EQ(QDir(dst).entryList(QDir::Files, QDir::Name), QStringList({"A.DWG", "b.Dxf"}));
  EXPECT_EQ(QDir(src).entryList(QDir::Files, QDir::Name), QStringList({"c.png", "d.dwg.bak"}));
  // a cut list whose files have gone since: the user is told which, the rest is pasted
  writeFile(src + "/e.dwg", "e");
  // false makes a cut list; gone.dwg was never written.
  SetClipboardFiles(false, {src + "/gone.dwg", src + "/e.dwg"});
  {
    ZkMessageBoxRecorder said;
    view.PasteFiles();
    // One message, naming only the missing file, in native separators.
    ASSERT_EQ(said.Calls().size(), 1u);
    EXPECT_TRUE(said.Calls()[0].text.contains(QDir::toNativeSeparators(src + "/gone.dwg")));
    EXPECT_FALSE(said.Calls()[0].text.contains(QDir::toNativeSeparators(src + "/e.dwg")));
    EXPECT_EQ(readAll(dst + "/e.dwg"), "e");
  }
  // copied here and pasted in the same folder: both kept, nothing emptied
  SetClipboardFiles(true, {dst + "/A.DWG"});
  view.PasteFiles();
  EXPECT_EQ(readAll(dst + "/A.DWG"), "a");
  EXPECT_EQ(readAll(dst + "/A (2).DWG"), "a");
}
