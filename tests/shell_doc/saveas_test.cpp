// Save As of a drawing: the dialog's rows and preselection, the overwrite question, what
// a failure leaves behind, saving over the open file and through a symbolic link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

#include <unistd.h>

#include "DwgDoc.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "ResStrings.h"
#include "QtTestEnv.h"
#include "SaveDialogPlayer.h"
#include "ZkFileDialog.h"
#include "ZkMessageBox.h"

namespace {

const std::filesystem::path kDrawings = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings";

CDwgDoc* openCopy(const std::filesystem::path& source, const QTemporaryDir& dir, const QString& name) {
  odDwgRegisterWriter();  // the real writer: other tests install stand-ins
  QString path = dir.filePath(name);
  QFile::copy(QString::fromStdString(source.string()), path);
  QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  auto* doc = new CDwgDoc;
  if (!doc->OnOpenDocument(path)) {
    delete doc;
    return nullptr;
  }
  doc->SetPathName(path, false);
  return doc;
}

// The signature of a written file.
std::string signatureOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(6).toStdString();
}

}  // namespace

TEST(DwgDocSaveAs, RowsAndPreselectionFollowTheSourceVersion) {
  if (!std::filesystem::exists(kDrawings)) GTEST_SKIP() << "no fixtures at " << kDrawings;
  const struct {
    const char* file;
    int row;
  } cases[] = {{"dwg/example_r14.dwg", 4},     {"dwg/example_2000.dwg", 3},          {"dwg/example_2004.dwg", 2},
               {"dwg/example_2007.dwg", 1},    {"dwg/acadsharp_sample_AC1024.dwg", 0}, {"dwg/example_2013.dwg", 0},
               {"dxf/example_2004.dxf", 0}};
  QTemporaryDir dir;
  ZkMessageBoxRecorder boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<CDwgDoc> doc(openCopy(kDrawings / c.file, dir, QFileInfo(QString::fromUtf8(c.file)).fileName()));
    ASSERT_TRUE(doc);
    DialogPlayer player;  // cancels
    EXPECT_FALSE(doc->DoSave(QString(), true));
    EXPECT_EQ(player.seen.filterIndex, c.row);
    EXPECT_EQ(player.seen.filters, CDwgDoc::SaveAsFilters());
    EXPECT_EQ(player.seen.defaultSuffix, QStringLiteral("dwg"));
    EXPECT_EQ(player.seen.title, QStringLiteral("另存为"));
    // The proposed name loses the file's extension only.
    EXPECT_EQ(player.seen.proposedPath, doc->GetPathName().left(doc->GetPathName().lastIndexOf('.')));
  }
  EXPECT_EQ(CDwgDoc::SaveAsFilters(),
            (QStringList{"AutoCAD 2010 file format (*.dwg)", "AutoCAD 2007-2009 file format (*.dwg)",
                         "AutoCAD 2004-2006 file format (*.dwg)", "AutoCAD 2000-2002 file format (*.dwg)",
                         "AutoCAD R14 file format (*.dwg)"}));
  // Cancelling wrote nothing beside the opened copies.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 7);
  EXPECT_TRUE(boxes.Ids().empty());
}

