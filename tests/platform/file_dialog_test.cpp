// Save dialogs: the suffix rule works on the name part only, and the overwrite question
// sees the final name; file dialogs speak the interface's language.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTreeView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtTestEnv.h"
#include "ZkFileDialog.h"
#include "ZkMessageBox.h"

TEST(SaveDialog, SuffixAndExtensionWorkOnTheNamePartOnly) {
  const struct {
    const char *path, *withSuffix, *withoutExtension;
  } cases[] = {
      {"site", "site.dwg", "site"},
      {"/home/u/.cache/x", "/home/u/.cache/x.dwg", "/home/u/.cache/x"},
      {"/home/u/.cache/x.png", "/home/u/.cache/x.png", "/home/u/.cache/x"},
      {"D:\\a.b\\c", "D:\\a.b\\c.dwg", "D:\\a.b\\c"},
      {"D:\\tables\\mono.ctb", "D:\\tables\\mono.ctb", "D:\\tables\\mono"},
      {"/a/.hidden", "/a/.hidden.dwg", "/a/.hidden"},
      {"/a/b.tar.gz", "/a/b.tar.gz", "/a/b.tar"},
      {"/a/", "/a/", "/a/"},
  };
  for (const auto& c : cases) {
    // Puts the input path into each failure message, since the table has no case numbers.
    SCOPED_TRACE(c.path);
    // ".cache" and "a.b" are folders, so their dots do not count, and ".hidden" gets the suffix; a
    // path ending in a separator has an empty name part and passes through both helpers unchanged.
    EXPECT_EQ(ZkWithDefaultSuffix(QString::fromUtf8(c.path), "dwg"), QString::fromUtf8(c.withSuffix));
    EXPECT_EQ(ZkWithoutExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.withoutExtension));
  }
  // A backslash counts as a separator, so the name part starts after the last one.
  EXPECT_EQ(ZkFileNamePart("D:\\a.b\\c.png"), "c.png");
  EXPECT_EQ(ZkFileNamePart("/x/y"), "y");
}

TEST(SaveDialog, TheOverwriteQuestionSeesTheNameWithItsSuffix) {
  QTemporaryDir dir;
  // Only site.dwg exists, not plain "site", so a question can come only from checking the name
  // after the suffix is added.
  QFile existing(dir.filePath("site.dwg"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  // The hook's answer replaces the dialog's and lacks the suffix; the returned previous hook is
  // put back at the end.
  auto previous = ZkSetSaveDialogHook([&](ZkSaveDialogCall&) { return std::optional<QString>(dir.filePath("site")); });
  ZkSaveDialogCall call;
  call.defaultSuffix = "dwg";
  {
    // Every message box is answered No and recorded; then no name comes back, and exactly one
    // question names "site.dwg".
    ZkMessageBoxRecorder no(IDNO);
    EXPECT_FALSE(ZkGetSaveFileName(nullptr, call));
    ASSERT_EQ(no.Calls().size(), 1u);
    EXPECT_TRUE(no.Calls()[0].text.contains("site.dwg"));
  }
  {
    // Answering Yes returns the suffixed name.
    ZkMessageBoxRecorder yes(IDYES);
    EXPECT_EQ(ZkGetSaveFileName(nullptr, call).value_or(""), dir.filePath("site.dwg"));
  }
  // A new name is not asked about; Cancel gives nothing.
  ZkSetSaveDialogHook([&](ZkSaveDialogCall&) { return std::optional<QString>(dir.filePath("other")); });
  {
    // other.dwg does not exist, so the name comes back with its suffix and no box is shown.
    ZkMessageBoxRecorder none;
    EXPECT_EQ(ZkGetSaveFileName(nullptr, call).value_or(""), dir.filePath("other.dwg"));
    EXPECT_TRUE(none.Calls().empty());
  }
  // An empty optional from the hook acts as Cancel.
  ZkSetSaveDialogHook([](ZkSaveDialogCall&) { return std::optional<QString>(); });
  EXPECT_FALSE(ZkGetSaveFileName(nullptr, call));
  ZkSetSaveDialogHook(previous);
}

// The dialog's file list shows dates in the interface's language, whatever the system
// locale (a C locale wrote "Mar 5, 2026"-style English dates).
TEST(FileDialog, DatesAndFolderTypesFollowTheInterfaceLanguage) {
  // The current default locale is copied here and restored at the end, because setDefault changes
  // it for the whole process.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QTemporaryDir dir;
  QFile file(dir.filePath("a.dwg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A fixed time lets the expected text be built from the same QDateTime.
  const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
  file.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

  QFileDialog dlg(nullptr, "t");
  // The list is read from the dialog's QTreeView, which only Qt's own dialog has, so the option
  // must be set.
  ZkPrepareFileDialog(dlg);
  EXPECT_TRUE(dlg.testOption(QFileDialog::DontUseNativeDialog));
  dlg.setDirectory(dir.path());
  auto* list = dlg.findChild<QTreeView*>();
  ASSERT_TRUE(list);
  QString shown, folderType;
  // The file system model fills in through events, so events are pumped for up to five seconds
  // until both cells are found.
  QDeadlineTimer deadline(5000);
  while ((shown.isEmpty() || folderType.isEmpty()) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QAbstractItemModel* m = list->model();
    for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
      const QString name = m->index(r, 0, list->rootIndex()).data().toString();
      // QFileSystemModel's columns are name, size, type and date modified, so column 3 is the date
      // and column 2 the folder's type.
      if (name == "a.dwg") shown = m->index(r, 3, list->rootIndex()).data().toString();
      if (name == "sub") folderType = m->index(r, 2, list->rootIndex()).data().toString();
    }
  }
  EXPECT_EQ(shown.toStdString(), QLocale().toString(when, QLocale::ShortFormat).toStdString());
  // The shown date must also differ from the C locale's text.
  EXPECT_NE(shown.toStdString(), QLocale::c().toString(when, QLocale::ShortFormat).toStdString());
  EXPECT_EQ(folderType, QStringLiteral("文件夹"));  // Qt's own text is the English "Folder"
  QLocale::setDefault(previous);
}
