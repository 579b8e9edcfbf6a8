// The frame's accelerators, themes, options, timers and bulletins, and what a new user
// runs into: the category in front, a missing file, tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QProcess>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolButton>

#include "BulletinFile.h"
#include "ChildFrame.h"
#include "CommandLayout.h"
#include "FrameLayout.h"
#include "FrameTimers.h"
#include "MainFrame.h"
#include "OptionsArt.h"
#include "OptionsDlg.h"
#include "OutputWnd.h"
#include "RibbonCustomizePage.h"
#include "ResStrings.h"
#include "Ribbon.h"
#include "TabGroups.h"
#include "ZarvikApp.h"
#include "ZkMessageBox.h"
#include "frame_test_app.h"

namespace {

// Builds a main frame the way the program does. XDG_CONFIG_HOME points at a fresh temporary
// directory, so the settings each test reads and writes stay in that directory. The tool mode is
// set on the app before LoadFrame builds the frame.
struct AppFrame {
  AppGuard guard;
  QTemporaryDir config;
  CZarvikApp app;
  CMainFrame* frame = nullptr;
  explicit AppFrame(int toolMode) {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    app.m_nToolMode = toolMode;
    frame = new CMainFrame;
    app.SetMainWnd(frame);
    frame->LoadFrame(128);
    frame->resize(1000, 700);
  }
  // The app is made to forget its main window before the frame is deleted, so it is never left
  // pointing at a destroyed frame.
  ~AppFrame() {
    app.SetMainWnd(nullptr);
    delete frame;
  }
  // Adds a titled child frame to the main frame and refreshes the window list. With folderList
  // set, the frame reports itself as the folder list.
  ZkChildFrame* open(const QString& title, bool folderList = false) {
    ZkChildFrame* f = folderList ? static_cast<ZkChildFrame*>(new FolderListFrame) : new CChildFrame;
    f->SetFrameTitle(title);
    frame->AddChildFrame(f);
    frame->UpdateChildFrameList();
    return f;
  }
  // A child frame that answers true to IsFolderListFrame; the category test below relies on this.
  struct FolderListFrame : CChildFrame {
    bool IsFolderListFrame() const override { return true; }
  };
};

}  // namespace

// Runs once in each tool mode, 0 and 1. Every key that the menu layout names must be bound on the
// frame to the same command id, as a window-wide shortcut.
TEST(Accelerators, EveryKeyTheMenusNameRunsItsCommandInBothModes) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    AppFrame f(mode);
    zw::LayoutContext ctx;
    ctx.string = [](int id) { return LoadResString(unsigned(id)); };
    // The keys come from the layout the menus are built from, with labels resolved through the
    // resource strings, so the test checks whatever keys the menus actually show.
    const auto keys = zw::menuAccelerators(zres::frameLayout(), ctx);
    ASSERT_GE(keys.size(), 6u);  // Ctrl+O, Ctrl+P, Ctrl+X, Ctrl+C, Ctrl+V, Del
    for (const auto& [key, id] : keys) {
      const auto& bound = f.frame->Accelerators();
      // Finds the bound shortcut by its key; if none is bound, the failure names the key's text.
      auto it = std::find_if(bound.begin(), bound.end(), [&](const auto& b) { return b.first->key() == key; });
      ASSERT_NE(it, bound.end()) << key.toString().toStdString();
      EXPECT_EQ(it->second, id) << key.toString().toStdString();
      EXPECT_EQ(it->first->context(), Qt::WindowShortcut);
    }
    // Ctrl+F4 closes the active window.
    f.open("a.dwg");
    f.open("b.dwg");
    const auto& bound = f.frame->Accelerators();
    auto close = std::find_if(bound.begin(), bound.end(),
                              [](const auto& b) { return b.first->key() == QKeySequence(Qt::CTRL | Qt::Key_F4); });
    ASSERT_NE(close, bound.end());
    // Emitting activated runs the shortcut's handler directly, without sending any key event.
    emit close->first->activated();
    // The closed window is deleted later, so deferred deletes are flushed before the tab area's
    // windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.frame->TabArea()->windows().size(), 1);
  }
}

