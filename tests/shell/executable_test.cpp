// The program as a user starts it: a complete start-up with -exit, and the missing companion.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
const QString kBin = QStringLiteral(ZARVIK_BINARY_DIR);

struct RunResult {
  int exitCode = -1;
  QByteArray err;
};

// Starts the program offscreen with its config and runtime folders inside home, so each run reads
// and writes only that test's profile and socket folder.
RunResult runZarvik(const QString& program, const QStringList& args, const QTemporaryDir& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  p.setProcessEnvironment(env);
  p.start(program, args);
  RunResult r;
  // After 30 seconds the process is killed and the result keeps exitCode -1 with empty stderr, so
  // any check on exit code 0 fails.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crash reports -2 rather than whatever exitCode() holds, so it can never pass as a clean
  // exit.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.err = p.readAllStandardError();
  return r;
}
}  // namespace

TEST(Executable, ExitSwitchEndsAfterACompleteStartUp) {
  QTemporaryDir home;
  // Both spellings share one home, so the second run starts with the profile the first one wrote.
  for (const char* sw : {"-exit", "-EXIT"}) {
    const RunResult r = runZarvik(kBin + "/zarvik", {sw}, home);
    EXPECT_EQ(r.exitCode, 0) << sw << r.err.constData();
    // No numbered message may reach stderr during a normal start-up.
    EXPECT_FALSE(r.err.contains("message ")) << r.err.constData();
  }
}

TEST(Executable, AnExitLeavesTheProfileWrittenAndTheInstanceSocketGone) {
  QTemporaryDir home;
  const RunResult r = runZarvik(kBin + "/zarvik", {"-exit"}, home);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The folder list remembers its folder as it closes at exit.
  QFile ini(home.filePath("config/Quorlan/Zarvik Plus.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("LastDir=/"));
  // The single-instance socket (in XDG_RUNTIME_DIR while the program runs) is released.
  for (const QString& name : QDir(home.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    // lstat judges each entry itself without following links, so a leftover socket is seen as a
    // socket.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(home.filePath(name)).constData(), &st), 0);
    EXPECT_FALSE(S_ISSOCK(st.st_mode)) << name.toStdString();
  }
}

TEST(Executable, ExitSwitchInBothInterfaceModes) {
  for (const char* mode : {"0", "1", "x"}) {
    // A fresh home per mode, with the profile written before start-up, so each run reads only its
    // own ApplicationToolMode value.
    QTemporaryDir home;
    QDir().mkpath(home.filePath("config/Quorlan"));
    QFile ini(home.filePath("config/Quorlan/Zarvik Plus.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("[Options]\nApplicationToolMode=") + mode + "\n");
    ini.close();
    const RunResult r = runZarvik(kBin + "/zarvik", {"-exit"}, home);
    EXPECT_EQ(r.exitCode, 0) << mode << r.err.constData();
  }
}

TEST(Executable, MissingCompanionEndsWithMessage383) {
  QTemporaryDir home;
  // A copy of the program in a folder without the companion.
  const QString copy = home.filePath("zarvik");
  ASSERT_TRUE(QFile::copy(kBin + "/zarvik", copy));
  // The copy takes the original's permissions so it can still be run.
  QFile::setPermissions(copy, QFile::permissions(kBin + "/zarvik"));
  const RunResult r = runZarvik(copy, {"-exit"}, home);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains("message 383: "));
}
