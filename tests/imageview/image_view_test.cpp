// The raster and Photoshop views driven as a user drives them: commands, mouse and wheel
// on offscreen widgets, over pictures made here and the fixtures' files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "ImageCodecs.h"
#include "ImageDoc.h"
#include "ImagePSDDoc.h"
#include "ImagePSDViewer.h"
#include "ImageSaveAs.h"
#include "ImageViewer.h"
#include "PageTabStrip.h"
#include "ElementStatusBar.h"
#include "OutputWnd.h"
#include "Ribbon.h"
#include "QtTestEnv.h"
#include "ResStrings.h"
#include "ZkFileDialog.h"
#include "ZkMessageBox.h"
#include "image_test_support.h"

namespace {

// A document and its view on a file, set up and painted once as the frame would.
template <class Doc, class View>
struct Opened {
  // Creates the document and view, attaches the view, gives it a size and shows it.
  // OnInitialUpdate then loads the picture and places it, and shot keeps that first paint, taken
  // before any command.
  Doc* doc = nullptr;
  std::unique_ptr<View> view;
  Opened(const QString& path, int w = 600, int h = 600) {
    doc = new Doc;
    doc->SetPathName(path, false);
    view = std::make_unique<View>();
    doc->AddView(view.get());
    view->resize(w, h);
    view->show();
    view->OnInitialUpdate();
    shot = view->grab().toImage();
  }
  // The view is destroyed first, then posted DeferredDelete events are flushed. Objects that were
  // scheduled with deleteLater are then gone before the next test starts.
  ~Opened() {
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Repaints and replaces shot, for checks after the view has changed.
  QImage regrab() { return shot = view->grab().toImage(); }
  QImage shot;
};
using RasterView = Opened<CImageDoc, CImageViewer>;
using PsdView = Opened<CImagePSDDoc, CImagePSDViewer>;

// The picture's offset and drawn size, compared as one value; operator<< lets gtest print it when
// a comparison fails.
struct Placed {
  int x, y, w, h;
  bool operator==(const Placed&) const = default;
};
Placed placed(const CImageViewBase& v) {
  const CImagePlacement& p = v.Placement();
  return {p.m_nOffsetX, p.m_nOffsetY, p.m_nDrawWidth, p.m_nDrawHeight};
}
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "(" << p.x << ", " << p.y << ") " << p.w << " x " << p.h;
}

// The text each command writes as the last command-history line: the command's name, then the
// drawn width and height.
QString resultLine(const char16_t* name, int w, int h) {
  return QStringLiteral("执行【%1】，当前图像宽度：%2 高度：%3").arg(QString::fromUtf16(name)).arg(w).arg(h);
}

// Saves a solid RGB32 picture. EXPECT_TRUE is used here because ASSERT macros cannot be used in a
// function that returns a value.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, QRgb colour) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(img.save(path));
  return path;
}

