// Drawings in the application: the version line in the command window, message 397, what a
// damaged drawing says, and Save As leaving no progress bar behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QFile>
#include <QtEndian>

#include "AppFixture.h"
#include "DwgDoc.h"
#include "MainFrame.h"
#include "OdDwgWriter.h"
#include "SaveDialogPlayer.h"
#include "ZkDocTemplate.h"
#include "ZkMessageBox.h"

namespace {

// Starts the whole application and keeps its main frame, so tests can read the command history and
// progress bar it shows.
class OpenInApp : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
  }
  // True when any command-window line equals text exactly.
  bool historyHas(const char* text) const {
    const auto& h = frame->CommandHistory();
    return std::find(h.begin(), h.end(), QString::fromUtf8(text)) != h.end();
  }
  CMainFrame* frame = nullptr;
};

TEST_F(OpenInApp, DrawingWritesItsVersionAndDamagedFilesGiveMessage397) {
  const std::filesystem::path dxf = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dxf/example_2000.dxf";
  if (!std::filesystem::exists(dxf)) GTEST_SKIP() << "no fixtures";
  ZkMessageBoxRecorder boxes;
  // Opening through the application, not the document alone, is what writes the version line into
  // the frame's history.
  ZkDocument* doc = app->OpenDocumentFile(QString::fromStdString(dxf.string()));
  ASSERT_TRUE(dynamic_cast<CDwgDoc*>(doc));
  EXPECT_TRUE(historyHas("当前打开的图纸是<AutoCAD 2000>版本文件"));
  EXPECT_TRUE(boxes.Ids().empty());

  const QString damaged = path("damaged.dwg");
  // Given with an explicit length of 17 because of the embedded NUL bytes.
  touchFile(damaged, QByteArray("AC1015\0\0\0\0garbage", 17));
  // A failed open must not leave a document with the template, so the count is taken before and
  // compared after.
  std::size_t docs = app->m_pDwgTemplate->GetDocuments().size();
  EXPECT_EQ(app->OpenDocumentFile(damaged), nullptr);
  EXPECT_EQ(boxes.Ids(), std::vector<unsigned>{397});
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments().size(), docs);
}

// A real R14 drawing damaged in two places still opens; the read report counts dropped and
// recovered objects, and one warning box (id 41460) carries a text that also goes to the command
// window.
TEST_F(OpenInApp, DamagedDrawingOpensAndTellsWhatWasLost) {
  const std::filesystem::path dwg = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/example_r14.dwg";
  if (!std::filesystem::exists(dwg)) GTEST_SKIP() << "no fixtures";
  QFile in(QString::fromStdString(dwg.string()));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  // 64 KB of zeros over the start of the object data (the tables and the first entities)
  // and one flipped bit in the object map (its locator at 0x19 + 2 * 9 + 1).
  const quint32 mapAt = qFromLittleEndian<quint32>(bytes.constData() + 0x19 + 2 * 9 + 1);
  bytes[mapAt + 100] = static_cast<char>(bytes[mapAt + 100] ^ 0x08);
  const quint32 classesAt = qFromLittleEndian<quint32>(bytes.constData() + 0x19 + 9 + 1);
  const quint32 classesSize = qFromLittleEndian<quint32>(bytes.constData() + 0x19 + 9 + 5);
  // The zeros start where the classes section ends, its start plus its size.
  bytes.replace(classesAt + classesSize, 0x10000, QByteArray(0x10000, 0));
  const QString damaged = path("damaged_r14.dwg");
  touchFile(damaged, bytes);

  ZkMessageBoxRecorder boxes;
  auto* doc = dynamic_cast<CDwgDoc*>(app->OpenDocumentFile(damaged));
  ASSERT_TRUE(doc);
  const OdDbReadReport& rep = doc->m_pDatabase->queryReadReport();
  EXPECT_GT(rep.objectsDropped, 0);
  EXPECT_GT(rep.objectsRecovered, 0);
  // Built from the report's own counts, so it checks both the wording and that the numbers shown
  // are the ones reported.
  const QString expected = QString::fromUtf8("图纸文件已损坏，显示的内容可能不完整：%1 个对象未能读出，%2 处校验和不符，跳过了 0 个数据页。"
                                             "对象索引已损坏，已从对象数据中找回 %3 个对象。")
                               .arg(rep.objectsDropped).arg(rep.crcWarnings).arg(rep.objectsRecovered);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].id, 41460u);
  EXPECT_EQ(boxes.Calls()[0].text, expected);
  // A plain OK box with a warning icon.
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(MB_OK | MB_ICONWARNING));
  EXPECT_TRUE(historyHas("当前打开的图纸是<AutoCAD R14>版本文件"));
  EXPECT_TRUE(historyHas(expected.toUtf8().constData()));
}

