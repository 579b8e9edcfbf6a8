/*
 * Tests how a folder becomes the list of records the browser shows, and how the view acts on that
 * list. The free functions are checked first: AcceptedEnding picks the files, ListFolderFiles
 * reads a folder into FileItem records, FormatSize and FormatModified make the column texts, and
 * CompareFileItems and SortByColumn order the records. The FolderView fixture then drives a shown
 * CZarvikView over three files: BrowseFolder lists them, waitForThumbnails waits for the listing,
 * and keys, clicks and command ids act on the chosen record. The last test hooks the main window's
 * status text so that it can send browse requests while a listing is still running.
 */
#include <QKeyEvent>
#include <QListView>
#include <QTimeZone>
#include <QTreeView>
#include <sys/stat.h>
#include <sys/types.h>

#include <QTest>
#include "ZkMessageBox.h"
#include "BrowserTestUtil.h"
#include "FileItem.h"
#include "FilesListCtrl.h"
#include "ZkApplication.h"
#include "ZkCommand.h"
#include "ZkFrameWnd.h"
#include <QTimer>

namespace {

// Names in the order the items are stored.
QStringList names(const std::vector<FileItemPtr>& items) {
  QStringList n;
  for (const auto& i : items) n << i->strName;
  return n;
}

// Names in model row order, as the sorted view shows them.
QStringList rowNames(const CFilesModel* m) {
  QStringList n;
  for (int r = 0; r < m->rowCount(); ++r) n << m->Record(r)->strName;
  return n;
}

// Builds a record directly, with no file on disk; the time is read as UTC seconds since the epoch.
FileItemPtr item(const char* name, const char* ext, qint64 utcSecs, quint64 size) {
  auto f = std::make_shared<FileItem>();
  f->strName = QString::fromUtf8(name);
  f->strExt = QString::fromUtf8(ext);
  f->modified = QDateTime::fromSecsSinceEpoch(utcSecs, Qt::UTC);
  f->nSize = size;
  return f;
}

}  // namespace

// An accepted ending matches at the end of the name in any letter case and comes back as written:
// plandwg yields dwg with no dot, dw and jpeg yield nothing, and tiff is taken whole.
TEST(FolderListing, EndingRuleAsATable) {
  struct Case { const char* name; const char* ending; };
  const Case cases[] = {
      {"a.DWG", "DWG"},       {"b.txt", ""},          {"c.tiff", "tiff"},    {"d.jpeg", ""},
      {"e.bak.dwg", "dwg"},   {"plandwg", "dwg"},     {"x.Tif", "Tif"},      {"y.PSD", "PSD"},
      {"z.gif", "gif"},       {"m.png", "png"},       {"p.bmp", "bmp"},      {"q.jpg", "jpg"},
      {"dxf", "dxf"},         {"dw", ""},             {"photo.jpe", ""},     {"FOO.TIFF", "TIFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedEnding(QString::fromUtf8(c.name)), QString::fromUtf8(c.ending)) << c.name;
}

TEST(FolderListing, ListsOnlyVisibleRegularFilesWithAnAcceptedEnding) {
  QTemporaryDir dir;
  // Only a.DWG, c.tiff and e.bak.dwg should be listed: b.txt and d.jpeg have no accepted ending,
  // and .f.dwg is hidden.
  for (const char* n : {"a.DWG", "b.txt", "c.tiff", "d.jpeg", "e.bak.dwg", ".f.dwg"}) writeFile(dir.filePath(n));
  // A directory with a drawing's ending, which must not be listed.
  QDir(dir.path()).mkdir("plans.dwg");
  // a pipe with a drawing's name would block whoever reads it
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("x.dwg")).constData(), 0644), 0);
  std::vector<FileItemPtr> items;
  ASSERT_TRUE(ListFolderFiles(dir.path(), items));
  QStringList got = names(items);
  got.sort();
  EXPECT_EQ(got, QStringList({"a.DWG", "c.tiff", "e.bak.dwg"}));
  // strExt holds the ending as it is written in the name.
  for (const auto& i : items)
    if (i->strName == "a.DWG") EXPECT_EQ(i->strExt, "DWG");

  std::vector<FileItemPtr> none;
  // A missing folder, an empty path and a folder with no files all give false, and none stays
  // empty.
  EXPECT_FALSE(ListFolderFiles(dir.filePath("missing"), none));
  EXPECT_FALSE(ListFolderFiles(QString(), none));
  QTemporaryDir empty;
  EXPECT_FALSE(ListFolderFiles(empty.path(), none));
  EXPECT_TRUE(none.empty());
}

