#pragma once
// BMP and DIB pictures through ImageMagick's reader, which takes every header form (OS/2
// 1.x and 2.x, Windows 3 to V5), bit-field masks of any width, alpha and RLE with skipped
// pixels, where Qt's reader leaves gaps. ImageMagick sits in a module loaded when the first
// BMP picture is read; without the module these read nothing.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// Largest picture the reader may make, in pixels.
constexpr qint64 kMaxBmpPixels = qint64(256) << 20;

// The picture's size from its header, without decoding the pixels; invalid when the bytes
// are no BMP the reader takes.
QSize bmpSize(const QByteArray& bytes);
// The picture in 32 bits: ARGB32 when it has alpha, else RGB32; a file that ends early gives
// the rows it holds. Null (with a reason in error) when the bytes are not a BMP picture
// ImageMagick takes or exceed the limits.
QImage decodeBmp(const QByteArray& bytes, QString* error = nullptr);

}  // namespace imaging
