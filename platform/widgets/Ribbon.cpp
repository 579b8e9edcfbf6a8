/*
 * Builds a ribbon command bar out of widgets: a round application button with its popup menu, a
 * quick-access row, a row of tabs, and a stack of categories whose panels hold buttons, check
 * boxes and embedded widgets. buildRibbon walks a layout definition, creates each element through
 * RibbonAppMenu, RibbonCategory and RibbonPanel, binds it to its command and registers it with
 * RibbonBar. RibbonBar keeps that element list for quick-access icons, elementsFor lookups and
 * keytips. It also filters application-wide events to run keytips (Alt, then typed letters) and to
 * close the popped-out panel area while minimized. Categories collapse panels into buttons from
 * the right when width runs short.
 */
#include "Ribbon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Glyphs.h"

namespace zw {
namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kAppButtonSize = 45;
// The narrowest a wide panel widget (the layer list) becomes.
constexpr int kShrunkWidgetWidth = 120;

// The round application button.
class AppButton : public QAbstractButton {
 public:
  // Fixed at 45 by 45 pixels whatever the layout offers.
  explicit AppButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kAppButtonSize, kAppButtonSize);
    setCursor(Qt::PointingHandCursor);
  }
  void setImage(const QPixmap& pm) {
    m_image = pm;
    update();
  }

 protected:
  // The gradient's centre sits a quarter of the height above the middle for a lit-from-above look;
  // hovering or pressing switches to the warm colour pair.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QRadialGradient g(r.center() - QPointF(0, r.height() / 4), r.width() * 0.7);
    const bool hot = underMouse() || isDown();
    g.setColorAt(0, hot ? QColor(255, 230, 170) : QColor(235, 242, 252));
    g.setColorAt(1, hot ? QColor(230, 150, 40) : QColor(120, 150, 200));
    p.setPen(QPen(QColor(80, 100, 140), 1));
    p.setBrush(g);
    p.drawEllipse(r);
    if (!m_image.isNull()) {
      // The image is always drawn 28 by 28 around the centre, scaled if the pixmap has another
      // size; a null image leaves only the round face.
      const QRectF ir(r.center().x() - 14, r.center().y() - 14, 28, 28);
      p.drawPixmap(ir.toRect(), m_image);
    }
  }
  // Hovering changes underMouse(), which paintEvent reads, so entering and leaving must schedule a
  // repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QPixmap m_image;
};

// The label passes through parseLabel: the button shows its plain text and the tooltip comes from
// tipText().
QToolButton* makeButton(const QString& label, const QPixmap& icon, bool large, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setText(parseLabel(label).plainText);
  b->setToolTip(parseLabel(label).tipText());
  if (!icon.isNull()) b->setIcon(QIcon(icon));
  if (large) {
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A large button keeps its whole label: a narrow window collapses panels instead.
    b->setMinimumWidth(std::max(44, b->sizeHint().width()));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  } else {
    b->setIconSize(QSize(kSmallIcon, kSmallIcon));
    // A small button with no icon shows its text alone rather than leaving an empty icon space.
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  }
  return b;
}

QLabel* makeKeytipLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("QLabel{background:#fdf6d8;color:#202020;border:1px solid #8a7a40;"
                                  "border-radius:2px;padding:0px 3px;font-size:10px;}"));
  // adjustSize gives the label its final size at once, so placeKeytip can centre it using width()
  // and height().
  l->adjustSize();
  return l;
}

}  // namespace

// ---------------------------------------------------------------- panel

RibbonPanel::RibbonPanel(const QString& name, QWidget* parent) : QFrame(parent), m_name(name) {
  setFrameShape(QFrame::StyledPanel);
  // panels keep their content's width; a narrow window clips the category instead
  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  // The columns layout takes stretch 1 so it fills the height above the caption, which stays at
  // the bottom.
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(3, 2, 3, 1);
  v->setSpacing(1);
  m_columns = new QHBoxLayout;
  m_columns->setSpacing(2);
  v->addLayout(m_columns, 1);
  auto* caption = new QLabel(parseLabel(name).plainText, this);
  caption->setAlignment(Qt::AlignCenter);
  // setColors finds every caption by this object name to recolour it.
  caption->setObjectName(QStringLiteral("ribbonPanelCaption"));
  QPalette pal = caption->palette();
  pal.setColor(QPalette::WindowText, QColor(60, 80, 120));
  caption->setPalette(pal);
  v->addWidget(caption);
}

QToolButton* RibbonPanel::addLargeButton(const QString& label, const QPixmap& icon) {
  // A large button occupies a column of its own, so the next small element must start a fresh
  // column.
  m_smallColumn = nullptr;
  QToolButton* b = makeButton(label, icon, true, this);
  m_columns->addWidget(b);
  m_elements.append(b);
  return b;
}

void RibbonPanel::placeSmall(QWidget* w) {
  // Small elements stack in columns of up to three rows; a new column starts after three, or when
  // a large button or separator has reset m_smallColumn.
  if (!m_smallColumn || m_smallRows == 3) {
    m_smallColumn = new QVBoxLayout;
    m_smallColumn->setSpacing(0);
    m_smallColumn->setAlignment(Qt::AlignTop);
    m_columns->addLayout(m_smallColumn);
    m_smallRows = 0;
  }
  m_smallColumn->addWidget(w, 0, Qt::AlignLeft);
  ++m_smallRows;
  m_elements.append(w);
}

