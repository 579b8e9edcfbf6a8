// Save As of image documents: the proposed name and the extension rule, the overwrite
// question on the final name, the five formats read back by ImageMagick, failed writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ImageSaveAs.h"
#include "QtTestEnv.h"
#include "ResStrings.h"
#include "ZkFileDialog.h"
#include "ZkMessageBox.h"
#include "image_test_support.h"

namespace {

// Only the last path component loses its extension. Dots in folder names such as "a.b" or ".cache"
// stay. "photo.tar.jpg" loses everything from the first dot of the file name, and a name with no
// dot comes back unchanged.
TEST(ImageSaveAs, NamesWorkOnTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* proposed;
  };
  const Case proposals[] = {
      {"D:\\pic\\photo.jpg", "D:\\pic\\photo"},
      {"D:\\a.b\\c.png", "D:\\a.b\\c"},
      {"/home/u/.cache/x.png", "/home/u/.cache/x"},
      {"/home/u/photo.tar.jpg", "/home/u/photo"},
      {"/home/u/noext", "/home/u/noext"},
  };
  for (const Case& c : proposals) EXPECT_EQ(imagesave::ProposedName(QString::fromUtf8(c.path)), QString::fromUtf8(c.proposed)) << c.path;
}

// The name the dialog's answer becomes, through the dialog a user types into.
TEST(ImageSaveAs, TheFormatsExtensionIsAddedToANameWithoutOne) {
  // filter is the 1-based position among the five dialog filters. The hook turns it into the
  // 0-based filterIndex.
  struct Case {
    const char* typed;
    int filter;  // 1 to 5
    const char* written;
    const char* mime;
  };
  const Case cases[] = {
      {"D:\\pic\\photo", 4, "D:\\pic\\photo.png", "image/png"},
      {"D:\\out\\pic.jpg", 4, "D:\\out\\pic.jpg", "image/png"},     // a '.' in the name: kept as typed
      {"D:\\my.files\\pic", 3, "D:\\my.files\\pic.gif", "image/gif"},  // a '.' in a folder does not count
      {"/home/u/.cache/x", 1, "/home/u/.cache/x.bmp", "image/bmp"},
      {"/tmp/a", 2, "/tmp/a.jpg", "image/jpeg"},
      {"/tmp/a", 5, "/tmp/a.tif", "image/tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The hook stands in for the dialog. It checks that there are five filters with BMP first and
    // preselected, then picks a filter and returns the name as though a user had typed it.
    ZkSetSaveDialogHook([&](ZkSaveDialogCall& call) -> std::optional<QString> {
      EXPECT_EQ(call.filters.size(), 5);
      EXPECT_EQ(call.filters.value(0), QStringLiteral("BMP format (*.bmp)"));
      EXPECT_EQ(call.filterIndex, 0);  // BMP preselected
      call.filterIndex = c.filter - 1;
      return QString::fromUtf8(c.typed);
    });
    QString name = QStringLiteral("/x/y.png"), mime;
    ASSERT_TRUE(imagesave::PromptSaveImageAs(61441, name, mime));
    // The chosen format's extension is added only when the file name itself has no dot. The MIME
    // type always follows the chosen filter, so "pic.jpg" keeps its name but is written as
    // image/png.
    EXPECT_EQ(name, QString::fromUtf8(c.written));
    EXPECT_EQ(mime, QString::fromUtf8(c.mime));
  }
  ZkSetSaveDialogHook(nullptr);
}

// With PNG chosen, the typed "x" becomes x.png, which already exists. The overwrite question
// (41901) must therefore name x.png. Answering No makes the prompt return false, and answering Yes
// returns the existing path with image/png.
TEST(ImageSaveAs, OverwriteQuestionSeesTheFinalName) {
  ImageTestApp t;
  QTemporaryDir dir;
  const QString existing = dir.filePath("x.png");
  // Creates an empty file so that x.png exists before the prompt.
  QFile(existing).open(QIODevice::WriteOnly);
  std::vector<ZkSaveDialogCall> calls;
  ZkSetSaveDialogHook([&](ZkSaveDialogCall& call) -> std::optional<QString> {
    calls.push_back(call);
    // Index 3 is the fourth filter, the same PNG entry that filter 4 selects in the previous test.
    call.filterIndex = 3;  // PNG, whose extension names the existing file
    return dir.filePath("x");
  });
  QString name = dir.filePath("photo.jpg"), mime;
  {
    ZkMessageBoxRecorder answers(IDNO);
    EXPECT_FALSE(imagesave::PromptSaveImageAs(61441, name, mime));
    ASSERT_EQ(answers.Ids(), std::vector<unsigned>{41901});
    EXPECT_TRUE(answers.Calls()[0].text.contains(QStringLiteral("x.png")));
  }
  // The dialog was shown once and was offered the current name with its extension removed, under
  // the title string 61441.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].proposedPath, dir.filePath("photo"));
  EXPECT_EQ(calls[0].title, LoadResString(61441));
  {
    ZkMessageBoxRecorder answers(IDYES);
    EXPECT_TRUE(imagesave::PromptSaveImageAs(61441, name, mime));
  }
  EXPECT_EQ(name, existing);
  EXPECT_EQ(mime, QStringLiteral("image/png"));
  ZkSetSaveDialogHook(nullptr);
}

// Skipped when identify is missing. Each of the kFormatCount formats, looked up 1-based through
// FormatAt, writes a 37x23 gradient. The file is then read back for its format name, width and
// height, and the folder is checked for a leftover ".tmp" file.
TEST(ImageSaveAs, EachFormatIsReadBackByImageMagick) {
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick's identify is not installed";
  QTemporaryDir dir;
  QImage picture(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 10, 128));
  const char* expected[] = {"BMP", "JPEG", "GIF", "PNG", "TIFF"};
  for (int i = 1; i <= imagesave::kFormatCount; ++i) {
    const imagesave::Format& f = imagesave::FormatAt(i);
    SCOPED_TRACE(f.mimeType);
    const QString path = dir.filePath("out") + QLatin1String(f.extension);
    QString reason;
    ASSERT_TRUE(imagesave::WriteImage(picture, QString::fromLatin1(f.mimeType), path, &reason)) << reason.toStdString();
    const QString info = magick(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    // (ImageMagick names BMP files of the Windows 3 form "BMP3")
    EXPECT_TRUE(info.startsWith(QLatin1String(expected[i - 1]))) << info.toStdString();
    // "%m %w %h" prints the format name, then the width and the height, so a correct file ends in
    // " 37 23".
    EXPECT_TRUE(info.endsWith(QLatin1String(" 37 23"))) << info.toStdString();
    // no temporary file is left beside it
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp")).size(), 0);
  }
}

// Each failure returns false and shows exactly one message (41603). Its text holds the path with
// native separators and the reason string for the case. The bytes of old.png survive the two
// failed writes aimed at it.
TEST(ImageSaveAs, FailedWritesNameTheFileAndTheReasonAndKeepTheOldFile) {
  ImageTestApp t;
  QTemporaryDir dir;
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString old = dir.filePath("old.png");
  {
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content");
  }
  // A plain file named afile, so that "afile/x.png" has a file where a folder should be.
  QFile(dir.filePath("afile")).open(QIODevice::WriteOnly);
  struct Case {
    const char* name;
    QString mime, path;
    unsigned reasonId;
  };
  // MIME types are matched case-sensitively, so "image/PNG" fails with the same reason (41604) as
  // an unknown type. A missing folder and a folder that is a file both give 41606.
  const Case cases[] = {
      {"no encoder", QStringLiteral("image/x-none"), old, 41604},
      {"wrong case of a MIME type", QStringLiteral("image/PNG"), old, 41604},
      {"missing folder", QStringLiteral("image/png"), dir.filePath("missing/x.png"), 41606},
      {"folder is a file", QStringLiteral("image/png"), dir.filePath("afile/x.png"), 41606},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkMessageBoxRecorder rec;
    EXPECT_FALSE(imagesave::WriteImageOrReport(picture, c.mime, c.path));
    ASSERT_EQ(rec.Ids(), std::vector<unsigned>{41603});
    EXPECT_TRUE(rec.Calls()[0].text.contains(QDir::toNativeSeparators(c.path)));
    EXPECT_TRUE(rec.Calls()[0].text.contains(LoadResString(c.reasonId)));
  }
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old content"));
  // A null picture writes nothing either.
  ZkMessageBoxRecorder rec;
  // A null picture is refused with reason 41605 instead of being written.
  EXPECT_FALSE(imagesave::WriteImageOrReport(QImage(), QStringLiteral("image/png"), old));
  EXPECT_TRUE(rec.Calls().at(0).text.contains(LoadResString(41605)));
}

}  // namespace
