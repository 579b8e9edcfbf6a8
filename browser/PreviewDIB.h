#pragma once
// The preview image a drawing file carries, read without loading the drawing, and the cells
// of the folder list's thumbnails: a preview stretched onto the thumbnail background, or a
// placeholder with a text, each in the two-tone frame.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

class QPainter;

class CAbstractPreview {
 public:
  virtual ~CAbstractPreview() = default;
  virtual void Load(const QString& path) = 0;
  virtual int Draw(QPainter* dc, int x, int y, int width, int height) = 0;
};

class CPreviewDIB : public CAbstractPreview {
 public:
  // Reads the stored preview of a ".dwg" or ".dxf" file; never fails outward: a file
  // without a usable preview leaves the bitmap empty.
  void Load(const QString& path) override;
  // Draws the bitmap fitted and centred into the rectangle; the number of lines drawn, 0
  // without a bitmap.
  int Draw(QPainter* dc, int x, int y, int width, int height) override;

  // The preview as a picture: the bitmap data checked and decoded (a PNG preview of newer
  // files too); null when there is none or it is damaged.
  QImage Picture() const;

  QByteArray m_header;
  QByteArray m_bitmap;  // packed device-independent bitmap
  QByteArray m_png;     // newer files store a PNG instead
  QString m_strText = QStringLiteral("No Thumbnail!");
  QColor m_color = Qt::white;
};

// The fitting rule: a picture of w0 x h0 fitted, never enlarged, and centred into cx x cy.
QRect FitPreviewRect(int w0, int h0, int cx, int cy);

// A cell with the picture stretched to tw x th in its middle.
QImage CreateThumbnailBitmap(const QImage& picture, const CPreviewDIB& preview, int cw, int ch, int tw, int th);
// A cell with the preview's text centred.
QImage CreateNoThumbnailBitmap(int ch, const CPreviewDIB& preview, int cw);
// The frame of a cell: dark grey at the top and left inside, light grey at the right and bottom.
void DrawCellFrame(QImage& cell);

// Colour of a profile value 0x00BBGGRR.
QColor ColorFromRef(std::uint32_t ref);
std::uint32_t RefFromColor(const QColor& c);