QToolButton* RibbonPanel::addSmallButton(const QString& label, const QPixmap& icon) {
  QToolButton* b = makeButton(label, icon, false, this);
  placeSmall(b);
  return b;
}

QCheckBox* RibbonPanel::addCheckBox(const QString& label) {
  auto* c = new QCheckBox(parseLabel(label).plainText, this);
  placeSmall(c);
  return c;
}

// A positive width bounds the widget between min(width, 120) and width: 200 gives a range of 120
// to 200, while 80 gives a fixed 80. Zero or less leaves its size limits as they are.
void RibbonPanel::addWidget(QWidget* w, int width) {
  w->setParent(this);
  // A wide widget (the layer list) gives up width first when the window is narrow.
  if (width > 0) {
    w->setMinimumWidth(std::min(width, kShrunkWidgetWidth));
    w->setMaximumWidth(width);
    w->setSizePolicy(QSizePolicy::Preferred, w->sizePolicy().verticalPolicy());
  }
  placeSmall(w);
}

// Resetting m_smallColumn makes small elements after the line open a new column instead of joining
// the one before it.
void RibbonPanel::addSeparator() {
  m_smallColumn = nullptr;
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  m_columns->addWidget(line);
}

// ---------------------------------------------------------------- category

RibbonCategory::RibbonCategory(const QString& name, QWidget* parent) : QWidget(parent), m_name(name) {
  // The trailing stretch keeps panels packed to the left; addPanel inserts before it at count() -
  // 1 so it always stays last.
  m_layout = new QHBoxLayout(this);
  m_layout->setContentsMargins(2, 2, 2, 2);
  m_layout->setSpacing(3);
  m_layout->addStretch(1);
}

RibbonPanel* RibbonCategory::addPanel(const QString& name, const QPixmap& icon) {
  auto* p = new RibbonPanel(name, this);
  p->setIcon(icon);
  // Beside it, the button that stands for it while the window is too narrow.
  auto* b = new QToolButton(this);
  b->setText(parseLabel(name).plainText);
  b->setToolTip(parseLabel(name).plainText);
  b->setIcon(QIcon(icon.isNull() ? glyphPixmap(Glyph::Generic, kSmallIcon, kSmallIcon) : icon));
  b->setIconSize(QSize(kSmallIcon, kSmallIcon));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  b->hide();
  connect(b, &QToolButton::clicked, this, [this, p, b] { popOutPanel(p, b); });
  m_layout->insertWidget(m_layout->count() - 1, p);
  m_layout->insertWidget(m_layout->count() - 1, b);
  m_panels.append(p);
  m_collapseButtons.append(b);
  return p;
}

bool RibbonCategory::isPanelCollapsed(int index) const {
  return index >= 0 && index < m_collapseButtons.size() && !m_collapseButtons[index]->isHidden();
}

void RibbonCategory::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayoutPanels();
}

void RibbonCategory::relayoutPanels() {
  // While the popup shows, one panel lives inside it, so visibility is left alone until it closes;
  // eventFilter runs the layout again then.
  if (m_popup && m_popup->isVisible()) return;
  // Panels collapse from the right, each to a button, until the rest fits.
  const QMargins m = m_layout->contentsMargins();
  const int available = width() - m.left() - m.right();
  int needed = 0;
  // Each panel's need is its minimum width plus the layout spacing.
  for (RibbonPanel* p : m_panels) needed += p->minimumSizeHint().width() + m_layout->spacing();
  QList<bool> collapse(m_panels.size(), false);
  // Walks from the last panel toward the first, swapping each panel's width for its button's until
  // the total fits. For example, with 500 pixels available, three panels of 200 and spacing 3, the
  // need is 609; collapsing the last with a 40-pixel button leaves 609 - 160 = 449, so only that
  // panel collapses. When all panels collapse and the need still exceeds the width, the loop
  // simply ends.
  for (int i = int(m_panels.size()) - 1; i >= 0 && needed > available; --i) {
    collapse[i] = true;
    needed -= m_panels[i]->minimumSizeHint().width() - m_collapseButtons[i]->sizeHint().width();
  }
  for (int i = 0; i < m_panels.size(); ++i) {
    m_panels[i]->setVisible(!collapse[i]);
    m_collapseButtons[i]->setVisible(collapse[i]);
  }
}

void RibbonCategory::popOutPanel(RibbonPanel* panel, QToolButton* under) {
  if (!m_popup) {
    // Created once and reused; as a Qt::Popup it closes itself on a click outside it, and the
    // event filter hears that through its Hide event.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* box = new QHBoxLayout(m_popup);
    box->setContentsMargins(2, 2, 2, 2);
    m_popup->installEventFilter(this);
  }
  // The panel moves into the popup while it shows, and back when it closes.
  m_popped = panel;
  // Adding the panel to the popup's layout reparents it there; the panel was hidden while
  // collapsed, so it is shown explicitly.
  m_popup->layout()->addWidget(panel);
  panel->show();
  m_popup->adjustSize();
  m_popup->move(under->mapToGlobal(QPoint(0, under->height())));
  m_popup->show();
}

