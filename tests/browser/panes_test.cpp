#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

#include "AppFixture.h"
#include "BrowserTestUtil.h"
#include "ClipboardFiles.h"
#include "DockPanes.h"
#include "FilesListCtrl.h"
#include "FloderTree.h"
#include "FolderIconProvider.h"
#include "LocalResView.h"
#include "MainFrame.h"
#include "NetResView.h"
#include "ResStrings.h"
#include "WebExplorer.h"
#include "ZarvikFrame.h"
#include "ZkDocument.h"
#include "ZkMessageBox.h"

namespace {
// A web server on 127.0.0.1 that answers every request with one page and records the paths.
class PageServer : public QObject {
 public:
  // Listening on port 0 lets the system pick a free port, which host() reads back. Each accepted
  // socket answers every readyRead with the same fixed page and records the second space-separated
  // token of the request's first line. For example, "GET /dwgservices/index.asp HTTP/1.1" records
  // "/dwgservices/index.asp".
  PageServer() {
    EXPECT_TRUE(m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          // A first line with fewer than two tokens records no path, but it is still answered.
          const QList<QByteArray> first = s->readAll().split('\n').value(0).split(' ');
          if (first.size() >= 2) paths << QString::fromLatin1(first[1]);
          const QByteArray body = "<html><head><title>zk-service</title></head><body>ok</body></html>";
          // Content-Length is taken from the body so the client knows where the page ends, and
          // "Connection: close" together with disconnectFromHost ends the connection after each
          // reply.
          s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
          s->disconnectFromHost();
        });
      }
    });
  }
  QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  // Paths are kept in the order they arrive. Tests compare the list's size before and after an
  // action to count the new requests.
  QStringList paths;

 private:
  QTcpServer m_server;
};
}  // namespace

// Fixture whose tests set up files and the profile, then call start(), then work on frame, local
// and list.
class Panes : public AppFixture {
 protected:
  // The profile as a user's earlier run left it.
  void profile(const QByteArray& text) { writeFile(path("config/Quorlan/Zarvik Plus.ini"), text); }
  // An ASSERT failing in this void helper returns only from start(), so the test body keeps
  // running with whatever pointers were set.
  void start() {
    ASSERT_TRUE(app->InitInstance());
    frame = qobject_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
    local = frame->findChild<CLocalResView*>();
    list = frame->findChild<CZarvikView*>();
    ASSERT_TRUE(local && list);
  }
  // Every folder listing adds one command-history line beginning with this prefix, so the
  // difference between two calls counts the listings made in between.
  int listings() const {
    int n = 0;
    for (const QString& line : frame->CommandHistory()) n += line.startsWith(QStringLiteral("共搜索到"));
    return n;
  }
  CMainFrame* frame = nullptr;
  CLocalResView* local = nullptr;
  CZarvikView* list = nullptr;
};

// The first folder comes from LastDir, and every tree selection afterwards relists the folder list
// and updates the path box.
TEST_F(Panes, EachTreeSelectionListsItsFolderOnce) {
  writeFile(path("one/a.dwg"));
  writeFile(path("two/b.dwg"));
  writeFile(path("two/c.png"));
  profile("[Folders]\nLastDir=" + path("one").toUtf8() + "\n");
  start();
  // at start the folder list shows the tree's selection, the last folder
  ASSERT_TRUE(waitForThumbnails(*list));
  EXPECT_EQ(list->CurrentFolder(), path("one"));
  EXPECT_EQ(local->m_wndFolderTree->GetSelectedPath(), path("one"));
  auto* frameOfList = qobject_cast<CZarvikFrame*>(list->GetParentFrame());
  ASSERT_TRUE(frameOfList);
  EXPECT_EQ(frameOfList->GetPathComboButton()->currentText(), path("one"));
  // Taken after the start-up listing, so only the loop's three selections are counted.
  const int before = listings();
  for (const char* f : {"two", "one", "two"}) {
    ASSERT_TRUE(local->m_wndFolderTree->SelectPath(path(f)));
    ASSERT_TRUE(waitForThumbnails(*list));
    EXPECT_EQ(list->CurrentFolder(), path(f));
    EXPECT_EQ(frameOfList->GetPathComboButton()->currentText(), path(f));
  }
  // One listing per selection: three selections give exactly three, so no selection lists twice.
  EXPECT_EQ(listings() - before, 3);
  // The loop ends on "two", which holds b.dwg and c.png, so there are two rows.
  EXPECT_EQ(list->List()->Model()->rowCount(), 2);
}

