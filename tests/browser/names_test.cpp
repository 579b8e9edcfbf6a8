// File names that are not UTF-8 (GBK, as archives from Windows unpack): listed by the text
// they show as, and opened, previewed, copied and deleted by their real bytes.
#include <QListView>
#include <QTest>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BrowserTestUtil.h"
#include "ClipboardFiles.h"
#include "FilesListCtrl.h"
#include "OdFileName.h"
#include "OdStreamBuf.h"
#include "PreviewDIB.h"
#include "ZkFileName.h"
#include "ZkMessageBox.h"

namespace {

// 工程 and 平面图 in the Chinese Windows code page (bytes that are no UTF-8).
const QByteArray kFolderGbk("\xB9\xA4\xB3\xCC");
const QByteArray kNameGbk("\xC6\xBD\xC3\xE6\xCD\xBC.dwg");
const QString kFolderText = QString::fromUtf8("工程");
const QString kNameText = QString::fromUtf8("平面图.dwg");

void writeBytes(const QByteArray& path, const QByteArray& data) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, data.constData(), std::size_t(data.size())), data.size());
  ::close(fd);
}

QByteArray readBytes(const QByteArray& path) {
  QByteArray out;
  const int fd = ::open(path.constData(), O_RDONLY);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, qsizetype(n));
  ::close(fd);
  return out;
}

QList<QByteArray> entries(const QByteArray& folder) {
  QList<QByteArray> names;
  if (DIR* d = ::opendir(folder.constData())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names << QByteArray(e->d_name);
    ::closedir(d);
  }
  return names;
}

}  // namespace

TEST(FileNames, TextOfBytesAndBytesOfText) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"plain.dwg", "plain.dwg"},
      {"\xE5\x9B\xBE\xE7\xBA\xB8.dwg", "图纸.dwg"},      // UTF-8 stays
      {"\xC6\xBD\xC3\xE6\xCD\xBC.dwg", "平面图.dwg"},  // GBK decoded
      {"\xCD\xBC\xD6\xBD.dwg", "\xCD\xBC\xD6\xBD.dwg"},  // GBK that is UTF-8 too reads as UTF-8
      {"\xFF\xFE.dwg", "\xEF\xBF\xBD\xEF\xBF\xBD.dwg"},  // neither: replacement characters
  };
  for (const Case& c : cases) EXPECT_EQ(odFileNameText(c.bytes), c.text) << c.bytes;
  QTemporaryDir dir;
  const QByteArray root = dir.path().toUtf8();
  ASSERT_EQ(::mkdir((root + "/" + kFolderGbk).constData(), 0755), 0);
  writeBytes(root + "/" + kFolderGbk + "/" + kNameGbk, "x");
  const QString shown = dir.path() + "/" + kFolderText + "/" + kNameText;
  EXPECT_EQ(ZkNativePath(shown), root + "/" + kFolderGbk + "/" + kNameGbk);
  // a new name in a resolved folder stays as written
  EXPECT_EQ(ZkNativePath(dir.path() + "/" + kFolderText + "/new.dwg"), root + "/" + kFolderGbk + "/new.dwg");
  EXPECT_TRUE(ZkIsFile(shown));
  EXPECT_TRUE(ZkIsDir(dir.path() + "/" + kFolderText));
  EXPECT_TRUE(ZkReadFailure(shown).isEmpty());
  // the kit's streams open it by the same bytes
  auto s = OdFileStream::open(OdString(shown.toStdU16String()));
  EXPECT_EQ(s->length(), 1u);
  // URLs carry the bytes for other programs, and come back to the shown path
  const QUrl url = ZkFileUrl(shown);
  EXPECT_TRUE(url.toEncoded().endsWith("/%B9%A4%B3%CC/%C6%BD%C3%E6%CD%BC.dwg")) << url.toEncoded().toStdString();
  EXPECT_EQ(ZkPathOfUrl(url), shown);
  std::filesystem::remove_all(root.toStdString());
}

TEST(FileNames, GbkNamedDrawingIsListedPreviewedOpenedCopiedAndDeleted) {
  BROWSER_FIXTURES_OR_SKIP();
  QTemporaryDir dir, data;
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  const QByteArray root = dir.path().toUtf8();
  ASSERT_EQ(::mkdir((root + "/" + kFolderGbk).constData(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/out").constData(), 0755), 0);
  const QByteArray drawing = readAll(fixturesDir() + "/drawings/dwg/example_2000.dwg");
  ASSERT_FALSE(drawing.isEmpty());
  writeBytes(root + "/" + kFolderGbk + "/" + kNameGbk, drawing);
  const QString folder = dir.path() + "/" + kFolderText;
  const QString shown = folder + "/" + kNameText;

  FakeHost host;
  CZarvikView view;
  view.resize(800, 500);
  view.show();
  view.BrowseFolder(folder);
  ASSERT_TRUE(waitForThumbnails(view));
  // listed by its readable name, with its drawing's preview
  ASSERT_EQ(view.List()->Model()->rowCount(), 1);
  EXPECT_EQ(view.List()->Model()->Record(0)->strName, kNameText);
  EXPECT_EQ(view.List()->Model()->Record(0)->nSize, quint64(drawing.size()));
  CPreviewDIB preview;
  preview.Load(shown);
  EXPECT_FALSE(preview.Picture().isNull());
  // a double click opens it
  QAbstractItemView* v = view.List()->ActiveView();
  const QPoint at = v->visualRect(view.List()->Model()->index(0, 0)).center();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(host.opened, QStringList({shown}));
  // copied through the clipboard as other programs see it, and pasted by its bytes
  QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
  const ClipboardFileList list = ReadClipboardFiles();
  EXPECT_EQ(list.paths, QStringList({shown}));
  view.BrowseFolder(dir.path() + "/out");
  QTest::keyClick(view.List()->ActiveView(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(entries(root + "/out"), QList<QByteArray>({kNameGbk}));
  // deleted to the trash by its bytes
  view.BrowseFolder(folder);
  ASSERT_TRUE(waitForThumbnails(view));
  view.List()->SelectOnly(0);
  ZkMessageBoxRecorder yes(IDYES);
  QTest::keyClick(view.List()->ActiveView(), Qt::Key_Delete);
  EXPECT_TRUE(entries(root + "/" + kFolderGbk).isEmpty());
  EXPECT_EQ(entries(data.path().toUtf8() + "/Trash/files"), QList<QByteArray>({kNameGbk}));
  const QList<QByteArray> infos = entries(data.path().toUtf8() + "/Trash/info");
  ASSERT_EQ(infos.size(), 1);
  const QByteArray infoPath = readBytes(data.path().toUtf8() + "/Trash/info/" + infos.front());
  EXPECT_TRUE(infoPath.contains("Path=" + (root + "/" + kFolderGbk + "/" + kNameGbk).toPercentEncoding("/") + "\n"))
      << infoPath.toStdString();
  if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
  // by bytes: the temporary folders' own removal skips names that are not UTF-8
  std::filesystem::remove_all(root.toStdString());
  std::filesystem::remove_all(data.path().toStdString());
}
