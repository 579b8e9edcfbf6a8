/*
 * Lists one folder's files into a thumbnail or details list and fills each cell with a picture
 * from a background loader. BrowseFolder makes a folder current, ListFolderFiles gathers its
 * records while pumping status text, and GenerateThumbnails gives the model blank cells, shares
 * placeholders for DXF and PSD files and starts the loader on the rest. OnThumbnail paints each
 * result into its cell and OnPassFinished reports the count once. Requests that arrive during a
 * listing are held in m_pending, only the latest kept, and run when it ends.
 */
#include "ZarvikView.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTreeView>
#include <QUrl>

#include "BrowserHost.h"
#include "ClipboardFiles.h"
#include "FilesListCtrl.h"
#include "PreviewDIB.h"
#include "ProfileValues.h"
#include "ResStrings.h"
#include "ShellFileOperation.h"
#include "StatusFunctions.h"
#include "ThumbnailLoader.h"
#include "ZarvikFrame.h"
#include "ZkApplication.h"
#include "ZkBusy.h"
#include "ZkChildFrame.h"
#include "ZkDocument.h"
#include "ZkFileName.h"
#include "ZkFrameWnd.h"
#include "ZkMessageBox.h"

namespace {

// Thumbnail and cell sizes by thumbnail type; the cell is the thumbnail plus 6 x 20.
constexpr int kThumbSizes[5][2] = {{73, 40}, {110, 60}, {146, 80}, {182, 100}, {275, 150}};

// Status texts pump events; at most this often while listing and while thumbnails arrive.
constexpr qint64 kStatusIntervalMs = 40;

// Example: "Plan.A.DWG" gives "dwg", and a name with no dot, such as "Makefile", gives the whole
// name lowercased.
QString kindOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

// Read from the host on every call, so a new colour shows at the next relisting; white without a
// host.
QColor background() {
  CBrowserHost* host = BrowserHost();
  return ColorFromRef(host ? host->ThumbnailBackground() : 0xFFFFFF);
}

// The popup of menu 346, as the resource has it.
struct MenuEntry {
  unsigned command;
  const char16_t* text;
};
// Entries with a null text become separators; the others get their enabled and checked state from
// the update handlers when the menu is built.
const MenuEntry kPopup[] = {
    {32780, u"打开(&O)..."},          {32779, u"关联打开(N)..."},     {0, nullptr},
    {32785, u"剪切(&U)\tCrtl+X"},     {32786, u"拷贝(&C)\tCtrl+C"},   {32787, u"粘贴(&P)\tCrtl+V"},
    {32788, u"删除(&D)\tDel"},        {0, nullptr},                   {32791, u"以缩略图查看(&H)"},
    {32792, u"以详细列表查看(&L)"},   {0, nullptr},                   {32818, u"缩略图背景颜色(&R)..."},
};
const char16_t* const kSizeItems[] = {u"73*40", u"110*60", u"146*80", u"182*100", u"275*150"};

}  // namespace