// Commands 57602 to 57604 are expected to be disabled while the folder list frame is active, and
// CloseFrame must leave both the view and its frame in place.
TEST_F(Panes, TheFolderListCanNotBeClosedAndSavesNothing) {
  start();
  ZkChildFrame* f = list->GetParentFrame();
  ASSERT_TRUE(f);
  frame->ActivateChildFrame(f);
  EXPECT_FALSE(frame->QueryCommand(57602).m_bEnabled);
  EXPECT_FALSE(frame->QueryCommand(57603).m_bEnabled);
  EXPECT_FALSE(frame->QueryCommand(57604).m_bEnabled);
  f->CloseFrame();
  // Running any pending deleteLater now means a frame that had been scheduled for deletion would
  // already be gone when the checks below run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame->findChild<CZarvikView*>());
  const auto frames = frame->GetChildFrames();
  EXPECT_NE(std::find(frames.begin(), frames.end(), f), frames.end());
}

// PathCount=3 with only RecentPath0 set gives three entries in the box, and the two unset ones are
// empty.
TEST_F(Panes, AddressBarGoesToExistingFoldersAndKeepsTheRecentList) {
  QDir().mkpath(path("abc"));
  QDir().mkpath(path("ab"));
  profile("[Folders]\nPathCount=3\nRecentPath0=" + path("abc").toUtf8() + "\n");
  start();
  auto* f = qobject_cast<CZarvikFrame*>(list->GetParentFrame());
  QComboBox* box = f->GetPathComboButton();
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), path("abc"));
  EXPECT_EQ(box->itemText(1), QString());
  // a prefix of a listed entry goes there but adds nothing
  box->setEditText(path("ab"));
  f->OnAddressTyped();
  EXPECT_EQ(local->m_wndFolderTree->GetSelectedPath(), path("ab"));
  // Still three entries, so going to "ab" did not add a new recent entry.
  EXPECT_EQ(box->count(), 3);
  // a folder that does not exist: message 343, nothing changes
  ZkMessageBoxRecorder rec;
  box->setEditText(path("missing"));
  f->OnAddressTyped();
  EXPECT_EQ(rec.Ids(), std::vector<unsigned>({343}));
  EXPECT_EQ(local->m_wndFolderTree->GetSelectedPath(), path("ab"));
  f->SaveRecentPaths();
  // SaveRecentPaths writes the count back unchanged: the failed address added nothing.
  EXPECT_EQ(app->GetProfileInt("Folders", "PathCount", 0), 3);
}

// Typing into the path box and pressing Return moves the tree, and the box stays visible and sized
// within 150 to 600 pixels as the list narrows.
TEST_F(Panes, PathBoxTakesWhatIsTypedAndStaysAtNarrowWidths) {
  QDir().mkpath(path("plans/2024/sub"));
  profile("[Folders]\nPathCount=1\nRecentPath0=" + path("plans/2024/sub").toUtf8() + "\n");
  start();
  frame->show();
  frame->resize(1400, 800);
  auto* f = qobject_cast<CZarvikFrame*>(list->GetParentFrame());
  QComboBox* box = f->GetPathComboButton();
  // typing a folder that begins a recent entry goes to that folder, not the entry
  box->setFocus();
  box->lineEdit()->selectAll();
  // selectAll before typing makes the keystrokes replace the recent entry rather than append to
  // it.
  QTest::keyClicks(box->lineEdit(), path("plans"));
  EXPECT_EQ(box->currentText(), path("plans"));
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(local->m_wndFolderTree->GetSelectedPath(), path("plans"));
  // The box still holds only the one recent entry, and "plans" is not added.
  EXPECT_EQ(box->count(), 1);
  // the box is shown, and can be typed in, whatever the list's width
  for (int width : {1400, 1000, 800, 700, 560}) {
    SCOPED_TRACE(width);
    // Both the window and the list frame are resized, so the frame's own width changes even if it
    // does not follow the window; the event processing and the short wait let the layout settle
    // before measuring.
    f->window()->resize(width, 800);
    f->resize(width, f->height());
    QCoreApplication::processEvents();
    QTest::qWait(20);
    EXPECT_TRUE(box->isVisible());
    EXPECT_GE(box->width(), 150);
    EXPECT_LE(box->width(), 600);
    // The box's geometry must lie fully inside the address bar, so at no width is it clipped or
    // pushed out. The x and width are printed when this fails.
    EXPECT_TRUE(f->m_wndAddressBar->rect().contains(box->geometry())) << box->geometry().x() << "," << box->geometry().width();
  }
  f->resize(1200, f->height());
  QCoreApplication::processEvents();
  // At a width of 1200 the box reaches its upper limit of 600.
  EXPECT_EQ(box->width(), 600);
}