// Sends each look command from 210 to 218. Each must set the app's look, store it under
// Workspace/ApplicationLook and give a distinct pair of application and ribbon window colours,
// nine pairs in all.
TEST(Themes, EachThemeChangesTheLookAndIsRemembered) {
  AppFrame f(0);
  std::set<std::pair<QRgb, QRgb>> looks;
  for (int id = 210; id <= 218; ++id) {
    f.frame->SendCommand(unsigned(id));
    EXPECT_EQ(f.app.m_nApplicationLook, id);
    EXPECT_EQ(f.app.GetProfileInt("Workspace", "ApplicationLook", 0), id);
    looks.insert({QApplication::palette().color(QPalette::Window).rgb(),
                  f.frame->m_wndRibbon->palette().color(QPalette::Window).rgb()});
  }
  EXPECT_EQ(looks.size(), 9u);
  // 216 must give a window colour with lightness under 100, and 215 one with lightness over 200.
  f.frame->SendCommand(216);
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);  // dark
  f.frame->SendCommand(215);
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
}

// The command window as the user switches styles in the ribbon's style menu: its history,
// prompt strip and input take the theme's edit colours, dark in the black style and as
// before (white, the history a shade off) in the light ones.
TEST(Themes, TheCommandWindowFollowsTheStylePickedInTheRibbon) {
  AppFrame f(0);
  f.frame->show();
  COutputWnd* cmd = f.frame->findChild<COutputWnd*>();
  ASSERT_NE(cmd, nullptr);
  QToolButton* styles = nullptr;
  // The style button is the ribbon tool button that has the zwMenuRightAligned property, and its
  // menu is kept in its zwMenu property.
  for (QToolButton* t : f.frame->m_wndRibbon->findChildren<QToolButton*>())
    if (t->property("zwMenuRightAligned").toBool()) styles = t;
  ASSERT_NE(styles, nullptr);
  auto* menu = qobject_cast<QMenu*>(styles->property("zwMenu").value<QObject*>());
  ASSERT_NE(menu, nullptr);
  // Picks a style as a user would: clicks the button, checks that its menu opened, then clicks the
  // centre of the action whose data is the style id.
  auto pick = [&](int id) {
    QTest::mouseClick(styles, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->data().toInt() == id) item = a;
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  };
  // Puts text into both the history and the input, so both have text pixels to look for.
  cmd->AppendText(QStringLiteral("WWWWWWWW"));
  QTest::keyClicks(cmd->Input(), QStringLiteral("WWWWWWWW"));
  // Pixels near a colour (text is drawn smoothed: its cores are the colour itself).
  auto near = [](const QImage& img, const QRect& r, const QColor& c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = img.pixelColor(x, y);
        // A pixel counts when its summed channel difference from c is under 30, which takes in the
        // solid cores of smoothed glyphs.
        n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 30;
      }
    return n;
  };
  struct Case {
    int style;
    bool dark;
  };
  // Switches dark to light, light to dark, then dark to a second light style, so the change is
  // checked in both directions.
  for (const Case c : {Case{216, true}, Case{215, false}, Case{216, true}, Case{218, false}}) {
    SCOPED_TRACE(c.style);
    pick(c.style);
    ASSERT_EQ(f.app.m_nApplicationLook, c.style);
    QCoreApplication::processEvents();  // the palette reaches the widgets in posted events
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QColor text = QApplication::palette().color(QPalette::Text);
    // A base colour with lightness below 128 is taken as dark.
    EXPECT_EQ(base.lightness() < 128, c.dark);
    const QImage shot = cmd->grab().toImage();
    // Each area is clipped to the grabbed image, so every sampled point lies inside it.
    const QRect input = cmd->Input()->geometry().intersected(shot.rect());
    const QRect strip = cmd->findChild<QWidget*>(QStringLiteral("strip"))->geometry().intersected(shot.rect());
    const QRect history =
        QRect(cmd->History()->viewport()->mapTo(cmd, QPoint(0, 0)), cmd->History()->viewport()->size()).intersected(shot.rect());
    // Backgrounds: the input past its text, the strip above it, the history below its line.
    const QRgb shade = c.dark ? qRgb(0x22, 0x22, 0x22) : qRgb(0xF7, 0xF7, 0xF7);
    // The input and the strip must show exactly the palette's base colour. The history shows its
    // own fixed shade instead: 0x22 grey when dark, 0xF7 when light.
    EXPECT_EQ(shot.pixel(input.right() - 2, input.center().y()), base.rgb());
    EXPECT_EQ(shot.pixel(strip.center().x(), strip.top() + 1), base.rgb());
    EXPECT_EQ(shot.pixel(history.right() - 4, history.bottom() - 2), shade);
    // The typed and the echoed text in the theme's text colour.
    EXPECT_GT(near(shot, input, text), 10);
    EXPECT_GT(near(shot, history, text), 10);
  }
}

