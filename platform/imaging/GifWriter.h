#pragma once
// GIF encoding through giflib, with a median-cut palette.
#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>

#include <vector>

namespace imaging {

// A palette of at most maxColors colours for the opaque pixels of an image: its exact colours
// when there are few enough, else boxes of a median cut over a 5-bit-per-channel histogram.
std::vector<QRgb> medianCutPalette(const QImage& image, int maxColors);

// Encodes one frame; pixels with alpha below 128 become a transparent index.
bool encodeGif(const QImage& image, QByteArray& out, QString* error = nullptr);

}  // namespace imaging
