// The main frame's services as documents, views and long work use them, on a started application.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "AppFixture.h"
#include "ElementStatusBar.h"
#include "OdFont.h"
#include "MainFrame.h"
#include "OutputWnd.h"
#include "ResStrings.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"
#include "ZkView.h"

namespace {

// An application whose zoom-window command records that it ran.
class RecordingApp : public CZarvikApp {
 public:
  // Maps command 32798 to a counter, so a test can see that the typed command reached it.
  RecordingApp() { MapCommand(32798, [this] { ++zoomWindow; }); }
  int zoomWindow = 0;
};

class Services : public AppFixture {
 protected:
  // Replaces the fixture's app with a RecordingApp. The profile is written with the chosen tool
  // mode before InitInstance reads it, and the main window stays hidden.
  void Start(int toolMode) {
    app.reset();
    app = std::make_unique<RecordingApp>();
    app->m_hooks.programFolder = toOdString(programDir);
    app->m_hooks.showMainWindow = false;
    app->SetCommandLine({"zarvik"});
    touchFile(home->filePath("config/Quorlan/Zarvik Plus.ini"),
              QByteArray("[Options]\nApplicationToolMode=") + QByteArray::number(toolMode) + "\n");
    ASSERT_TRUE(app->InitInstance());
    frame = qobject_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
    frame->resize(1000, 700);
    cmd = frame->findChild<COutputWnd*>();
    ASSERT_TRUE(cmd);
  }
  // Valid only after Start, which is what puts a RecordingApp in app.
  RecordingApp* rec() const { return static_cast<RecordingApp*>(app.get()); }
  ZkDocument* OpenDrawing(const QString& name) {
    touchFile(path(name));
    return app->OpenDocumentByExtension(path(name));
  }
  static void Type(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
      // Maps "\r" to Return and a space to Space, and sends every other character as Key_A
      // carrying its own text.
      int key = c == u'\r' ? Qt::Key_Return : c == u' ' ? Qt::Key_Space : Qt::Key_A;
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, c == u'\r' ? QString("\r") : QString(c));
      QApplication::sendEvent(w, &e);
    }
  }
  CMainFrame* frame = nullptr;
  COutputWnd* cmd = nullptr;
};

}  // namespace

// In tool mode 1, "zoom" ended by a space starts the command, and "w" plus Enter answers its
// prompt.
TEST_F(Services, TypingZoomSpaceWEnterRunsZoomWindow) {
  Start(1);
  Type(cmd->Input(), "zoom w\r");
  EXPECT_EQ(rec()->zoomWindow, 1);
  EXPECT_FALSE(app->m_bZoomPromptPending);
  const QStringList lines = cmd->HistoryLines();
  ASSERT_GE(lines.size(), 3);
  // The line, then the normal prompt that ZOOM replaces at once, then the answer.
  EXPECT_EQ(lines[lines.size() - 3], QString::fromUtf8("命令：zoom"));
  EXPECT_EQ(lines[lines.size() - 2], QString::fromUtf8("命令："));
  EXPECT_EQ(lines.back(), LoadResString(393) + "w");
  EXPECT_EQ(cmd->PromptText(), LoadResString(389));

  // One Esc gives exactly one "*取消*".
  const int before = cmd->HistoryLines().count(LoadResString(392));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
  QApplication::sendEvent(cmd->Input(), &esc);
  EXPECT_EQ(cmd->HistoryLines().count(LoadResString(392)), before + 1);
}

TEST_F(Services, ACharacterTypedInAViewLandsInTheInputLine) {
  Start(0);
  ZkDocument* doc = OpenDrawing("plan.dwg");
  ASSERT_TRUE(doc);
  ZkView* view = frame->GetActiveView();
  ASSERT_TRUE(view);
  Type(view, "z");
  EXPECT_EQ(cmd->Input()->text(), "z");
  EXPECT_EQ(cmd->Input()->Buffer().Text(), "z");
}

// Three windows are open, the folder list and two drawings, yet the count is 2. The list is still
// found even after a drawing takes its title.
TEST_F(Services, ChildFrameListKnowsTheFolderListByKindNotTitle) {
  Start(1);
  frame->SendCommand(57600);  // New: the folder list
  ASSERT_TRUE(OpenDrawing("a.dwg"));
  ZkDocument* b = OpenDrawing("b.dwg");
  ASSERT_TRUE(b);
  frame->GetActiveChildFrame()->SetFrameTitle(LoadResString(307));  // a drawing titled like the list
  frame->UpdateChildFrameList();
  EXPECT_EQ(frame->ChildFrameCount(), 2);
  EXPECT_TRUE(frame->FileListFrame() && frame->FileListFrame()->IsFolderListFrame());
}