CZarvikView::CZarvikView(QWidget* parent) : ZkView(parent) {
  // Called before the list exists, so the list's first cell size already follows the host's
  // thumbnail type.
  ApplyThumbnailType();
  m_wndList = new CFilesListCtrl(this);
  m_wndList->SetCellSize(QSize(m_nCellWidth, m_nCellHeight));
  m_pLoader = new CThumbnailLoader(this);
  connect(m_pLoader, &CThumbnailLoader::thumbnailReady, this, &CZarvikView::OnThumbnail);
  connect(m_pLoader, &CThumbnailLoader::passFinished, this, &CZarvikView::OnPassFinished);
  connect(m_wndList, &CFilesListCtrl::itemClicked, this, [this](int row) { m_pCurrent = m_wndList->Model()->Record(row); });
  connect(m_wndList, &CFilesListCtrl::itemDoubleClicked, this, [this](int) {
    if (m_pCurrent) OpenCurrentFile();
  });
  connect(m_wndList, &CFilesListCtrl::keyPressed, this, &CZarvikView::OnKey);
  connect(m_wndList, &CFilesListCtrl::contextMenuAt, this, &CZarvikView::ShowContextMenu);
  // the current record follows the keyboard focus of the list, so that Enter opens the
  // file the user sees chosen, in either mode and after any sort
  connect(m_wndList->Selection(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
    if (now.isValid()) m_pCurrent = m_wndList->Model()->Record(now.row());
  });

  MapCommand(32791, [this] { SetIconMode(true); });
  MapCommand(32792, [this] { SetIconMode(false); });
  MapUpdate(32791, [this](ZkCmdUI* ui) { ui->Enable(); ui->SetRadio(m_wndList->IsIconMode()); });
  MapUpdate(32792, [this](ZkCmdUI* ui) { ui->Enable(); ui->SetRadio(!m_wndList->IsIconMode()); });
  MapCommand(32780, [this] {
    if (m_pCurrent) OpenCurrentFile();
  });
  MapCommand(32779, [this] { OpenWithAssociated(); });
  for (unsigned id : {32780u, 32779u, 32785u, 32786u, 32788u})
    MapUpdate(id, [this](ZkCmdUI* ui) { ui->Enable(HasFolder() && !m_wndList->SelectedRows().empty()); });
  // Commands 32793 to 32797 map to thumbnail types 0 to 4; their update handlers compare with the
  // host's current type and enable them only in icon mode.
  MapCommandRange(32793, 32797, [this](unsigned id) { SetThumbnailType(int(id - 32793)); });
  MapUpdateRange(32793, 32797, [this](ZkCmdUI* ui) {
    CBrowserHost* host = BrowserHost();
    ui->SetRadio(host && host->ThumbnailType() == int(ui->m_nID - 32793));
    ui->Enable(m_wndList->IsIconMode());
  });
  MapCommand(32785, [this] { CopySelectedToClipboard(false); });
  MapCommand(32786, [this] { CopySelectedToClipboard(true); });
  MapCommand(32787, [this] { PasteFiles(); });
  MapUpdate(32787, [this](ZkCmdUI* ui) { ui->Enable(HasFolder() && !ReadClipboardFiles().paths.isEmpty()); });
  MapCommand(32788, [this] { DeleteSelectedFiles(); });
  MapCommand(32818, [this] { OnThumbBackground(); });
}

CZarvikView::~CZarvikView() {
  // The loader is cancelled before the file records it was given are released.
  m_pLoader->Cancel();
  // the folder shown comes back at the next start
  if (ZkApplication* app = ZkGetApp())
    if (HasFolder()) ZkProfileValues::WriteLastDir(app->Profile(), m_strFolder);
  FreeFileItems();
}

CZarvikFrame* CZarvikView::Frame() const { return qobject_cast<CZarvikFrame*>(GetParentFrame()); }

void CZarvikView::resizeEvent(QResizeEvent* e) {
  ZkView::resizeEvent(e);
  m_wndList->setGeometry(rect());
}

void CZarvikView::focusInEvent(QFocusEvent* e) {
  ZkView::focusInEvent(e);
  m_wndList->ActiveView()->setFocus();
}

void CZarvikView::ApplyThumbnailType() {
  CBrowserHost* host = BrowserHost();
  // Without a host type 1 is used; example: type 1 gives a 110 by 60 thumbnail in a 116 by 80
  // cell, the header's defaults.
  const int type = host ? host->ThumbnailType() : 1;
  if (type < 0 || type > 4) return;  // an out-of-range setting leaves the sizes as they were
  m_nThumbWidth = kThumbSizes[type][0];
  m_nThumbHeight = kThumbSizes[type][1];
  m_nCellWidth = m_nThumbWidth + 6;
  m_nCellHeight = m_nThumbHeight + 20;
}

QString CZarvikView::PathOf(const FileItem& item) const { return JoinFolderPath(m_strFolder, item.strName); }

// True from the start of a listing until its thumbnail pass closes, and while a request waits
// behind it.
bool CZarvikView::ThumbnailsPending() const { return m_bListing || m_bPassOpen || m_pending.has_value(); }