TEST(DwgDocSaveAs, TypedNameGetsTheSuffixBeforeTheOverwriteQuestion) {
  auto src = kDrawings / "dwg" / "sample_2000.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  QTemporaryDir dir;
  std::unique_ptr<CDwgDoc> doc(openCopy(src, dir, QStringLiteral("plan.v1.dwg")));
  ASSERT_TRUE(doc);
  QFile existing(dir.filePath(QStringLiteral("site.dwg")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep me");
  existing.close();
  {
    // "site" means site.dwg: the user is asked, says no, and nothing is written.
    DialogPlayer player;
    player.typed = dir.filePath(QStringLiteral("site"));
    ZkMessageBoxRecorder boxes(IDNO);
    EXPECT_FALSE(doc->DoSave(QString(), true));
    EXPECT_EQ(boxes.Ids(), (std::vector<unsigned>{41901}));
    EXPECT_EQ(signatureOf(existing.fileName()), "keep m");
    // A "." in the name of the file counts; the proposed name keeps "plan.v1".
    EXPECT_TRUE(player.seen.proposedPath.endsWith(QStringLiteral("plan.v1")));
  }
  {
    DialogPlayer player;
    player.typed = dir.filePath(QStringLiteral("site"));
    player.row = 3;  // 2000
    ZkMessageBoxRecorder boxes(IDYES);
    EXPECT_TRUE(doc->DoSave(QString(), true));
    EXPECT_EQ(signatureOf(existing.fileName()), "AC1015");
    EXPECT_EQ(doc->m_nSaveVersion, 23);
  }
  // Save As writes a copy: the document keeps its own path.
  EXPECT_TRUE(doc->GetPathName().endsWith(QStringLiteral("plan.v1.dwg")));
}

TEST(DwgDocSaveAs, AFailedWriteNamesTheTargetAndLeavesNothing) {
  auto src = kDrawings / "dwg" / "sample_2000.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  QTemporaryDir dir;
  std::unique_ptr<CDwgDoc> doc(openCopy(src, dir, QStringLiteral("a.dwg")));
  ASSERT_TRUE(doc);
  // A missing folder, and a "folder" that is a file.
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  for (const QString& target : {dir.filePath(QStringLiteral("missing/b.dwg")), dir.filePath(QStringLiteral("plain/b.dwg"))}) {
    DialogPlayer player;
    player.typed = target;
    ZkMessageBoxRecorder boxes;
    EXPECT_FALSE(doc->DoSave(QString(), true));
    ASSERT_EQ(boxes.Ids(), (std::vector<unsigned>{41501}));
    EXPECT_TRUE(boxes.Calls().front().text.contains(QDir::toNativeSeparators(target)));
    EXPECT_TRUE(boxes.Calls().front().text.contains(LoadResString(41606))) << boxes.Calls().front().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
  }
  // A folder we may not write in: that is the reason given, not a full disk (root may
  // write anywhere).
  if (::geteuid() != 0) {
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    DialogPlayer player;
    player.typed = dir.filePath(QStringLiteral("locked/b.dwg"));
    ZkMessageBoxRecorder boxes;
    EXPECT_FALSE(doc->DoSave(QString(), true));
    ASSERT_EQ(boxes.Ids(), (std::vector<unsigned>{41501}));
    EXPECT_TRUE(boxes.Calls().front().text.contains(LoadResString(41607))) << boxes.Calls().front().text.toStdString();
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // a.dwg and plain, no temporary files
}

TEST(DwgDocSaveAs, OverTheOpenFileAndThroughASymbolicLink) {
  auto src = kDrawings / "dwg" / "example_2004.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  QTemporaryDir dir;
  std::unique_ptr<CDwgDoc> doc(openCopy(src, dir, QStringLiteral("open.dwg")));
  ASSERT_TRUE(doc);
  {
    DialogPlayer player;
    player.typed = doc->GetPathName();
    player.row = 4;  // R14
    ZkMessageBoxRecorder boxes(IDYES);
    EXPECT_TRUE(doc->DoSave(QString(), true));
    EXPECT_EQ(signatureOf(doc->GetPathName()), "AC1014");
  }
  // The window goes on showing the drawing it read.
  ASSERT_TRUE(doc->m_pDatabase);
  EXPECT_EQ(doc->m_pDatabase->queryOriginalFileVersion(), 25);
  // A link as target: the file it points at is replaced, the link stays a link.
  QString real = dir.filePath(QStringLiteral("real.dwg")), link = dir.filePath(QStringLiteral("link.dwg"));
  ASSERT_TRUE(QFile::link(real, link));
  {
    DialogPlayer player;
    player.typed = link;
    player.row = 0;
    ZkMessageBoxRecorder boxes(IDYES);
    EXPECT_TRUE(doc->DoSave(QString(), true));
  }
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(signatureOf(real), "AC1024");
}
