#pragma once
// The Photoshop view: the picture decoded once by the PSD decoder, drawn and navigated as
// in the raster view. It has one page, sends its input to synchronised views and is never
// a target of their replay.
#include <QImage>

#include "ImageViewBase.h"
#include "PsdImage.h"

class CImagePSDViewer : public CImageViewBase {
  Q_OBJECT
 public:
  explicit CImagePSDViewer(QWidget* parent = nullptr);
  ~CImagePSDViewer() override;

  void OnInitialUpdate() override;
  // Decodes the file; the result of the decoder is kept (0: decoded). True.
  bool LoadPsdFile(const QString& path);
  const QImage* CurrentPicture() override;
  int LoadResult() const { return m_nLoadResult; }

 private:
  int m_nLoadResult = 0;
  QImage m_picture;  // the decoder's picture, in the form it is drawn from
};
