/*
 * Shows one image file in a view. OnInitialUpdate reads the document's file through LoadImageFile
 * into m_pages, and only when the file has more than one page does it add a CPageTabStrip along
 * the bottom edge, whose currentChanged signal drives OnPageTabChanged. The view and the strip
 * share the current page index, and every picture request goes through CurrentPicture with that
 * index. ReplaySyncedInput passes input recorded in another view through the same handlers as live
 * input.
 */
#include "ImageViewer.h"

#include <QApplication>
#include <QResizeEvent>

#include "ImageCodecs.h"
#include "PageTabStrip.h"
#include "ResStrings.h"
#include "StatusFunctions.h"
#include "ZkDocument.h"
#include "ZkMessageBox.h"

CImageViewer::CImageViewer(QWidget* parent) : CImageViewBase(parent) {}

CImageViewer::~CImageViewer() = default;

// The order matters: the file is loaded before PageCount is asked, so the tab strip appears only
// for files of two or more pages, and the status text is cleared last.
void CImageViewer::OnInitialUpdate() {
  ZkView::OnInitialUpdate();
  ShowOpeningStatus();
  if (ZkDocument* doc = GetDocument()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadImageFile(doc->GetPathName());
    QApplication::restoreOverrideCursor();
  }
  if (PageCount() > 1) CreatePageTabs();
  NotifyFrameList();
  ShowStatusText(QString());
}

bool CImageViewer::LoadImageFile(const QString& path) {
  // State is cleared before the read, so a file that cannot be read leaves an empty view of 0 x 0
  // with m_bLoaded false.
  m_bLoaded = false;
  m_pages.Clear();
  m_nCurrentPage = 0;
  m_nImageWidth = m_nImageHeight = 0;
  QByteArray bytes;
  if (!imaging::readFileBytes(path, bytes)) return false;
  m_pages.Load(std::move(bytes));
  m_nImageWidth = m_pages.FirstSize().width();
  m_nImageHeight = m_pages.FirstSize().height();
  m_bLoaded = true;
  return true;
}

const QImage* CImageViewer::CurrentPicture() { return m_pages.Page(m_nCurrentPage); }

void CImageViewer::CreatePageTabs() {
  // A second call replaces the strip, and deleting the old widget also drops its connection.
  delete m_wndPageTabs;
  m_wndPageTabs = new CPageTabStrip(this);
  m_wndPageTabs->SetCount(PageCount());  // every page in one step, however many
  m_nCurrentPage = 0;
  m_wndPageTabs->setGeometry(0, height() - kTabStripHeight, width(), kTabStripHeight);
  m_wndPageTabs->show();
  connect(m_wndPageTabs, &CPageTabStrip::currentChanged, this, [this](int i) { OnPageTabChanged(i); });
}

int CImageViewer::StripHeight() const { return m_wndPageTabs ? kTabStripHeight : 0; }

void CImageViewer::resizeEvent(QResizeEvent* e) {
  CImageViewBase::resizeEvent(e);
  if (m_wndPageTabs) m_wndPageTabs->setGeometry(0, height() - kTabStripHeight, width(), kTabStripHeight);
}

void CImageViewer::OnPageTabChanged(int page) {
  // m_nCurrentPage is set before setCurrentIndex, so when the strip emits currentChanged the
  // re-entrant call returns here, because that page is already current.
  if (page < 0 || page >= PageCount() || page == m_nCurrentPage) return;
  m_nCurrentPage = page;
  if (m_wndPageTabs && m_wndPageTabs->currentIndex() != page) m_wndPageTabs->setCurrentIndex(page);
  // Pages of another size are fitted again rather than stretched into the old place.
  if (const QImage* pic = CurrentPicture(); pic && (pic->width() != m_nImageWidth || pic->height() != m_nImageHeight)) {
    m_nImageWidth = pic->width();
    m_nImageHeight = pic->height();
    const QSize area = PlacementArea();
    m_placement.Fit(m_nImageWidth, m_nImageHeight, area.width(), area.height());
  }
  Redraw();
}

void CImageViewer::ReplaySyncedInput(unsigned msg, unsigned flags, int x, int y, int delta) {
  // m_bLiveInput is false only for the span of the replayed call and is set back afterwards.
  m_bLiveInput = false;
  const QPoint pt(x, y);
  switch (msg) {
    case ZK_WM_MOUSEMOVE: OnMouseMove(flags, pt); break;
    case ZK_WM_LBUTTONDOWN: OnLButtonDown(flags, pt); break;
    case ZK_WM_LBUTTONUP: OnLButtonUp(flags, pt); break;
    case ZK_WM_RBUTTONUP: OnRButtonUp(flags, pt); break;
    case ZK_WM_MOUSEWHEEL: WheelZoom(flags, delta, pt); break;
    case 32800: ZoomIn(); break;
    case 32801: ZoomOut(); break;
    case 32802: ZoomToFit(); break;
    case 32813: ZoomActualSize(); break;
    default: break;
  }
  m_bLiveInput = true;
}