// Each failed open must raise exactly one message box naming the file and the reason, and the
// command window must end with the same text.
TEST_F(Panes, FilesThatCanNotBeOpenedSayWhichAndWhy) {
  start();
  // The home folder is opened to 0755 so that the other user can reach locked.dwg, whose own mode
  // 0 is what denies the read.
  ASSERT_EQ(::chmod(home->path().toUtf8().constData(), 0755), 0);  // for the other user below
  QDir().mkpath(path("folder.dwg"));
  writeFile(path("locked.dwg"), "x");
  ASSERT_EQ(::chmod(path("locked.dwg").toUtf8().constData(), 0), 0);
  struct Case {
    const char* name;
    unsigned id;
    const char16_t* why;
    bool asOtherUser;
  };
  const Case cases[] = {
      {"gone.dwg", 42100, u"该文件不存在或不是普通文件", false},
      {"folder.dwg", 42100, u"该文件不存在或不是普通文件", false},
      {"locked.dwg", 41601, u"没有读取此文件的权限", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkMessageBoxRecorder rec;
    // the administrator reads every file: the locked one is tried as another user
    const bool drop = c.asOtherUser && ::geteuid() == 0;
    if (drop) ASSERT_EQ(::seteuid(65534), 0);
    ZkDocument* doc = app->OpenDocumentFile(path(c.name));
    // The id is restored right after the open, so the remaining checks and tests run as root
    // again.
    if (drop) ASSERT_EQ(::seteuid(0), 0);
    EXPECT_EQ(doc, nullptr);
    // Exactly one box, carrying the id this case expects.
    ASSERT_EQ(rec.Ids(), std::vector<unsigned>({c.id}));
    const QString text = rec.Calls()[0].text;
    EXPECT_TRUE(text.contains(path(c.name))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf16(c.why))) << text.toStdString();
    // the command window says the same
    EXPECT_EQ(frame->CommandHistory().back(), text);
  }
}

// A drawing whose name on disk is stored in GBK, not UTF-8, must open by the Unicode path shown to
// the user, with no message box.
TEST_F(Panes, AGbkNamedDrawingOpensByItsShownPath) {
  BROWSER_FIXTURES_OR_SKIP();
  start();
  // The name is built from raw bytes so that Qt does not re-encode it into UTF-8.
  const QByteArray gbk = path("").toUtf8() + "/\xC6\xBD\xC3\xE6\xCD\xBC.dwg";  // 平面图.dwg
  QFile::copy(fixturesDir() + "/drawings/dwg/example_2000.dwg", path("plain.dwg"));
  // The file is copied under an ASCII name and then renamed with the byte path through rename(2),
  // so the GBK bytes reach the disk as they are.
  ASSERT_EQ(::rename(path("plain.dwg").toUtf8().constData(), gbk.constData()), 0);
  ZkMessageBoxRecorder rec;
  ZkDocument* doc = app->OpenDocumentFile(path(QString::fromUtf8("平面图.dwg")));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(rec.Ids().empty());
  EXPECT_EQ(doc->GetPathName(), path(QString::fromUtf8("平面图.dwg")));
  ::unlink(gbk.constData());  // the temporary folder's own removal skips it
}