TEST_F(Services, EmptyStatusTextShowsReadyInBothModes) {
  for (int mode : {0, 1}) {
    Start(mode);
    EXPECT_TRUE(frame->SetStatusText(QString()));
    EXPECT_EQ(frame->StatusText(), QString::fromUtf8("就绪")) << mode;
    // Restarting the fixture between modes gives the next Start a clean home and program folder.
    TearDown();
    SetUp();
  }
}

// While a ZkBusyGuard holds the document and frame, SetStatusText pumps events. A posted click is
// dropped, a posted key is handled, and a close makes SetStatusText return false. The objects are
// deleted only after the guard ends.
TEST_F(Services, LongWorkDropsClicksHonoursTheQuitAfterwardsAndDestroysNothingEarly) {
  Start(0);  // the ribbon pumps under status texts
  ZkDocument* doc = OpenDrawing("long.dwg");
  ASSERT_TRUE(doc);
  QPointer<ZkDocument> docAlive(doc);
  QPointer<CMainFrame> frameAlive(frame);
  QPushButton button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  button.resize(50, 20);
  button.show();
  int keys = 0;
  QObject::connect(cmd->Input(), &QLineEdit::textEdited, [&] { ++keys; });

  bool stopped = false;
  {
    ZkBusyGuard busy({doc, frame});
    QPoint c(10, 10);
    QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, c, button.mapToGlobal(c),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, c, button.mapToGlobal(c),
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(cmd->Input(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_TRUE(frame->SetStatusText("working 1"));
    EXPECT_EQ(clicks, 0) << "a click during long work is lost";
    EXPECT_EQ(cmd->Input()->text(), "a") << "a key press is processed";

    // The user closes the main window (Alt+F4) in the middle of the work.
    QCoreApplication::postEvent(frame, new QCloseEvent);
    // Tries up to five status updates for the posted close to be seen.
    for (int step = 0; step < 5 && !stopped; ++step) stopped = !frame->SetStatusText("working 2");
    EXPECT_TRUE(stopped) << "the work is told to stop";
    EXPECT_TRUE(docAlive && frameAlive) << "nothing is destroyed while the work runs";
  }
  // The work has ended: the quit is still asked for and the close goes ahead now.
  EXPECT_TRUE(ZkQuitRequested());
  // Runs the deletions that deleteLater queued during the work.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(docAlive) << "the document closes once the work is over";
}

// In tool mode 1 one pane shows both texts, so coordinates replace the status text.
TEST_F(Services, ClassicStatusAndCoordinatesShareOnePane) {
  Start(1);
  frame->SetStatusText("status");
  frame->SetCoordinateText("1.0, 2.0");
  EXPECT_EQ(frame->StatusText(), "1.0, 2.0");
}

// SetProgressPos(101) is ignored and 60 stays. When the bar has too little free width,
// ShowProgress(true) adds nothing and positions go nowhere.
TEST_F(Services, RibbonProgressNeedsRoomAndIgnoresPositionsAbove100) {
  Start(0);
  frame->show();
  frame->resize(1000, 700);
  frame->ShowProgress(true);
  ASSERT_TRUE(frame->ProgressVisible());
  frame->SetProgressPos(60);
  frame->SetProgressPos(101);
  EXPECT_EQ(frame->ProgressPos(), 60);
  // Too narrow a status bar: showing adds no element.
  frame->ShowProgress(false);
  EXPECT_FALSE(frame->ProgressVisible());
  auto* bar = frame->findChild<zw::ElementStatusBar*>();
  ASSERT_TRUE(bar);
  // Shrinks the bar so that exactly 10 pixels stay free, below the 20 the assert allows.
  bar->resize(bar->width() - bar->freeWidth() + 10, bar->height());
  ASSERT_LT(bar->freeWidth(), 20);
  frame->ShowProgress(true);
  EXPECT_FALSE(frame->ProgressVisible());
  frame->SetProgressPos(30);  // no element: nothing to move
  EXPECT_FALSE(frame->ProgressVisible());
}

// Copies the fixture font into the program's Fonts folder as "TXT.SHX" and skips the test when the
// fixture is absent. Once ExitInstance runs, the font services are gone.
TEST_F(Services, DrawingTextFindsShapeFontsInTheProgramFontsFolder) {
  const QString txt = QStringLiteral(ZARVIK_FIXTURES_DIR "/shx/unifont/txt.shx");
  if (!QFile::exists(txt)) GTEST_SKIP() << "fixtures absent: " << txt.toStdString();
  QDir().mkpath(programDir + "/Fonts");
  ASSERT_TRUE(QFile::copy(txt, programDir + "/Fonts/TXT.SHX"));
  Start(1);
  ASSERT_TRUE(odFontServices());
  // A style naming the font in another case and with a Windows path still gets it.
  OdTextStyleFonts fonts = odFontServices()->styleFonts(u"C:\\fonts\\txt", OdString());
  EXPECT_TRUE(fonts.fontFound);
  app->ExitInstance();
  EXPECT_EQ(odFontServices(), nullptr);
  app.reset();
}
