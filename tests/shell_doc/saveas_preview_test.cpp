// The preview of a Save As copy: drawn from the drawing by the program, at the stored
// preview's size, in the view's colours, and read back as the folder list reads it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTabBar>
#include <filesystem>

#include "AppFixture.h"
#include "DwgDoc.h"
#include "DwgPreview.h"
#include "DwgPreviewRenderer.h"
#include "DwgViewer.h"
#include "OdDwgWriter.h"
#include "PreviewDIB.h"
#include "SaveDialogPlayer.h"
#include "ZkMessageBox.h"

namespace {

const std::filesystem::path kDrawings = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings";

// One red line from (0, 0) to (200, 100).
const QByteArray kOneLine =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n11\n200\n21\n100\n31\n0\n0\nENDSEC\n0\nEOF\n";

class SaveAsPreview : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(app->InitInstance());
    odDwgRegisterWriter();  // the real writer: other tests install stand-ins
  }
  CDwgDoc* open(const QString& file) { return dynamic_cast<CDwgDoc*>(app->OpenDocumentFile(file)); }
  // Saves the document as the dialog's row and returns the copy's preview as the folder list reads it.
  CPreviewDIB saveAs(CDwgDoc& doc, int row, const QString& name) {
    DialogPlayer player;
    player.typed = path(name);
    player.row = row;
    ZkMessageBoxRecorder boxes;
    EXPECT_TRUE(doc.DoSave(QString(), true)) << name.toStdString();
    EXPECT_TRUE(boxes.Ids().empty());
    CPreviewDIB preview;
    preview.Load(path(name));
    return preview;
  }
};

// The box of pixels that differ from the picture's corner (the background).
QRect drawnBox(const QImage& img) {
  const QRgb bg = img.pixel(0, 0);
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != bg) box |= QRect(x, y, 1, 1);
  return box;
}

bool drawnIn(const QImage& img, const QRect& r) {
  const QRgb bg = img.pixel(0, 0);
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) != bg) return true;
  return false;
}

// Bits per pixel of the stored bitmap.
int bitDepth(const CPreviewDIB& p) {
  return p.m_bitmap.size() > 16 ? static_cast<unsigned char>(p.m_bitmap[14]) : 0;
}

}  // namespace

TEST_F(SaveAsPreview, DxfSourceGetsAPictureOfItsDrawingWhereTheDrawingIs) {
  app->m_crModelBackground = 0x302821;  // as the view paints model space
  const QString src = path(QStringLiteral("line.dxf"));
  touchFile(src, kOneLine);
  CDwgDoc* doc = open(src);
  ASSERT_TRUE(doc);
  const CPreviewDIB preview = saveAs(*doc, 0, QStringLiteral("line.dwg"));
  EXPECT_EQ(bitDepth(preview), 8);
  const QImage img = preview.Picture();
  ASSERT_EQ(img.size(), QSize(CDwgPreviewRenderer::kWidth, CDwgPreviewRenderer::kHeight));
  EXPECT_EQ(img.pixel(0, 0), QColor(0x21, 0x28, 0x30).rgb());
  // The line rises from the lower left to the upper right through the middle, and the
  // extents fill the width: the picture is the right way up and fitted.
  const QRect box = drawnBox(img);
  EXPECT_LT(box.left(), 20);
  EXPECT_GT(box.right(), img.width() - 20);
  EXPECT_LE(std::abs(box.center().y() - img.height() / 2), 2);
  EXPECT_TRUE(drawnIn(img, QRect(img.width() / 2 - 2, img.height() / 2 - 2, 5, 5)));
  EXPECT_TRUE(drawnIn(img, QRect(0, img.height() / 2, 40, img.height() / 2)));
  EXPECT_TRUE(drawnIn(img, QRect(img.width() - 40, 0, 40, img.height() / 2)));
  EXPECT_FALSE(drawnIn(img, QRect(0, 0, img.width() / 2 - 20, img.height() / 2 - 12)));
  EXPECT_FALSE(drawnIn(img, QRect(img.width() / 2 + 20, img.height() / 2 + 12, img.width() / 2 - 20, img.height() / 2 - 12)));
  // Red, as the line is drawn.
  bool red = false;
  for (int y = 0; y < img.height() && !red; ++y)
    for (int x = 0; x < img.width() && !red; ++x) red = img.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_TRUE(red);
}

