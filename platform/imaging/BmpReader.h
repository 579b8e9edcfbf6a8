#pragma once
// What the BMP module (BmpMagick.cpp, built as zarvik_bmp) hands the image layer: its two
// entry points, found by the one C symbol zarvikBmpReader.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

struct BmpReader {
  QSize (*size)(const QByteArray& bytes);
  QImage (*decode)(const QByteArray& bytes, QString* error);
};

}  // namespace imaging

extern "C" const imaging::BmpReader* zarvikBmpReader();
