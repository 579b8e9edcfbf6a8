#include "BmpDecoder.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "BmpReader.h"

namespace imaging {

namespace {

// The BMP module: linked in where a program builds it in (ZARVIK_BMP_LINKED), else loaded
// once, from beside the program or from where the build made it. Null when it is missing.
const BmpReader* reader() {
#ifdef ZARVIK_BMP_LINKED
  return zarvikBmpReader();
#else
  static const BmpReader* const loaded = []() -> const BmpReader* {
    // The program's folder without asking the application object, which a tool may not have.
    QStringList dirs{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()};
#ifdef ZARVIK_BMP_BUILD_DIR
    dirs << QStringLiteral(ZARVIK_BMP_BUILD_DIR);
#endif
    for (const QString& dir : dirs) {
      QLibrary lib(dir + QStringLiteral("/zarvik_bmp"));
      if (auto get = reinterpret_cast<decltype(&zarvikBmpReader)>(lib.resolve("zarvikBmpReader"))) return get();
    }
    return nullptr;
  }();
  return loaded;
#endif
}

}  // namespace

QSize bmpSize(const QByteArray& bytes) {
  const BmpReader* r = reader();
  return r ? r->size(bytes) : QSize();
}

QImage decodeBmp(const QByteArray& bytes, QString* error) {
  if (const BmpReader* r = reader()) return r->decode(bytes, error);
  if (error) *error = QStringLiteral("the BMP reader (zarvik_bmp) is not installed");
  return {};
}

}  // namespace imaging
