/*
 * Builds and runs the options sheet: a page list on the left drives a stack of pages and a header
 * that is repainted for the page shown. The general page copies the application's settings into
 * its fields when built and shows them in controls. On OK it reads the controls back and applies
 * theme and language. The sheet's accept then applies the quick access page and writes the tool
 * mode and display device to the profile. The customise page exists only when a ribbon is passed,
 * so there are one or two pages.
 */
#include "OptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CommandLayout.h"
#include "DlgBanner.h"
#include "FrameLayout.h"
#include "OptionsArt.h"
#include "ResStrings.h"
#include "Ribbon.h"
#include "RibbonCustomizePage.h"
#include "Themes.h"
#include "AppSettings.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"
#include "ZkString.h"

namespace {

// Null when the application is not a CAppSettings; each use here checks for that and falls back to
// defaults.
CAppSettings* app() { return AppSettings(); }
// A theme combo index is the theme command minus this, so the themes 215-218 are indexes 0-3.
constexpr int kFirstListedTheme = 215;

// The page header: drawn by the sheet for the page shown.
class COptionsHeader : public QWidget {
 public:
  COptionsHeader(COptionsPropSheet* sheet, QStackedWidget* stack) : QWidget(sheet), m_sheet(sheet), m_stack(stack) {
    // At least 60 pixels, the header bitmaps' height, or three text lines if the font is larger.
    setFixedHeight(std::max(3 * fontMetrics().height(), 60));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The stack's current index picks the icon and title, so the header must be repainted whenever
    // the stack changes page.
    m_sheet->DrawPageHeader(p, m_stack->currentIndex(), rect());
  }

 private:
  COptionsPropSheet* m_sheet;
  QStackedWidget* m_stack;
};

}  // namespace

COptionsPage::COptionsPage(QWidget* parent) : QWidget(parent) {
  CAppSettings* a = app();
  // Without the application the page acts as if theme 215 were stored.
  const int look = a ? a->m_nApplicationLook : 215;
  // A stored theme outside 215-218 gives -1, and setCurrentIndex(-1) leaves the combo with nothing
  // selected.
  m_nTheme = look >= 215 && look <= 218 ? look - kFirstListedTheme : -1;
  m_nLanguage = a ? a->m_nLanguageIndex : 1;
  // A stored mode other than the two there are is taken as the classic one.
  m_nToolMode = a && a->m_nToolMode == 0 ? 0 : 1;
  // Any stored device other than "WinGDI.gs" counts as the second entry; no application gives the
  // first.
  m_nDisplayDevice = a && a->m_strDisplayDevice != OdString(u"WinGDI.gs") ? 1 : 0;

  auto* box = new QVBoxLayout(this);
  m_wndBanner = new CDlgBanner(this);
  m_wndBanner->setText(QString::fromUtf8("基本设置信息"));
  box->addWidget(m_wndBanner);
  // Both boxes are shown checked and disabled and are never read back.
  for (const char* text : {"在选择中显示小工具条", "显示快捷键"}) {
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setChecked(true);
    c->setEnabled(false);
    box->addWidget(c);
  }
  auto* grid = new QGridLayout;
  int row = 0;
  // The label goes in the row the next widget will use, so it must be called before that widget's
  // row++.
  auto label = [&](const char* t) { grid->addWidget(new QLabel(QString::fromUtf8(t), this), row, 0); };
  label("界面主题：");
  m_wndThemeCombo = new QComboBox(this);
  for (const char* t : {"蓝色主题", "黑色经典", "灰色主题", "银色主题"}) m_wndThemeCombo->addItem(QString::fromUtf8(t));
  m_wndThemeCombo->setCurrentIndex(m_nTheme);
  grid->addWidget(m_wndThemeCombo, row++, 1);
  label("工具模式：");
  m_toolMode = new QButtonGroup(this);
  auto* modes = new QHBoxLayout;
  int id = 0;
  for (const char* t : {"Office功能区模式", "传统工具条菜单模式"}) {
    auto* r = new QRadioButton(QString::fromUtf8(t), this);
    // Button ids 0 and 1 equal the values m_nToolMode can hold, so button(m_nToolMode) below
    // always finds one.
    m_toolMode->addButton(r, id++);
    modes->addWidget(r);
  }
  modes->addStretch(1);
  m_toolMode->button(m_nToolMode)->setChecked(true);
  grid->addLayout(modes, row++, 1, 1, 2);
  label("显示驱动：");
  m_device = new QComboBox(this);
  m_device->addItems({QString::fromUtf8("二维显示驱动"), QString::fromUtf8("三维显示驱动")});
  m_device->setCurrentIndex(m_nDisplayDevice);
  grid->addWidget(m_device, row, 1);
  auto* note = new QLabel(QString::fromUtf8("注意：三维显示驱动使用本程序自带的软件三维显示，显示较大的图纸时速度较慢。"), this);
  note->setWordWrap(true);
  // The note shares the device row, in the stretching column 2.
  grid->addWidget(note, row++, 2);
  label("提示风格：");
  auto* tips = new QComboBox(this);
  tips->addItems({QStringLiteral("Show feature desciptions in Screentips"),
                  QStringLiteral("Don't show feature desciptions in Screentips"), QStringLiteral("Don't show Screentips")});
  // The tips combo is disabled and has no field, so its choice is never stored.
  tips->setEnabled(false);
  grid->addWidget(tips, row++, 1, 1, 2);
  label("界面语言：");
  m_language = new QComboBox(this);
  m_language->addItems({QString::fromUtf8("英文版本"), QString::fromUtf8("简体中文")});
  m_language->setCurrentIndex(m_nLanguage);
  // Disabled, so the user cannot change it and ReadControls reads back the index set here.
  m_language->setEnabled(false);
  grid->addWidget(m_language, row++, 1);
  grid->setColumnStretch(2, 1);
  box->addLayout(grid);
  box->addStretch(1);
}