TEST(FolderListing, ProgressCanStopTheListing) {
  QTemporaryDir dir;
  for (int i = 0; i < 5; ++i) writeFile(dir.filePath(QStringLiteral("f%1.dwg").arg(i)));
  std::vector<FileItemPtr> items;
  // Returning false from the callback stops the listing; with count < 2 it stops after two items,
  // and the call still returns true.
  EXPECT_TRUE(ListFolderFiles(dir.path(), items, [](int count) { return count < 2; }));
  EXPECT_EQ(items.size(), 2u);
}

TEST(FolderListing, ColumnTexts) {
  struct SizeCase { quint64 bytes; const char* text; };
  // 500 bytes show as 0K and 1048576 as 1024K; 1049600 is 1025K, which is above that, so it shows
  // in megabytes with one decimal: 1049600/1048576 = 1.0009 gives 1.0M, and 5000000000/1048576 =
  // 4768.37 gives 4768.4M.
  const SizeCase sizes[] = {{500, "0K"}, {1048576, "1024K"}, {1049600, "1.0M"}, {5000000000ull, "4768.4M"}, {0, "0K"}};
  for (const SizeCase& c : sizes) EXPECT_EQ(FormatSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  // A local time; FormatModified shows month/day/year, two spaces, then hours and minutes, with
  // the seconds dropped.
  const QDateTime local(QDate(2009, 3, 7), QTime(14, 5, 33));
  EXPECT_EQ(FormatModified(local.toUTC()), QStringLiteral("03/07/2009  14:05"));
}

TEST(FolderListing, SortingByEachColumnBothWays) {
  // b is the largest and newest, a.DXF the oldest; sizes straddle 4 GB
  std::vector<FileItemPtr> items = {item("b.dwg", "dwg", 3000, 5000000000ull), item("a.DXF", "DXF", 1000, 4294967296ull),
                                    item("C.png", "png", 2000, 100), item("d.dwg", "dwg", 2500, 3000000000ull)};
  // Going by the expected orders, column 0 is the name, 1 the modified time, 2 the ending and 3
  // the size; names and endings compare without regard to case.
  struct Case { int column; bool descending; QStringList order; };
  // Ending ties keep b.dwg before d.dwg in both directions, so the tie-break by name does not
  // reverse; a.DXF, at exactly 4294967296 bytes, sits between 3000000000 and 5000000000.
  const Case cases[] = {
      {0, false, {"a.DXF", "b.dwg", "C.png", "d.dwg"}}, {0, true, {"d.dwg", "C.png", "b.dwg", "a.DXF"}},
      {1, false, {"a.DXF", "C.png", "d.dwg", "b.dwg"}}, {1, true, {"b.dwg", "d.dwg", "C.png", "a.DXF"}},
      {2, false, {"b.dwg", "d.dwg", "a.DXF", "C.png"}}, {2, true, {"C.png", "a.DXF", "b.dwg", "d.dwg"}},
      {3, false, {"C.png", "d.dwg", "a.DXF", "b.dwg"}}, {3, true, {"b.dwg", "a.DXF", "d.dwg", "C.png"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, since calling SortByColumn again on the same column reverses the
    // order.
    CFilesListCtrl list;
    list.Model()->SetRecords(items, QPixmap());
    list.SortByColumn(c.column);  // a new column starts ascending
    if (c.descending) list.SortByColumn(c.column);
    EXPECT_EQ(rowNames(list.Model()), c.order) << "column " << c.column << (c.descending ? " descending" : "");
    EXPECT_EQ(list.SortDescending(), c.descending);
  }
}

TEST(FolderListing, DatesSortOnUniversalTimeAcrossTheRepeatedHour) {
  // TZ is changed for this test only; ::tzset makes the C library reread it both here and at the
  // end.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  ::tzset();
  // 02:30 summer time, then 02:30 winter time an hour later on 27 October 2024
  FileItemPtr first = item("first.dwg", "dwg", QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toSecsSinceEpoch(), 1);
  FileItemPtr second = item("second.dwg", "dwg", QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC).toSecsSinceEpoch(), 1);
  // In that zone both times show the same local text, so only a comparison in UTC orders them,
  // with first before second in both argument orders.
  EXPECT_EQ(FormatModified(first->modified), FormatModified(second->modified));
  EXPECT_LT(CompareFileItems(*first, *second, 1), 0);
  EXPECT_GT(CompareFileItems(*second, *first, 1), 0);
  if (oldTz.isEmpty()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  ::tzset();
}

class FolderView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds 500 bytes, since every name is five characters long.
    for (const char* n : {"c.dwg", "a.dwg", "b.dxf"}) writeFile(dir.filePath(n), QByteArray(std::strlen(n) * 100, 'x'));
    view.resize(800, 600);
    view.show();
  }
  // Sends only the key press, straight to the active view, with no matching release.
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(view.List()->ActiveView(), &press);
  }
  int rowOf(const QString& name) const {
    const CFilesModel* m = view.List()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->Record(r)->strName == name) return r;
    return -1;
  }
  FakeHost host;
  QTemporaryDir dir;
  CZarvikView view;
};