// In classic mode (1) with no ribbon the sheet has one page; in ribbon mode it has two.
TEST(Options, PagesOkAndCancel) {
  {
    AppFrame classic(1);
    COptionsPropSheet sheet(classic.frame, nullptr);
    EXPECT_EQ(sheet.pageCount(), 1);
  }
  AppFrame f(0);
  f.frame->SendCommand(212);  // an older theme: the list shows none
  {
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    EXPECT_EQ(sheet.pageCount(), 2);
    EXPECT_EQ(sheet.generalPage()->themeCombo()->currentIndex(), -1);
    // The recorder's calls list the message boxes raised while it lives; accepting here must raise
    // none.
    ZkMessageBoxRecorder none;
    sheet.accept();
    EXPECT_EQ(f.app.m_nApplicationLook, 212);  // OK with no theme chosen keeps it
    EXPECT_TRUE(none.Calls().empty());
  }
  {
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    sheet.generalPage()->themeCombo()->setCurrentIndex(2);  // "灰色主题": silver
    sheet.generalPage()->toolModeGroup()->button(1)->click();
    sheet.generalPage()->deviceCombo()->setCurrentIndex(1);
    ZkMessageBoxRecorder said;
    sheet.accept();
    // Combo index 2 gives look 217. Accepting raises exactly one message, id 382, and writes the
    // tool mode and device under Options as strings.
    EXPECT_EQ(f.app.m_nApplicationLook, 217);
    EXPECT_EQ(said.Ids(), std::vector<unsigned>{382});
    EXPECT_EQ(f.app.GetProfileString("Options", "ApplicationToolMode"), "1");
    EXPECT_EQ(f.app.GetProfileString("Options", "DisplayDevice"), "WinDirectX.gs");
    EXPECT_TRUE(f.frame->IsRibbonMode());  // the new mode waits for the next start
  }
  {
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    sheet.generalPage()->themeCombo()->setCurrentIndex(1);
    // Cancelling leaves the look at 217, even though another theme was chosen in the combo.
    sheet.reject();
    EXPECT_EQ(f.app.m_nApplicationLook, 217);
  }
  f.app.m_nToolMode = 7;  // a stored mode of neither kind shows as classic
  COptionsPropSheet odd(f.frame, nullptr);
  EXPECT_EQ(odd.generalPage()->toolModeGroup()->checkedId(), 1);
}