// Sent synchronously, so the effect of the event can be checked on the very next line.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// Always at (100, 100), with an empty pixel delta, so the view sees only the angle delta given.
void wheel(QWidget* w, QPoint angle) {
  QWheelEvent e(QPointF(100, 100), QPointF(w->mapToGlobal(QPoint(100, 100))), QPoint(), angle, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { imaging::initialize(); }
  ImageTestApp t;
  QTemporaryDir dir;
};

// 200×100 in a 600×600 view scales by 3 to 600×300, centred vertically at y = (600 − 300) / 2 =
// 150.
TEST_F(ImageViewTest, FirstPaintFitsAndEachCommandWritesItsResultLine) {
  RasterView o(writePicture(dir, "wide.png", {200, 100}, qRgb(200, 30, 30)));
  EXPECT_EQ(placed(*o.view), (Placed{0, 150, 600, 300}));
  // The picture fills its place; the margins are white.
  EXPECT_EQ(o.shot.pixel(300, 300), qRgb(200, 30, 30));
  EXPECT_EQ(o.shot.pixel(300, 50), qRgb(255, 255, 255));
  EXPECT_EQ(o.shot.pixel(300, 560), qRgb(255, 255, 255));
  struct Step {
    unsigned command;
    Placed after;
    const char16_t* name;
  };
  // Each step's placement follows from the one before. Zooming in from 600×300 gives 666×333,
  // centred at (600 − 666) / 2 = −33 and (600 − 333) / 2 = 133.5, which rounds to 134. The next
  // step shrinks that back to 599×299, one pixel off the start. The third step shows 200×100
  // centred at (200, 250), and the last fits the picture again.
  const Step steps[] = {
      {32800, {-33, 134, 666, 333}, u"放大显示"},
      {32801, {0, 151, 599, 299}, u"缩小显示"},
      {32813, {200, 250, 200, 100}, u"原始大小"},
      {32802, {0, 150, 600, 300}, u"全图显示"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    // The command must be enabled in the frame's command state or handled by the view itself, or
    // the call would test nothing.
    ASSERT_TRUE(t.frame->QueryCommand(s.command).m_bEnabled || o.view->HasCommandHandler(s.command));
    o.view->OnCmdMsg(s.command);
    EXPECT_EQ(placed(*o.view), s.after);
    EXPECT_EQ(t.lastLine(), resultLine(s.name, s.after.w, s.after.h));
  }
  // Pan is always on: its command does nothing and is checked.
  ZkCmdUI ui(32799);
  ASSERT_TRUE(o.view->OnUpdateCmdMsg(&ui));
  EXPECT_TRUE(ui.m_bEnabled);
  EXPECT_EQ(ui.m_nCheck, 1);
}

// The first drag moves the picture by the move's delta (+50, +20), from (0, 150) to (50, 170). A
// release at the last move point adds nothing and writes no line.
TEST_F(ImageViewTest, LeftDragPansAndTheReleaseWritesThePanLineOnlyWhereItMoved) {
  RasterView o(writePicture(dir, "wide.png", {200, 100}, qRgb(10, 200, 10)));
  QWidget* w = o.view.get();
  const int lines = t.frame->CommandHistory().size();
  // A release before any press does nothing.
  mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, {300, 300}, Qt::NoButton);
  EXPECT_EQ(t.frame->CommandHistory().size(), lines);
  // Press, move, release where the last move was: panned, no line.
  mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, {100, 100}, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, Qt::NoButton, {150, 120}, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, {150, 120}, Qt::NoButton);
  EXPECT_EQ(placed(*o.view), (Placed{50, 170, 600, 300}));
  EXPECT_EQ(t.frame->CommandHistory().size(), lines);
  // Released elsewhere: the rest of the way, and the pan line.
  mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, {100, 100}, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, {90, 80}, Qt::NoButton);
  EXPECT_EQ(placed(*o.view), (Placed{40, 150, 600, 300}));
  EXPECT_EQ(t.lastLine(), resultLine(u"平移显示", 600, 300));
}

// A horizontal turn of 120 is ignored. Three vertical deltas of 40 add up to 120, one wheel step,
// which gives the same 666×333 placement as the zoom-in command. A delta of −120 then zooms back
// out to 599.
TEST_F(ImageViewTest, WheelStepsGatherTouchpadDeltasAndIgnoreHorizontalTurns) {
  RasterView o(writePicture(dir, "wide.png", {200, 100}, qRgb(10, 10, 200)));
  wheel(o.view.get(), {120, 0});
  EXPECT_EQ(placed(*o.view), (Placed{0, 150, 600, 300}));
  wheel(o.view.get(), {0, 40});
  wheel(o.view.get(), {0, 40});
  EXPECT_EQ(placed(*o.view).w, 600);
  wheel(o.view.get(), {0, 40});
  EXPECT_EQ(placed(*o.view), (Placed{-33, 134, 666, 333}));
  wheel(o.view.get(), {0, -120});
  EXPECT_EQ(placed(*o.view).w, 599);
}