// With every section locator zeroed, the drawing still opens, three sections are rebuilt, and one
// message ends by saying so.
TEST_F(OpenInApp, DrawingWhoseMapsWereLostOpensAndSaysSectionsWereFoundAgain) {
  const std::filesystem::path dwg = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/example_2000.dwg";
  if (!std::filesystem::exists(dwg)) GTEST_SKIP() << "no fixtures";
  QFile in(QString::fromStdString(dwg.string()));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray bytes = in.readAll();
  // The section locators (their count and records from 0x15) zeroed.
  const int count = static_cast<unsigned char>(bytes[0x15]);
  bytes.replace(0x15, 4 + count * 9, QByteArray(4 + count * 9, 0));
  const QString damaged = path("lost_locators_2000.dwg");
  touchFile(damaged, bytes);

  ZkMessageBoxRecorder boxes;
  auto* doc = dynamic_cast<CDwgDoc*>(app->OpenDocumentFile(damaged));
  ASSERT_TRUE(doc);
  const OdDbReadReport& rep = doc->m_pDatabase->queryReadReport();
  EXPECT_EQ(rep.sectionsRebuilt, 3);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_TRUE(boxes.Calls()[0].text.endsWith(QString::fromUtf8("文件的分区目录已损坏，已按各分区自身的标记找回 3 个分区。")))
      << boxes.Calls()[0].text.toStdString();
}

}  // namespace