// Each page's header: the theme's picture with its corners kept, the page's icon and its
// title; the older themes get a gradient instead of a picture.
TEST(Options, PageHeadersFollowTheThemeAndThePage) {
  AppFrame f(0);
  struct Case {
    int theme, bitmap;  // 0: no picture
  };
  // 212 has no picture, so its header is checked for a gradient instead.
  for (const Case& c : {Case{215, 362}, Case{216, 363}, Case{217, 361}, Case{218, 364}, Case{212, 0}}) {
    SCOPED_TRACE(c.theme);
    f.frame->SendCommand(unsigned(c.theme));
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    sheet.resize(720, 480);
    sheet.show();
    QWidget* header = sheet.header();
    ASSERT_NE(header, nullptr);
    EXPECT_GE(header->height(), 60);
    for (int page : {0, 1}) {
      SCOPED_TRACE(page);
      // The user picks the page in the list.
      QListWidget* list = sheet.pageList();
      // The page is picked by clicking its row, so the header is redrawn for that page before it
      // is grabbed.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(page)).center());
      const QImage shot = header->grab().toImage();
      const QImage art = OptionsHeaderBitmap(c.bitmap);
      // Bottom row of the right margin, kept at its size: the picture's own pixel.
      const QPoint inShot(shot.width() - 100, shot.height() - 1), inArt(art.width() - 100, art.height() - 1);
      if (c.bitmap) EXPECT_EQ(shot.pixelColor(inShot), art.pixelColor(inArt));
      else EXPECT_NE(shot.pixelColor(4, 4), shot.pixelColor(shot.width() - 4, 4));  // a gradient
      // The page's icon, 20 pixels in, centred in the height less 10.
      const QImage icon = OptionsPageIcon(page).toImage();
      // The top of the 32-pixel icon is the header height less 10, less 32, halved; a 60-high
      // header gives (60 - 10 - 32) / 2 = 9.
      const int top = (header->height() - 10 - 32) / 2;
      int same = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          if (icon.pixelColor(x, y).alpha() == 255 && shot.pixelColor(20 + x, top + y) == icon.pixelColor(x, y)) ++same;
      EXPECT_GT(same, 100);
      // The title: text pixels right of the icon, none beyond its width.
      int inked = 0;
      // The picture is drawn alone with the same margins, so any pixel of the shot that differs
      // from it right of the icon is title ink.
      QImage bare(shot.size(), QImage::Format_ARGB32_Premultiplied);
      {
        QPainter p(&bare);
        if (c.bitmap) DrawStretchedWithMargins(p, bare.rect(), art, 83, 58, 266, 1);
      }
      for (int y = 0; y < shot.height() - 10; ++y)
        for (int x = 20 + 32 + 10; x < 200; ++x)
          if (c.bitmap && shot.pixelColor(x, y) != bare.pixelColor(x, y)) ++inked;
      if (c.bitmap) EXPECT_GT(inked, 20);
    }
  }
}

// The customisation page as a user works it: choose a list, add a command, move it,
// remove one, OK; the ribbon's toolbar follows and the next start keeps it. Reset brings
// back the toolbar the program comes with.
TEST(Options, CustomisingTheQuickAccessToolbar) {
  AppFrame f(0);
  f.frame->show();
  // The toolbar the program comes with, kept for the reset and cancel checks below.
  const QList<int> original = f.frame->m_wndRibbon->quickAccessCommands();
  ASSERT_FALSE(original.isEmpty());
  QList<int> expected;
  auto qatIds = [](zw::RibbonBar* r) {
    QList<int> ids;
    for (QToolButton* b : r->quickAccessButtons()) ids << b->property("zwCommand").toInt();
    return ids;
  };
  {
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    sheet.show();
    CRibbonCustomizePage* page = sheet.customizePage();
    ASSERT_NE(page, nullptr);
    QComboBox* from = page->categoryCombo();
    ASSERT_EQ(from->count(), 3);
    EXPECT_EQ(from->itemText(0), "Popular Commands");
    // Every listed command has a name, in Chinese where the document menu names it.
    for (int i = 0; i < 3; ++i) {
      from->setCurrentIndex(i);
      EXPECT_GT(page->commandList()->count(), 0) << i;
      for (int r = 0; r < page->commandList()->count(); ++r) EXPECT_FALSE(page->commandList()->item(r)->text().isEmpty());
    }
    // The third category holds the layer manager, which the add below shows is command 32804.
    from->setCurrentIndex(2);
    QListWidget* cmds = page->commandList();
    int layers = -1;
    for (int r = 0; r < cmds->count(); ++r)
      if (cmds->item(r)->text() == QString::fromUtf8("图层管理")) layers = r;
    ASSERT_GE(layers, 0);
    QTest::mouseClick(cmds->viewport(), Qt::LeftButton, {}, cmds->visualItemRect(cmds->item(layers)).center());
    QListWidget* bar = page->toolbarList();
    // Choosing toolbar entry 0 first makes the add insert right after it, at index 1.
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(0)).center());
    ASSERT_TRUE(page->addButton()->isEnabled());
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_EQ(page->QuickAccessCommands().value(1), 32804);  // after the chosen entry
    EXPECT_FALSE(page->addButton()->isEnabled());            // once only
    // Up moves 32804 to the top, where up is disabled. Down puts it back at index 1 and leaves it
    // selected, so the remove that follows takes it out.
    QTest::mouseClick(page->upButton(), Qt::LeftButton);
    EXPECT_EQ(page->QuickAccessCommands().value(0), 32804);
    EXPECT_FALSE(page->upButton()->isEnabled());
    QTest::mouseClick(page->downButton(), Qt::LeftButton);
    QTest::mouseClick(page->removeButton(), Qt::LeftButton);  // takes 32804 away again
    // Entry 0 is now the original first command again, so removing it leaves original.mid(1).
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(0)).center());
    QTest::mouseClick(page->removeButton(), Qt::LeftButton);  // and the first of the original
    expected = original.mid(1);
    EXPECT_EQ(page->QuickAccessCommands(), expected);
    // Add the layer manager at the end, by double-click.
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(bar->count() - 1)).center());
    QTest::mouseDClick(cmds->viewport(), Qt::LeftButton, {}, cmds->visualItemRect(cmds->item(layers)).center());
    expected << 32804;
    EXPECT_EQ(page->QuickAccessCommands(), expected);
    sheet.accept();
    // After OK, both the ribbon's command list and its buttons' zwCommand ids must equal the
    // edited list.
    EXPECT_EQ(f.frame->m_wndRibbon->quickAccessCommands(), expected);
    EXPECT_EQ(qatIds(f.frame->m_wndRibbon), expected);
  }
  {
    // Cancel changes nothing.
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    // Reset changes only the page's list; rejecting the sheet leaves the ribbon as customised.
    QTest::mouseClick(sheet.customizePage()->resetButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.customizePage()->QuickAccessCommands(), original);
    sheet.reject();
    EXPECT_EQ(f.frame->m_wndRibbon->quickAccessCommands(), expected);
  }
  {
    // The next start shows the customised toolbar.
    CMainFrame* next = new CMainFrame;
    f.app.SetMainWnd(next);
    next->LoadFrame(128);
    EXPECT_EQ(next->m_wndRibbon->quickAccessCommands(), expected);
    f.app.SetMainWnd(f.frame);
    delete next;
  }
  {
    COptionsPropSheet sheet(f.frame, f.frame->m_wndRibbon);
    // Reset followed by OK brings the original commands back onto the ribbon.
    QTest::mouseClick(sheet.customizePage()->resetButton(), Qt::LeftButton);
    sheet.accept();
    EXPECT_EQ(f.frame->m_wndRibbon->quickAccessCommands(), original);
  }
}