bool RibbonCategory::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_popup && event->type() == QEvent::Hide && m_popped) {
    RibbonPanel* p = m_popped;
    m_popped = nullptr;
    const int index = int(m_panels.indexOf(p));
    m_layout->insertWidget(m_layout->indexOf(m_collapseButtons[index]), p);
    relayoutPanels();
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- application menu

RibbonAppMenu::RibbonAppMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
  // As a Qt::Popup frame the menu closes on a click outside it.
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  auto* h = new QHBoxLayout;
  v->addLayout(h, 1);
  // Commands collect in the left column; its trailing stretch is kept last by inserting at count()
  // - 1, which pushes the commands to the top.
  m_left = new QVBoxLayout;
  m_left->setSpacing(1);
  h->addLayout(m_left);
  m_left->addStretch(1);
  auto* sep = new QFrame(this);
  sep->setFrameShape(QFrame::VLine);
  sep->setFrameShadow(QFrame::Sunken);
  h->addWidget(sep);
  // The right side is a stack whose first page lists recent files; each command with sub-items
  // adds one page of its own, picked on hover.
  m_right = new QStackedWidget(this);
  h->addWidget(m_right, 1);
  m_recentPage = new QWidget(m_right);
  m_recentLayout = new QVBoxLayout(m_recentPage);
  m_recentLayout->setContentsMargins(4, 0, 0, 0);
  m_recentLayout->setSpacing(0);
  m_recentTitle = new QLabel(m_recentPage);
  QFont bold = m_recentTitle->font();
  bold.setBold(true);
  m_recentTitle->setFont(bold);
  m_recentLayout->addWidget(m_recentTitle);
  m_recentLayout->addStretch(1);
  m_right->addWidget(m_recentPage);
  m_bottom = new QHBoxLayout;
  // The leading stretch pushes the bottom buttons to the right edge.
  m_bottom->addStretch(1);
  v->addLayout(m_bottom);
}

// The button is made large for its 32-pixel icon but laid out with the text beside the icon, as
// one full-width row at least 150 pixels wide.
QToolButton* RibbonAppMenu::addCommand(const QString& label, const QPixmap& large) {
  QToolButton* b = makeButton(label, large, true, this);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setMinimumWidth(150);
  // Filtering the button's events lets eventFilter switch the right-hand page when the pointer
  // enters it.
  b->installEventFilter(this);
  m_left->insertWidget(m_left->count() - 1, b);
  m_commands.append(b);
  // Any command click closes the whole menu.
  connect(b, &QToolButton::clicked, this, &QWidget::hide);
  return b;
}

// A linear search over owner and page pairs; null when the owner has no sub-items.
QWidget* RibbonAppMenu::subPanel(QToolButton* owner) const {
  for (const auto& p : m_subPanels)
    if (p.first == owner) return p.second;
  return nullptr;
}

// Creates each owner's page on first use and returns the same page afterwards, so labels and
// sub-commands for one command collect on one page.
QWidget* RibbonAppMenu::panelFor(QToolButton* owner) {
  if (QWidget* w = subPanel(owner)) return w;
  auto* page = new QWidget(m_right);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(4, 0, 0, 0);
  l->setSpacing(1);
  l->addStretch(1);
  m_right->addWidget(page);
  m_subPanels.append({owner, page});
  return page;
}

void RibbonAppMenu::addSubLabel(QToolButton* owner, const QString& text) {
  QWidget* page = panelFor(owner);
  auto* l = new QLabel(parseLabel(text).plainText, page);
  QFont bold = l->font();
  bold.setBold(true);
  l->setFont(bold);
  // The page's layout is the QVBoxLayout made in panelFor; inserting at count() - 1 keeps its
  // stretch last.
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  layout->insertWidget(layout->count() - 1, l);
}

QToolButton* RibbonAppMenu::addSubCommand(QToolButton* owner, const QString& label, const QPixmap& large) {
  QWidget* page = panelFor(owner);
  QToolButton* b = makeButton(label, large, true, page);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  layout->insertWidget(layout->count() - 1, b);
  connect(b, &QToolButton::clicked, this, &QWidget::hide);
  return b;
}

void RibbonAppMenu::addSeparator() {
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  m_left->insertWidget(m_left->count() - 1, line);
}

// A positive width sets the minimum width of the whole right side, not just the recent page.
void RibbonAppMenu::setRecentList(const QString& title, int width) {
  m_recentTitle->setText(parseLabel(title).plainText);
  if (width > 0) m_right->setMinimumWidth(width);
}

QToolButton* RibbonAppMenu::addBottomButton(const QString& label, const QPixmap& small) {
  QToolButton* b = makeButton(label, small, false, this);
  b->setAutoRaise(false);
  m_bottom->addWidget(b);
  connect(b, &QToolButton::clicked, this, &QWidget::hide);
  return b;
}

// Rebuilds the list entirely: old buttons are deleted later, then one flat button is made per
// path, in order.
void RibbonAppMenu::setRecentFiles(const QStringList& paths) {
  m_recent = paths;
  for (QPushButton* b : m_recentButtons) b->deleteLater();
  m_recentButtons.clear();
  for (int i = 0; i < paths.size(); ++i) {
    auto* b = new QPushButton(m_recentPage);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:2px 4px;}"));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the text after the last '/' is shown and the full path goes in the tooltip; for
    // example, the third path "/tmp/a/plan.txt" reads "&3 plan.txt", where the & makes the digit
    // its mnemonic.
    const QString name = paths[i].section(QLatin1Char('/'), -1);
    b->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    b->setToolTip(paths[i]);
    // The button emits its index in the list; the receiver has to look the path up in the list it
    // passed in.
    connect(b, &QToolButton::clicked, this, [this, i] {
      hide();
      emit recentFileChosen(i);
    });
    m_recentLayout->insertWidget(m_recentLayout->count() - 1, b);
    m_recentButtons.append(b);
  }
}