// A Save As whose writer fails after showing progress must leave no progress bar, one message
// 41501 naming the target and no new file; a later save with the real writer succeeds, again with
// no bar left.
TEST_F(OpenInApp, SaveAsLeavesNoProgressBarWhenTheWriteFailsHalfWayOrSucceeds) {
  const std::filesystem::path dwg = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/example_2000.dwg";
  if (!std::filesystem::exists(dwg)) GTEST_SKIP() << "no fixtures";
  const QString source = path("open.dwg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(dwg.string()), source));
  ZkMessageBoxRecorder boxes;
  auto* doc = dynamic_cast<CDwgDoc*>(app->OpenDocumentFile(source));
  ASSERT_TRUE(doc);
  const QStringList before = QDir(home->path()).entryList(QDir::Files);

  // A writer that fails once its progress is on the status bar.
  static CMainFrame* shownOn = nullptr;
  static bool shownWhileWriting = false;
  shownOn = frame;
  shownWhileWriting = false;
  odDbSetDwgWriter([](OdDbDatabase& db, OdStreamBuf& out, int, int, bool, int) {
    // Falls back to the global host services when the database has none.
    ExHostAppServices* host = db.queryHostServices() ? db.queryHostServices() : odHostAppServices();
    // start, a limit of 4 and one step put progress on the status bar before the failure, which
    // shownWhileWriting records.
    host->start();
    host->setLimit(4);
    host->meterProgress();
    out.putBytes("AC1015", 6);
    shownWhileWriting = shownOn->ProgressVisible();
    // Thrown after some bytes are written, so the save fails half way.
    throw OdError(eFileWriteError);
  });
  const QString target = path("copy.dwg");
  {
    // Scoped so the player's destructor clears the dialog hook before the next save.
    DialogPlayer player;
    player.typed = target;
    // An empty path with true makes DoSave ask for a name, which the player answers with target.
    EXPECT_FALSE(doc->DoSave(QString(), true));
  }
  // Puts the real writer back for the second save.
  odDwgRegisterWriter();
  EXPECT_TRUE(shownWhileWriting);
  EXPECT_FALSE(frame->ProgressVisible());
  ASSERT_EQ(boxes.Ids(), std::vector<unsigned>{41501});
  EXPECT_TRUE(boxes.Calls()[0].text.contains(QDir::toNativeSeparators(target)));
  // The folder lists what it did before the save: no copy and no temporary file remain.
  EXPECT_EQ(QDir(home->path()).entryList(QDir::Files), before);  // no copy, no temporary

  {
    DialogPlayer player;
    player.typed = target;
    EXPECT_TRUE(doc->DoSave(QString(), true));
  }
  EXPECT_FALSE(frame->ProgressVisible());
  EXPECT_TRUE(QFileInfo(target).size() > 0);
  // The count staying at 1 shows the successful save showed no box.
  EXPECT_EQ(boxes.Ids().size(), 1u);
}

// What a copy lacks is said in the command window: here, in an R14 copy of a 2007 drawing,
// the objects R14 cannot hold and the solid and regions kept as binary data, which R14
// cannot hold either; a 2007 copy lacks nothing.
TEST_F(OpenInApp, SaveAsSaysInTheCommandWindowWhatTheCopyLacks) {
  const std::filesystem::path dwg = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dwg/example_2007.dwg";
  if (!std::filesystem::exists(dwg)) GTEST_SKIP() << "no fixtures";
  ZkMessageBoxRecorder boxes;
  auto* doc = dynamic_cast<CDwgDoc*>(app->OpenDocumentFile(QString::fromStdString(dwg.string())));
  ASSERT_TRUE(doc);
  // Saves through the dialog at the given row and returns only the command-window lines that save
  // added.
  auto linesAdded = [&](int row, const char* name) {
    const std::size_t before = frame->CommandHistory().size();
    DialogPlayer player;
    player.typed = path(name);
    player.row = row;
    EXPECT_TRUE(doc->DoSave(QString(), true));
    const auto& h = frame->CommandHistory();
    return QStringList(h.begin() + static_cast<std::ptrdiff_t>(before), h.end());
  };
  // Row 4 gives the R14 copy described above, row 1 the 2007 copy.
  const QStringList r14 = linesAdded(4, "copy_r14.dwg");
  const OdDbWriteReport rep = doc->m_pDatabase->queryWriteReport();
  EXPECT_EQ(rep.writtenEmpty, (std::map<std::string, int>{{"3DSOLID", 1}, {"REGION", 2}}));
  QStringList expected;
  // The expected lines follow the report's order: types left out, then proxies, then the two types
  // written without shapes, one line per type with its count.
  for (const auto& [name, n] : rep.leftOut)
    expected << QString::fromUtf8("副本没有保存 %1 个 %2（所选版本不能保存它们）。").arg(n).arg(QString::fromStdString(name));
  for (const auto& [name, n] : rep.writtenAsProxy)
    expected << QString::fromUtf8("副本把 %1 个 %2 保存为代理实体。").arg(n).arg(QString::fromStdString(name));
  expected << QString::fromUtf8("副本中的 1 个 3DSOLID 没有形体（所选版本不能保存它们的二进制数据）。")
           << QString::fromUtf8("副本中的 2 个 REGION 没有形体（所选版本不能保存它们的二进制数据）。");
  EXPECT_GT(rep.leftOut.size(), 0u);
  EXPECT_EQ(r14, expected) << r14.join('\n').toStdString();
  // The 2007 copy adds no lines.
  EXPECT_EQ(linesAdded(1, "copy_2007.dwg"), QStringList());
  // Neither save shows a box; what a copy lacks goes only to the command window.
  EXPECT_TRUE(boxes.Ids().empty());
}