TEST(Bulletins, HostileFilesAreReadAsProfileFilesWithinBounds) {
  // A 400-character text, longer than the 259 characters a text is cut to.
  const QString longText(400, QChar(u'公'));
  // Each case pairs the file's bytes with the texts and urls expected. Section and key names match
  // regardless of case, spaces around values are dropped and the first of a repeated key wins. A
  // count of 3 with one message present gives one entry. An empty count or another section gives
  // nothing.
  const struct {
    QByteArray file;
    QStringList texts, urls;
  } cases[] = {
      {"[ZarvikPlus]\nCOUNTADVS=2\nADVMES0=one\nADVURL0=http://a/\nADVMES1=two\nADVURL1=https://b/\n",
       {"one", "two"}, {"http://a/", "https://b/"}},
      {"[zarvikplus]\r\ncountadvs = 1 \r\nadvmes0 =  spaced  \r\nADVMES0=second\r\n", {"spaced"}, {""}},
      {"[ZarvikPlus]\nCOUNTADVS=3\nADVMES0=only\n", {"only"}, {""}},
      {"[ZarvikPlus]\nCOUNTADVS=\nADVMES0=x\n", {}, {}},
      {"[ZarvikPlus]\nCOUNTADVS=2000000000\nADVMES150=far\nADVMES1=near\n", {"", "near"}, {"", ""}},
      {"[Other]\nCOUNTADVS=1\nADVMES0=x\n", {}, {}},
      {"[ZarvikPlus]\nCOUNTADVS=1\nADVMES0=" + longText.toUtf8() + "\n", {longText.left(259)}, {""}},
      {"[ZarvikPlus]\nCOUNTADVS=1\nADVMES0=\xB9\xAB\xB8\xE6\n", {QString::fromUtf8("公告")}, {""}},  // GBK
      {QByteArray("\0\0\xFF[ZarvikPlus", 12), {}, {}},
  };
  // With the huge count, the empty entry 0 before ADVMES1 is kept but ADVMES150 is not reached. A
  // long text is cut to 259 characters, bytes that are not UTF-8 are read as GBK, and leading
  // binary bytes give nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.left(60).toStdString());
    const CBulletins b = ParseBulletins(c.file);
    EXPECT_EQ(b.texts, c.texts);
    EXPECT_EQ(b.urls, c.urls);
  }
  // Only http and https links with a host count as openable. A file link, a script link, a plain
  // path, ftp, an empty string and a host-less http are all refused.
  for (const char* ok : {"http://example.com/x", "HTTPS://example.com"}) EXPECT_TRUE(IsOpenableBulletinLink(ok)) << ok;
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://h/x", "", "http://"})
    EXPECT_FALSE(IsOpenableBulletinLink(no)) << no;
}