void CZarvikView::BrowseFolder(const QString& path) {
  if (m_bListing) {
    // the listing under way keeps its records; the latest request runs when it ends
    m_pending = Request{path, false};
    return;
  }
  // From here the cursor and list updates are restored on every way out, including the early
  // return when the new folder lists nothing.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_wndList->setUpdatesEnabled(false);
  // An empty path or the current folder skips relisting, but the focus and first-row steps below
  // still run; the folder is set before listing because ListFolderFiles reads m_strFolder.
  if (path != m_strFolder && !path.isEmpty()) {
    m_pCurrent.reset();
    m_strFolder = path;
    m_pLoader->Cancel();
    m_bPassOpen = false;
    m_wndList->Model()->Clear();
    // When nothing is listed the model stays cleared and m_strFolder keeps the new path, so
    // browsing that path again does not relist until RefreshFolder clears it.
    if (!ListFolderFiles()) {
      m_wndList->setUpdatesEnabled(true);
      QApplication::restoreOverrideCursor();
      RunPending();
      return;
    }
    GenerateThumbnails();
  }
  if (isVisible()) m_wndList->ActiveView()->setFocus();
  if (m_wndList->Model()->rowCount() > 0) {
    // The first row becomes both the current record and the view's current index, without changing
    // the selection.
    m_pCurrent = m_wndList->Model()->Record(0);
    m_wndList->ActiveView()->selectionModel()->setCurrentIndex(m_wndList->Model()->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  m_wndList->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
  RunPending();
}

void CZarvikView::RunPending() {
  if (!m_pending || m_bListing) return;
  // The request is copied and cleared before it runs, so the BrowseFolder it calls, which ends in
  // RunPending again, finds nothing left and the chain stops.
  const Request r = *m_pending;
  m_pending.reset();
  if (r.refresh) RefreshFolder();
  else BrowseFolder(r.path);
}

void CZarvikView::RefreshFolder() {
  CZarvikFrame* frame = Frame();
  if (!frame && !HasFolder()) return;
  if (m_bListing) {
    m_pending = Request{QString(), true};
    return;
  }
  // A view outside a frame lists its own folder again.
  const QString path = frame ? frame->GetCurrentFolder() : m_strFolder;
  if (path.isEmpty()) return;  // no folder: the list keeps what it shows
  // Clearing the folder makes BrowseFolder's change test pass; example: refreshing "/d" while "/d"
  // is shown would otherwise list nothing.
  m_strFolder.clear();
  BrowseFolder(path);
}

void CZarvikView::FreeFileItems() { m_arrFiles.clear(); }

bool CZarvikView::ListFolderFiles() {
  FreeFileItems();
  // While this is set, BrowseFolder and RefreshFolder queue their request, and paste and delete
  // return at once, because status texts pump events.
  m_bListing = true;
  // pumped events may ask to close this window: that waits until the listing ends
  ZkBusyGuard busy({static_cast<QObject*>(this), static_cast<QObject*>(GetParentFrame()), static_cast<QObject*>(GetDocument())});
  const QString folder = m_strFolder;
  // Records are collected locally and moved in at the end, so m_arrFiles stays empty while the
  // listing runs.
  std::vector<FileItemPtr> records;
  m_nLastStatus = 0;
  bool quit = false;
  ::ListFolderFiles(folder, records, [&](int count) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Status text is shown at most every 40 ms; a zero answer from ShowStatusText sets quit, and
    // the callback then returns false to the listing loop.
    if (now - m_nLastStatus < kStatusIntervalMs) return true;
    m_nLastStatus = now;
    if (ShowStatusText(FormatResString(377, count)) == 0) quit = true;
    return !quit;
  });
  ShowStatusText(QString());
  m_arrFiles = std::move(records);
  m_bListing = false;
  // False both for an empty folder and for a listing stopped before any record.
  return !m_arrFiles.empty();
}

QImage CZarvikView::BlankCell() const {
  QImage cell(m_nCellWidth, m_nCellHeight, QImage::Format_RGB32);
  cell.fill(background());
  DrawCellFrame(cell);
  return cell;
}

void CZarvikView::GenerateThumbnails() {
  if (m_arrFiles.empty()) return;
  CFilesModel* model = m_wndList->Model();
  // Every row starts with the blank cell; the sort by the list's sort column follows, so the rows,
  // and the jobs built below, are in the order shown.
  model->SetRecords(m_arrFiles, QPixmap::fromImage(BlankCell()));
  if (int c = m_wndList->SortColumn(); c >= 0)
    model->sort(c, m_wndList->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  // DXF and PSD files show one placeholder of their kind, made once and shared.
  QPixmap placeholders[2];
  // Slot 0 holds the DXF placeholder and slot 1 the PSD one, each made on first use in this pass.
  auto placeholder = [&](bool dxf) -> const QPixmap& {
    QPixmap& cell = placeholders[dxf ? 0 : 1];
    if (cell.isNull()) {
      CPreviewDIB preview;
      preview.m_color = background();
      preview.m_strText = LoadResString(dxf ? 380 : 381);
      cell = QPixmap::fromImage(CreateNoThumbnailBitmap(m_nCellHeight, preview, m_nCellWidth));
    }
    return cell;
  };
  std::vector<ThumbnailJob> jobs;
  m_nMade = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    const FileItemPtr item = model->Record(row);
    const QString kind = kindOf(item->strName);
    if (kind == QLatin1String("dxf") || kind == QLatin1String("psd")) {
      model->SetCell(item.get(), placeholder(kind == QLatin1String("dxf")));
      // Placeholders count toward m_nMade, so the total reported when the pass closes includes
      // them.
      ++m_nMade;
      continue;
    }
    jobs.push_back({item, PathOf(*item), kind == QLatin1String("dwg")});
  }
  m_wndList->SelectOnly(0);
  m_bPassOpen = true;
  // The first screen's pictures are made at once; at start-up the others wait until the
  // window has been painted.
  CThumbnailLoader* loader = m_pLoader;
  ZkApplication* app = ZkGetApp();
  // hold is true only when the application took the deferred call; the loader then gets the first
  // screen's cell count, otherwise -1, and Release runs from the deferred callback.
  const bool hold = app && app->DeferUntilPainted(loader, [loader] { loader->Release(); });
  loader->Start(std::move(jobs), QSize(m_nCellWidth, m_nCellHeight), hold ? FirstScreenCells() : -1);
}

int CZarvikView::FirstScreenCells() const {
  // The list's own area once it is on screen, else the screen's.
  const QWidget* area = m_wndList->ActiveView()->viewport();
  QSize size = area->size();
  if (!area->isVisible())
    if (const QScreen* s = screen()) size = s->availableGeometry().size();
  const QSize grid = m_wndList->GridSize();
  // Example: a 500 by 300 area with a 116 by 80 grid gives 4 whole columns and 4 rows, the partly
  // visible last row rounded up, so 16 cells.
  const int columns = std::max(1, size.width() / std::max(1, grid.width()));
  const int rows = std::max(1, (size.height() + grid.height() - 1) / std::max(1, grid.height()));
  return columns * rows;
}

void CZarvikView::OnThumbnail(const ThumbnailResult& r) {
  CPreviewDIB preview;
  preview.m_color = background();
  QImage cell;
  if (r.drawing) {
    if (r.picture.isNull()) {
      preview.m_strText = LoadResString(354);
      cell = CreateNoThumbnailBitmap(m_nCellHeight, preview, m_nCellWidth);
    } else {
      cell = CreateThumbnailBitmap(r.picture, preview, m_nCellWidth, m_nCellHeight, m_nThumbWidth, m_nThumbHeight);
    }
  } else {
    // a raster picture fitted and centred; one that can not be decoded leaves the cell plain
    cell = QImage(m_nCellWidth, m_nCellHeight, QImage::Format_RGB32);
    cell.fill(preview.m_color);
    if (!r.picture.isNull()) {
      QPainter p(&cell);
      // Example: a 100 by 50 picture in a 116 by 80 cell is drawn at 8, 15.
      p.drawImage((m_nCellWidth - r.picture.width()) / 2, (m_nCellHeight - r.picture.height()) / 2, r.picture);
    }
  }
  m_wndList->Model()->SetCell(r.item.get(), QPixmap::fromImage(cell));
  ++m_nMade;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // m_bInStatus keeps a nested call, reached while ShowStatusText pumps events, from showing
  // status inside the first.
  if (!m_bInStatus && now - m_nLastStatus >= kStatusIntervalMs) {
    m_nLastStatus = now;
    m_bInStatus = true;
    const int answer = ShowStatusText(FormatResString(378, r.item->strName));
    m_bInStatus = false;
    if (answer == 0) {
      m_pLoader->Cancel();  // the user quit: the remaining pictures are not made
      // Closing the pass here means that a later passFinished from the loader is ignored by the
      // m_bPassOpen check.
      OnPassFinished();
    }
  }
}

void CZarvikView::OnPassFinished() {
  // The flag makes the report and thumbnailsDone happen once per pass, whether the pass ends by
  // cancel or by the loader.
  if (!m_bPassOpen) return;
  m_bPassOpen = false;
  WriteCommandHistory(FormatResString(379, m_nMade));
  ShowStatusText(QString());
  emit thumbnailsDone();
}

bool CZarvikView::CheckListedFileExists(const QString& path) {
  if (path.isEmpty() || ZkIsFile(path)) return !path.isEmpty();
  // Gone since the folder was listed: say so, and list the folder as it is now.
  ZkMessageBox(LoadResString(42100).arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONWARNING, 42100);
  RefreshFolder();
  return false;
}

void CZarvikView::OpenCurrentFile() {
  if (!m_pCurrent) return;
  const QString path = PathOf(*m_pCurrent);
  if (!CheckListedFileExists(path)) return;
  m_strLastOpened = path;
  if (CBrowserHost* host = BrowserHost()) host->OpenFile(path);
}

void CZarvikView::OpenWithAssociated() {
  if (!m_pCurrent) return;
  const QString path = PathOf(*m_pCurrent);
  if (!CheckListedFileExists(path)) return;
  QDesktopServices::openUrl(ZkFileUrl(path));
}

void CZarvikView::SetIconMode(bool icons) {
  m_wndList->SetIconMode(icons);
}

void CZarvikView::SetThumbnailType(int type) {
  if (type < 0 || type > 4) return;
  // The host is updated before ApplyThumbnailType, which reads the type back from it; the refresh
  // then remakes every cell at the new size.
  if (CBrowserHost* host = BrowserHost()) host->SetThumbnailType(type);
  ApplyThumbnailType();
  m_wndList->SetCellSize(QSize(m_nCellWidth, m_nCellHeight));
  RefreshFolder();
  if (ZkApplication* app = ZkGetApp()) ZkProfileValues::WriteThumbnailType(app->Profile(), type);
}

void CZarvikView::OnThumbBackground() {
  ZkApplication* app = ZkGetApp();
  const QColor chosen = QColorDialog::getColor(background(), app ? app->GetMainWnd() : nullptr);
  // An invalid colour means the dialog was cancelled, and nothing changes.
  if (!chosen.isValid()) return;
  const std::uint32_t ref = RefFromColor(chosen);
  // The host is set before the refresh because background() reads it when the cells are remade.
  if (CBrowserHost* host = BrowserHost()) host->SetThumbnailBackground(ref);
  if (app) ZkProfileValues::WriteThumbnailBackground(app->Profile(), ref);
  RefreshFolder();
}

void CZarvikView::OnActivateView(bool activate) {
  // Activation brings the path box into line with the tree's folder and lists it; deactivation
  // only passes to the base class.
  if (activate) {
    if (CZarvikFrame* frame = Frame()) {
      const QString path = frame->GetCurrentFolder();
      if (QComboBox* box = frame->GetPathComboButton()) box->setEditText(path);
      BrowseFolder(path);
      if (CBrowserHost* host = BrowserHost()) host->ActivateCategory(0);  // 主页: the folder list's commands
    }
  }
  ZkView::OnActivateView(activate);
}

void CZarvikView::OnKey(int key, Qt::KeyboardModifiers mods, bool* handled) {
  // Only these five keys are marked handled, and any other key is left to the list; Ctrl+C passes
  // true and Ctrl+X false, as commands 32786 and 32785 do.
  const bool ctrl = mods & Qt::ControlModifier;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (m_pCurrent) OpenCurrentFile();
    *handled = true;
  } else if (key == Qt::Key_Delete) {
    DeleteSelectedFiles();
    *handled = true;
  } else if (ctrl && key == Qt::Key_C) {
    CopySelectedToClipboard(true);
    *handled = true;
  } else if (ctrl && key == Qt::Key_X) {
    CopySelectedToClipboard(false);
    *handled = true;
  } else if (ctrl && key == Qt::Key_V) {
    PasteFiles();
    *handled = true;
  }
}

