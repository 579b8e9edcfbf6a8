/*
 * Shows a Photoshop file. On the first update the view decodes the document's path once with the
 * PSD decoder and wraps its 24-bit bitmap as the drawn picture. It records the decoder's result
 * and the picture size that the shared placement and painting use.
 */
#include "ImagePSDViewer.h"

#include <QApplication>

#include "ImagePages.h"
#include "ZkDocument.h"
#include "ZkFileName.h"
#include "StatusFunctions.h"

CImagePSDViewer::CImagePSDViewer(QWidget* parent) : CImageViewBase(parent) {}

CImagePSDViewer::~CImagePSDViewer() = default;

void CImagePSDViewer::OnInitialUpdate() {
  ZkView::OnInitialUpdate();
  ShowOpeningStatus();
  if (ZkDocument* doc = GetDocument()) LoadPsdFile(doc->GetPathName());
  NotifyFrameList();
  ShowStatusText(QString());
}

bool CImagePSDViewer::LoadPsdFile(const QString& path) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CPsdImage psd;
  m_nLoadResult = psd.Load(ZkNativePath(path).toStdString());
  // A header that failed leaves the decoder's sizes at -1: the view's stay 0.
  m_nImageWidth = std::max(psd.GetWidth(), 0);
  m_nImageHeight = std::max(psd.GetHeight(), 0);
  m_picture = QImage();
  // Only a kOk load is wrapped; the bitmap is handed over to the QImage before Free runs.
  m_picture = m_nLoadResult == CPsdImage::kOk ? CImagePages::FromPsdBitmap(psd.TakeBitmap()) : QImage();
  psd.Free();
  // A size the decoder reported without a usable picture is zeroed, so the placement treats it as
  // an empty picture.
  if (m_picture.isNull()) m_nImageWidth = m_nImageHeight = 0;
  // Set even when decoding failed, so painting shows the not-decodable text rather than plain
  // white.
  m_bLoaded = true;
  QApplication::restoreOverrideCursor();
  return true;
}

const QImage* CImagePSDViewer::CurrentPicture() { return m_picture.isNull() ? nullptr : &m_picture; }
