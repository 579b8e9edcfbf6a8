#pragma once
// The 2D display device "WinGDI.gs": paints the views through QPainter, into a
// QImage of its own or onto any QPainter the host gives it (a window, a printer,
// a PDF writer).
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <memory>
#include <mutex>
#include <vector>

#include "OdGsDevice.h"

class QPainter;
class OdGsQtWorkers;
struct OdGsRaster;

class OdGsQtDevice : public OdGsDevice {
 public:
  // A bitmap device keeps its picture ("RasterImage"); a screen device paints onto
  // the painter stored as "WindowHDC" when there is one.
  explicit OdGsQtDevice(bool bitmapDevice = false);
  ~OdGsQtDevice() override;

  void redrawViews() override;
  // The fonts of the system and of the drawing's folders, through Qt.
  OdGiFontResolver* defaultFontResolver() override;
  // The painter to draw on (not owned); null paints into image().
  QPainter* painter() const { return m_painter; }
  const QImage& image() const { return m_image; }
  // Paints the views onto a painter whose coordinates are window pixels.
  void paint(QPainter& painter);
  // The picture inside a rectangle of window pixels, rendered on its own (print bands).
  QImage renderRegion(const QRect& region);

  // Large lists are drawn smooth into the device's own image in horizontal bands, one
  // thread a band: at most this many (0: as many as the machine has cores, up to 8; 1: one).
  void setBandThreads(int n) { m_bandThreads = n; }
  // While the host pans (on), a redraw after a move by whole pixels alone shifts the last
  // picture and draws only the strips that come into view; off again, the next redraw
  // draws the whole picture.
  void setPanning(bool on);
  bool isPanning() const { return m_panning; }
  void invalidateAll() override;
  // Whether redraws ask the lists' spatial indexes what is in sight (on; off tests everything).
  void setSpatialIndex(bool on) { m_spatialIndex = on; }

  struct Stats {
    std::size_t primsDrawn = 0, primsCulled = 0, chunksCulled = 0, chunksDotted = 0, groupsCulled = 0, dots = 0;
    // Drawn in bands (strips): the most processor time one strip took (ms), what the
    // picture takes when every strip has a core of its own.
    double slowestBandMs = 0;
    // The last redraw shifted the picture and drew strips of these many pixels.
    bool shifted = false;
    std::size_t stripPixels = 0;
  };
  const Stats& lastStats() const { return m_stats; }

 protected:
  // A derived device may draw a view itself (inside the view's clip); true skips the
  // device's own drawing of the view's lists.
  virtual bool paintView(QPainter& painter, const OdGsView& view) { return false; }
  // Whether paintView draws the view (then nothing may be drawn under it after it).
  virtual bool drawsViewItself(const OdGsView& view) const { return false; }

 private:
  friend class OdGsQtPainter;
  void paintViews(QPainter& painter, const OdGsRaster* raster);
  // Strips between the given image rows, taken one after another by the threads as each
  // finishes the last, so that no thread waits long for the others. clearTo: the strips
  // fill their rows with it first (the picture's background, not yet painted).
  void drawInBands(QPainter& painter, const OdGsView& view, const OdGsRaster& raster, const OdGiDisplayList& list,
                   OdGsModel* model, const std::vector<int>& edges, int threads, const std::uint32_t* clearTo);
  // Threads for the list (1: drawn on the calling thread alone).
  int bandsFor(const OdGiDisplayList& list, const OdGsRaster& raster) const;
  // What the picture in the image was drawn from; equal keys but for a whole-pixel
  // offset make a picture that is the last one shifted.
  struct PictureKey;
  std::unique_ptr<PictureKey> pictureKey();
  bool shiftPicture(const PictureKey& now);
  // Paints the views into a rectangle of the device's image (image pixels).
  void paintImageRect(const QRect& r);
  // Glyph outlines, one cache for each band (slot): Qt fills in a path's private caches as
  // it draws it, so bands drawing at the same time must not share a path's data.
  QPainterPath glyphPath(int slot, OdGiFont* font, char32_t ch, bool& filled, double& advance);
  // Images are cached for all painters; bands ask from several threads.
  QImage loadImage(const std::u16string& path);

  bool m_bitmap;
  QPainter* m_painter = nullptr;
  QImage m_image;
  bool m_doubleBuffer = true;
  bool m_hlr = false, m_discardBackFaces = true;
  bool m_antialias = false;  // smooth lines, curves and text ("Antialiasing"; on for screen devices)
  void* m_window = nullptr;
  Stats m_stats;
  int m_bandThreads = 0;
  bool m_panning = false;
  std::unique_ptr<PictureKey> m_picture;  // of the picture in m_image, while panning
  std::unique_ptr<OdGsQtWorkers> m_workers;  // made on the first picture drawn in strips
  bool m_spatialIndex = true;
  std::mutex m_cacheMutex;  // fonts and the image cache
  struct GlyphKey {
    OdGiFont* font;
    char32_t ch;
    bool operator==(const GlyphKey& o) const { return font == o.font && ch == o.ch; }
  };
  friend size_t qHash(const GlyphKey& k, size_t seed) { return qHashMulti(seed, quintptr(k.font), quint32(k.ch)); }
  struct Glyph {
    QPainterPath path;
    bool filled = false;
    double advance = 0;
  };
  // By slot; grown before bands start, each slot used by one thread at a time.
  std::vector<QHash<GlyphKey, Glyph>> m_glyphs = std::vector<QHash<GlyphKey, Glyph>>(1);
  QHash<QString, QImage> m_images;
};

// The display module "WinGDI.gs".
class OdGsQtModule : public OdGsModule {
 public:
  using OdGsModule::OdGsModule;
  OdGsDevicePtr createScreenDevice() override;
  OdGsDevicePtr createBitmapDevice() override;
};

// Entry of the module for the host's static module table.
OdRxModulePtr odgsWinGdiModuleEntry(const OdString& name);