QStringList CZarvikView::SelectedPaths() const {
  QStringList paths;
  if (!HasFolder()) return paths;
  for (int row : m_wndList->SelectedRows())
    if (FileItemPtr item = m_wndList->Model()->Record(row)) paths << PathOf(*item);
  return paths;
}

void CZarvikView::CopySelectedToClipboard(bool copy) {
  const QStringList paths = SelectedPaths();
  if (!paths.isEmpty()) SetClipboardFiles(copy, paths);
}

void CZarvikView::PasteFiles() {
  if (!HasFolder() || m_bListing) return;
  const ClipboardFileList list = ReadClipboardFiles();
  CShellFileOperation op;
  // The move bit of the clipboard's drop effect decides between moving and copying.
  op.SetUpPaste(this, (list.dropEffect & kDropEffectMove) != 0);
  QStringList gone;
  for (const QString& p : list.paths) {
    // Only names ending in .dwg or .dxf, case ignored, are kept; example: "A.DWG" is pasted,
    // "a.dwg.bak" is skipped without a message.
    const QString tail = p.right(4).toLower();
    if (tail != QLatin1String(".dwg") && tail != QLatin1String(".dxf")) continue;
    if (ZkIsFile(p)) op.AddSourceFile(p);
    else gone << QDir::toNativeSeparators(p);
  }
  // Files cut or copied elsewhere and since moved or deleted: the user is told which.
  if (!gone.isEmpty()) ZkMessageBox(LoadResString(42210).arg(gone.join(QLatin1Char('\n'))), MB_OK | MB_ICONWARNING, 42210);
  if (op.m_lstSource.isEmpty()) return;
  op.AddDestFile(m_strFolder);
  if (op.Execute()) RefreshFolder();
}