TEST(Bulletins, TimersStartTheCompanionReadRotateAndFollow) {
  QTemporaryDir dir;
  QFile file(dir.filePath("bulletins.xml"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[ZarvikPlus]\nCOUNTADVS=2\nADVMES0=first\nADVURL0=https://example.com/1\nADVMES1=second\nADVURL1=file:///etc/passwd\n");
  file.close();
  std::vector<std::pair<QString, QStringList>> started;
  std::vector<QUrl> opened;
  // Program starts and URL opens are recorded through the static hooks instead of run, and the
  // bulletin file is the temporary one. The hooks are static and outlive the frame, so they are
  // reset at the end.
  CFrameTimers::s_startProgram = [&](const QString& p, const QStringList& a) { return started.emplace_back(p, a), true; };
  CFrameTimers::s_openUrl = [&](const QUrl& u) { return opened.push_back(u), true; };
  CFrameTimers::s_bulletinPath = file.fileName();
  {
    AppFrame f(0);
    CFrameTimers* t = f.frame->Timers();
    ASSERT_NE(t, nullptr);
    // The splash is shown under its timer from the start, and firing that timer hides it.
    EXPECT_TRUE(t->IsTimerActive(CFrameTimers::kSplash));
    EXPECT_TRUE(t->Splash()->isVisible());
    t->OnTimer(CFrameTimers::kSplash);
    EXPECT_FALSE(t->Splash()->isVisible());
    // Go before any bulletin: the home page, with the language.
    f.frame->SendCommand(32817);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toString().endsWith("/default.asp?lang=CHS"));
    // The updater timer starts the companion, Trellup, with no arguments.
    t->OnTimer(CFrameTimers::kUpdater);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].first.endsWith("/Trellup"));
    EXPECT_TRUE(started[0].second.isEmpty());
    EXPECT_TRUE(t->IsTimerActive(CFrameTimers::kBulletins));
    // The bulletin timer reads the file and starts rotation. Each kRotate tick shows the next
    // text, going back to the first after the last.
    t->OnTimer(CFrameTimers::kBulletins);
    EXPECT_EQ(t->BulletinTexts(), (QStringList{"first", "second"}));
    EXPECT_TRUE(t->IsTimerActive(CFrameTimers::kRotate));
    t->OnTimer(CFrameTimers::kRotate);
    EXPECT_EQ(f.frame->m_wndBulletinBar->text(), "first");
    f.frame->SendCommand(32817);
    // Command 32817 follows the link of the bulletin being shown.
    EXPECT_EQ(opened.back(), QUrl("https://example.com/1"));
    t->OnTimer(CFrameTimers::kRotate);
    EXPECT_EQ(f.frame->m_wndBulletinBar->text(), "second");
    f.frame->SendCommand(32817);  // a file link is not followed
    EXPECT_EQ(opened.size(), 2u);
    t->OnTimer(CFrameTimers::kRotate);
    EXPECT_EQ(f.frame->m_wndBulletinBar->text(), "first");
    // The update check and the web pages.
    f.frame->SendCommand(32784);
    // 32784 runs the companion with -i; 32783 and 32782 open the feedback and help pages with the
    // program name and language.
    EXPECT_EQ(started.back().second, QStringList{"-i"});
    f.frame->SendCommand(32783);
    EXPECT_TRUE(opened.back().toString().endsWith("/feedback.asp?soft=ZarvikPlus&lang=CHS"));
    // The WebHost option takes the place of the default host in the page links.
    f.app.WriteProfileString("Options", "WebHost", "http://127.0.0.1:8080/");
    f.frame->SendCommand(32782);
    EXPECT_EQ(opened.back(), QUrl("http://127.0.0.1:8080/help.asp?soft=ZarvikPlus&lang=CHS"));
  }
  CFrameTimers::s_startProgram = nullptr;
  CFrameTimers::s_openUrl = nullptr;
  CFrameTimers::s_bulletinPath.clear();
}