void RibbonAppMenu::popupBelow(QWidget* anchor) {
  // Each opening starts on the recent files page, whatever page was last shown.
  m_right->setCurrentWidget(m_recentPage);
  adjustSize();
  QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height()));
  if (QScreen* s = anchor->screen()) {
    const QRect avail = s->availableGeometry();
    // Pulls the menu left and up so it stays inside the screen's available area; for example, with
    // the anchor at x 1800, a menu 400 wide and the area ending at 1919, x becomes 1519.
    pos.setX(std::min(pos.x(), avail.right() - width()));
    pos.setY(std::min(pos.y(), avail.bottom() - height()));
  }
  move(pos);
  show();
  setFocus();
}

bool RibbonAppMenu::eventFilter(QObject* o, QEvent* e) {
  // Entering a command without sub-items shows the recent files page again, so the right side
  // always matches the command under the pointer.
  if (e->type() == QEvent::Enter) {
    if (auto* b = qobject_cast<QToolButton*>(o)) {
      QWidget* panel = subPanel(b);
      m_right->setCurrentWidget(panel ? panel : m_recentPage);
    }
  }
  return QFrame::eventFilter(o, e);
}

void RibbonAppMenu::keyPressEvent(QKeyEvent* e) {
  // mnemonic letters of the commands and the recent entries' numbers
  const QString key = e->text().toUpper();
  if (!key.isEmpty()) {
    for (QToolButton* b : m_commands) {
      const QString tip = b->property("zwKeytip").toString();
      if (!tip.isEmpty() && tip.startsWith(key) && b->isEnabled()) {
        // A command that owns a page shows that page instead of running.
        if (QWidget* panel = subPanel(b)) {
          m_right->setCurrentWidget(panel);
        } else {
          b->click();
        }
        return;
      }
    }
    bool ok = false;
    // Digits 1 to the number of recent entries open the entry at that position; for example, "2"
    // clicks the second button.
    const int n = key.toInt(&ok);
    if (ok && n >= 1 && n <= m_recentButtons.size()) {
      m_recentButtons[n - 1]->click();
      return;
    }
  }
  QFrame::keyPressEvent(e);
}

// ---------------------------------------------------------------- ribbon bar

namespace {

// The text colour for enabled elements; disabled ones get a shade halfway to the
// background, so a disabled command looks disabled here as it does in the menus.
void setTextColours(QPalette& pal, const QColor& text, const QColor& background) {
  // Only the Active and Inactive groups take the text colour itself; the Disabled group gets the
  // blend below.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::WindowText, text);
    pal.setColor(g, QPalette::ButtonText, text);
  }
  // Each channel is the average of text and background; black text on (200, 200, 200) gives (100,
  // 100, 100).
  const QColor muted((text.red() + background.red()) / 2, (text.green() + background.green()) / 2,
                     (text.blue() + background.blue()) / 2);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, muted);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
}

}  // namespace

void RibbonBar::setColors(const QColor& bar, const QColor& panels, const QColor& text) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, bar);
  setTextColours(pal, text, bar);
  setPalette(pal);
  // The panel area has its own background, so its text and disabled shades are worked out against
  // that colour rather than the bar's.
  QPalette sp = m_stack->palette();
  sp.setColor(QPalette::Window, panels);
  setTextColours(sp, text, panels);
  m_stack->setPalette(sp);
  // Panel captions: a muted shade of the text, readable on the panels' colour.
  const QColor caption = panels.lightness() < 128 ? text.darker(125) : QColor(60, 80, 120);
  for (QLabel* l : findChildren<QLabel*>(QStringLiteral("ribbonPanelCaption"))) {
    QPalette cp = l->palette();
    cp.setColor(QPalette::WindowText, caption);
    l->setPalette(cp);
  }
  update();
}

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ribbonBar"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(223, 233, 245));
  setPalette(pal);
  // Grid layout: the app button spans rows 0 and 1 of column 0, quick access takes row 0 and the
  // tabs row 1 of column 1, and the panel stack fills row 2 across both columns. Column 1 takes
  // all spare width.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(0);
  auto* app = new AppButton(this);
  m_appButton = app;
  grid->addWidget(app, 0, 0, 2, 1, Qt::AlignTop);
  auto* qatHost = new QWidget(this);
  m_qatLayout = new QHBoxLayout(qatHost);
  m_qatLayout->setContentsMargins(6, 0, 0, 0);
  m_qatLayout->setSpacing(1);
  m_qatLayout->addStretch(1);
  grid->addWidget(qatHost, 0, 1);
  auto* tabRow = new QWidget(this);
  m_tabRowLayout = new QHBoxLayout(tabRow);
  m_tabRowLayout->setContentsMargins(4, 0, 0, 0);
  m_tabRowLayout->setSpacing(1);
  m_tabs = new QTabBar(tabRow);
  m_tabs->setDrawBase(false);
  m_tabs->setExpanding(false);
  m_tabRowLayout->addWidget(m_tabs);
  m_tabRowLayout->addStretch(1);
  grid->addWidget(tabRow, 1, 1);
  m_stack = new QStackedWidget(this);
  // The panel area always has a fixed height of 96 pixels, so switching categories never changes
  // the ribbon's height.
  m_stack->setFixedHeight(96);
  m_stack->setAutoFillBackground(true);
  QPalette sp = m_stack->palette();
  sp.setColor(QPalette::Window, QColor(236, 242, 250));
  m_stack->setPalette(sp);
  grid->addWidget(m_stack, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  m_appMenu = new RibbonAppMenu(this);
  m_appMenu->hide();
  // Keytips are removed before the menu opens, since their labels would otherwise stay over the
  // window.
  connect(m_appButton, &QAbstractButton::clicked, this, [this] {
    hideKeytips();
    m_appMenu->popupBelow(m_appButton);
  });
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    // Guards against the -1 index QTabBar reports when it has no current tab.
    if (index >= 0 && index < m_categories.size()) {
      m_stack->setCurrentWidget(m_categories[index]);
      emit categoryActivated(index);
    }
  });
  connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
    // Only while minimized: clicking the tab that is already current while the panels show hides
    // them, and any other tab click shows them.
    if (m_minimized && index >= 0) showPanelPopup(!m_popupShown || m_tabs->currentIndex() != index);
  });
  connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
    if (index >= 0) toggleMinimized();
  });
  // The filter is installed on the whole application so Alt presses and mouse clicks anywhere in
  // the window reach eventFilter; the destructor removes it.
  qApp->installEventFilter(this);
}

