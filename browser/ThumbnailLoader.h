#pragma once
// Decodes the pictures of the folder list's thumbnails off the interface thread, in the
// order asked (the first screen first), and hands each result back to the interface thread.
// A few more jobs are under way than there are threads; the next starts as a result comes
// in, so that decoded pictures never pile up ahead of the interface. A new pass drops what
// an older one had not yet delivered.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "FileItem.h"

struct ThumbnailJob {
  FileItemPtr item;
  QString path;
  bool drawing = false;  // a DWG: its stored preview; else a raster picture fitted to the cell
};

struct ThumbnailResult {
  FileItemPtr item;
  bool drawing = false;
  QImage picture;  // null: no preview, or a picture that could not be decoded
};

class CThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  explicit CThumbnailLoader(QObject* parent = nullptr);
  ~CThumbnailLoader() override;
  // Starts a pass; cell is the size raster pictures are fitted into. With held >= 0 only
  // the first held jobs start now, the others when Release() is called.
  void Start(std::vector<ThumbnailJob> jobs, QSize cell, int held = -1);
  // Lets the jobs held back by Start go on.
  void Release();
  // Drops the pass under way (jobs not started never run, results not delivered are lost).
  void Cancel();
  // Jobs of the current pass whose results have not been delivered yet.
  int Pending() const { return m_nPending; }

  // The Part's fitting of a raster picture of size into a cell: never enlarged.
  static QSize FitRaster(QSize size, QSize cell);
  // Decodes one job as a worker does.
  static ThumbnailResult Decode(const ThumbnailJob& job, QSize cell);

 signals:
  void thumbnailReady(const ThumbnailResult& result);
  void passFinished();

 private:
  void Deliver(int generation, ThumbnailResult result);
  // Starts queued jobs while there is room for them.
  void Feed();
  // Threads decoding at once.
  static int Threads(bool held);
  QThreadPool m_pool;
  std::shared_ptr<std::atomic<int>> m_generation;
  std::deque<ThumbnailJob> m_queue;
  QSize m_cell;
  int m_nPending = 0;
  int m_nRunning = 0;   // started and not yet delivered
  int m_nHeldAfter = -1;  // while held: how many more may start before Release()
};

Q_DECLARE_METATYPE(ThumbnailResult)