TEST_F(SaveAsPreview, DwgSourceGetsANewPictureInEveryVersion) {
  const auto src = kDrawings / "dwg" / "example_2000.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  CPreviewDIB own;
  own.Load(QString::fromStdString(src.string()));
  ASSERT_FALSE(own.m_bitmap.isEmpty());
  CDwgDoc* doc = open(QString::fromStdString(src.string()));
  ASSERT_TRUE(doc);
  QByteArray first;
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const CPreviewDIB copy = saveAs(*doc, row, QStringLiteral("copy%1.dwg").arg(row));
    EXPECT_NE(copy.m_bitmap, own.m_bitmap);
    EXPECT_EQ(bitDepth(copy), 8);
    const QImage img = copy.Picture();
    ASSERT_EQ(img.size(), QSize(CDwgPreviewRenderer::kWidth, CDwgPreviewRenderer::kHeight));
    // A drawing with content across its extents: drawn over most of the picture.
    const QRect box = drawnBox(img);
    EXPECT_GT(box.width() * box.height(), img.width() * img.height() / 3);
    // The same drawing gives the same picture, whatever version holds it.
    if (row == 0) first = copy.m_bitmap;
    else EXPECT_EQ(copy.m_bitmap, first);
  }
}

TEST_F(SaveAsPreview, EmptyDrawingGetsABlankPictureAndIsSaved) {
  app->m_crModelBackground = 0xFFFFFF;
  const QString src = path(QStringLiteral("empty.dxf"));
  touchFile(src);
  CDwgDoc* doc = open(src);
  ASSERT_TRUE(doc);
  const CPreviewDIB preview = saveAs(*doc, 3, QStringLiteral("empty.dwg"));
  QFile copy(path(QStringLiteral("empty.dwg")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.read(6), QByteArray("AC1015"));
  const QImage img = preview.Picture();
  ASSERT_EQ(img.size(), QSize(CDwgPreviewRenderer::kWidth, CDwgPreviewRenderer::kHeight));
  EXPECT_TRUE(drawnBox(img).isEmpty());
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(SaveAsPreview, PaperLayoutShownIsTheOneDrawn) {
  const auto src = kDrawings / "dwg" / "acadsharp_sample_AC1024.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  app->m_crPaperBackground = 0xFFFFFF;
  CDwgDoc* doc = open(QString::fromStdString(src.string()));
  ASSERT_TRUE(doc);
  auto* view = dynamic_cast<CDwgViewer*>(doc->GetFirstView());
  ASSERT_TRUE(view && view->LayoutTabs() && view->LayoutTabs()->count() > 1);
  const QImage model = saveAs(*doc, 0, QStringLiteral("model.dwg")).Picture();
  view->LayoutTabs()->setCurrentIndex(1);  // the user picks the first paper layout
  ASSERT_FALSE(doc->m_pDatabase->queryTileMode());
  const QImage paper = saveAs(*doc, 0, QStringLiteral("paper.dwg")).Picture();
  ASSERT_EQ(paper.size(), QSize(CDwgPreviewRenderer::kWidth, CDwgPreviewRenderer::kHeight));
  EXPECT_NE(paper, model);
  // The sheet, white, in the middle of the grey around it, as the view shows a layout.
  EXPECT_EQ(paper.pixel(0, 0), qRgb(173, 174, 173));
  EXPECT_EQ(paper.pixel(paper.width() - 1, paper.height() - 1), qRgb(173, 174, 173));
  int white = 0;
  for (int y = 0; y < paper.height(); ++y)
    for (int x = 0; x < paper.width(); ++x) white += paper.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, paper.width() * paper.height() / 3);
}