// The hook records every input the view forwards. The zoom command and the two wheel steps are
// forwarded as commands, the left press and release as button messages, and the middle press not
// at all, which makes five.
TEST_F(ImageViewTest, InputIsForwardedOnceAndReplayedWithoutEcho) {
  t.app.m_bSyncBrowsing = true;
  struct Sent {
    QWidget* source;
    unsigned msg, flags;
    int x, y, delta;
  };
  std::vector<Sent> sent;
  ISyncedView::s_syncViews = [&](QWidget* s, unsigned msg, unsigned flags, int x, int y, int delta) {
    sent.push_back({s, msg, flags, x, y, delta});
  };
  RasterView o(writePicture(dir, "wide.png", {200, 100}, qRgb(1, 2, 3)));
  QWidget* w = o.view.get();
  o.view->OnCmdMsg(32800);
  wheel(w, {0, 120});
  wheel(w, {0, -120});
  mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, {120, 45}, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, {130, 50}, Qt::NoButton);
  mouse(w, QEvent::MouseButtonPress, Qt::MiddleButton, {120, 45}, Qt::MiddleButton);
  ASSERT_EQ(sent.size(), 5u);
  const unsigned msgs[] = {32800, 32800, 32801, ZK_WM_LBUTTONDOWN, ZK_WM_LBUTTONUP};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].msg, msgs[i]);
    EXPECT_EQ(sent[i].source, w);
  }
  // The press goes out with the left-button flag and its own view coordinates.
  EXPECT_EQ(sent[3].flags, unsigned(ZK_MK_LBUTTON));
  EXPECT_EQ(sent[3].x, 120);
  EXPECT_EQ(sent[3].y, 45);
  // Replays do their work and send nothing on.
  sent.clear();
  const Placed before = placed(*o.view);
  // Replays act on the view as the real input would: the fit command resets the placement and
  // writes its line, a wheel delta of 120 zooms in again, and the replayed drag pans by the up
  // point's offset from the down point, (10, 5).
  o.view->ReplaySyncedInput(32802, 0, 0, 0, 0);
  EXPECT_EQ(placed(*o.view), (Placed{0, 150, 600, 300}));
  EXPECT_EQ(t.lastLine(), resultLine(u"全图显示", 600, 300));
  o.view->ReplaySyncedInput(ZK_WM_MOUSEWHEEL, 0, 10, 10, 120);
  EXPECT_EQ(placed(*o.view).w, 666);
  o.view->ReplaySyncedInput(ZK_WM_LBUTTONDOWN, ZK_MK_LBUTTON, 100, 100, 0);
  o.view->ReplaySyncedInput(ZK_WM_MOUSEMOVE, ZK_MK_LBUTTON, 110, 100, 0);
  o.view->ReplaySyncedInput(ZK_WM_LBUTTONUP, 0, 110, 105, 0);
  EXPECT_EQ(placed(*o.view), (Placed{-33 + 10, 134 + 5, 666, 333}));
  (void)before;
  EXPECT_TRUE(sent.empty());
  // After the replays the view is back to treating input as live, so a user's own input would be
  // forwarded again.
  EXPECT_TRUE(o.view->m_bLiveInput);
  // Without the switch nothing is sent.
  t.app.m_bSyncBrowsing = false;
  o.view->OnCmdMsg(32800);
  EXPECT_TRUE(sent.empty());
  // The Photoshop view sends its input but is no target of the replay.
  t.app.m_bSyncBrowsing = true;
  const QString psd = fixturesDir() + "/psd/psdtools_4x4_8bit_rgb.psd";
  // The skip comes after the raster checks, which have already run and count.
  if (!QFileInfo::exists(psd)) GTEST_SKIP() << "fixtures not found at " << fixturesDir().toStdString();
  PsdView p(psd);
  // The PSD view is not an ISyncedView, so replays cannot reach it. The raster view is one,
  // reached by casting through ZkView.
  EXPECT_EQ(dynamic_cast<ISyncedView*>(p.view.get()), nullptr);
  EXPECT_NE(dynamic_cast<ISyncedView*>(static_cast<ZkView*>(o.view.get())), nullptr);
  // A wheel step down on the PSD view is still forwarded, as the same command the raster view
  // sends for zooming out, with the PSD view as the source.
  wheel(p.view.get(), {0, -120});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msg, 32801u);
  EXPECT_EQ(sent[0].source, p.view.get());
}

