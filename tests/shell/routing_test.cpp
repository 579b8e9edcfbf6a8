// Routing of paths by extension, already open documents and the command line.
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

#include "AppFixture.h"
#include "FullCommandLineInfo.h"
#include "MainFrame.h"
#include "ZkChildFrame.h"
#include "ZkDocTemplate.h"
#include "ZkDocument.h"
#include "ZkView.h"
#include "ZkMessageBox.h"
#include "ZkSingleInstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace {
// Starts the application fully before each routing test and keeps its main frame, whose command
// history the tests read. The frame is never shown.
class Routing : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
  }
  // Returns null for a null document, so a failed open matches the "none" slot of the table at
  // index 0.
  ZkDocTemplate* templateOf(ZkDocument* d) const { return d ? d->GetDocTemplate() : nullptr; }
  CMainFrame* frame = nullptr;
};
}  // namespace

TEST_F(Routing, ByExtensionAsATable) {
  struct Case {
    const char* file;
    int tpl;  // 0 none, 1 drawing, 2 raster image, 3 Photoshop
  };
  // The expectations show that a suffix need not be a complete known one: "c.dw" and "d.d" reach
  // the drawing template. "m.tiff.bak" and a file with no suffix reach none, and upper-case
  // suffixes route like lower-case ones.
  const Case cases[] = {
      {"a.DWG", 1}, {"b.dxf", 1}, {"c.dw", 1}, {"d.d", 1}, {"e.JPEG", 2}, {"f.jfif", 2}, {"g.tif", 2},
      {"h.psd", 3}, {"i.PSD", 3}, {"j.txt", 0}, {"k.pdf", 0}, {"noextension", 0}, {"m.tiff.bak", 0},
  };
  ZkDocTemplate* templates[] = {nullptr, app->m_pDwgTemplate, app->m_pImageTemplate, app->m_pPsdTemplate};
  for (const Case& c : cases) {
    const QString p = path(c.file);
    touchFile(p);
    // Records the history length before this case, so only the lines this open added are counted.
    // For example, "a.DWG" adds 2 lines (the open line and the version line) and "j.txt" adds 1.
    const int before = int(frame->CommandHistory().size());
    ZkDocument* doc = app->OpenDocumentFile(p);
    EXPECT_EQ(templateOf(doc), templates[c.tpl]) << c.file;
    if (doc) {
      EXPECT_EQ(doc->GetPathName(), p) << c.file;
    }
    // The command-window line is written whatever the outcome (a drawing adds its version line).
    const auto& history = frame->CommandHistory();
    // ASSERT ends the test on a miscount before the search below runs over a wrongly sized range.
    ASSERT_EQ(int(history.size()), before + (c.tpl == 1 ? 2 : 1)) << c.file;
    // Searching from begin() + before limits the match to this case's own lines.
    EXPECT_TRUE(std::find(history.begin() + before, history.end(), QString::fromUtf8("打开文件<%1>").arg(p)) != history.end())
        << c.file;
  }
}

// Opening a file that is already open returns null and only activates that file's window. Two
// paths name the same file after "." and ".." are folded and symbolic links are followed.
TEST_F(Routing, OpenPathOnlyActivatesItsWindowComparedCanonically) {
  touchFile(path("x.dwg"));
  touchFile(path("X.dwg"));
  touchFile(path("y.dwg"));
  // On Unix QFile::link makes a symbolic link. If the link cannot be made the test stops, because
  // the link case depends on it.
  ASSERT_TRUE(QFile::link(path("x.dwg"), path("link.dwg")));
  ZkDocument* x = app->OpenDocumentByExtension(path("x.dwg"));
  ASSERT_TRUE(x);
  ZkDocument* y = app->OpenDocumentByExtension(path("y.dwg"));
  ASSERT_TRUE(y);
  // The most recently opened document is the active one. x becoming active after the null return
  // below shows the repeat open only switched windows.
  EXPECT_EQ(frame->GetActiveDocument(), y);
  // The same file again, by another spelling of its path: only its window comes forward.
  EXPECT_EQ(app->OpenDocumentByExtension(path("sub/../x.dwg")), nullptr);
  EXPECT_EQ(frame->GetActiveDocument(), x);
  EXPECT_EQ(app->OpenDocumentByExtension(path("link.dwg")), nullptr);
  // Still two documents: neither other spelling added one.
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments().size(), 2u);
  // "X.dwg" is another file on this system and opens as one.
  ZkDocument* upper = app->OpenDocumentByExtension(path("X.dwg"));
  ASSERT_TRUE(upper);
  EXPECT_NE(upper, x);
  // A third document exists, counting "X.dwg" apart from "x.dwg".
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments().size(), 3u);
}