TEST_F(Panes, NetworkPaneLoadsTheServicePageFromTheHostTheProfileNames) {
  PageServer server;
  start();
  // Written after start(): HomeUrl, checked next, uses the host that is in the profile when it is
  // called.
  app->WriteProfileString("Options", "ServiceHost", server.host());
  auto* net = frame->findChild<CNetResView*>();
  ASSERT_TRUE(net);
  EXPECT_EQ(CNetResView::HomeUrl(), QUrl(server.host() + "/dwgservices/index.asp"));
  bool loaded = false;
  int loads = 0;
  // The handler counts every load and keeps the ok flag of the latest one.
  QObject::connect(net->m_wndBrowser, &CWebExplorer::loadFinished, [&](bool ok) { loaded = ok; ++loads; });
  ZkMessageBoxRecorder rec;
  net->CreateBrowser();
  ASSERT_TRUE(net->m_wndBrowser->IsCreated());
  // The first load may take a while, so the wait allows up to 60 seconds.
  ASSERT_TRUE(waitUntil([&] { return loads > 0; }, 60000));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(net->m_wndBrowser->Title(), QStringLiteral("zk-service"));
  EXPECT_TRUE(server.paths.contains(QStringLiteral("/dwgservices/index.asp")));
  // the toolbar's button reloads the page shown
  const int requests = int(server.paths.size());
  net->OnRefresh();
  ASSERT_TRUE(waitUntil([&] { return loads > 1; }, 60000));
  EXPECT_GT(server.paths.size(), requests);
  EXPECT_TRUE(rec.Ids().empty());
}

// When making the web view fails, one error box is shown, and later navigation, refresh and create
// calls send no request and show no further box.
TEST_F(Panes, AWebViewThatCanNotBeMadeIsReportedAndLeftAlone) {
  PageServer server;
  start();
  app->WriteProfileString("Options", "ServiceHost", server.host());
  auto* net = frame->findChild<CNetResView*>();
  ASSERT_TRUE(net);
  // The hook makes every creation attempt fail without making a real web view.
  CWebExplorer::s_createHook = [] { return false; };
  ZkMessageBoxRecorder rec;
  net->CreateBrowser();
  // The hook is cleared at once so that later code creates views normally.
  CWebExplorer::s_createHook = nullptr;
  ASSERT_EQ(rec.Calls().size(), 1u);
  EXPECT_EQ(rec.Calls().front().text, QStringLiteral("Create WebExplorer Error!"));
  EXPECT_FALSE(net->m_wndBrowser->IsCreated());
  net->NavigateHome();
  net->OnRefresh();
  net->CreateBrowser();  // once only
  // The condition is never true, so this just runs the event loop for 300 ms, giving any stray
  // request time to reach the server.
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(server.paths.isEmpty());
  EXPECT_EQ(rec.Calls().size(), 1u);
}

