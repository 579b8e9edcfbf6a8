/*
 * Builds the folder list frame's address toolbar and keeps its path box, the folder tree and the
 * active list view in step. A path typed, picked or confirmed with the go button must be an
 * existing folder; it is then added to the recent list and handed to the tree, whose selection is
 * read back through GetCurrentFolder and OnAfterShellCommand. The recent folders are read from the
 * profile when the frame is made and written back from the box's items when it is destroyed, so
 * their order in the box is the order saved.
 */
#include "ZarvikFrame.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>

#include "BrowserHost.h"
#include "LocalResView.h"
#include "ProfileValues.h"
#include "ResStrings.h"
#include "ToolbarLabel.h"
#include "ZarvikView.h"
#include "ZkApplication.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"

namespace {

constexpr int kPathBoxMinWidth = 150;

// The go button's picture: an arrow up beside an arrow down.
QIcon goIcon() {
  // Drawn on a transparent 16 by 16 pixmap to match the toolbar's icon size: a green arrow
  // pointing up on the left half, a blue one pointing down on the right half.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 40));
  QPainterPath up;
  up.moveTo(4, 1), up.lineTo(8, 6), up.lineTo(5.5, 6), up.lineTo(5.5, 15), up.lineTo(2.5, 15), up.lineTo(2.5, 6), up.lineTo(0, 6);
  p.drawPath(up);
  p.setBrush(QColor(30, 70, 160));
  QPainterPath down;
  down.moveTo(12, 15), down.lineTo(16, 10), down.lineTo(13.5, 10), down.lineTo(13.5, 1), down.lineTo(10.5, 1), down.lineTo(10.5, 10), down.lineTo(8, 10);
  p.drawPath(down);
  return QIcon(pm);
}

// Null when there is no application, no main window or no such child among the main window's
// children; GetCurrentFolder and SelectInTree check for that.
CLocalResView* findLocalResources() {
  ZkApplication* app = ZkGetApp();
  ZkFrameWnd* main = app ? app->GetMainWnd() : nullptr;
  return main ? main->findChild<CLocalResView*>() : nullptr;
}

}  // namespace

CZarvikFrame::CZarvikFrame(QWidget* parent) : ZkChildFrame(parent) {
  // Held in a QPointer, so the frame sees null rather than a dangling pointer if that pane is
  // destroyed first.
  m_pLocalRes = findLocalResources();

  m_wndAddressBar = new QToolBar(QStringLiteral("AddressToolBar"), this);
  m_wndAddressBar->setObjectName(QStringLiteral("AddressToolBar"));
  m_wndAddressBar->setIconSize(QSize(16, 16));
  m_wndAddressBar->setMovable(false);
  m_wndAddressBar->addWidget(new CToolbarLabel(LoadResString(344), 32812, m_wndAddressBar));
  m_pPathCombo = new QComboBox(m_wndAddressBar);
  m_pPathCombo->setObjectName(QStringLiteral("pathCombo32810"));
  m_pPathCombo->setEditable(true);
  m_pPathCombo->setInsertPolicy(QComboBox::NoInsert);
  // What the user types is where they go: no completion from the recent list (a folder
  // that begins another entry would become that entry).
  m_pPathCombo->setCompleter(nullptr);
  // 600 pixels where the frame has room; narrower frames shrink the box rather than hide it
  // in the toolbar's overflow.
  m_pPathCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_pPathCombo->setMinimumContentsLength(12);
  m_pPathCombo->setMinimumWidth(kPathBoxMinWidth);
  m_pPathCombo->setMaximumWidth(600);
  m_pPathCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_pPathCombo->setMaxVisibleItems(20);
  m_wndAddressBar->addWidget(m_pPathCombo);
  QAction* go = m_wndAddressBar->addAction(goIcon(), QString());
  go->setObjectName(QStringLiteral("addressGo32809"));
  connect(go, &QAction::triggered, this, &CZarvikFrame::OnAddressGo);
  connect(m_pPathCombo->lineEdit(), &QLineEdit::returnPressed, this, &CZarvikFrame::OnAddressTyped);
  connect(m_pPathCombo, qOverload<int>(&QComboBox::activated), this, &CZarvikFrame::OnAddressPicked);
  FrameLayout()->addWidget(m_wndAddressBar);

  // the frame's close is unavailable: the folder list stays for the whole run
  MapUpdate(57602, [](ZkCmdUI* ui) { ui->Enable(false); });

  // The recent paths are loaded before the last folder is selected; the host's program folder is
  // passed along (empty without a host), and an empty result selects nothing.
  LoadRecentPaths();
  if (ZkApplication* app = ZkGetApp()) {
    CBrowserHost* host = BrowserHost();
    const QString last = ZkProfileValues::ReadLastDir(app->Profile(), host ? host->ProgramFolder() : QString());
    if (!last.isEmpty()) SelectInTree(last);
  }
}

