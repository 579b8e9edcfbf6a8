#pragma once
// The raster image view: one BMP, DIB, JPEG, GIF, PNG or TIFF file, read into memory once
// and each page decoded once; a strip of numbered page tabs for TIFF files with several
// pages. It follows other views in synchronised browsing.
#include "ImagePages.h"
#include "ImageViewBase.h"

class CPageTabStrip;

class CImageViewer : public CImageViewBase, public ISyncedView {
  Q_OBJECT
 public:
  explicit CImageViewer(QWidget* parent = nullptr);
  ~CImageViewer() override;

  void OnInitialUpdate() override;
  // Reads the file and decodes its first page; false when the file cannot be read (a file
  // that reads but does not decode loads with a picture size of 0 x 0).
  bool LoadImageFile(const QString& path);
  void ReplaySyncedInput(unsigned msg, unsigned flags, int x, int y, int delta) override;
  const QImage* CurrentPicture() override;

  int PageCount() const { return m_pages.PageCount(); }
  int CurrentPage() const { return m_nCurrentPage; }
  CPageTabStrip* PageTabs() const { return m_wndPageTabs; }
  // Shows page (from 0); the placement stays unless the page has another size.
  void OnPageTabChanged(int page);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  int StripHeight() const override;

 private:
  void CreatePageTabs();

  CImagePages m_pages;
  int m_nCurrentPage = 0;
  CPageTabStrip* m_wndPageTabs = nullptr;
};