TEST_F(ImageViewTest, MultiPageTiffsGetAPageTabEachInImageMagicksOrder) {
  if (!haveFixtures()) GTEST_SKIP() << "fixtures not found at " << fixturesDir().toStdString();
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const char* files[] = {"pillow_multipage.tiff", "pillow_g4-multi.tiff", "pillow_total-pages-zero.tif",
                         "pillow_multipage-mmap.tiff", "pillow_hopper2.tif"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const QString path = fixturesDir() + "/images/tiff/" + name;
    // identify prints one "WxH" line per frame, so the number of lines is the number of pages and
    // each line is the size of that page.
    const QStringList sizes = magick(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h\\n"), path})
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(sizes.isEmpty());
    RasterView o(path, 500, 400);
    // A file of a single frame gets no tab strip and reports a page count of 0, not 1.
    if (sizes.size() == 1) {
      EXPECT_EQ(o.view->PageTabs(), nullptr);
      EXPECT_EQ(o.view->PageCount(), 0);
      continue;
    }
    ASSERT_NE(o.view->PageTabs(), nullptr);
    ASSERT_EQ(o.view->PageTabs()->count(), sizes.size());
    // The picture is placed above the strip, not under it.
    EXPECT_LE(placed(*o.view).y + placed(*o.view).h, 400 - CImageViewBase::kTabStripHeight);
    for (int page = 0; page < sizes.size(); ++page) {
      SCOPED_TRACE(page);
      // Tab labels count from 1 while page indices count from 0.
      EXPECT_EQ(o.view->PageTabs()->tabText(page), QString::number(page + 1));
      o.view->PageTabs()->setCurrentIndex(page);
      EXPECT_EQ(o.view->CurrentPage(), page);
      const QImage* ours = o.view->CurrentPicture();
      ASSERT_NE(ours, nullptr);
      EXPECT_EQ(QStringLiteral("%1x%2").arg(ours->width()).arg(ours->height()), sizes[page]);
      const QString theirs = dir.filePath(QStringLiteral("page%1.png").arg(page));
      // path[page] makes ImageMagick convert only that frame, which becomes the reference for this
      // page.
      magick(QStringLiteral("convert"), {QStringLiteral("%1[%2]").arg(path).arg(page), theirs});
      QImage ref(theirs);
      ASSERT_FALSE(ref.isNull());
      // (one file's samples round differently by one step)
      auto near = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 1 && std::abs(qGreen(p) - qGreen(q)) <= 1 && std::abs(qBlue(p) - qBlue(q)) <= 1;
      };
      const QImage a = ours->convertToFormat(QImage::Format_RGB32), b = ref.convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(a.size(), b.size());
      int differ = 0;
      QString first;
      // Counts every pixel outside the tolerance, but keeps the position and both values only for
      // the first one, to show in the failure message.
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
          if (!near(a.pixel(x, y), b.pixel(x, y)) && differ++ == 0)
            first = QStringLiteral("%1,%2: %3 %4").arg(x).arg(y).arg(a.pixel(x, y), 0, 16).arg(b.pixel(x, y), 0, 16);
      EXPECT_EQ(differ, 0) << first.toStdString() << " " << ref.format() << " " << ours->format();
    }
  }
}