// The web pages, the bulletin link and the update check, clicked on the ribbon and the
// bulletin bar: when no browser takes the page or the companion cannot be started, the
// user is told which, in a message and in the command window.
TEST(WebCommands, WhatCannotBeOpenedIsSaid) {
  QTemporaryDir dir;
  // Writes an executable shell script into the temporary directory and returns its path.
  auto script = [&](const char* name, const QByteArray& body) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return f.fileName();
  };
  // What the desktop's opener does when no browser is set up: ends with status 3.
  const QString noBrowser = script("no-browser", "exit 3\n");
  // The browser script appends its first argument to a file named opened beside it, so a
  // successful open can be seen on disk.
  const QString browser = script("browser", "echo \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
  struct Case {
    const char* name;
    int command;
    QString opener;
    bool companionStarts;
    const char* said;  // in the message, empty: no message
  };
  const Case cases[] = {
      {"home page without a browser", 32781, noBrowser, true, "/default.asp?lang=CHS"},
      {"help page without a browser", 32782, noBrowser, true, "/help.asp?soft=ZarvikPlus&lang=CHS"},
      {"feedback page without a browser", 32783, noBrowser, true, "/feedback.asp?soft=ZarvikPlus&lang=CHS"},
      {"bulletin link without a browser", 32817, noBrowser, true, "/default.asp?lang=CHS"},
      {"home page with a browser", 32781, browser, true, ""},
      {"update check without the companion", 32784, browser, false, "Trellup"},
      {"update check with the companion", 32784, browser, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dir.filePath("opened"));
    // The opener is the script run to open a page, and the companion hook answers whether the
    // start succeeded.
    CFrameTimers::s_urlOpener = c.opener;
    CFrameTimers::s_startProgram = [&](const QString&, const QStringList&) { return c.companionStarts; };
    AppFrame f(0);
    f.frame->show();
    ZkMessageBoxRecorder said;
    QAbstractButton* button = nullptr;
    // 32817 is the bulletin bar's button. Other commands are found on the ribbon, and the category
    // holding the button is made active so that the button can be clicked.
    if (c.command == 32817) {
      button = f.frame->m_wndBulletinBar->button();
    } else {
      button = qobject_cast<QAbstractButton*>(f.frame->m_wndRibbon->elementsFor(c.command).value(0));
      for (QWidget* w = button; w; w = w->parentWidget())
        if (auto* cat = qobject_cast<zw::RibbonCategory*>(w)) f.frame->m_wndRibbon->setActiveCategory(cat);
    }
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The opener runs on its own; its answer comes back through the event loop.
    QElapsedTimer t;
    t.start();
    // Waits up to 10 s for a message, or, when an open should succeed, for the opened file. For
    // the update check with the companion started, the condition is false at once and no wait
    // happens.
    const bool opens = c.command != 32784;
    while (t.elapsed() < 10000 && said.Calls().empty() && !(opens && !*c.said && QFile::exists(dir.filePath("opened"))) &&
           (opens || *c.said))
      QTest::qWait(20);
    // An expected message is raised exactly once, names the page or the program, and also appears
    // in the command history.
    if (*c.said) {
      ASSERT_EQ(said.Calls().size(), 1u);
      EXPECT_TRUE(said.Calls()[0].text.contains(QString::fromUtf8(c.said))) << said.Calls()[0].text.toStdString();
      EXPECT_TRUE(f.frame->CommandHistory().contains(said.Calls()[0].text));
    } else {
      EXPECT_TRUE(said.Calls().empty());
      if (opens) EXPECT_TRUE(QFile::exists(dir.filePath("opened")));
    }
  }
  // The static opener and start hook are cleared so that later tests do not see them.
  CFrameTimers::s_urlOpener.clear();
  CFrameTimers::s_startProgram = nullptr;
}

