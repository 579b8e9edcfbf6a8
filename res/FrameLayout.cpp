/*
 * Builds the main frame's command description once from numeric command, string and image ids:
 * application menu, two ribbon categories, tab-row buttons, quick-access commands, button menus,
 * two classic menus and two classic toolbars. The pictures of the bars are derived from it. Each
 * image strip is a list of glyphs, filled by walking the ribbon items and placing each command's
 * glyph at the item's small and large image index. Toolbar images come straight from their
 * buttons' command ids. The layout and the strips are both function-local statics, and the strips
 * read the layout when they are first built.
 */
#include "FrameLayout.h"

#include <QHash>
#include <QPainter>

namespace zres {
namespace {

using zw::ItemKind;
using zw::LayoutItem;

// An image index of -1 means the item has no image in that strip; place() skips negative indices.
LayoutItem button(int command, int str, int small = -1, int large = -1) {
  LayoutItem it;
  it.command = command;
  it.stringId = str;
  it.smallImage = small;
  it.largeImage = large;
  return it;
}
// Separators, labels, check boxes, split buttons and the other non-plain kinds are all built
// through this.
LayoutItem kind(ItemKind k, int command, int str, int small = -1, int large = -1) {
  LayoutItem it = button(command, str, small, large);
  it.kind = k;
  return it;
}
LayoutItem sep() { return kind(ItemKind::Separator, 0, 0); }
// A menu item with literal text and no string id or image.
LayoutItem item(int command, const char16_t* text) {
  LayoutItem it;
  it.command = command;
  it.text = QString::fromUtf16(text);
  return it;
}
LayoutItem popup(const char16_t* text, std::vector<LayoutItem> children) {
  LayoutItem it;
  it.kind = ItemKind::Popup;
  it.text = QString::fromUtf16(text);
  it.children = std::move(children);
  return it;
}
// Application menu images share their index between the small and large strips.
LayoutItem appButton(int command, int str, int image) { return button(command, str, image, image); }

// The four style commands 215-218 with short texts, shared by the style popups of both classic
// menus. Menu 200 below uses the same commands with longer texts.
std::vector<LayoutItem> office2007Styles() {
  return {item(215, u"蓝色样式(&B)"), item(216, u"黑色样式(&L)"), item(217, u"银色样式(&S)"), item(218, u"水绿色样式(&A)")};
}

zw::CommandLayoutDef makeLayout() {
  zw::CommandLayoutDef d;
  zw::RibbonDef& r = d.ribbon;
  r.panelStrip = 113;

  // application button and menu
  r.app.buttonImage = 112;
  r.app.buttonText = QStringLiteral("\nf");
  r.app.tooltipString = 260;
  r.app.nameString = 260;
  r.app.smallStrip = 115;
  r.app.largeStrip = 114;
  // The print entry opens a sub-list: one label followed by three sub-commands whose descriptions
  // are always shown.
  LayoutItem print = appButton(57607, 266, 6);
  print.keys = QStringLiteral("pw");
  print.children = {kind(ItemKind::Label, 0, 267)};
  // Each triple is command, string id and image index, which appButton uses for both application
  // strips.
  for (auto [cmd, str, img] : {std::tuple{57608, 268, 7}, {57609, 269, 8}, {57606, 270, 11}}) {
    LayoutItem sub = appButton(cmd, str, img);
    sub.descriptionAlwaysShown = true;
    print.children.push_back(sub);
  }
  LayoutItem recent = kind(ItemKind::RecentList, 0, 272);
  recent.width = 300;
  r.app.items = {appButton(57601, 263, 1),
                 appButton(57604, 265, 3),
                 print,
                 appButton(57605, 396, 4),
                 sep(),
                 appButton(57602, 271, 9),
                 recent,
                 kind(ItemKind::BottomButton, 220, 356, 14, 14),
                 kind(ItemKind::BottomButton, 57665, 273, 15, 15)};

  // category "主页"
  zw::RibbonCategoryDef home;
  home.nameString = 274;
  home.smallStrip = 110;
  home.largeStrip = 111;
  // Each panel gives its name string, its icon index in the panel strip and its items. The fourth
  // panel is left empty here and filled once its split buttons are set up.
  home.panels = {
      {308, 27, {button(57601, 311, 36, 9), button(32780, 316, 15, 24)}},
      {290, 7,
       {button(32773, 309, 18, 19), button(32774, 310, -1, 30), button(32772, 312, -1, 13),
        kind(ItemKind::CheckBox, 59393, 289), kind(ItemKind::CheckBox, 221, 295)}},
      {275, 27,
       {button(32787, 276, 0, 0), button(32785, 277, 1, 31), button(32786, 278, 2, 32), button(32788, 314, 20, 33)}},
      {284, 7, {}},
      {330, 1,
       {button(32781, 331, 11, 20), button(32783, 332, 12, 21), button(32784, 333, 13, 22), button(32782, 334, 14, 23)}},
  };
  // Split and menu buttons carry the id of the menu they drop: 348 (thumbnail sizes) and 152
  // (window), both defined further down, and 200 for the styles button.
  LayoutItem thumbs = kind(ItemKind::SplitButton, 32791, 317, 17, 16);
  thumbs.menuId = 348;
  LayoutItem window = kind(ItemKind::SplitButton, 131, 285, -1, 8);
  window.menuId = 152;
  // Index 3 is panel 284, the one left empty above.
  home.panels[3].items = {thumbs, button(32792, 318, 16, 14), window};

  // category "浏览"
  zw::RibbonCategoryDef browse;
  browse.nameString = 319;
  browse.smallStrip = 110;
  browse.largeStrip = 111;
  // A combo slot with width 350 and no image.
  LayoutItem layers = kind(ItemKind::ComboSlot, 321, 0);
  layers.width = 350;
  browse.panels = {
      {320, 27, {button(32804, 328, 27, 12), button(32803, 329, 19, -1), layers, button(32776, 313, -1, 18)}},
      {338, 5, {button(32805, 335, 24, 28), button(32806, 336, 23, 27), button(32807, 337, 25, 29)}},
      {322, 3,
       {button(32798, 323, 32, 3), button(32800, 324, 33, 4), button(32801, 325, 34, 5), button(32799, 327, 30, 7), sep(),
        button(32802, 326, 31, 2), button(32813, 345, 32, 25), sep(), button(32822, 384, 37, -1),
        button(32823, 385, 38, -1), button(32824, 386, 39, -1), button(32827, 387, 40, -1), button(32828, 388, 41, -1)}},
  };
  r.categories = {home, browse};

  // beside the tabs
  LayoutItem minimize = button(32775, 0, 28);
  minimize.text = QStringLiteral("\na");
  LayoutItem skins = kind(ItemKind::MenuButton, 0, 286);
  skins.menuId = 200;
  skins.menuRightAligned = true;
  skins.tooltipString = 287;
  skins.descriptionString = 288;
  LayoutItem about = button(57664, 0, 0);
  about.text = QStringLiteral("\na");
  LayoutItem options = button(220, 0, 13);
  options.text = QStringLiteral("\no");
  // These small images index the panel strip as well: minimize 28, about 0, options 13. Skins has
  // none.
  r.tabRow = {minimize, skins, about, options};
  // Quick access holds command ids only, with no strings or images.
  r.quickAccess = {57601, 57604, 57605, 57609};

  // menus of the ribbon's buttons
  d.menus.push_back({200,
                     {item(215, u"Office 2007 (蓝色样式)(&B)"), item(216, u"Office 2007 (黑色样式)(&L)"),
                      item(217, u"Office 2007 (银色样式)(&S)"), item(218, u"Office 2007 (水绿色样式)(&A)")}});
  d.menus.push_back({152, {item(57648, u"新建窗口(&N)")}});
  d.menus.push_back({348,
                     {item(32793, u"73*40"), item(32794, u"110*60"), item(32795, u"146*80"), item(32796, u"182*100"),
                      item(32797, u"275*150")}});

  // classic menu while no document window exists
  d.menus.push_back(
      {128,
       {popup(u"文件(&F)", {item(57601, u"打开(&O)...\tCtrl+O"), item(57602, u"关闭(&C)"), sep(),
                            item(57606, u"打印设置(&R)..."), sep(), item(57616, u"最近的文件"), sep(),
                            item(57665, u"退出(&X)")}),
        popup(u"视图(&V)",
              {item(59393, u"状态栏(&S)"), item(221, u"标题栏(&C)"),
               popup(u"应用程序外观(&A)", {item(210, u"Windows 2000(&2)"), item(211, u"Office XP(&X)"),
                                           item(212, u"Windows XP(&W)"), item(213, u"Office 2003(&3)"),
                                           item(214, u"Visual Studio.NET 2005(&5)"),
                                           popup(u"Office 2007(&7)", office2007Styles())}),
               item(32772, u"命令输出窗口(&W)"), item(32773, u"本地资源窗口(&L)"), item(32774, u"网络资源窗口(&N)"),
               item(32775, u"功能区伸缩(&R)"),
               popup(u"应用程序外观(&A)", {popup(u"Office 2007(&7)", office2007Styles())}),
               item(32776, u"全屏显示"), item(32803, u"设置背景..."), item(32804, u"层管理..."),
               item(32805, u"水平切分"), item(32806, u"垂直切分"), item(32807, u"同步浏览"),
               item(220, u"选项(&O)..."), item(32777, u"删除(&D)"), item(32817, u"转向广告")}),
        popup(u"帮助(&H)", {item(57664, u"关于 Zarvik(&A)..."), item(32781, u"Goto &Home Page..."),
                            item(32782, u"Quorlan Online..."), item(32783, u"Send E-mail..."),
                            item(32784, u"Download Products...")})}});

  // classic menu of every document window ("Crtl" of the resource corrected to "Ctrl")
  d.menus.push_back(
      {130,
       {popup(u"文件(&F)", {item(57601, u"打开(&O)...\tCtrl+O"), item(57604, u"另存为(&A)..."), sep(),
                            item(32780, u"浏览(&V)..."), item(32779, u"关联打开(N)..."), item(57602, u"关闭(&C)"),
                            sep(), item(32829, u"打印样式管理(&L)..."), item(57607, u"打印(&P)...\tCtrl+P"),
                            item(57609, u"打印预览(&V)"), item(57606, u"打印设置(&R)..."),
                            item(57605, u"页面设置(&P)..."), sep(), item(57616, u"最近的文件"), sep(),
                            item(57665, u"退出(&X)")}),
        popup(u"编辑(&E)", {item(32785, u"剪切(&U)\tCtrl+X"), item(32786, u"拷贝(&C)\tCtrl+C"),
                            item(32787, u"粘贴(&P)\tCtrl+V"), item(32788, u"删除(&D)\tDel"), sep()}),
        popup(u"视图(&V)",
              {item(221, u"公告栏(&C)"), item(32772, u"命令输出(&W)"), item(32773, u"本地资源(&L)"),
               item(32774, u"网络资源(&N)"), sep(), popup(u"界面风格(&A)", office2007Styles()), sep(),
               item(32791, u"以缩略图查看(&H)"), item(32792, u"以详细列表查看(&L)"), sep(),
               item(32818, u"缩略图背景颜色(&R)..."),
               popup(u"缩略图大小设置", {item(32793, u"73*40"), item(32794, u"110*60"), item(32795, u"146*80"),
                                         item(32796, u"182*100"), item(32797, u"275*150"), sep()})}),
        popup(u"显示(&S)",
              {item(32776, u"全屏显示(&F)"), sep(), item(32805, u"水平切分(&V)"), item(32806, u"垂直切分(&H)"),
               item(32807, u"同步浏览(&S)"), sep(), item(32798, u"开窗显示(&W)"), item(32799, u"平移视图(&P)"), sep(),
               item(32800, u"放大显示(&I)"), item(32801, u"缩小显示(&O)"), item(32802, u"全图显示(&E)"),
               item(32813, u"原图大小(&R)"), sep(), item(32822, u"二维线框(&F)"), item(32823, u"三维线框(&M)"),
               item(32824, u"三维隐藏(&H)"), item(32827, u"三维概念(&G)"), item(32828, u"三维真实(&Z)")}),
        popup(u"工具(&T)", {item(32803, u"设置背景(&B)..."), item(32804, u"图层管理(&L)..."), sep(),
                            item(220, u"选项(&O)...")}),
        popup(u"窗口(&W)", {item(57648, u"新建窗口(&N)")}),
        popup(u"帮助(&H)", {item(32781, u"软件网站(&H)..."), item(32782, u"在线帮助(&O)..."),
                            item(32783, u"意见反馈(&H)..."), item(32784, u"检查新版本(&U)..."), sep(),
                            item(57664, u"关于泽维克(&A)...")})}});

  // classic toolbars (0: separator)
  std::vector<int> head = {57601, 57604, 57607, 0, 32785, 32786, 32787, 32788, 0, 32792, 32791, 0,
                           32799, 32802, 32798, 32800, 32801, 32813};
  // The tail is shared by both toolbars.
  std::vector<int> tail = {0, 32776, 32805, 32806, 32807, 32803, 220, 32804, 0, 32781, 32783, 32784, 57664};
  std::vector<int> tb128 = head;
  // Toolbar 128 is head followed by tail: 18 + 13 = 31 ids, 5 of them separators.
  tb128.insert(tb128.end(), tail.begin(), tail.end());
  std::vector<int> tb129 = head;
  // Toolbar 129 adds a separator and the five render-mode commands between head and tail, giving
  // 37 ids.
  for (int id : {0, 32822, 32823, 32824, 32827, 32828}) tb129.push_back(id);
  tb129.insert(tb129.end(), tail.begin(), tail.end());
  d.toolbars.push_back({128, tb128});
  d.toolbars.push_back({129, tb129});
  // images for menu items
  d.imageStrips.push_back({179, {131, 57650, 57651}});
  d.imageStrips.push_back({180, {131, 57650, 57651}});
  return d;
}

// Strip contents: each placed image index shows the picture of its command.
struct Strip {
  // The side length in pixels, used for both width and height of each picture.
  int size = 16;
  QList<zw::Glyph> glyphs;
};

// Negative indices mean "no image" and are ignored.
void place(Strip& s, int index, zw::Glyph g) {
  if (index < 0) return;
  while (s.glyphs.size() <= index) s.glyphs.append(zw::Glyph::Generic);
  // The first user that brings a non-Generic glyph names an index. Example: panel icon 27 is named
  // Folder by panel 308, and panels 275 and 320, which use the same icon, leave it unchanged.
  if (s.glyphs[index] == zw::Glyph::Generic) s.glyphs[index] = g;  // the first user names it
}

const QHash<int, Strip>& strips() {
  // Built once, on the first call, from frameLayout().
  static const QHash<int, Strip> all = [] {
    QHash<int, Strip> m;
    m[110].size = 16;
    m[111].size = 32;
    m[113].size = 16;
    m[114].size = 32;
    m[115].size = 16;
    m[112].size = 32;
    const zw::RibbonDef& r = frameLayout().ribbon;
    // Held in a std::function so that the lambda can call itself for each item's children, which
    // use the same strips as their parent.
    std::function<void(const std::vector<zw::LayoutItem>&, int, int)> walk = [&](const auto& items, int sm, int lg) {
      for (const zw::LayoutItem& it : items) {
        const zw::Glyph g = commandGlyph(it.command);
        place(m[sm], it.smallImage, g);
        place(m[lg], it.largeImage, g);
        walk(it.children, sm, lg);
      }
    };
    // Application items and their sub-items go into the application's strips 115 and 114.
    walk(r.app.items, r.app.smallStrip, r.app.largeStrip);
    for (const auto& c : r.categories) {
      // Both categories use strips 110 and 111, so an image index used in both is named by the
      // home category first.
      for (const auto& p : c.panels) walk(p.items, c.smallStrip, c.largeStrip);
      for (const auto& p : c.panels) {
        // panel icons: the picture of the panel's first command
        const zw::Glyph g = p.nameString == 338 ? zw::Glyph::SplitHorz
                            : p.nameString == 322 ? zw::Glyph::Display
                            : p.nameString == 330 ? zw::Glyph::Software
                            : p.nameString == 284 || p.nameString == 290 ? zw::Glyph::Window
                                                                          : zw::Glyph::Folder;
        // Panels 284 and 290 both use icon 7, so index 7 shows Window. Panels 308, 275 and 320
        // share icon 27 and show Folder.
        place(m[r.panelStrip], p.icon, g);
      }
    }
    // Tab-row buttons place their small images into the panel strip too. The skins button has
    // none.
    for (const auto& it : r.tabRow) place(m[r.panelStrip], it.smallImage, commandGlyph(it.command));
    // Strip 112 holds the single application-button image.
    place(m[112], 0, zw::Glyph::AppLogo);
    // strip 113 holds 29 icons
    place(m[113], 28, zw::Glyph::RibbonMinimize);
    return m;
  }();
  return all;
}

}  // namespace

const zw::CommandLayoutDef& frameLayout() {
  // Built on the first call and kept for the rest of the process.
  static const zw::CommandLayoutDef layout = makeLayout();
  return layout;
}

zw::Glyph commandGlyph(int command) {
  using G = zw::Glyph;
  // Several commands share a glyph, such as 131 and 57648, or 221 and 32817. Any command not
  // listed gets Generic.
  static const QHash<int, G> map = {
      {57601, G::Open},         {57604, G::SaveAs},         {57607, G::Print},           {57608, G::QuickPrint},
      {57609, G::PrintPreview}, {57606, G::PrintSetup},     {57605, G::PageSetup},       {57602, G::Close},
      {220, G::Options},        {57665, G::Exit},           {32780, G::Browse},          {32773, G::Local},
      {32774, G::Network},      {32772, G::Command},        {32787, G::Paste},           {32785, G::Cut},
      {32786, G::Copy},         {32788, G::Delete},         {32791, G::Thumbnails},      {32792, G::Details},
      {131, G::Window},         {57648, G::Window},         {57650, G::SplitVert},       {57651, G::SplitHorz},
      {32781, G::Website},      {32783, G::Feedback},       {32784, G::Update},          {32782, G::Help},
      {32804, G::Layers},       {32803, G::Background},     {32776, G::FullScreen},      {32805, G::SplitHorz},
      {32806, G::SplitVert},    {32807, G::Sync},           {32798, G::ZoomWindow},      {32800, G::ZoomIn},
      {32801, G::ZoomOut},      {32799, G::Pan},            {32802, G::Extents},         {32813, G::ActualSize},
      {32822, G::Render2DWire}, {32823, G::Render3DWire},   {32824, G::Render3DHidden},  {32827, G::Render3DConcept},
      {32828, G::Render3DReal}, {57664, G::About},          {32775, G::RibbonMinimize},  {32829, G::PrintStyles},
      {221, G::Bulletin},       {32817, G::Bulletin},
  };
  return map.value(command, G::Generic);
}

int stripIconCount(int strip) {
  // Strip 113 always reports 29 icons, whatever its list holds.
  if (strip == 113) return 29;
  auto it = strips().find(strip);
  return it == strips().end() ? 0 : int(it->glyphs.size());
}

QPixmap stripImage(int strip, int index) {
  auto it = strips().find(strip);
  // An unknown strip or an index outside the reported count gives a null pixmap.
  if (it == strips().end() || index < 0 || index >= stripIconCount(strip)) return {};
  // An index within the count but past the filled list shows the Generic picture.
  const zw::Glyph g = index < it->glyphs.size() ? it->glyphs[index] : zw::Glyph::Generic;
  return zw::glyphPixmap(g, it->size, it->size);
}

QPixmap toolbarImage(int toolbar, int button) {
  const zw::ToolbarDef* t = frameLayout().toolbar(toolbar);
  // An unknown toolbar or a negative button index gives a null pixmap.
  if (!t || button < 0) return {};
  int n = 0;
  for (int id : t->buttons) {
    if (id == 0) continue;
    // Separators (id 0) are not counted. Example: on toolbar 128, button 3 skips the first
    // separator and lands on 32785, the Cut picture.
    if (n++ == button) return zw::glyphPixmap(commandGlyph(id), 16, 16);
  }
  // An index past the last button gives a null pixmap.
  return {};
}

QPixmap paneIcon(int id, int size) {
  switch (id) {
    // Each pane's two ids share one picture.
    case 161: case 162: return zw::glyphPixmap(zw::Glyph::Network, size, size);
    case 163: case 164: return zw::glyphPixmap(zw::Glyph::Local, size, size);
    case 165: case 166: return zw::glyphPixmap(zw::Glyph::Command, size, size);
    // Any other id gives a null pixmap.
    default: return {};
  }
}

QPixmap statusIcon() { return zw::glyphPixmap(zw::Glyph::StatusIcon, 11, 10); }

QList<QPixmap> statusAnimation() {
  QList<QPixmap> frames;
  // The frame number i is passed as the last argument, giving eight 11 x 11 frames of the Busy
  // glyph.
  for (int i = 0; i < 8; ++i) frames.append(zw::glyphPixmap(zw::Glyph::Busy, 11, 11, i));
  return frames;
}

QPixmap bulletinImage() { return zw::glyphPixmap(zw::Glyph::Bulletin, 20, 20); }

}  // namespace zres