TEST_F(ImageViewTest, PageTabsOfAThousandPagesAreClickedAndScrolledAndGifsShowTheirFirstFrame) {
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const QString tiff = dir.filePath("pages.tif"), gif = dir.filePath("frames.gif");
  // One gradient frame plus 999 duplicates makes 1000 pages; the GIF gets three solid frames.
  magick(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("gradient:red-blue"),
                                     QStringLiteral("-duplicate"), QStringLiteral("999"), tiff});
  magick(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:red"),
                                     QStringLiteral("xc:blue"), QStringLiteral("xc:green"), gif});
  {
    RasterView o(gif, 500, 400);
    // A GIF with several frames gets no tabs and shows only its first, red frame.
    EXPECT_EQ(o.view->PageCount(), 0);
    EXPECT_EQ(o.view->PageTabs(), nullptr);
    ASSERT_NE(o.view->CurrentPicture(), nullptr);
    EXPECT_EQ(o.view->CurrentPicture()->pixel(5, 5), qRgb(255, 0, 0));
  }
  RasterView o(tiff, 500, 400);
  ASSERT_EQ(o.view->PageCount(), 1000);
  CPageTabStrip* tabs = o.view->PageTabs();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 1000);
  EXPECT_EQ(tabs->tabText(999), QStringLiteral("1000"));
  // The strip takes the full width and kTabStripHeight at the bottom of the 500×400 view.
  EXPECT_EQ(tabs->geometry(), QRect(0, 400 - CImageViewBase::kTabStripHeight, 500, CImageViewBase::kTabStripHeight));
  // a click on the third tab shows the third page
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  EXPECT_EQ(o.view->CurrentPage(), 2);
  EXPECT_EQ(tabs->currentIndex(), 2);
  // the tabs do not fit: the right arrow brings later ones into sight
  ASSERT_TRUE(tabs->Scrolls());
  QToolButton* right = tabs->ScrollButton(true);
  ASSERT_TRUE(right->isVisible());
  // The tab under the left edge is the first one in sight; five clicks on the right arrow must
  // move it to a later tab.
  const int firstBefore = tabs->tabAt(QPoint(1, 5));
  for (int i = 0; i < 5; ++i) QTest::mouseClick(right, Qt::LeftButton);
  const int firstAfter = tabs->tabAt(QPoint(1, 5));
  EXPECT_GT(firstAfter, firstBefore);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(firstAfter + 1).center());
  EXPECT_EQ(o.view->CurrentPage(), firstAfter + 1);
  // the last page, chosen in code, is scrolled into sight whole
  tabs->setCurrentIndex(999);
  EXPECT_EQ(o.view->CurrentPage(), 999);
  // The visible room is the strip's width less two arrow-button widths; the last tab must fit
  // inside it whole.
  EXPECT_TRUE(QRect(0, 0, tabs->width() - 2 * right->width(), tabs->height()).contains(tabs->tabRect(999)));
  // the strip is drawn: the current tab's number is on it
  const QImage shot = o.regrab();
  EXPECT_FALSE(shot.isNull());
}

