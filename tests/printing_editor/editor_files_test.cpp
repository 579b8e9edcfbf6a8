// The editor and files: Save As writes the working copy safely, every fixture survives a
// trip through the editor, and Cancel or OK never touch the caller's table.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

#include "OdPsPlotStyleServicesImpl.h"
#include "PsSpinEdit.h"
#include "PsTableEditorDlg.h"
#include "PsTableFile.h"
#include "PsTbEditFormViewPage.h"
#include "ZkFileDialog.h"
#include "ZkMessageBox.h"
#include "editor_env.h"

namespace fs = std::filesystem;

namespace {

// Answers the save dialog with a typed name, recording what it was asked.
struct SaveAnswer {
  // The last call the hook received, kept so a test can check the proposed path and filters.
  ZkSaveDialogCall asked;
  QString typed;
  ZkSaveDialogHook previous;
  explicit SaveAnswer(QString name) : typed(std::move(name)) {
    // The lambda captures this, so the object must outlive every save dialog opened while it is
    // installed; each dialog gets typed as the user's answer, and the destructor puts back the
    // hook it replaced.
    previous = ZkSetSaveDialogHook([this](ZkSaveDialogCall& call) {
      asked = call;
      return std::optional<QString>(typed);
    });
  }
  ~SaveAnswer() { ZkSetSaveDialogHook(previous); }
};

}  // namespace

TEST(EditorFiles, SaveAsWritesTheEditedCopyUnderTheChosenName) {
  // The dot in the folder name checks that only the file's suffix is dropped from the proposed
  // name: the expected proposal is dir/mono, not a name cut at the folder's dot.
  QTemporaryDir dir(QDir::tempPath() + "/zk.ps.XXXXXX");  // a "." in the folder name
  auto t = colorTable();
  CPsTableEditorDlg dlg;
  dlg.SetFileName(dir.filePath("mono.ctb"));
  ASSERT_TRUE(dlg.SetTable(t.get()));
  dlg.show();
  CPsTbEditFormViewPage* page = dlg.formViewPage();
  page->styleList()->setCurrentRow(9);
  page->screeningEdit()->setText("40");
  // "plain" has no suffix, and the file is then read from plain.ctb, so saving adds the table
  // type's suffix.
  SaveAnswer answer(dir.filePath("plain"));
  ASSERT_TRUE(page->SaveTableAs());
  EXPECT_EQ(answer.asked.proposedPath, dir.filePath("mono"));
  EXPECT_EQ(answer.asked.filters, QStringList{"Color-Dependent Style Table Files (*.ctb)"});
  QString why;
  auto back = PsReadTableFile(dir.filePath("plain.ctb"), &why);
  ASSERT_TRUE(back) << why.toStdString();
  EXPECT_TRUE(sameText(*back, *dlg.GetTable()));
  EXPECT_EQ(valuesOf(*back, 9).m_nScreening, 40);
  // The caller's table is the editor's to change only through OK.
  EXPECT_EQ(valuesOf(*t, 9).m_nScreening, 100);

  // An independent reader sees the edit.
  QProcess py;
  // The script exits with 3 when ezdxf cannot be imported, which turns into a skip below; it
  // prints the screen value of style 10, the style named Color_10, which is row 9 in the editor.
  py.start("/usr/bin/python3", {"-c",
                       "import sys\ntry:\n from ezdxf.addons import acadctb\nexcept ImportError:\n sys.exit(3)\n"
                       "print(acadctb.load(sys.argv[1])[10].screen)",
                       dir.filePath("plain.ctb")});
  // A timeout, an interpreter that will not start, or exit code 3 skip the test; any other failure
  // reaches the output check and fails it.
  if (!py.waitForFinished(60000) || py.exitCode() == 3 || py.error() == QProcess::FailedToStart) {
    GTEST_SKIP() << "python3 with ezdxf is not here to read the file back";
  }
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "40");
}