TEST(Bulletins, TheStandInCompanionTakesItsArgumentsAndLeavesBulletins) {
  const QString companion = QDir(ZARVIK_BINARY_DIR).filePath("Trellup");
  // Skips when no companion was built in the binary directory.
  if (!QFile::exists(companion)) GTEST_SKIP() << "no companion at " << companion.toStdString();
  QTemporaryDir dir;
  QFile source(dir.filePath("source.ini"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("[ZarvikPlus]\nCOUNTADVS=1\nADVMES0=hello\n");
  source.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // TMPDIR decides where the companion leaves its bulletin file, and the other two variables name
  // the bulletin source and the record file.
  env.insert("TMPDIR", dir.path());
  env.insert("ZARVIK_TRELLUP_BULLETINS", source.fileName());
  env.insert("ZARVIK_TRELLUP_RECORD", dir.filePath("record.txt"));
  for (const QStringList& args : {QStringList{}, QStringList{"-i"}, QStringList{"--bad"}}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(companion, args);
    ASSERT_TRUE(p.waitForFinished(10000));
    // No arguments and -i end with status 0; the unknown option ends with 2.
    EXPECT_EQ(p.exitCode(), args.value(0) == "--bad" ? 2 : 0);
  }
  QFile record(dir.filePath("record.txt"));
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  // The update check answers with its message (the recording run closes it itself).
  EXPECT_EQ(QString::fromUtf8(record.readAll()), "(none)\n-i\n" + LoadResString(42203) + "\n");
  // The record holds (none), then -i, then the update message, and nothing from the --bad run. The
  // bulletin file left in TMPDIR holds the source's text.
  EXPECT_EQ(ReadBulletinFile(dir.filePath("ZarvikUpdate.xml")).texts, QStringList{"hello"});
}

TEST(NewUser, TheBrowseCategoryComesForwardForDocumentsAndHomeForTheFolderList) {
  AppFrame f(0);
  ZkChildFrame* list = f.open(LoadResString(307), true);
  ZkChildFrame* drawing = f.open("plan.dwg");
  f.frame->ActivateChildFrame(drawing);
  // Activating a drawing brings the Browse category forward, and activating the folder list
  // (titled by string 307) brings Home forward.
  EXPECT_EQ(f.frame->m_wndRibbon->activeCategory(), f.frame->m_wndRibbon->category(CMainFrame::kBrowseCategory));
  f.frame->ActivateChildFrame(list);
  EXPECT_EQ(f.frame->m_wndRibbon->activeCategory(), f.frame->m_wndRibbon->category(CMainFrame::kHomeCategory));
}

TEST(NewUser, AMissingFileSaysSoAndLeavesTheRecentList) {
  AppGuard guard;
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  CZarvikApp app;
  app.LoadStdProfileSettings(6);
  const QString gone = QDir(config.path()).filePath("gone.dwg");
  app.AddToRecentFileList(gone);
  ASSERT_TRUE(app.GetRecentFileList().contains(gone));
  ZkMessageBoxRecorder said;
  // Opening a file that is gone returns null and raises message 42100 naming the file, which is
  // then dropped from the recent list.
  EXPECT_EQ(app.OpenDocumentFile(gone), nullptr);
  ASSERT_EQ(said.Ids(), std::vector<unsigned>{42100});
  EXPECT_TRUE(said.Calls()[0].text.contains("gone.dwg"));
  EXPECT_FALSE(app.GetRecentFileList().contains(gone));
}

TEST(NewUser, TooltipsNameTheCommandWithoutMnemonicOrEllipsis) {
  const struct {
    const char *label, *tip;
  } cases[] = {{"打开(&O)...\tCtrl+O", "打开"}, {"图层管理", "图层管理"}, {"关联打开(N)...", "关联打开"},
               {"层管理...", "层管理"}, {"Goto &Home Page...", "Goto Home Page"}, {"全屏显示(&F)", "全屏显示"},
               {"设置为当前层（C）", "设置为当前层"}};
  // The tip drops a mnemonic in (&X), (X) or full-width brackets, an & within the text, a trailing
  // ... and everything after a tab.
  for (const auto& c : cases) EXPECT_EQ(zw::parseLabel(QString::fromUtf8(c.label)).tipText(), QString::fromUtf8(c.tip)) << c.label;
}