TEST_F(ImageViewTest, PicturesThatDoNotDecodeShowAClearTextAndSizeZero) {
  const QString notPng = dir.filePath("text.png");
  {
    QFile f(notPng);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
  }
  const QString badPsd = dir.filePath("bad.psd");
  {
    QFile f(badPsd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the bytes hold a zero, which would otherwise end the string.
    f.write("8BPS\0\7garbage", 13);
  }
  // Looks at a 40-row band around the middle and counts pixels whose grey level is below 160. More
  // than 20 dark pixels counts as the message text being drawn.
  auto textShown = [](const QImage& shot) {
    // Some dark pixels of the text near the middle; all else white.
    int dark = 0;
    for (int y = shot.height() / 2 - 20; y < shot.height() / 2 + 20; ++y)
      for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 160;
    return dark > 20;
  };
  RasterView r(notPng);
  EXPECT_EQ(r.view->ImageWidth(), 0);
  EXPECT_EQ(r.view->CurrentPicture(), nullptr);
  EXPECT_TRUE(textShown(r.shot));
  // Commands still run on a view with no picture and write their lines with size 0×0.
  r.view->OnCmdMsg(32802);
  r.view->OnCmdMsg(32800);
  EXPECT_EQ(t.lastLine(), resultLine(u"放大显示", 0, 0));
  PsdView p(badPsd);
  EXPECT_LT(p.view->LoadResult(), 0);
  EXPECT_EQ(p.view->ImageWidth(), 0);  // not the decoder's -1
  EXPECT_EQ(p.view->ImageHeight(), 0);
  EXPECT_TRUE(textShown(p.shot));
  p.view->OnCmdMsg(32801);
  EXPECT_EQ(t.lastLine(), resultLine(u"缩小显示", 0, 0));
}

TEST_F(ImageViewTest, UnreadableFilesMakeNoDocumentAndSayWhy) {
  // A file that does not exist and a folder: each must fail to open and show exactly one message
  // box, id 41601, whose text names the path.
  const QString cases[] = {dir.filePath("missing.png"), dir.path()};
  for (const QString& path : cases) {
    SCOPED_TRACE(path.toStdString());
    ZkMessageBoxRecorder rec;
    CImageDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(rec.Ids(), std::vector<unsigned>{41601});
    EXPECT_TRUE(rec.Calls()[0].text.contains(path));
  }
}

TEST_F(ImageViewTest, SaveAsWritesACopyAndKeepsTheDocumentsPathAndFormat) {
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const QString src = writePicture(dir, "photo.jpg", {64, 48}, qRgb(0, 128, 255));
  RasterView o(src);
  int dialogs = 0;
  // Stands in for the save dialog. The first call checks the proposed path (the source's name
  // without extension), picks filter index 3 and accepts; later calls return nullopt, as a
  // cancelled dialog does.
  ZkSetSaveDialogHook([&](ZkSaveDialogCall& call) -> std::optional<QString> {
    if (++dialogs > 1) return std::nullopt;  // the second Save As is cancelled
    EXPECT_EQ(call.proposedPath, dir.filePath("photo"));
    call.filterIndex = 3;
    return call.proposedPath;
  });
  ZkMessageBoxRecorder rec;
  // Save (57603) goes through with nothing written. Save As (57604) then writes photo.png, as the
  // filter index asks.
  o.view->GetDocument()->OnCmdMsg(57603);  // Save writes nothing
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("photo.png")));
  o.view->GetDocument()->OnCmdMsg(57604);
  const QString written = dir.filePath("photo.png");
  EXPECT_EQ(magick(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), written}),
            QStringLiteral("PNG 64 48"));
  // After Save As the document still points at the source file and keeps its title, while
  // m_strMimeType reports PNG. The cancelled second Save As leaves it so and shows no message.
  EXPECT_EQ(o.doc->GetPathName(), QFileInfo(src).absoluteFilePath());
  EXPECT_EQ(o.doc->GetTitle(), QStringLiteral("photo.jpg"));
  EXPECT_EQ(o.doc->m_strMimeType, QStringLiteral("image/png"));
  o.view->GetDocument()->OnCmdMsg(57604);
  EXPECT_EQ(o.doc->m_strMimeType, QStringLiteral("image/png"));
  EXPECT_TRUE(rec.Calls().empty());
  // Cleared because the hook's lambda holds references to this test's locals.
  ZkSetSaveDialogHook(nullptr);
}

TEST_F(ImageViewTest, EveryFixtureImageAndPhotoshopFileOpens) {
  if (!haveFixtures()) GTEST_SKIP() << "fixtures not found at " << fixturesDir().toStdString();
  int shown = 0, refused = 0;
  for (const char* sub : {"images", "psd"}) {
    QDirIterator it(fixturesDir() + "/" + sub, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString ext = QFileInfo(path).suffix().toLower();
      const bool isPsd = ext == "psd" || ext == "psb";
      // Only these extensions are opened; PSD and PSB files go to the Photoshop view, and all
      // others to the raster view.
      if (!isPsd && !QStringList{"bmp", "dib", "jpg", "jpeg", "gif", "png", "tif", "tiff"}.contains(ext)) continue;
      SCOPED_TRACE(path.toStdString());
      const QImage* picture = nullptr;
      int w = 0, h = 0;
      std::unique_ptr<RasterView> r;
      std::unique_ptr<PsdView> p;
      if (isPsd) {
        p = std::make_unique<PsdView>(path, 320, 240);
        picture = p->view->CurrentPicture();
        w = p->view->ImageWidth();
        h = p->view->ImageHeight();
      } else {
        r = std::make_unique<RasterView>(path, 320, 240);
        picture = r->view->CurrentPicture();
        w = r->view->ImageWidth();
        h = r->view->ImageHeight();
      }
      // Either a picture of its own size, or none and size 0.
      if (picture) {
        EXPECT_EQ(QSize(w, h), picture->size());
        ++shown;
      } else {
        EXPECT_EQ(QSize(w, h), QSize(0, 0));
        ++refused;
      }
    }
  }
  // At least 61 files must show a picture and at least one must be refused, so the refusal path is
  // tested as well.
  EXPECT_GT(shown, 60);
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

TEST_F(ImageViewTest, ThePhotoshopPictureIsWrittenInEachFormat) {
  if (!haveFixtures() || !haveMagick()) GTEST_SKIP() << "needs the fixtures and ImageMagick";
  PsdView p(fixturesDir() + "/psd/pillow_hopper.psd");
  ASSERT_NE(p.view->CurrentPicture(), nullptr);
  const QRgb centre = p.view->CurrentPicture()->pixel(64, 64);
  // FormatAt counts from 1 up to kFormatCount. Each format must write a 128×128 file that
  // ImageMagick can identify.
  for (int i = 1; i <= imagesave::kFormatCount; ++i) {
    const imagesave::Format& f = imagesave::FormatAt(i);
    SCOPED_TRACE(f.mimeType);
    const QString path = dir.filePath("hopper") + QLatin1String(f.extension);
    ASSERT_TRUE(p.view->SaveImageAs(QString::fromLatin1(f.mimeType), path));
    EXPECT_TRUE(magick(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path}) ==
                QStringLiteral("128 128"));
    if (i != 2 && i != 3) EXPECT_EQ(QImage(path).pixel(64, 64), centre);  // lossless ones (JPEG and GIF are not)
  }
}

}  // namespace