RibbonBar::~RibbonBar() { qApp->removeEventFilter(this); }

void RibbonBar::setApplicationButton(const QPixmap& image, const QString& text, const QString& tooltip) {
  // m_appButton is always the AppButton made in the constructor, so the cast holds.
  static_cast<AppButton*>(m_appButton)->setImage(image);
  m_appKeytip = parseLabel(text).effectiveKeytip();
  m_appButton->setToolTip(tooltip);
}

QAbstractButton* RibbonBar::applicationButton() const { return m_appButton; }

RibbonCategory* RibbonBar::addCategory(const QString& name) {
  // Tab index and m_categories index stay equal because both are appended together; the tab
  // handlers and showLevel depend on that.
  auto* c = new RibbonCategory(name, m_stack);
  m_stack->addWidget(c);
  m_categories.append(c);
  m_tabs->addTab(parseLabel(name).plainText);
  return c;
}

RibbonCategory* RibbonBar::category(int index) const {
  return index >= 0 && index < m_categories.size() ? m_categories[index] : nullptr;
}

RibbonCategory* RibbonBar::activeCategory() const { return category(m_tabs->currentIndex()); }

bool RibbonBar::setActiveCategory(RibbonCategory* c) {
  const int i = int(m_categories.indexOf(c));
  // Fails for a category that is not part of this bar or whose tab is hidden.
  if (i < 0 || !c->m_tabVisible) return false;
  m_tabs->setCurrentIndex(i);
  return true;
}

QToolButton* RibbonBar::addTabRowButton(const QString& label, const QPixmap& icon) {
  const ParsedLabel pl = parseLabel(label);
  auto* b = new QToolButton(this);
  b->setAutoRaise(true);
  b->setIconSize(QSize(kSmallIcon, kSmallIcon));
  if (!icon.isNull()) b->setIcon(QIcon(icon));
  b->setText(pl.plainText);
  // Without text only the icon shows, without an icon only the text, otherwise both side by side.
  b->setToolButtonStyle(pl.plainText.isEmpty() ? Qt::ToolButtonIconOnly
                        : icon.isNull()        ? Qt::ToolButtonTextOnly
                                               : Qt::ToolButtonTextBesideIcon);
  m_tabRowLayout->addWidget(b);
  m_tabRowTips.append({b, pl.effectiveKeytip()});
  return b;
}

void RibbonBar::registerElement(QWidget* w, int command, const QString& keytip, RibbonCategory* category,
                                const QPixmap& smallIcon) {
  // The keytip is stored in upper case because pressKeytip upper-cases what is typed before
  // comparing.
  m_elements.append({w, command, keytip.toUpper(), category, smallIcon});
}

// Elements whose widget has been destroyed are skipped, as their QPointer is null.
QList<QWidget*> RibbonBar::elementsFor(int command) const {
  QList<QWidget*> out;
  for (const Element& e : m_elements)
    if (e.command == command && e.widget) out.append(e.widget);
  return out;
}

void RibbonBar::setQuickAccessCommands(const QList<int>& commands) {
  // Old buttons are deleted later rather than at once, as this may run from one of their own
  // signals.
  for (QToolButton* b : m_qatButtons) b->deleteLater();
  m_qatButtons.clear();
  m_qatCommands = commands;
  for (int id : commands) {
    QPixmap icon;
    QString tip;
    // The icon and tooltip come from the first registered element with this command and a live
    // widget; a command with none gets the generic glyph and no tooltip.
    for (const Element& e : m_elements) {
      if (e.command != id || !e.widget) continue;
      icon = e.smallIcon;
      if (auto* ab = qobject_cast<QAbstractButton*>(e.widget.data())) tip = ab->toolTip();
      break;
    }
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setIconSize(QSize(kSmallIcon, kSmallIcon));
    b->setIcon(QIcon(icon.isNull() ? glyphPixmap(Glyph::Generic, kSmallIcon, kSmallIcon) : icon));
    b->setToolTip(tip);
    b->setProperty("zwCommand", id);
    m_qatLayout->insertWidget(m_qatLayout->count() - 1, b);
    m_qatButtons.append(b);
    // Buttons are bound only when a binder has been set; buildRibbon sets it before calling this.
    if (m_binder) m_binder->bindButton(b, id);
  }
  // the new row changes the bar's size at once
  if (layout()) layout()->activate();
  updateGeometry();
}