TEST_F(FolderView, EnterOpensTheChosenFileAfterASort) {
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  ASSERT_EQ(view.List()->Model()->rowCount(), 3);
  view.SetIconMode(false);
  // the user picks b.dxf, then sorts by name both ways: the choice stays with the file
  const int row = rowOf("b.dxf");
  view.List()->ActiveView()->setCurrentIndex(view.List()->Model()->index(row, 0));
  view.List()->SortByColumn(0);
  view.List()->SortByColumn(0);
  // b.dxf must have moved, so Return shows that the current record followed the file and not the
  // row.
  EXPECT_NE(rowOf("b.dxf"), row);
  key(Qt::Key_Return);
  ASSERT_EQ(host.opened.size(), 1);
  EXPECT_EQ(host.opened.front(), dir.filePath("b.dxf"));
  // the open command acts on the same record; the selection followed it too
  view.OnCmdMsg(32780);
  EXPECT_EQ(host.opened.back(), dir.filePath("b.dxf"));
  ASSERT_EQ(view.List()->SelectedRows().size(), 1u);
  EXPECT_EQ(view.List()->SelectedRows().front(), rowOf("b.dxf"));
}

// A file deleted after the folder was listed: double-clicking it says which file could not
// be opened, opens nothing, and the list catches up with the folder.
TEST_F(FolderView, DoubleClickOnAFileGoneSinceListingSaysSo) {
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  view.SetIconMode(false);
  // Removed after the listing, so the record is still shown.
  ASSERT_TRUE(QFile::remove(dir.filePath("a.dwg")));
  QAbstractItemView* list = view.List()->ActiveView();
  const QRect cell = list->visualRect(view.List()->Model()->index(rowOf("a.dwg"), 0));
  ZkMessageBoxRecorder said;
  // A click selects the row first, then the double click tries to open it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(host.opened.empty());
  ASSERT_EQ(said.Calls().size(), 1u);
  EXPECT_TRUE(said.Calls()[0].text.contains(QDir::toNativeSeparators(dir.filePath("a.dwg")))) << said.Calls()[0].text.toStdString();
  // The view relists the folder after the failure; waiting for that lets the test check that the
  // record is gone.
  ASSERT_TRUE(waitForThumbnails(view));
  EXPECT_EQ(rowOf("a.dwg"), -1);
  EXPECT_GE(rowOf("b.dxf"), 0);
}

TEST_F(FolderView, ListingShowsRecordsAndCountsThem) {
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  EXPECT_EQ(view.CurrentFolder(), dir.path());
  ASSERT_TRUE(view.CurrentItem());
  // After a listing the first record is current.
  EXPECT_EQ(view.CurrentItem(), view.List()->Model()->Record(0));
  // Every row reports a cell once the thumbnails are ready.
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(view.List()->Model()->HasCell(r)) << r;
  // the same folder again only moves the focus and makes the first item current
  view.List()->ActiveView()->setCurrentIndex(view.List()->Model()->index(2, 0));
  view.BrowseFolder(dir.path());
  EXPECT_EQ(view.CurrentItem(), view.List()->Model()->Record(0));
  // a folder with no accepted file: an empty list and no current item
  QTemporaryDir empty;
  // A folder without any accepted file.
  view.BrowseFolder(empty.path());
  EXPECT_EQ(view.List()->Model()->rowCount(), 0);
  EXPECT_FALSE(view.CurrentItem());
  key(Qt::Key_Return);
  EXPECT_TRUE(host.opened.isEmpty());
}

