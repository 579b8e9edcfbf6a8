// Command routing, documents and frames, the busy guard and the pump.
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include "QtTestEnv.h"
#include "ZkApplication.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocTemplate.h"
#include "ZkDocument.h"
#include "ZkFirstPaint.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"
#include "ZkView.h"
#include "StatusFunctions.h"

namespace {
// Each handler appends its label, so the log records which handler ran and in what order; SetUp
// clears it.
std::vector<QString> g_log;

// The update rule for 4 has no handler, so the routing test expects 4 checked but disabled.
struct TestView : ZkView {
  TestView() {
    MapCommand(1, [] { g_log.push_back("view 1"); });
    MapUpdate(4, [](ZkCmdUI* ui) { ui->SetCheck(1); });  // update rule without a handler
    MapCommand(6, [] { g_log.push_back("view 6"); });
    MapUpdate(6, [](ZkCmdUI* ui) { ui->SetCheck(1); });  // a check mark only: the handler keeps it enabled
  }
};
// The view answers 1 first, so "doc 1" never appears; 2 is disabled by its update rule, yet
// sending it still logs "doc 2", so SendCommand does not check update rules.
struct TestDoc : ZkDocument {
  TestDoc() {
    MapCommand(1, [] { g_log.push_back("doc 1"); });
    MapCommand(2, [] { g_log.push_back("doc 2"); });
    MapUpdate(2, [](ZkCmdUI* ui) { ui->Enable(false); });
  }
  // A path ending in "bad" fails to open, which the failed-open test uses.
  bool OnOpenDocument(const QString& path) override { return !path.endsWith("bad"); }
};
struct TestFrame : ZkChildFrame {
  // The range handler gets the id, so sending 12 logs "frame 12"; 99 has no handler anywhere.
  TestFrame() { MapCommandRange(10, 19, [](unsigned id) { g_log.push_back(QString("frame %1").arg(id)); }); }
};
struct TestMain : ZkFrameWnd {
  // Both the main frame and the application map 3, and the log shows "main 3", so the frame is
  // asked before the application.
  TestMain() { MapCommand(3, [] { g_log.push_back("main 3"); }); }
  // Stores the text and reports failure once quit is set, so ShowStatusText can be seen to return
  // 0.
  bool SetStatusText(const QString& t) override { status = t; return !quit; }
  QString status;
  bool quit = false;
};
struct TestApp : ZkApplication {
  TestApp() : ZkApplication("test") { MapCommand(3, [] { g_log.push_back("app 3"); }); MapCommand(5, [] { g_log.push_back("app 5"); }); }
};

class Framework : public ::testing::Test {
 protected:
  // The main frame is set before any document opens, so opened documents get child frames in it.
  // The template builds document, frame and view from the three factories, and an empty a.dwg
  // gives openings a real file.
  void SetUp() override {
    g_log.clear();
    main = new TestMain;
    app.SetMainWnd(main);
    tpl = new ZkDocTemplate(130, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; });
    app.AddDocTemplate(tpl);
    QFile f(dir.filePath("a.dwg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void TearDown() override {
    // Deferred deletes are flushed so frames and documents closed during the test are gone before
    // the next one. The quit request is cleared because it stays in force once posted. Tests that
    // null main make the delete do nothing.
    delete main;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZkResetQuitRequest();
  }
  TestApp app;
  TestMain* main = nullptr;
  ZkDocTemplate* tpl = nullptr;
  QTemporaryDir dir;
};
}  // namespace

TEST_F(Framework, CommandsRouteViewDocumentFrameMainApplication) {
  // Without a document only the main frame and the application answer.
  EXPECT_FALSE(main->SendCommand(1));
  EXPECT_TRUE(main->SendCommand(3));
  EXPECT_FALSE(main->QueryCommand(1).m_bEnabled);

  ASSERT_TRUE(tpl->OpenDocumentFile(dir.filePath("a.dwg")));
  // The log is "main 3" from before the opening, then one label per id: view, document, main
  // frame, application, frame range.
  for (unsigned id : {1u, 2u, 3u, 5u, 12u}) EXPECT_TRUE(main->SendCommand(id)) << id;
  EXPECT_EQ(g_log, (std::vector<QString>{"main 3", "view 1", "doc 2", "main 3", "app 5", "frame 12"}));

  struct Case { unsigned id; bool enabled; int check; };
  // The cases trace the rules: 99 has nothing, so it is disabled and unchecked; 4 has only an
  // update rule, so it is checked but disabled; 6 is enabled by its handler and checked by its
  // rule.
  for (const Case& c : {Case{1, true, 0}, Case{2, false, 0}, Case{4, false, 1}, Case{6, true, 1}, Case{12, true, 0}, Case{99, false, 0}}) {
    const ZkCmdUI ui = main->QueryCommand(c.id);
    EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
    EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
  }
  // Actions follow the update state.
  QAction* one = main->CommandAction(1, "one");
  QAction* two = main->CommandAction(2, "two");
  QAction* four = main->CommandAction(4, "four");
  QAction* none = main->CommandAction(99, "none");
  // Copies each query result onto the actions made by CommandAction.
  main->UpdateCommandUI();
  EXPECT_TRUE(one->isEnabled());
  EXPECT_FALSE(two->isEnabled());
  EXPECT_TRUE(four->isChecked());
  EXPECT_FALSE(four->isEnabled());
  EXPECT_FALSE(none->isEnabled());
}

TEST_F(Framework, FailedOpenLeavesNothingAndCloseRemovesDocument) {
  // A failed open returns nullptr and leaves neither a document nor a child frame behind.
  EXPECT_EQ(tpl->OpenDocumentFile(dir.filePath("x.bad")), nullptr);
  EXPECT_TRUE(tpl->GetDocuments().empty());
  EXPECT_TRUE(main->GetChildFrames().empty());

  ZkDocument* doc = tpl->OpenDocumentFile(dir.filePath("a.dwg"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetTitle(), "a.dwg");
  // "./a.dwg" is cleaned to the open file, while "A.dwg", differing only in case, names another
  // file.
  EXPECT_EQ(app.FindOpenDocument(dir.filePath("./a.dwg")), doc);
  EXPECT_EQ(app.FindOpenDocument(dir.filePath("A.dwg")), nullptr);  // another file here
  ASSERT_EQ(main->GetChildFrames().size(), 1u);
  EXPECT_EQ(main->GetActiveDocument(), doc);
  // true means the frame closed at once, so the document leaves the template and no frame is
  // active.
  EXPECT_TRUE(main->GetChildFrames().front()->CloseFrame());
  EXPECT_TRUE(tpl->GetDocuments().empty());
  EXPECT_EQ(main->GetActiveChildFrame(), nullptr);
}

TEST_F(Framework, BusyDocumentClosesOnlyAfterTheWorkEnds) {
  ZkDocument* doc = tpl->OpenDocumentFile(dir.filePath("a.dwg"));
  ASSERT_TRUE(doc);
  ZkChildFrame* frame = main->GetChildFrames().front();
  {
    // While the guard lives the document is busy: close requests are put off and run when the
    // guard is destroyed.
    ZkBusyGuard busy{doc};
    EXPECT_FALSE(frame->CloseFrame());  // put off
    EXPECT_EQ(tpl->GetDocuments().size(), 1u);
    EXPECT_FALSE(app.CloseAllDocuments(false));
    main->close();  // the main frame waits too, and asks the work to stop
    EXPECT_TRUE(ZkQuitRequested());
    // Once a quit is requested the pump returns false.
    EXPECT_FALSE(PumpPendingMessages());
    EXPECT_EQ(tpl->GetDocuments().size(), 1u);
  }
  EXPECT_TRUE(tpl->GetDocuments().empty());  // the close ran when the guard ended
  EXPECT_TRUE(ZkQuitRequested());
}

TEST_F(Framework, PumpDropsMouseButtonsKeepsKeysAndNeverRunsInsidePaint) {
  struct Sink : QWidget {
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
  } sink;
  // Each call posts one mouse press and one key press to the sink.
  auto post = [&] {
    QCoreApplication::postEvent(&sink, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&sink, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  };
  post();
  {
    // Inside a paint scope the pump returns true but dispatches nothing, so the key waits.
    ZkPaintScope painting;
    EXPECT_TRUE(PumpPendingMessages());
    EXPECT_EQ(sink.keys, 0);  // nothing dispatched inside a paint
  }
  // Outside the scope the key is delivered and the mouse press is dropped.
  EXPECT_TRUE(PumpPendingMessages());
  EXPECT_EQ(sink.keys, 1);
  EXPECT_EQ(sink.presses, 0);
  // After the quit request every pump returns false, until TearDown resets it.
  ZkPostQuitMessage(0);
  EXPECT_FALSE(PumpPendingMessages());
  EXPECT_FALSE(PumpPendingMessages());  // the request stays in force
}

TEST_F(Framework, StatusFunctionsReachTheMainFrameOrDoNothing) {
  // The frame accepts the text, so the call returns 1; string 122 is the same text the
  // string-table test reads.
  EXPECT_EQ(ShowStatusTextId(122), 1);
  EXPECT_EQ(main->status, QString::fromUtf8("就绪"));
  // With quit set, SetStatusText returns false and ShowStatusText reports 0.
  main->quit = true;
  EXPECT_EQ(ShowStatusText(QString("x")), 0);
  // With no main window the status calls return 1 and change nothing, so status still holds "x".
  app.SetMainWnd(nullptr);
  EXPECT_EQ(ShowStatusText(QString("y")), 1);
  EXPECT_EQ(ShowCoordinateText(QString("y")), 1);
  WriteCommandHistory(QString("z"));
  EXPECT_EQ(main->status, "x");
}

TEST(MessageBox, RecorderSeesIdTextAndAnswers) {
  // Every box is answered No; ZkMessageBoxId records id 383 with its text from the table, and a
  // plain text box records id 0.
  ZkMessageBoxRecorder rec(IDNO);
  EXPECT_EQ(ZkMessageBoxId(383, MB_YESNO), IDNO);
  EXPECT_EQ(ZkMessageBox("plain"), IDNO);
  ASSERT_EQ(rec.Calls().size(), 2u);
  EXPECT_EQ(rec.Ids(), (std::vector<unsigned>{383, 0}));
  EXPECT_TRUE(rec.Calls()[0].text.startsWith(QString::fromUtf8("找不到Trellup.exe")));
  // A yes/no/cancel question is answered Yes by default.
  EXPECT_EQ(ZkDefaultAnswer(MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
}

TEST_F(Framework, ExitInstanceDestroysDocumentsBeforeItReturns) {
  struct Tracked : TestDoc {
    explicit Tracked(bool* gone) : m_gone(gone) {}
    ~Tracked() override { *m_gone = true; }
    bool* m_gone;
  };
  bool gone = false;
  // The factory writes through gone, so the document's destruction shows in the test.
  auto* t = new ZkDocTemplate(130, [&] { return new Tracked(&gone); }, [] { return new TestFrame; }, [] { return new TestView; });
  app.AddDocTemplate(t);
  ASSERT_TRUE(t->OpenDocumentFile(dir.filePath("a.dwg")));
  app.ExitInstance();
  EXPECT_TRUE(gone);  // so whatever shuts down after the framework finds no document alive
  EXPECT_EQ(app.GetMainWnd(), nullptr);
  // ExitInstance has destroyed the main window, so main is cleared to keep TearDown from deleting
  // it twice.
  main = nullptr;
}

TEST_F(Framework, AnExitThatEndsTheProcessClosesAndWritesEverythingButLeavesTheWindow) {
  // What a document remembers as it closes must be in the file before the process ends.
  struct Remembering : TestDoc {
    // The destructor writes to the profile, so the file check shows that closing happened before
    // the write to disk.
    ~Remembering() override { ZkGetApp()->WriteProfileString("Folders", "LastDir", "/somewhere"); }
  };
  auto* t = new ZkDocTemplate(130, [] { return new Remembering; }, [] { return new TestFrame; }, [] { return new TestView; });
  app.AddDocTemplate(t);
  const QString ini = dir.filePath("profile.ini");
  // The profile is loaded from the temporary folder, so the write lands in a file the test can
  // read.
  app.Profile().Load(ini);
  ASSERT_TRUE(t->OpenDocumentFile(dir.filePath("a.dwg")));
  app.SetEndProcessAtExit(true);

  app.ExitInstance();
  EXPECT_TRUE(t->GetDocuments().empty());
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("LastDir=/somewhere"));
  // The window is left to the end of the process (this program owns no clipboard here).
  EXPECT_EQ(app.GetMainWnd(), main);

  // Without it, the same exit takes the window down.
  app.SetEndProcessAtExit(false);
  // With the flag off, the same call destroys the main window too.
  app.ExitInstance();
  EXPECT_EQ(app.GetMainWnd(), nullptr);
  main = nullptr;
}

TEST_F(Framework, WorkHeldUntilTheMainWindowIsFirstPainted) {
  // Nothing held: the caller does the work itself.
  EXPECT_FALSE(app.DeferUntilPainted(main, [] { g_log.push_back("unheld"); }));

  // From here, work for main is queued until its first paint, and DeferUntilPainted returns true
  // for each queued piece.
  app.HoldUntilPainted(main);
  auto* gone = new QObject;
  for (const char* name : {"first", "second"})
    EXPECT_TRUE(app.DeferUntilPainted(main, [name] { g_log.push_back(name); }));
  EXPECT_TRUE(app.DeferUntilPainted(gone, [] { g_log.push_back("context gone"); }));
  // The context is deleted before anything runs, so its work is dropped and the log later holds
  // only "first" and "second".
  delete gone;
  QCoreApplication::processEvents();
  EXPECT_TRUE(g_log.empty());  // not shown, not painted: everything waits

  main->resize(200, 100);
  main->show();
  // Showing the window brings the first paint, which releases the queued work in order.
  ASSERT_TRUE(QTest::qWaitFor([&] { return g_log.size() >= 2; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(g_log, (std::vector<QString>{"first", "second"}));
  // After the first paint nothing is held any more.
  EXPECT_FALSE(app.DeferUntilPainted(main, [] {}));
}

TEST_F(Framework, AWindowNeverPaintedLetsItsHeldWorkGoAfterASecond) {
  // The window is never shown, so only the time limit releases the work.
  app.HoldUntilPainted(main);  // never shown
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(app.DeferUntilPainted(main, [] { g_log.push_back("late"); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_log.empty(); }, 5000));
  // 50 ms of slack for timer accuracy.
  EXPECT_GE(t.elapsed(), ZkFirstPaint::kLongestWaitMs - 50);
  EXPECT_EQ(g_log, std::vector<QString>{"late"});
}

TEST_F(Framework, HeldWorkIsDroppedWhenAQuitCameFirst) {
  app.HoldUntilPainted(main);
  EXPECT_TRUE(app.DeferUntilPainted(main, [] { g_log.push_back("late"); }));
  // A quit posted before the first paint drops the held work, so the paint later runs nothing.
  ZkPostQuitMessage(0);
  main->resize(200, 100);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  // Gives queued work 50 ms to run before the log is checked.
  QTest::qWait(50);
  EXPECT_TRUE(g_log.empty());
}