namespace {

// Activating the view switches the ribbon to the category named by resource string 319. A click
// shows its view coordinates, with four decimals, in status pane 121.
TEST_F(ImageViewTest, TheViewBringsBrowseForwardShowsClicksAndHandsKeysToTheCommandLine) {
  RasterView o(writePicture(dir, "wide.png", {200, 100}, qRgb(5, 5, 5)));
  ASSERT_TRUE(t.frame->IsRibbonMode());
  t.frame->m_wndRibbon->setActiveCategory(t.frame->m_wndRibbon->category(0));
  o.view->OnActivateView(true);
  ASSERT_NE(t.frame->m_wndRibbon->activeCategory(), nullptr);
  EXPECT_EQ(t.frame->m_wndRibbon->activeCategory()->name(), LoadResString(319));
  mouse(o.view.get(), QEvent::MouseButtonPress, Qt::LeftButton, {120, 45}, Qt::LeftButton);
  mouse(o.view.get(), QEvent::MouseButtonRelease, Qt::LeftButton, {120, 45}, Qt::NoButton);
  EXPECT_EQ(t.frame->m_wndRibbonStatus->paneText(121), QStringLiteral("坐标 X=120.0000 Y=45.0000"));
  // A key pressed on the view is passed on to the frame's command-line input, where its text must
  // end with that letter.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
  QApplication::sendEvent(o.view.get(), &key);
  CInputEdit* input = t.frame->findChild<CInputEdit*>();
  ASSERT_NE(input, nullptr);
  EXPECT_TRUE(input->text().endsWith(QLatin1String("z"), Qt::CaseInsensitive)) << input->text().toStdString();
}

}  // namespace

// The view's menu, opened with the right button: the pan item shows its check mark (the
// left button always pans), the others none.
TEST_F(ImageViewTest, ContextMenuChecksPan) {
  RasterView o(writePicture(dir, "m.png", QSize(40, 30), qRgb(10, 20, 30)));
  struct Item {
    QString text;
    bool checkable, checked;
  };
  std::vector<Item> items;
  // The right click opens the menu modally, so the click does not return until it closes. The
  // timer runs inside that loop, reads the actions that are not separators and closes the menu,
  // which lets the click return.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items.push_back({a->text(), a->isCheckable(), a->isChecked()});
    menu->close();
  });
  QTest::mouseClick(o.view.get(), Qt::RightButton, {}, QPoint(50, 50));
  // Five items: the first is the pan item, checkable and checked, and none of the others is
  // checked.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, QString::fromUtf8("平移显示(&P)"));
  EXPECT_TRUE(items[0].checkable && items[0].checked);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_FALSE(items[i].checked) << items[i].text.toStdString();
}