void RibbonBar::setMinimized(bool minimized) {
  m_minimized = minimized;
  // Changing mode always starts with the popped-out panel area closed.
  m_popupShown = false;
  m_stack->setVisible(!minimized);
  updateGeometry();
}

bool RibbonBar::isPanelAreaShown() const { return m_stack->isVisible(); }

// In minimized mode the popped-out panel area is simply the panel stack made visible again.
void RibbonBar::showPanelPopup(bool show) {
  m_popupShown = show;
  m_stack->setVisible(show);
}

// Called after any bound button fires: it closes the popped-out panels in minimized mode and takes
// down keytips.
void RibbonBar::commandFired() {
  if (m_minimized && m_popupShown) showPanelPopup(false);
  hideKeytips();
}

// ---------------------------------------------------------------- keytips

void RibbonBar::clearKeytipLabels() {
  for (QLabel* l : m_keytipLabels) l->deleteLater();
  m_keytipLabels.clear();
  m_keytipActions.clear();
}

void RibbonBar::placeKeytip(QWidget* w, const QString& text) {
  if (!w || text.isEmpty()) return;
  QWidget* top = window();
  QLabel* l = makeKeytipLabel(text, top);
  // The label is centred on the middle of the widget's bottom edge in window coordinates; for a 40
  // by 20 widget at (100, 50) and a 16 by 12 label, the anchor is (120, 70) and the label goes to
  // (112, 64).
  const QPoint anchor = w->mapTo(top, QPoint(w->width() / 2, w->height()));
  l->move(anchor.x() - l->width() / 2, anchor.y() - l->height() / 2);
  // A label for a hidden widget is created and counted but not shown.
  if (w->isVisible()) l->show();
  l->raise();
  m_keytipLabels.append(l);
}

void RibbonBar::showLevel(KeytipLevel level) {
  // Every level change starts from nothing: old labels, actions and typed keys are cleared.
  clearKeytipLabels();
  m_keytipLevel = level;
  m_typed.clear();
  if (level == KeytipOff) return;
  // Elements without a tip get neither a label nor an action.
  auto add = [this](QWidget* w, const QString& tip, std::function<void()> act) {
    if (tip.isEmpty()) return;
    placeKeytip(w, tip);
    m_keytipActions.append({tip, std::move(act)});
  };
  if (level == KeytipTop) {
    add(m_appButton, m_appKeytip, [this] {
      showLevel(KeytipOff);
      m_appMenu->popupBelow(m_appButton);
    });
    for (int i = 0; i < m_qatButtons.size(); ++i) {
      QToolButton* b = m_qatButtons[i];
      // Quick-access buttons get the tips 1, 2, 3 and so on by position.
      add(b, QString::number(i + 1), [this, b] {
        showLevel(KeytipOff);
        b->click();
      });
    }
    for (int i = 0; i < m_categories.size(); ++i) {
      RibbonCategory* c = m_categories[i];
      if (!c->m_tabVisible) continue;
      const QString tip = parseLabel(c->name()).effectiveKeytip();
      // tips sit under the tab's own rectangle
      auto* anchor = new QWidget(m_tabs);
      anchor->setGeometry(m_tabs->tabRect(i));
      anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
      anchor->show();
      // Choosing a tab activates that category, shows the panels when minimized and moves down to
      // that category's keytips.
      add(anchor, tip, [this, c] {
        setActiveCategory(c);
        if (m_minimized) showPanelPopup(true);
        showLevel(KeytipCategory);
      });
      anchor->deleteLater();
    }
    for (const auto& t : m_tabRowTips) {
      auto* b = qobject_cast<QAbstractButton*>(t.first);
      add(t.first, t.second, [this, b] {
        showLevel(KeytipOff);
        if (b) b->click();
      });
    }
    return;
  }
  // category level: the active category's elements; elements without a tip get one
  RibbonCategory* cat = activeCategory();
  QStringList used;
  // Tips given in the layout are collected first so generated ones never clash with them.
  for (const Element& e : m_elements)
    if (e.category == cat && !e.keytip.isEmpty()) used << e.keytip;
  int next = 1;
  // Generates the next unused tip: 1 to 9, then Y1, Y2 and so on; for example, if 1 and 2 are
  // taken, the first two untipped elements get 3 and 4.
  auto nextFree = [&] {
    for (;; ++next) {
      const QString t = next <= 9 ? QString::number(next) : QStringLiteral("Y%1").arg(next - 9);
      if (!used.contains(t)) {
        ++next;
        return t;
      }
    }
  };
  for (const Element& e : m_elements) {
    if (e.category != cat || !e.widget) continue;
    const QString tip = e.keytip.isEmpty() ? nextFree() : e.keytip;
    QPointer<QWidget> w = e.widget;
    // A QPointer is captured so an action never touches a destroyed widget; buttons with an
    // instant-popup menu open that menu, other buttons are clicked and any other widget takes
    // focus.
    add(e.widget, tip, [this, w] {
      showLevel(KeytipOff);
      if (auto* b = qobject_cast<QAbstractButton*>(w.data())) {
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->menu() && tb->popupMode() == QToolButton::InstantPopup)
          tb->showMenu();
        else
          b->click();
      } else if (w) {
        w->setFocus();
      }
    });
  }
}