// Saving here stores the items in their current order, most recent first, since new entries go in
// at the top.
CZarvikFrame::~CZarvikFrame() { SaveRecentPaths(); }

void CZarvikFrame::SetView(ZkView* view) { ZkChildFrame::SetView(view); }

CZarvikView* CZarvikFrame::ActiveListView() const { return qobject_cast<CZarvikView*>(GetActiveView()); }

QString CZarvikFrame::GetCurrentFolder() const {
  return m_pLocalRes && m_pLocalRes->m_wndFolderTree ? m_pLocalRes->m_wndFolderTree->GetSelectedPath() : QString();
}

void CZarvikFrame::SelectInTree(const QString& path) {
  if (m_pLocalRes && m_pLocalRes->m_wndFolderTree) m_pLocalRes->m_wndFolderTree->SelectPath(path);
}

void CZarvikFrame::LoadRecentPaths() {
  ZkApplication* app = ZkGetApp();
  if (!m_pPathCombo || !app) return;
  // Clearing first keeps a second call from duplicating entries; the edit text is emptied so the
  // box does not show the first recent path as if it were current.
  m_pPathCombo->clear();
  m_pPathCombo->addItems(ZkProfileValues::ReadRecentPaths(app->Profile()));
  m_pPathCombo->setEditText(QString());
}

void CZarvikFrame::SaveRecentPaths() {
  ZkApplication* app = ZkGetApp();
  if (!m_pPathCombo || !app) return;
  QStringList paths;
  for (int i = 0; i < m_pPathCombo->count(); ++i) paths << m_pPathCombo->itemText(i);
  ZkProfileValues::WriteRecentPaths(app->Profile(), paths);
}

bool CZarvikFrame::FolderExists(const QString& text) { return !text.isEmpty() && QFileInfo(text).isDir(); }

void CZarvikFrame::RememberTyped(const QString& text) {
  // Example: with "/home/a/bc" listed, typing "/home/a/b" adds nothing, because that entry begins
  // with it; typing "/home/a/bcd" is added at the top.
  for (int i = 0; i < m_pPathCombo->count(); ++i)
    if (m_pPathCombo->itemText(i).startsWith(text, Qt::CaseInsensitive)) return;
  m_pPathCombo->insertItem(0, text);
}

void CZarvikFrame::OnAddressTyped() {
  if (!m_pPathCombo) return;
  const QString text = m_pPathCombo->currentText();
  if (!FolderExists(text)) {
    ZkMessageBoxId(343, MB_OK);
    return;
  }
  RememberTyped(text);
  m_pPathCombo->setEditText(text);
  SelectInTree(text);
}

// Example: with items A, B, C, picking C leaves C, A, B with C current; a folder that has vanished
// shows the message and leaves the list as it was.
void CZarvikFrame::OnAddressPicked(int index) {
  if (!m_pPathCombo || index < 0 || index >= m_pPathCombo->count()) return;
  const QString text = m_pPathCombo->itemText(index);
  if (!FolderExists(text)) {
    ZkMessageBoxId(343, MB_OK);
    return;
  }
  m_pPathCombo->removeItem(index);
  m_pPathCombo->insertItem(0, text);
  m_pPathCombo->setCurrentIndex(0);
  SelectInTree(text);
}

// Without an active list view nothing happens, not even the check; the typed text is only checked
// and remembered, and the view then lists the tree's folder again.
void CZarvikFrame::OnAddressGo() {
  CZarvikView* view = ActiveListView();
  if (!view || !m_pPathCombo) return;
  const QString text = m_pPathCombo->currentText();
  if (!FolderExists(text)) {
    ZkMessageBoxId(343, MB_OK);
    return;
  }
  RememberTyped(text);
  view->RefreshFolder();
}

// The path box mirrors the tree's selection; with an empty selection BrowseFolder lists nothing
// new.
void CZarvikFrame::OnAfterShellCommand() {
  const QString path = GetCurrentFolder();
  if (m_pPathCombo) m_pPathCombo->setEditText(path);
  if (CZarvikView* view = ActiveListView()) view->BrowseFolder(path);
}
