// psddecode FILE [OUT.png]: decodes a Photoshop file with our decoder, prints the
// result code and what the header says, and writes the 24-bit picture as PNG.
// Exit status: 0 when the file was decoded (whatever the code), 1 on a usage or write error.
#include <QBuffer>
#include <QImage>

#include <cstdio>

#include "OdError.h"
#include "OdStreamBuf.h"
#include "PsdImage.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: psddecode FILE.psd [OUT.png]\n");
    return 1;
  }
  CPsdImage psd;
  int rc = psd.Load(argv[1]);
  const CPsdBitmap* bmp = psd.GetBitmap();
  std::printf("result=%d width=%d height=%d channels=%d depth=%d mode=%d picture=%s", rc, psd.GetWidth(),
              psd.GetHeight(), psd.GetChannels(), psd.GetDepth(), psd.GetMode(), bmp ? "yes" : "no");
  if (bmp) std::printf(" ppm=%d,%d", bmp->xPelsPerMeter, bmp->yPelsPerMeter);
  std::printf("\n");
  if (argc < 3 || !bmp) return 0;

  QImage img(bmp->rgb.data(), bmp->width, bmp->height, bmp->width * 3, QImage::Format_RGB888);
  img.setDotsPerMeterX(bmp->xPelsPerMeter);
  img.setDotsPerMeterY(bmp->yPelsPerMeter);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) {
    std::fprintf(stderr, "psddecode: cannot encode PNG\n");
    return 1;
  }
  try {
    odWriteFileAtomically(OdString::fromUtf8(argv[2]),
                          [&](OdStreamBuf& out) { out.putBytes(png.constData(), std::uint64_t(png.size())); });
  } catch (const OdError& e) {
    std::fprintf(stderr, "psddecode: %s\n", e.what());
    return 1;
  }
  return 0;
}