void RibbonBar::showKeytips() { showLevel(KeytipTop); }

void RibbonBar::hideKeytips() {
  if (m_keytipLevel != KeytipOff) showLevel(KeytipOff);
}

QStringList RibbonBar::visibleKeytips() const {
  QStringList out;
  for (const auto& a : m_keytipActions) out << a.first;
  return out;
}

// Typed keys accumulate until they equal one tip exactly, which runs its action; if no tip starts
// with them, they are cleared. With tips Y1 and Y2, "Y" waits and "2" then runs Y2. Every key is
// reported as handled while keytips are on.
bool RibbonBar::pressKeytip(const QString& key) {
  if (m_keytipLevel == KeytipOff) return false;
  m_typed += key.toUpper();
  bool prefix = false;
  for (const auto& a : m_keytipActions) {
    if (a.first == m_typed) {
      auto act = a.second;  // the list is rebuilt by the action
      act();
      return true;
    }
    if (a.first.startsWith(m_typed)) prefix = true;
  }
  if (!prefix) m_typed.clear();
  return true;
}

bool RibbonBar::eventFilter(QObject* o, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(o);
  // Only events for widgets in the same window as a visible ribbon count, since the filter sees
  // the whole application.
  const bool ours = w && w->window() == window() && isVisible();
  switch (e->type()) {
    case QEvent::KeyPress: {
      if (!ours) break;
      auto* k = static_cast<QKeyEvent*>(e);
      // Alt pressed alone arms m_altAlone; any other key, or a click, disarms it, so Alt used with
      // another key does not toggle keytips.
      if (k->key() == Qt::Key_Alt && !k->isAutoRepeat()) {
        m_altAlone = true;
        break;
      }
      m_altAlone = false;
      if (m_keytipLevel == KeytipOff) break;
      if (k->key() == Qt::Key_Escape) {
        // Escape steps back one level: from a category's tips to the top tips, and from the top to
        // none.
        showLevel(m_keytipLevel == KeytipCategory ? KeytipTop : KeytipOff);
        return true;
      }
      // Printable text is consumed by pressKeytip so it does not also reach the focused widget.
      if (!k->text().isEmpty() && k->text().at(0).isPrint()) return pressKeytip(k->text());
      break;
    }
    case QEvent::KeyRelease: {
      if (!ours) break;
      auto* k = static_cast<QKeyEvent*>(e);
      // Releasing an Alt that was pressed alone toggles keytips on or off.
      if (k->key() == Qt::Key_Alt && m_altAlone && !k->isAutoRepeat()) {
        m_altAlone = false;
        if (m_keytipLevel == KeytipOff) showKeytips();
        else hideKeytips();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      m_altAlone = false;
      if (m_keytipLevel != KeytipOff) hideKeytips();
      // a click outside the popped-out panel area closes it
      if (m_minimized && m_popupShown && w && !isAncestorOf(w) && w != this) showPanelPopup(false);
      break;
    }
    case QEvent::WindowDeactivate:
      // Leaving the window takes the keytips down so their labels do not stay on screen.
      if (o == window()) hideKeytips();
      break;
    default: break;
  }
  return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- building from the layout

void buildRibbon(RibbonBar* ribbon, const RibbonDef& def, const LayoutContext& ctx,
                 const std::function<QWidget*(const LayoutItem&)>& slotWidget) {
  CommandBinder* binder = ctx.binder;
  ribbon->setBinder(binder);
  // A negative index or a missing image source gives a null pixmap, which the builders treat as no
  // icon.
  auto img = [&ctx](int strip, int index) { return ctx.image && index >= 0 ? ctx.image(strip, index) : QPixmap(); };
  // Command 0 and a missing binder leave the button unbound; bound buttons also call commandFired
  // when clicked so the ribbon closes its popups and keytips.
  auto bindButton = [&](QAbstractButton* b, int id) {
    if (!binder || id == 0) return;
    binder->bindButton(b, id);
    QObject::connect(b, &QAbstractButton::clicked, ribbon, [ribbon] { ribbon->commandFired(); });
  };

  // application button and menu
  const AppMenuDef& app = def.app;
  ribbon->setApplicationButton(img(app.buttonImage, 0), app.buttonText, ctx.string ? ctx.string(app.tooltipString) : QString());
  RibbonAppMenu* menu = ribbon->applicationMenu();
  for (const LayoutItem& it : app.items) {
    const QString label = ctx.label(it);
    switch (it.kind) {
      case ItemKind::Separator: menu->addSeparator(); break;
      case ItemKind::RecentList: menu->setRecentList(label, it.width); break;
      case ItemKind::BottomButton: {
        QToolButton* b = menu->addBottomButton(label, img(app.smallStrip, it.smallImage));
        bindButton(b, it.command);
        ribbon->registerElement(b, it.command, parseLabel(label).effectiveKeytip(), nullptr, img(app.smallStrip, it.smallImage));
        break;
      }
      default: {
        QToolButton* b = menu->addCommand(label, img(app.largeStrip, it.largeImage));
        // An item's keys override the label's keytip, but only their first character is used, in
        // upper case; keyPressEvent matches it by prefix.
        const QString tip = !it.keys.isEmpty() ? it.keys.left(1).toUpper() : parseLabel(label).effectiveKeytip();
        b->setProperty("zwKeytip", tip);
        bindButton(b, it.command);
        ribbon->registerElement(b, it.command, tip, nullptr, img(app.smallStrip, it.smallImage));
        // Sub-items labelled as Label become bold headings on the command's page; all others
        // become sub-commands.
        for (const LayoutItem& sub : it.children) {
          if (sub.kind == ItemKind::Label) {
            menu->addSubLabel(b, ctx.label(sub));
            continue;
          }
          QToolButton* sb = menu->addSubCommand(b, ctx.label(sub), img(app.largeStrip, sub.largeImage));
          bindButton(sb, sub.command);
          ribbon->registerElement(sb, sub.command, parseLabel(ctx.label(sub)).effectiveKeytip(), nullptr,
                                  img(app.smallStrip, sub.smallImage));
        }
        break;
      }
    }
  }

  // categories
  for (const RibbonCategoryDef& cd : def.categories) {
    RibbonCategory* cat = ribbon->addCategory(ctx.string ? ctx.string(cd.nameString) : QString());
    for (const RibbonPanelDef& pd : cd.panels) {
      RibbonPanel* panel = cat->addPanel(ctx.string ? ctx.string(pd.nameString) : QString(), img(def.panelStrip, pd.icon));
      for (const LayoutItem& it : pd.items) {
        const QString label = ctx.label(it);
        const QPixmap small = img(cd.smallStrip, it.smallImage);
        const QPixmap large = img(cd.largeStrip, it.largeImage);
        const QString tip = parseLabel(label).effectiveKeytip();
        switch (it.kind) {
          case ItemKind::Separator: panel->addSeparator(); break;
          case ItemKind::CheckBox: {
            QCheckBox* c = panel->addCheckBox(label);
            bindButton(c, it.command);
            ribbon->registerElement(c, it.command, tip, cat);
            break;
          }
          case ItemKind::ComboSlot: {
            QWidget* w = slotWidget ? slotWidget(it) : nullptr;
            if (w) {
              panel->addWidget(w, it.width);
              ribbon->registerElement(w, it.command, tip, cat);
            }
            break;
          }
          default: {
            // A non-negative large image index makes a large button; otherwise the item is a small
            // button.
            QToolButton* b = it.largeImage >= 0 ? panel->addLargeButton(label, large) : panel->addSmallButton(label, small);
            if ((it.kind == ItemKind::SplitButton || it.kind == ItemKind::MenuButton) && ctx.menu) {
              if (QMenu* m = ctx.menu(it.menuId, b)) {
                b->setMenu(m);
                // A split button keeps its main part for the command and opens the menu from its
                // arrow; a menu button opens the menu on any click.
                b->setPopupMode(it.kind == ItemKind::SplitButton ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
              }
            }
            // Menu buttons are left unbound, since clicking them only opens the menu.
            if (it.kind != ItemKind::MenuButton) bindButton(b, it.command);
            // Without a small image the element's registered icon is taken from the small strip at
            // the large image's index.
            ribbon->registerElement(b, it.command, tip, cat, small.isNull() ? img(cd.smallStrip, it.largeImage) : small);
            break;
          }
        }
      }
    }
  }

  // beside the tabs
  for (const LayoutItem& it : def.tabRow) {
    const QString label = ctx.label(it);
    QToolButton* b = ribbon->addTabRowButton(label, img(def.panelStrip, it.smallImage));
    if (it.tooltipString && ctx.string) {
      QString tt = ctx.string(it.tooltipString);
      // The description, when present, goes on a second line of the tooltip.
      if (it.descriptionString) tt += QStringLiteral("\n") + ctx.string(it.descriptionString);
      b->setToolTip(tt);
    }
    if (it.kind == ItemKind::MenuButton) {
      QMenu* m = ctx.menu ? ctx.menu(it.menuId, b) : nullptr;
      if (m) {
        const bool right = it.menuRightAligned;
        QObject::connect(b, &QToolButton::clicked, b, [b, m, right] {
          m->adjustSize();
          // Right alignment places the menu so its right edge lines up with the button's right
          // edge; otherwise the menu starts at the button's bottom left corner.
          const QPoint at = right ? b->mapToGlobal(QPoint(b->width() - m->sizeHint().width(), b->height()))
                                  : b->mapToGlobal(QPoint(0, b->height()));
          m->popup(at);
        });
        b->setProperty("zwMenuRightAligned", right);
        b->setProperty("zwMenu", QVariant::fromValue(static_cast<QObject*>(m)));
      }
    } else {
      bindButton(b, it.command);
    }
    ribbon->registerElement(b, it.command, parseLabel(label).effectiveKeytip(), nullptr, img(def.panelStrip, it.smallImage));
  }

  // Runs last because quick-access buttons take their icons and tooltips from elements registered
  // above.
  ribbon->setQuickAccessCommands(QList<int>(def.quickAccess.begin(), def.quickAccess.end()));
}

}  // namespace zw
