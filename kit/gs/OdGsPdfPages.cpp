/*
 * Opens PDF files through Qt PDF and renders scaled parts of their pages. Both the open documents
 * and the last rendered parts sit in one process-wide cache, and pageSize and renderPart use it
 * only under its mutex. At static initialization the file registers sizeForVectorizer so the
 * vectorizer can ask for page sizes. Each rendered part has its look applied pixel by pixel before
 * it is cached.
 */
#include "OdGsPdfPages.h"

#include <QPdfDocument>
#include <algorithm>
#include <QPdfDocumentRenderOptions>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "OdGiPdfPages.h"

namespace odgs_pdf {
namespace {

struct Cache {
  std::mutex mutex;
  // Documents by path; null for a file that could not be read as PDF.
  std::map<std::u16string, std::unique_ptr<QPdfDocument>> documents;
  struct Rendered {
    std::u16string path;
    int page;
    Look look;
    QSize scaled;
    QRect part;
    QImage image;
  };
  std::deque<Rendered> rendered;  // the latest first

  QPdfDocument* open(const std::u16string& path) {
    auto it = documents.find(path);
    if (it != documents.end()) return it->second.get();
    // At sixteen files every document is dropped at once, not only the oldest. The pointers open
    // returns are used only while the caller holds the mutex.
    if (documents.size() >= 16) documents.clear();
    auto doc = std::make_unique<QPdfDocument>();
    // A file that fails to load, or has no pages, is still stored, as null, so later calls do not
    // try to load it again.
    if (doc->load(QString::fromStdU16String(path)) != QPdfDocument::Error::None || doc->pageCount() <= 0) doc.reset();
    return documents.emplace(path, std::move(doc)).first->second.get();
  }
};

// Never destroyed: documents closed after the application object would fail at exit.
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

bool sizeForVectorizer(const std::u16string& path, int page, double& width, double& height) {
  QSizeF pt;
  if (!pageSize(path, page, pt)) return false;
  width = pt.width();
  height = pt.height();
  return true;
}

// The vectorizer learns page sizes from here wherever pages can be drawn.
[[maybe_unused]] const bool g_installed = (odgiSetPdfPageSizer(&sizeForVectorizer), true);

void applyLook(QImage& img, const Look& look) {
  if (look == Look()) return;
  // For example, fade 25 gives keep 0.75.
  const double keep = 1.0 - look.fade / 100.0;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = row[x];
      int a = qAlpha(c), r = qRed(c), g = qGreen(c), b = qBlue(c);
      // The weights add up to 32, so white (255,255,255) stays 255.
      if (look.monochrome) r = g = b = (r * 11 + g * 16 + b * 5) / 32;
      // Premultiplied: white at this alpha is a.
      if (look.invertGreys && std::max({r, g, b}) - std::min({r, g, b}) < 32) r = a - r, g = a - g, b = a - b;
      // For example, with fade 25 a black pixel at alpha 255 becomes int(0 + 63.75 + 0.5) = 64.
      auto toward = [&](int v) { return int(v * keep + a * (1.0 - keep) + 0.5); };
      row[x] = qRgba(toward(r), toward(g), toward(b), a);
    }
  }
}

}  // namespace

bool pageSize(const std::u16string& path, int page, QSizeF& points) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  QPdfDocument* doc = c.open(path);
  if (!doc || page < 0 || page >= doc->pageCount()) return false;
  points = doc->pagePointSize(page);
  return points.width() > 0 && points.height() > 0;
}

QImage renderPart(const std::u16string& path, int page, QSize scaled, QRect part, Look look) {
  // The part is clipped to the scaled page. With a 1000x800 page, part (900,700,200,200) becomes
  // (900,700,100,100).
  part &= QRect(QPoint(0, 0), scaled);
  if (part.isEmpty() || part.width() > kMaxRenderSide || part.height() > kMaxRenderSide) return {};
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (const auto& r : c.rendered)
    if (r.page == page && r.scaled == scaled && r.part == part && r.look == look && r.path == path)
      return r.image;
  QPdfDocument* doc = c.open(path);
  if (!doc || page < 0 || page >= doc->pageCount()) return {};
  QPdfDocumentRenderOptions options;
  options.setScaledSize(scaled);
  options.setScaledClipRect(part);
  QImage img = doc->render(page, part.size(), options);
  if (img.isNull()) return {};
  // applyLook reads each row as premultiplied 32-bit QRgb values, so the image is converted to
  // that format first.
  img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  applyLook(img, look);
  // At six entries the oldest part, at the back, is evicted before the new one goes in front.
  if (c.rendered.size() >= 6) c.rendered.pop_back();
  c.rendered.push_front({path, page, look, scaled, part, img});
  return img;
}

}  // namespace odgs_pdf