TEST_F(FolderView, WithoutAFolderTheFileCommandsAreOffAndDoNothing) {
  for (unsigned id : {32780u, 32779u, 32785u, 32786u, 32787u, 32788u})
    EXPECT_FALSE(ZkRouteUpdate({&view}, id).m_bEnabled) << id;
  view.OnCmdMsg(32780);
  view.PasteFiles();
  view.DeleteSelectedFiles();
  EXPECT_TRUE(host.opened.isEmpty());
  // PathOf has no folder to join the name to, so it gives an empty path.
  EXPECT_TRUE(view.PathOf(FileItem{QStringLiteral("a.dwg"), QStringLiteral("dwg"), {}, 0}).isEmpty());
  // with a folder and a selection they are on; the size commands only in icon mode
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  for (unsigned id : {32780u, 32779u, 32785u, 32786u, 32788u}) EXPECT_TRUE(ZkRouteUpdate({&view}, id).m_bEnabled) << id;
  // In the default icon mode 32796 is on and checked; after 32792 it is off, and 32792 is checked.
  EXPECT_TRUE(ZkRouteUpdate({&view}, 32796).m_bEnabled);
  EXPECT_EQ(ZkRouteUpdate({&view}, 32796).m_nCheck, 1);
  view.OnCmdMsg(32792);
  EXPECT_FALSE(ZkRouteUpdate({&view}, 32796).m_bEnabled);
  EXPECT_EQ(ZkRouteUpdate({&view}, 32792).m_nCheck, 1);
}

// A main window whose status service runs a hook, as pumping events would.
struct StatusFrame : ZkFrameWnd {
  // Records each text and then runs the hook, so code in the hook runs from inside the view's
  // status update.
  bool SetStatusText(const QString& text) override {
    texts << text;
    if (hook) hook(text);
    return true;
  }
  // Command output is collected apart from the status texts.
  void OutputCommandText(const QString& text) override { history << text; }
  std::function<void(const QString&)> hook;
  QStringList texts, history;
};

TEST_F(FolderView, ARequestDuringAListingRunsAfterItAndFreesNothingInUse) {
  QTemporaryDir other;
  writeFile(other.filePath("z.dwg"));
  // The frame becomes the application's main window, so the view's status and command texts reach
  // it.
  ZkApplication app;
  StatusFrame frame;
  app.SetMainWnd(&frame);
  int requests = 0;
  // Acts once, on the first status text with the listing's progress prefix; later matches only
  // raise the count.
  frame.hook = [&](const QString& text) {
    if (!text.startsWith(QStringLiteral("已经搜索到")) || requests++) return;
    // two requests while the listing runs: only the latest is carried out afterwards
    view.BrowseFolder(dir.filePath("nowhere"));
    view.BrowseFolder(other.path());
    // The requests are held back: the listing is still running and the current folder has not
    // changed.
    EXPECT_TRUE(view.IsListing());
    EXPECT_EQ(view.CurrentFolder(), dir.path());
  };
  view.BrowseFolder(dir.path());
  ASSERT_TRUE(waitForThumbnails(view));
  EXPECT_GE(requests, 1);
  // Only the last request ran, and the nowhere folder was dropped.
  EXPECT_EQ(view.CurrentFolder(), other.path());
  ASSERT_TRUE(view.CurrentItem());
  EXPECT_EQ(view.CurrentItem()->strName, "z.dwg");
  // The count of drawings found reaches the command history, and the status text is cleared at the
  // end.
  EXPECT_TRUE(frame.history.contains(QStringLiteral("共搜索到<1>个图纸文件.")));
  EXPECT_EQ(frame.texts.back(), QString());
  // Detaches the frame while both are alive; frame is destroyed before app, in reverse order of
  // declaration.
  app.SetMainWnd(nullptr);
}