void COptionsPage::ReadControls() {
  m_nTheme = m_wndThemeCombo->currentIndex();
  m_nLanguage = m_language->currentIndex();
  // No checked button (checkedId of -1) counts as the classic mode, as in the constructor.
  m_nToolMode = m_toolMode->checkedId() == 0 ? 0 : 1;
  m_nDisplayDevice = m_device->currentIndex() > 0 ? 1 : 0;
}

void COptionsPage::OnOK() {
  ReadControls();
  CAppSettings* a = app();
  if (!a) return;
  // No theme chosen (a stored older theme shows none): the current one stays.
  if (m_nTheme >= 0 && a->m_nApplicationLook != m_nTheme + kFirstListedTheme) {
    // When the main window is a themed frame, its OnApplicationLook is given the new theme
    // command; otherwise only the stored number changes.
    if (auto* frame = dynamic_cast<CThemedWindow*>(a->GetMainWnd())) frame->OnApplicationLook(m_nTheme + kFirstListedTheme);
    else a->m_nApplicationLook = m_nTheme + kFirstListedTheme;
  }
  if (m_nLanguage != a->m_nLanguageIndex) {
    a->m_nLanguageIndex = m_nLanguage;
    // Index 1 stores "CHS"; any other index stores "EN".
    a->m_strLanguage = m_nLanguage == 1 ? QStringLiteral("CHS") : QStringLiteral("EN");
    a->WriteProfileString(QStringLiteral("options"), QStringLiteral("Language"), a->m_strLanguage);
  }
  // The mode is not applied here: when it differs from the stored one, only message 382 is shown,
  // and accept writes the new mode to the profile.
  if (m_nToolMode != (a->m_nToolMode == 0 ? 0 : 1)) ZkMessageBoxId(382, MB_OK);
}