// The folder tree's menu, as a user works it: a right click selects the folder (the folder
// list shows it) and opens the menu; Delete moves the folder to the trash and it leaves the
// tree; Paste puts the copied file into the folder clicked.
TEST_F(Panes, FolderTreeMenuDeletesAndPastes) {
  writeFile(path("tree/gone/x.dwg"));
  QDir().mkpath(path("tree/keep"));
  writeFile(path("src/a.dwg"), "A");
  // XDG_DATA_HOME is redirected into the test home, so the trash ends up under data/Trash. The old
  // value is put back at the end of the test.
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", path("data").toUtf8());
  QDir().mkpath(path("data"));
  start();
  CFloderTree* tree = local->m_wndFolderTree;
  frame->resize(1200, 800);
  frame->show();
  ASSERT_TRUE(tree->SelectPath(path("tree")));
  tree->expand(tree->currentIndex());
  // QFileSystemModel reads folders asynchronously, so this polls up to 500 times, 10 ms apart, for
  // a non-empty rectangle and returns an empty one if none appears in time.
  auto rectOf = [&](const QString& p) {
    for (int i = 0; i < 500; ++i) {
      const QModelIndex idx = tree->FileModel()->index(p);
      if (idx.isValid()) {
        tree->scrollTo(idx);
        const QRect r = tree->visualRect(idx);
        if (!r.isEmpty()) return r;
      }
      QTest::qWait(10);
    }
    return QRect();
  };
  // The context menu runs its own nested event loop inside sendEvent, so the single-shot timer
  // armed before sending is what reads the menu's items and presses the key from inside that loop.
  auto rightClickAndPress = [&](const QString& folder, char key) {
    const QRect r = rectOf(folder);
    ASSERT_FALSE(r.isEmpty()) << folder.toStdString();
    QStringList items;
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // With no popup open, the timer does nothing, items stays empty, and the count check below
      // fails.
      if (!menu) return;
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
      QTest::keyClick(menu, key);
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(), tree->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(tree->viewport(), &e);
    // Five actions, not counting separators, are expected on the menu.
    EXPECT_EQ(items.size(), 5) << items.join(',').toStdString();
  };
  {
    // The recorder answers IDYES to the confirmation, which is expected to be message 42226.
    ZkMessageBoxRecorder yes(IDYES);
    rightClickAndPress(path("tree/gone"), 'D');
    EXPECT_EQ(yes.Ids(), std::vector<unsigned>({42226}));
  }
  EXPECT_FALSE(QFileInfo::exists(path("tree/gone")));
  EXPECT_TRUE(QFileInfo::exists(path("data/Trash/files/gone/x.dwg")));
  // The model drops the removed folder asynchronously, so this polls for up to 3 seconds.
  for (int i = 0; i < 300 && tree->FileModel()->index(path("tree/gone")).isValid(); ++i) QTest::qWait(10);
  EXPECT_FALSE(tree->FileModel()->index(path("tree/gone")).isValid());

  // Puts src/a.dwg on the clipboard for the Paste below.
  SetClipboardFiles(true, {path("src/a.dwg")});
  rightClickAndPress(path("tree/keep"), 'P');
  // The right click also selects the folder that was clicked, so the folder list moves to it.
  EXPECT_EQ(tree->GetSelectedPath(), path("tree/keep"));
  ASSERT_TRUE(waitForThumbnails(*list));
  EXPECT_EQ(list->CurrentFolder(), path("tree/keep"));
  EXPECT_TRUE(QFileInfo::exists(path("tree/keep/a.dwg")));
  EXPECT_TRUE(QFileInfo::exists(path("src/a.dwg")));  // copied, not moved
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(Panes, StartUpMakesNoWebViewUntilTheUserShowsTheNetworkPane) {
  // With this hook set, start-up shows the main window, so the panes are laid out and painted as
  // they would be for a user.
  app->m_hooks.showMainWindow = true;
  int made = 0;
  // Each creation attempt is counted and refused, so no real web view is ever made.
  CWebExplorer::s_createHook = [&] { ++made; return false; };
  ZkMessageBoxRecorder rec;
  start();
  auto* net = frame->findChild<CNetResView*>();
  ASSERT_TRUE(net);
  // start-up's events, the first paint among them
  waitUntil([] { return false; }, 500);
  EXPECT_FALSE(local->visibleRegion().isEmpty());
  EXPECT_TRUE(net->visibleRegion().isEmpty());
  EXPECT_EQ(made, 0);
  // the pane's tab brings it forward, and with it the web view
  QTabBar* tabs = nullptr;
  // Searches every tab bar for the tab whose text is resource string 155, then clicks that tab.
  for (QTabBar* bar : frame->findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i) == LoadResString(155)) tabs = bar;
  ASSERT_TRUE(tabs);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == LoadResString(155)) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
  // Bringing the pane forward must make exactly one creation attempt.
  EXPECT_TRUE(waitUntil([&] { return made == 1; }, 5000));
  EXPECT_FALSE(net->visibleRegion().isEmpty());
  CWebExplorer::s_createHook = nullptr;
}

