// The folder list as a user drives it: mouse clicks on thumbnails and rows, the context
// menu, the keys of the file commands.
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "BrowserTestUtil.h"
#include "ClipboardFiles.h"
#include "FilesListCtrl.h"
#include "ZkCommand.h"
#include "ZkMessageBox.h"

namespace {

// Texts of the context menu's file commands and whether each is on, read while it is open.
std::map<QString, bool> contextMenuStates(QWidget* viewport, QPoint at) {
  std::map<QString, bool> states;
  // A zero-delay timer fires only when an event loop runs; sendEvent is synchronous, so this runs
  // inside the loop of the menu the view opens, reads the menu and closes it, which lets sendEvent
  // return.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && !a->menu()) states[a->text().section(u'(', 0, 0)] = a->isEnabled();
    menu->close();
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QCoreApplication::sendEvent(viewport, &e);
  return states;
}

}  // namespace

// Four files in a temporary folder, listed by a shown view; the helpers find items by name, so the
// tests do not depend on row order or display mode.
class FolderClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"a.dwg", "b.dxf", "c.dwg", "d.dwg"}) writeFile(dir.filePath(n), n);
    view.resize(900, 600);
    view.show();
    view.BrowseFolder(dir.path());
    ASSERT_TRUE(waitForThumbnails(view));
    ASSERT_EQ(view.List()->Model()->rowCount(), 4);
    view.List()->SortByColumn(0);  // by name, so that a shift-click's range is a, b, c
  }
  // Linear search by record name; gives -1 when no record has that name.
  int rowOf(const QString& name) const {
    const CFilesModel* m = view.List()->Model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->Record(r)->strName == name) return r;
    return -1;
  }
  // Centre of the item's cell in whichever view is active, thumbnails or details, in the viewport
  // coordinates the mouse helpers expect.
  QPoint centreOf(const QString& name) const {
    return view.List()->ActiveView()->visualRect(view.List()->Model()->index(rowOf(name), 0)).center();
  }
  void click(const QString& name, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(view.List()->ActiveView()->viewport(), Qt::LeftButton, mods, centreOf(name));
  }
  // Sorted so the comparisons hold whatever order SelectedRows returns.
  QStringList selectedNames() const {
    QStringList n;
    for (int r : view.List()->SelectedRows()) n << view.List()->Model()->Record(r)->strName;
    n.sort();
    return n;
  }
  // Declared before view, so it is destroyed after it; host.opened collects the paths the view
  // opens.
  FakeHost host;
  QTemporaryDir dir;
  CZarvikView view;
};

TEST_F(FolderClicks, MouseSelectionDrivesTheFileCommandsInBothModes) {
  const unsigned fileCommands[] = {32780, 32779, 32785, 32786, 32788};
  const QStringList menuTexts = {"打开", "关联打开", "剪切", "拷贝", "删除"};
  // Each pass runs the whole sequence in one mode, and the selection is cleared first so that the
  // previous pass cannot leave commands enabled.
  for (bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "thumbnails" : "details");
    view.SetIconMode(icons);
    QAbstractItemView* v = view.List()->ActiveView();
    ASSERT_EQ(v == view.List()->IconView(), icons);
    v->clearSelection();
    // With nothing selected every file command reports disabled; the id is printed on failure.
    for (unsigned id : fileCommands) EXPECT_FALSE(ZkRouteUpdate({&view}, id).m_bEnabled) << id;
    // a click, a ctrl-click and a shift-click: the commands of menus, toolbar and popup follow
    click("b.dxf");
    EXPECT_EQ(selectedNames(), QStringList({"b.dxf"}));
    for (unsigned id : fileCommands) EXPECT_TRUE(ZkRouteUpdate({&view}, id).m_bEnabled) << id;
    click("d.dwg", Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), QStringList({"b.dxf", "d.dwg"}));
    // Opened over d.dwg, so the menu's states reflect the two-file selection.
    const auto states = contextMenuStates(v->viewport(), centreOf("d.dwg"));
    for (const QString& t : menuTexts) {
      ASSERT_TRUE(states.count(t)) << t.toStdString();
      EXPECT_TRUE(states.at(t)) << t.toStdString();
    }
    // Ctrl+C and Ctrl+X put the selected files on the clipboard
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    ClipboardFileList got = ReadClipboardFiles();
    got.paths.sort();
    EXPECT_EQ(got.paths, QStringList({dir.filePath("b.dxf"), dir.filePath("d.dwg")}));
    EXPECT_EQ(got.dropEffect, kDropEffectCopy);
    // A plain click replaces the selection before the shift-click extends it from a.dwg to c.dwg.
    click("a.dwg");
    click("c.dwg", Qt::ShiftModifier);
    EXPECT_EQ(selectedNames(), QStringList({"a.dwg", "b.dxf", "c.dwg"}));
    QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);
    got = ReadClipboardFiles();
    // Only the count is checked here; the three files are a, b and c.
    EXPECT_EQ(got.paths.size(), 3);
    EXPECT_EQ(got.dropEffect, kDropEffectMove);
    // a double click opens the file clicked
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, centreOf("c.dwg"));
    ASSERT_FALSE(host.opened.isEmpty());
    EXPECT_EQ(host.opened.back(), dir.filePath("c.dwg"));
  }
}

TEST_F(FolderClicks, DeleteKeyRemovesTheFilesClickedInThumbnails) {
  // The trash goes under XDG_DATA_HOME, which points at a temporary folder and is restored at the
  // end for the tests that follow.
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  ASSERT_TRUE(view.List()->IsIconMode());
  click("a.dwg");
  click("c.dwg", Qt::ControlModifier);
  // Answers every message box with IDYES and records the ids shown; a single prompt is expected
  // for the two files.
  ZkMessageBoxRecorder yes(IDYES);
  QTest::keyClick(view.List()->ActiveView(), Qt::Key_Delete);
  EXPECT_EQ(yes.Ids(), std::vector<unsigned>({41707}));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.dwg")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("c.dwg")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("b.dxf")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("d.dwg")));
  // A variable that was unset is unset again, not left set to an empty string.
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}