void CZarvikView::DeleteSelectedFiles() {
  if (!HasFolder() || m_bListing) return;
  CShellFileOperation op;
  op.m_pOwner = this;
  op.m_function = CShellFileOperation::Delete;
  op.m_flags = CShellFileOperation::AllowUndo | CShellFileOperation::FilesOnly | CShellFileOperation::NoConfirmMkdir;
  op.m_bReady = true;
  for (const QString& p : SelectedPaths()) op.AddSourceFile(p);
  op.AddDestFile(m_strFolder);
  if (op.Execute()) RefreshFolder();
}

void CZarvikView::ShowContextMenu(QPoint globalPos) {
  QMenu menu(this);
  auto add = [&](QMenu* m, unsigned id, const QString& text) {
    QAction* a = m->addAction(text);
    // Each action's state is computed once, as the menu is built, by routing the update handlers
    // for its id; triggering goes through OnCmdMsg like the mapped commands.
    const ZkCmdUI ui = ZkRouteUpdate({this}, id);
    a->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckSet) {
      a->setCheckable(true);
      a->setChecked(ui.m_nCheck != 0);
    }
    connect(a, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
  };
  for (const MenuEntry& e : kPopup) {
    if (!e.text) menu.addSeparator();
    else add(&menu, e.command, QString::fromUtf16(e.text));
  }
  QMenu* sizes = menu.addMenu(QStringLiteral("缩略图大小设置"));
  for (int k = 0; k < 5; ++k) add(sizes, 32793u + unsigned(k), QString::fromUtf16(kSizeItems[k]));
  sizes->addSeparator();
  menu.exec(globalPos);
}