COptionsPropSheet::COptionsPropSheet(QWidget* parent, zw::RibbonBar* ribbon) : QDialog(parent) {
  setWindowTitle(LoadResString(359));
  // Built once; m_rendHeaders[i] holds header 361 + i, which DrawPageHeader relies on.
  for (int i = 0; i < 3; ++i) m_imgPageIcons << OptionsPageIcon(i);
  for (int id = 361; id <= 364; ++id) m_rendHeaders << OptionsHeaderBitmap(id);
  auto* box = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  m_pages = new QListWidget(this);
  m_pages->setFixedWidth(124);
  m_stack = new QStackedWidget(this);
  // Created without a parent; adding it to the stack makes the stack its parent.
  m_general = new COptionsPage;
  m_pages->addItem(LoadResString(357));
  m_stack->addWidget(m_general);
  if (ribbon) {
    // The three lists the user picks commands from: the popular ones, those the ribbon
    // does not show, and all it shows.
    QList<int> shown, hidden;
    // Each command placed in the frame layout goes to hidden when the ribbon has no element for
    // it, and otherwise to shown.
    for (int id : zw::placedCommands(zres::frameLayout())) (ribbon->elementsFor(id).isEmpty() ? hidden : shown) << id;
    const QList<CRibbonCustomizePage::Category> categories = {
        {QStringLiteral("Popular Commands"), {57601, 57604, 57609, 57608}},
        {QStringLiteral("Commands not in the Ribbon"), hidden},
        {QStringLiteral("All Commands"), shown},
    };
    const auto& defaults = zres::frameLayout().ribbon.quickAccess;
    // The page's reset button restores this layout default, not the list stored in the profile.
    m_customize = new CRibbonCustomizePage(ribbon, categories, QList<int>(defaults.begin(), defaults.end()));
    m_pages->addItem(LoadResString(358));
    m_stack->addWidget(m_customize);
  }
  // value(i) yields a null pixmap for a page past the three icons.
  for (int i = 0; i < m_pages->count(); ++i) m_pages->item(i)->setIcon(m_imgPageIcons.value(i));
  m_pages->setIconSize(QSize(16, 16));
  m_header = new COptionsHeader(this, m_stack);
  // Connected before setCurrentRow(0), so the stack and header follow the first selection too.
  connect(m_pages, &QListWidget::currentRowChanged, this, [this](int row) {
    m_stack->setCurrentIndex(row);
    m_header->update();
  });
  m_pages->setCurrentRow(0);
  body->addWidget(m_pages);
  auto* right = new QVBoxLayout;
  right->addWidget(m_header);
  right->addWidget(m_stack, 1);
  body->addLayout(right, 1);
  box->addLayout(body, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
  // OK runs the override below so both pages apply before the dialog closes; Cancel goes straight
  // to QDialog::reject and applies nothing.
  connect(buttons, &QDialogButtonBox::accepted, this, &COptionsPropSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  box->addWidget(buttons);
  resize(720, 480);
}

// 1 without a ribbon, 2 with one.
int COptionsPropSheet::pageCount() const { return m_stack->count(); }

void COptionsPropSheet::DrawPageHeader(QPainter& p, int page, const QRect& rect) const {
  CAppSettings* a = app();
  // Read on every paint, so the header shows the theme in force, which OnOK may have changed.
  const int theme = a ? a->m_nApplicationLook : 215;
  const QPalette pal = palette();
  if (const int bitmap = OptionsHeaderBitmapFor(theme)) {
    // The margins 83, 58, 266, 1 keep the glow, the drafting strokes and the bottom rule at their
    // size; only column 83 and row 58 of the bitmap stretch.
    DrawStretchedWithMargins(p, rect, m_rendHeaders[bitmap - 361], 83, 58, 266, 1);
  } else {
    QLinearGradient g(rect.topLeft(), rect.topRight());
    g.setColorAt(0, pal.color(QPalette::Window));
    g.setColorAt(1, pal.color(QPalette::Button));
    p.fillRect(rect, g);
  }
  const QPixmap icon = m_imgPageIcons.value(page);
  // The icon sits 20 pixels in, centred in the height minus 10: in a 60-pixel header a 32-pixel
  // icon starts 9 pixels down.
  QRect iconRect(rect.left() + 20, rect.top(), icon.width(), rect.height() - 10);
  if (!icon.isNull()) p.drawPixmap(iconRect.left(), iconRect.top() + (iconRect.height() - icon.height()) / 2, icon);
  // Only pages 0 and 1 have titles; any other page shows its icon alone.
  const QString title = page == 0 ? LoadResString(357) : page == 1 ? LoadResString(358) : QString();
  if (title.isEmpty()) return;
  QFont bold = a && !a->BoldFont().family().isEmpty() ? a->BoldFont() : font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(pal.color(QPalette::WindowText));
  // The text starts 11 pixels past the icon (62 pixels in for a 32-pixel icon) and ends 20 pixels
  // before the right edge.
  const QRect text(iconRect.right() + 11, rect.top(), rect.right() - 20 - iconRect.right() - 10, rect.height() - 10);
  // A title that fits on one line is centred vertically; a longer one wraps, starting 10 pixels
  // below the top.
  if (QFontMetrics(bold).horizontalAdvance(title) <= text.width())
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
  else
    p.drawText(text.adjusted(0, 10, 0, -10), Qt::AlignLeft | Qt::TextWordWrap, title);
}

void COptionsPropSheet::accept() {
  // The general page applies first. Then the quick access list is set on the ribbon and stored.
  // The tool mode is only written to the profile, while the device is both set in the settings and
  // written.
  m_general->OnOK();
  if (m_customize) {
    m_customize->Apply();
    CRibbonCustomizePage::StoreQuickAccess(m_customize->QuickAccessCommands());
  }
  if (CAppSettings* a = app()) {
    a->WriteProfileString(QStringLiteral("Options"), QStringLiteral("ApplicationToolMode"), QString::number(m_general->m_nToolMode));
    a->m_strDisplayDevice = m_general->m_nDisplayDevice ? OdString(u"WinDirectX.gs") : OdString(u"WinGDI.gs");
    a->WriteProfileString(QStringLiteral("Options"), QStringLiteral("DisplayDevice"), toQString(a->m_strDisplayDevice));
  }
  QDialog::accept();
}