TEST(EditorFiles, AFailedSaveNamesTheFileAndLeavesWhatWasThere) {
  QTemporaryDir dir;
  auto t = namedTable({"Thin"});
  // The target is a folder, and a folder that is a file: both writes fail.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.stb"));
  // A regular file used as the parent folder makes notafolder/x.stb impossible to create.
  QFile plainFile(dir.filePath("notafolder"));
  ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
  plainFile.write("keep");
  plainFile.close();
  for (const QString& target : {dir.filePath("taken.stb"), dir.filePath("notafolder/x.stb")}) {
    SCOPED_TRACE(target.toStdString());
    ZkMessageBoxRecorder messages;
    // Each failed write must show exactly one message, id 41902, and its text must contain the
    // target path.
    EXPECT_FALSE(PsWriteTableFile(*t, target));
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].id, 41902u);
    EXPECT_TRUE(messages.Calls()[0].text.contains(target));
  }
  EXPECT_TRUE(QFileInfo(dir.filePath("taken.stb")).isDir());
  QFile again(dir.filePath("notafolder"));
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), "keep");
  // Only the two entries made above may remain, so a failed write leaves no partial or temporary
  // file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
}

TEST(EditorFiles, EveryFixtureGoesThroughTheEditorUnchanged) {
  // ZARVIK_FIXTURES_DIR comes from the build; without the folder the test skips.
  const fs::path folder = fs::path(ZARVIK_FIXTURES_DIR) / "plotstyles";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no plot-style fixtures at " << folder;
  QTemporaryDir out;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const QString path = QString::fromStdString(entry.path().string());
    // Files with other suffixes are neither checked nor counted.
    if (!path.endsWith(".ctb") && !path.endsWith(".stb")) continue;
    SCOPED_TRACE(path.toStdString());
    ++files;
    QString why;
    auto table = PsReadTableFile(path, &why);
    ASSERT_TRUE(table) << why.toStdString();
    CPsTableEditorDlg dlg;
    dlg.SetFileName(path);
    ASSERT_TRUE(dlg.SetTable(table.get()));
    dlg.show();
    // Walk every style: loading must write nothing.
    for (int row = 0; row < dlg.formViewPage()->styleList()->count(); ++row)
      dlg.formViewPage()->styleList()->setCurrentRow(row);
    // Each fixture gets its own name, so copies never overwrite one another.
    SaveAnswer answer(out.filePath(QString("copy%1").arg(files)));
    ASSERT_TRUE(dlg.formViewPage()->SaveTableAs());
    // The editor saves under the typed name plus the suffix for the table type: ctb when the ACI
    // table is available, stb otherwise.
    const QString written = ZkWithDefaultSuffix(answer.typed, table->isAciTableAvailable() ? "ctb" : "stb");
    auto back = PsReadTableFile(written, &why);
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_TRUE(sameText(*back, *table));
    // The editor's copy writes the file back as it came, byte for byte.
    QFile a(path), b(written);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Comparing raw bytes is stricter than sameText: it also catches changes in the head or in the
    // compressed stream.
    EXPECT_TRUE(a.readAll() == b.readAll());
    dlg.close();
  }
  // At least five fixtures are required, so a near-empty folder fails instead of passing with
  // nothing checked.
  EXPECT_GE(files, 5);
}

TEST(EditorFiles, TheSheetWorksOnACopy) {
  auto t = namedTable({"Thin"});
  CPsTableEditorDlg empty;
  // A null table is refused and leaves GetTable empty.
  EXPECT_FALSE(empty.SetTable(nullptr));
  EXPECT_FALSE(empty.GetTable());

  CPsTableEditorDlg dlg;
  ASSERT_TRUE(dlg.SetTable(t.get()));
  dlg.show();
  dlg.formViewPage()->styleList()->setCurrentRow(1);
  dlg.formViewPage()->penEdit()->setText("9");
  dlg.formViewPage()->AddStyle("Added");
  // After reject, the caller's table still has its 2 styles and pen -1; GetTable returns the
  // working copy with both edits.
  dlg.reject();
  EXPECT_EQ(valuesOf(*t, 1).m_nPhysicalPenNumber, -1);
  EXPECT_EQ(t->plotStyleCount(), 2u);
  OdPsPlotStyleTablePtr edited = dlg.GetTable();
  EXPECT_EQ(valuesOf(*edited, 1).m_nPhysicalPenNumber, 9);
  EXPECT_EQ(edited->plotStyleCount(), 3u);
  // "Added" is found as "added", so name lookup ignores case.
  EXPECT_TRUE(edited->findPlotStyleByName("added"));
}