// While its file is being read, the document asks to open that same file again. The nested request
// must open nothing, and the template ends with one document.
TEST_F(Routing, SameFileAskedForWhileItOpensOpensOnce) {
  // A document whose reading lets user input through asks for its own file again.
  struct Reentrant : ZkDocument {
    bool OnOpenDocument(const QString& p) override {
      inner = ZarvikApp()->OpenDocumentByExtension(p);
      return true;
    }
    ZkDocument* inner = nullptr;
  };
  Reentrant* made = nullptr;
  // Template 130 makes Reentrant documents. The factory stores each new one in made, captured by
  // reference, so the test can compare it with what the open returned.
  auto* tpl = new ZkDocTemplate(
      130, [&] { return made = new Reentrant; }, [] { return new ZkChildFrame; }, [] { return new ZkView; });
  app->AddDocTemplate(tpl);
  // Installing this as the drawing template sends ".dwg" paths to it, as the check doc == made
  // confirms.
  app->m_pDwgTemplate = tpl;
  touchFile(path("r.dwg"));
  ZkDocument* doc = app->OpenDocumentByExtension(path("r.dwg"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc, made);
  // The nested request returned null because the outer open had not finished, and only one
  // document was ever made.
  EXPECT_EQ(made->inner, nullptr);
  EXPECT_EQ(tpl->GetDocuments().size(), 1u);
}

// The table shows the parsing rules. Switches ignore case ("-EXIT", "-Exit"). A -s value is
// attached, so "-Sfoo" gives "foo", the last -s wins, and a bare "-s" gives an empty value.
// "-exitnow" is not "-exit", and unknown switches are skipped. After "-pt" only the first name is
// a file, and a leading "/" still means a file.
TEST(CommandLine, SwitchesAsATable) {
  struct Case {
    QStringList args;
    bool exit;
    QString s;
    ZkCommandLineInfo::ShellCommand cmd;
    QStringList files;
  };
  using C = ZkCommandLineInfo;
  const Case cases[] = {
      {{}, false, "", C::FileNew, {}},
      {{"-exit"}, true, "", C::FileNew, {}},
      {{"-EXIT", "a.dwg"}, true, "", C::FileOpen, {"a.dwg"}},
      {{"a.dwg", "-Sfoo"}, false, "foo", C::FileOpen, {"a.dwg"}},
      {{"-sfoo", "-sbar"}, false, "bar", C::FileNew, {}},
      {{"-s", "-Exit"}, true, "", C::FileNew, {}},
      {{"-exitnow"}, false, "", C::FileNew, {}},
      {{"-dde"}, false, "", C::FileDDE, {}},
      {{"-frob", "b.dxf", "c.png"}, false, "", C::FileOpen, {"b.dxf", "c.png"}},
      {{"-pt", "a.dwg", "printer"}, false, "", C::FilePrintTo, {"a.dwg"}},
      {{"/abs/path.dwg"}, false, "", C::FileOpen, {"/abs/path.dwg"}},
  };
  for (const Case& c : cases) {
    // Each case uses a new application, so no parse result carries into the next one. "zarvik" is
    // put in front as the program name.
    CZarvikApp app;
    app.SetCommandLine(QStringList{"zarvik"} + c.args);
    CFullCommandLineInfo info;
    app.ParseCommandLine(info);
    const QString label = c.args.join(' ');
    EXPECT_EQ(info.m_bExit, c.exit) << label.toStdString();
    EXPECT_EQ(info.m_strSValue, c.s) << label.toStdString();
    EXPECT_EQ(info.m_nShellCommand, c.cmd) << label.toStdString();
    EXPECT_EQ(info.m_fileNames, c.files) << label.toStdString();
  }
}

using SingleInstance = AppFixture;

// Starts the real binary a second time. It hands its file to this running instance and exits 0,
// and the file then opens here.
TEST_F(SingleInstance, SecondProcessHandsItsPathToTheFirst) {
  ASSERT_TRUE(app->InitInstance());
  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
  ASSERT_TRUE(frame);
  const QString file = path("handed.dwg");
  touchFile(file);

  // The second process runs offscreen with the fixture home as its runtime folder and its own
  // config folder. It returns the exit code, or -1 after a crash, which never equals the expected
  // 0.
  auto runSecond = [&](const QStringList& args) {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", home->path());
    env.insert("XDG_CONFIG_HOME", home->filePath("config2"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(home->path());
    second.start(QStringLiteral(ZARVIK_BINARY_DIR) + "/zarvik", args);
    EXPECT_TRUE(second.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // Our event loop must run for the hand-over to be answered.
    while (second.state() != QProcess::NotRunning && t.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      second.waitForFinished(10);
    }
    // One more turn delivers anything queued just as the child ended, such as the open that the
    // received path starts.
    QCoreApplication::processEvents();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  };

  EXPECT_EQ(runSecond({"handed.dwg"}), 0);  // a relative path, made absolute by the sender
  // ASSERT makes sure element 0 exists before it is read on the next line.
  ASSERT_EQ(app->m_pDwgTemplate->GetDocuments().size(), 1u);
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments()[0]->GetPathName(), file);
  EXPECT_TRUE(frame->CommandHistory().contains(QString::fromUtf8("打开文件<%1>").arg(file)));

  // A start without files only brings the first forward; nothing more opens.
  EXPECT_EQ(runSecond({}), 0);
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments().size(), 1u);
  // The folder list opened at start-up is still the only one: a hand-over with no files does not
  // open another.
  EXPECT_EQ(app->m_pBrowseTemplate->GetDocuments().size(), 1u);
}

// A plain file left where the server's socket belongs must not stop Listen. A client whose request
// does not parse is then dropped without pathsReceived ever firing.
TEST(SingleInstanceSocket, StaleSocketIsReclaimedAndBadRequestsDropped) {
  QTemporaryDir dir;
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  const QString name = "zk-test-instance";
  touchFile(ZkSingleInstance::ServerName(name));  // left over by an instance that ended badly
  ZkSingleInstance first(name);
  ASSERT_TRUE(first.Listen());
  QStringList got;
  int calls = 0;
  QObject::connect(&first, &ZkSingleInstance::pathsReceived, [&](const QStringList& p) { got = p, ++calls; });

  // A client that sends garbage is cut off and delivers nothing.
  QLocalSocket bad;
  bad.connectToServer(ZkSingleInstance::ServerName(name));
  ASSERT_TRUE(bad.waitForConnected(2000));
  bad.write("ZKV1\xff\xff\xff\xff", 8);
  bad.flush();
  // Twenty event turns of up to 10 ms give the server time to read and reject the bytes.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(calls, 0);
}

// A second start hands its file over only to the instance on its own display, whether or
// not the session has a runtime folder; without one the socket lives in a folder of the
// temporary folder that only the user may enter.
TEST(SingleInstanceSocket, SecondStartOnAnotherDisplayKeepsItsFiles) {
  // Each case sets this process's display, temp folder and runtime folder before the server name
  // is computed, so the name reflects that environment.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString tmp = home.filePath("tmp");
  ASSERT_TRUE(QDir().mkpath(tmp));
  touchFile(home.filePath("given.dwg"));
  struct Case {
    const char* name;
    bool runtimeDir;
    const char* firstDisplay;
    const char* secondDisplay;
    bool handed;
  };
  const Case cases[] = {
      {"same display", true, ":71", ":71", true},
      {"screen number of the same display", true, ":71", ":71.0", true},
      {"another display", true, ":71", ":72", false},
      {"same display, no runtime folder", false, ":71", ":71", true},
      {"another display, no runtime folder", false, ":71", ":72", false},
  };
  const QByteArray savedDisplay = qgetenv("DISPLAY"), savedRuntime = qgetenv("XDG_RUNTIME_DIR"),
                   savedTmp = qgetenv("TMPDIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("DISPLAY", c.firstDisplay);
    qputenv("TMPDIR", tmp.toUtf8());
    if (c.runtimeDir) qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    else qunsetenv("XDG_RUNTIME_DIR");
    const QString socket = ZkSingleInstance::ServerName(QStringLiteral("ZarvikViewerClass"));
    ASSERT_FALSE(socket.isEmpty());
    if (!c.runtimeDir) {
      // With no runtime folder, the socket lies in a "zarvik-" folder under TMPDIR, and that
      // folder grants no read or search permission to group or others.
      EXPECT_TRUE(socket.startsWith(tmp + "/zarvik-")) << socket.toStdString();
      EXPECT_EQ(QFileInfo(QFileInfo(socket).path()).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther), 0);
    }
    // Listens under the same name the started binary is expected to reach when the displays match.
    ZkSingleInstance first(QStringLiteral("ZarvikViewerClass"));
    ASSERT_TRUE(first.Listen());
    QStringList got;
    QObject::connect(&first, &ZkSingleInstance::pathsReceived, [&](const QStringList& p) { got = p; });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // ":71.0" is a screen of display ":71" and is expected to reach the same server. ":72" is
    // expected not to.
    env.insert("DISPLAY", c.secondDisplay);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp);
    if (c.runtimeDir) env.insert("XDG_RUNTIME_DIR", home.path());
    else env.remove("XDG_RUNTIME_DIR");
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(home.path());
    // Started on its own display it runs as an instance of its own and ends at once.
    second.start(QStringLiteral(ZARVIK_BINARY_DIR) + "/zarvik", {"given.dwg", "-exit"});
    ASSERT_TRUE(second.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // Waits up to 30 seconds, pumping events so that a hand-over can be served.
    while (second.state() != QProcess::NotRunning && t.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      second.waitForFinished(10);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(second.state(), QProcess::NotRunning);
    // The relative "given.dwg" arrives as an absolute path, made from the second process's working
    // folder.
    EXPECT_EQ(got, c.handed ? QStringList{home.filePath("given.dwg")} : QStringList{});
  }
  // qgetenv gives a null array for an unset variable, so such a variable is unset again rather
  // than set to empty.
  auto restore = [](const char* name, const QByteArray& v) { v.isNull() ? qunsetenv(name) : qputenv(name, v); };
  restore("DISPLAY", savedDisplay);
  restore("XDG_RUNTIME_DIR", savedRuntime);
  restore("TMPDIR", savedTmp);
}

// The key of the display: screens of one display agree, the Wayland display counts, and
// what is not safe in a file name is replaced.
TEST(SingleInstanceSocket, DisplayKeyAsATable) {
  struct Case {
    const char* wayland;
    const char* x;
    const char* session;
    const char* key;
  };
  // Screen numbers are dropped (":0.1" becomes ":0"), and Wayland and X displays are joined by
  // "+". "/" and spaces become "_". Without a display, a session id gives "session" plus the id,
  // and with nothing at all the key is "nodisplay".
  const Case cases[] = {
      {nullptr, ":0", nullptr, ":0"},
      {nullptr, ":0.1", nullptr, ":0"},
      {nullptr, "localhost:10.0", nullptr, "localhost:10"},
      {"wayland-0", ":1", nullptr, "wayland-0+:1"},
      {"/run/user/5/w 1", nullptr, nullptr, "_run_user_5_w_1"},
      {nullptr, nullptr, "c7", "sessionc7"},
      {nullptr, nullptr, nullptr, "nodisplay"},
  };
  const QByteArray saved[3] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("XDG_SESSION_ID")};
  const char* names[3] = {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_ID"};
  for (const Case& c : cases) {
    const char* values[3] = {c.wayland, c.x, c.session};
    // A null entry unsets its variable, so each case sees only its own values.
    for (int i = 0; i < 3; ++i) values[i] ? qputenv(names[i], values[i]) : qunsetenv(names[i]);
    EXPECT_EQ(ZkSingleInstance::DisplayKey(), QString::fromUtf8(c.key)) << c.key;
  }
  for (int i = 0; i < 3; ++i) saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
}

// A request is built and then parsed from growing prefixes, the way bytes arrive on a socket.
TEST(SingleInstanceSocket, RequestReadingAsItArrives) {
  using P = ZkSingleInstance::Parse;
  const QStringList paths = {"/a/b.dwg", QString::fromUtf8("/中文/c.dxf")};
  const QByteArray req = ZkSingleInstance::BuildRequest(paths);
  QStringList got;
  // Every strict prefix, the empty one included, asks for more, so the reader can retry as data
  // comes in.
  for (qsizetype n = 0; n < req.size(); ++n) EXPECT_EQ(ZkSingleInstance::ParseRequest(req.left(n), &got), P::NeedMore) << n;
  EXPECT_EQ(ZkSingleInstance::ParseRequest(req, &got), P::Done);
  EXPECT_EQ(got, paths);
  // An empty path list makes a valid request. Parsing it leaves got empty even though got held two
  // paths before, so the output is replaced, not appended to.
  EXPECT_EQ(ZkSingleInstance::ParseRequest(ZkSingleInstance::BuildRequest({}), &got), P::Done);
  EXPECT_TRUE(got.isEmpty());
  // Even one byte past a complete request makes it bad.
  EXPECT_EQ(ZkSingleInstance::ParseRequest(req + "x", &got), P::Bad);
  EXPECT_EQ(ZkSingleInstance::ParseRequest("ZKV2", &got), P::Bad);
  EXPECT_EQ(ZkSingleInstance::ParseRequest(QByteArray("ZKV1\x01\x00\x10\x00", 8), &got), P::Bad);  // over the limit
}