// CFolderIconProvider wraps a source that records what it is asked. Folders of one kind reach the
// source once, a symlink counts as a kind of its own, and files never reach it at all.
TEST(FolderIcons, FoldersOfAKindAreAskedAboutOnceAndFilesNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b") && QDir(dir.path()).mkpath("c"));
  // The link points at folder a but is still asked about separately.
  ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("a")).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);
  QFile file(dir.filePath("plain.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  // A source that names what it was asked about, so each answer shows where it came from.
  struct Source : QAbstractFileIconProvider {
    QString type(const QFileInfo& info) const override {
      asked << info.fileName();
      return QStringLiteral("type of ") + info.fileName();
    }
    QIcon icon(IconType type) const override {
      asked << QString::number(int(type));
      return QAbstractFileIconProvider::icon(type);
    }
    mutable QStringList asked;
  };
  auto source = std::make_unique<Source>();
  Source* seen = source.get();
  // The provider takes ownership of the source, and seen stays valid only while shared lives.
  CFolderIconProvider shared(std::move(source));
  const struct {
    const char* name;
    const char* type;  // what the provider answers: the first of its kind's; nothing for a file
  } cases[] = {{"a", "type of a"}, {"b", "type of a"}, {"link", "type of link"}, {"c", "type of a"},
               {"plain.txt", ""}, {"plain.txt", ""}};
  // The root's fileName is empty, so the answer is "type of " and the source records "" as the
  // first thing asked.
  EXPECT_EQ(shared.type(QFileInfo(QDir::rootPath())), QStringLiteral("type of "));  // a kind of its own
  for (const auto& c : cases) EXPECT_EQ(shared.type(QFileInfo(dir.filePath(c.name))), QString(c.type)) << c.name;
  EXPECT_TRUE(shared.icon(QFileInfo(dir.filePath("plain.txt"))).isNull());
  // Three requests for the Folder icon reach the source once.
  for (int i = 0; i < 3; ++i) shared.icon(QAbstractFileIconProvider::Folder);
  // Folders and icon types once each; files never.
  EXPECT_EQ(seen->asked, (QStringList{"", "a", "link", QString::number(int(QAbstractFileIconProvider::Folder))}));

  // The icons are Qt's own for each kind; folders of a kind share one.
  const QAbstractFileIconProvider qt;
  for (const char* name : {"a", "b", "link"}) {
    const QFileInfo info(dir.filePath(name));
    EXPECT_EQ(shared.icon(info).isNull(), qt.icon(info).isNull()) << name;
    EXPECT_EQ(shared.icon(info).name(), qt.icon(info).name()) << name;
  }
  // Equal cache keys mean a and b are given the same QIcon, not two equal copies.
  EXPECT_EQ(shared.icon(QFileInfo(dir.filePath("a"))).cacheKey(), shared.icon(QFileInfo(dir.filePath("b"))).cacheKey());

  // The tree asks the shared provider, and shows folders only.
  CFloderTree tree;
  // The tree uses the process-wide Shared() provider, not the local one built above.
  EXPECT_EQ(tree.FileModel()->iconProvider(), CFolderIconProvider::Shared());
  EXPECT_FALSE(tree.FileModel()->filter() & QDir::Files);
}

TEST(FolderTree, StopsWatchingTheFileSystemWhenTheApplicationIsAboutToQuit) {
  // The inotify descriptors this process holds.
  const auto watchers = [] {
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
      n += fd.symLinkTarget().contains(QStringLiteral("inotify")) || QFile::symLinkTarget(fd.filePath()).contains(QStringLiteral("inotify"));
    return n;
  };
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
  const int before = watchers();
  CFloderTree tree;
  ASSERT_TRUE(tree.SelectPath(dir.filePath("sub")));  // reads the folders on the way: they are watched
  // Reading the folders on the way to sub opens exactly one more inotify descriptor.
  ASSERT_EQ(watchers(), before + 1);
  EXPECT_FALSE(tree.FileModel()->testOption(QFileSystemModel::DontWatchForChanges));
  // Invoking the application's aboutToQuit signal directly and synchronously makes the tree react
  // before the next line runs.
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  EXPECT_TRUE(tree.FileModel()->testOption(QFileSystemModel::DontWatchForChanges));
  // The descriptor is closed again, so the count is back where it started.
  EXPECT_EQ(watchers(), before);
}
