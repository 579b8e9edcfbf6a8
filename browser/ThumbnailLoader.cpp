/*
 * Decodes thumbnails on a private thread pool while all bookkeeping stays on the owner's thread.
 * Start fills a queue, Feed hands jobs to the pool up to a limit, each worker posts its result to
 * Deliver, and Deliver feeds the next job. A shared atomic generation, bumped by Cancel, lets
 * workers and queued deliveries from an earlier pass discard themselves. Holding limits a pass to
 * a first batch on fewer threads until Release.
 */
#include "ThumbnailLoader.h"

#include <QMetaObject>
#include <QPointer>
#include <cmath>

#include "ImageCodecs.h"
#include "PreviewDIB.h"

CThumbnailLoader::CThumbnailLoader(QObject* parent)
    : QObject(parent), m_generation(std::make_shared<std::atomic<int>>(0)) {
  qRegisterMetaType<ThumbnailResult>();
  m_pool.setMaxThreadCount(Threads(false));
}

CThumbnailLoader::~CThumbnailLoader() {
  Cancel();
  m_pool.waitForDone();
}

int CThumbnailLoader::Threads(bool held) {
  // While jobs are held the window is still being built: its thread keeps most processors.
  const int all = std::max(1, QThread::idealThreadCount());
  // With 8 ideal threads, a held pass uses 2 and a released one uses 8.
  return held ? std::max(1, all / 4) : all;
}

QSize CThumbnailLoader::FitRaster(QSize size, QSize cell) {
  const int W = size.width(), H = size.height(), cw = cell.width(), ch = cell.height();
  if (W <= 0 || H <= 0 || cw <= 0 || ch <= 0) return {};
  const double s = std::min(double(ch) / H, double(cw) / W);
  // Scaled by the smaller ratio so both sides fit: 400x200 into 100x100 gives 0.25, so 100x50.
  int w = int(W * s), h = int(H * s);
  // A smaller picture keeps its own size: 40x20 in 100x100 would scale to 100x50, so 40x20 is
  // kept.
  if (W < w && H < h) w = W, h = H;
  return QSize(std::max(w, 1), std::max(h, 1));
}

ThumbnailResult CThumbnailLoader::Decode(const ThumbnailJob& job, QSize cell) {
  ThumbnailResult r;
  r.item = job.item;
  r.drawing = job.drawing;
  if (job.drawing) {
    CPreviewDIB preview;
    preview.Load(job.path);
    r.picture = preview.Picture();
  } else {
    r.picture = imaging::thumbnail(job.path, [cell](QSize own) { return FitRaster(own, cell); });
  }
  return r;
}

void CThumbnailLoader::Start(std::vector<ThumbnailJob> jobs, QSize cell, int held) {
  Cancel();
  m_nPending = int(jobs.size());
  if (jobs.empty()) {
    emit passFinished();
    return;
  }
  m_queue.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
  m_cell = cell;
  m_nHeldAfter = held;
  m_pool.setMaxThreadCount(Threads(held >= 0));
  Feed();
}

void CThumbnailLoader::Release() {
  if (m_nHeldAfter < 0) return;
  m_nHeldAfter = -1;
  m_pool.setMaxThreadCount(Threads(false));
  Feed();
}

void CThumbnailLoader::Feed() {
  const int room = 2 * std::max(1, m_pool.maxThreadCount());
  const int gen = m_generation->load();
  // Each job gets a copy of the shared counter so it can compare generations after a new pass
  // starts; the QPointer turns the queued delivery into nothing once the loader is gone.
  QPointer<CThumbnailLoader> self(this);
  auto generation = m_generation;
  while (!m_queue.empty()) {
    // While held, each start uses up one of the held count and room is not checked; at zero the
    // rest wait for Release.
    if (m_nHeldAfter == 0) break;
    if (m_nHeldAfter > 0) --m_nHeldAfter;
    else if (m_nRunning >= room) break;
    ++m_nRunning;
    m_pool.start([self, generation, gen, job = std::move(m_queue.front()), cell = m_cell] {
      // Checked before and after decoding so that a job of a cancelled pass neither decodes nor
      // posts.
      if (generation->load() != gen) return;
      ThumbnailResult r = Decode(job, cell);
      if (generation->load() != gen) return;
      QMetaObject::invokeMethod(
          self.data(), [self, gen, r = std::move(r)]() mutable { if (self) self->Deliver(gen, std::move(r)); },
          Qt::QueuedConnection);
    });
    m_queue.pop_front();
  }
}

void CThumbnailLoader::Deliver(int generation, ThumbnailResult result) {
  // Results of an old pass stop here, since Cancel has already reset the counters they would
  // decrement.
  if (generation != m_generation->load() || m_nPending <= 0) return;
  --m_nPending;
  --m_nRunning;
  emit thumbnailReady(result);
  if (m_nPending == 0) emit passFinished();
  else if (generation == m_generation->load()) Feed();
}

void CThumbnailLoader::Cancel() {
  // Bumped before the queue is cleared, so any job already running drops its result.
  ++*m_generation;
  m_pool.clear();
  m_queue.clear();
  m_nPending = 0;
  m_nRunning = 0;
  m_nHeldAfter = -1;
}
