/*
 * Holds drawn geometry as a flat list: each primitive records its kind, flags and traits, and
 * indexes shared arrays of points, doubles, ints, texts and images, while faces keep their own
 * point array. The adders reject non-finite input, append the data and stamp the current traits
 * through push. finish then works over the primitives added since its last call, chunk by chunk
 * and on up to four threads for long lists, giving chunk extents, float boxes for primitive
 * groups, and extents by layer pair. extents combines the layer-pair extents that are not hidden,
 * and reserve and takeRoom reuse capacity between fills.
 */
#include "OdGiDisplayList.h"
#include "OdGiOnThreads.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {
bool finitePt(const OdGePoint3d& p) { return OdGiDisplayList::usable(p); }
}  // namespace

// Colour, lineweight, layers and transparency always come from the current traits. Only polylines
// and arcs take the traits' linetype; the other kinds keep the linetype they were given, which the
// adders zero-initialise.
void OdGiDisplayList::push(OdGiPrim p) {
  p.color = traits.color;
  p.lineweight = traits.lineweight;
  p.layer = traits.layer;
  p.layer2 = traits.layer2;
  if (p.kind == OdGiPrimKind::kPolyline || p.kind == OdGiPrimKind::kArc) p.linetype = traits.linetype;
  p.transparency = traits.transparency;
  prims.push_back(p);
}

void OdGiDisplayList::addPolyline(const OdGePoint3d* p, std::size_t n, bool closed) {
  // An empty run adds nothing. One bad point drops the whole polyline. A single point is stored as
  // a point primitive.
  if (n < 1) return;
  for (std::size_t i = 0; i < n; ++i)
    if (!finitePt(p[i])) return;
  if (n == 1) { addPoint(p[0]); return; }
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kPolyline;
  pr.flags = closed ? kPrimClosed : 0;
  pr.pts = std::uint32_t(points.size());
  pr.npts = std::uint32_t(n);
  points.insert(points.end(), p, p + n);
  push(pr);
}

// A face needs 3 or 4 points. It bypasses push and keeps only colour and both layers, together
// with the group number it is given.
void OdGiDisplayList::addFace(const OdGePoint3d* p, std::size_t n, std::uint32_t group) {
  if (n < 3 || n > 4) return;
  for (std::size_t i = 0; i < n; ++i)
    if (!finitePt(p[i])) return;
  OdGiFace f;
  f.pts = std::uint32_t(facePoints.size());
  f.npts = std::uint8_t(n);
  f.color = traits.color;
  f.layer = traits.layer;
  f.layer2 = traits.layer2;
  f.group = group;
  facePoints.insert(facePoints.end(), p, p + n);
  faces.push_back(f);
}

void OdGiDisplayList::addPolygon(const OdGePoint3d* p, std::size_t n) {
  // With 0, 1 or 2 points, nothing, a point or a line is added instead.
  if (n < 3) { addPolyline(p, n, false); return; }
  for (std::size_t i = 0; i < n; ++i)
    if (!finitePt(p[i])) return;
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kPolygon;
  pr.pts = std::uint32_t(points.size());
  pr.npts = std::uint32_t(n);
  // ints at aux hold the loop count and then each loop's size, here [1, n].
  pr.aux = std::uint32_t(ints.size());
  ints.push_back(1);
  ints.push_back(std::uint32_t(n));
  points.insert(points.end(), p, p + n);
  push(pr);
}

// The loops are joined into one point array plus a size array for the overload below.
void OdGiDisplayList::addPolygonLoops(const std::vector<std::vector<OdGePoint3d>>& loops, bool oddEven) {
  std::vector<OdGePoint3d> all;
  std::vector<std::uint32_t> sizes;
  for (auto& l : loops) {
    all.insert(all.end(), l.begin(), l.end());
    sizes.push_back(std::uint32_t(l.size()));
  }
  addPolygonLoops(all.data(), sizes.data(), sizes.size(), oddEven);
}

// The loop count is only known once bad loops are left out, so a 0 goes in first and is
// overwritten later.
void OdGiDisplayList::addPolygonLoops(const OdGePoint3d* p, const std::uint32_t* sizes, std::size_t loops, bool oddEven) {
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kPolygon;
  pr.flags = oddEven ? kPrimOddEven : 0;
  pr.pts = std::uint32_t(points.size());
  pr.aux = std::uint32_t(ints.size());
  std::uint32_t nLoops = 0;
  ints.push_back(0);
  // p moves on by sizes[k] even when a loop is skipped, so the next loop still starts at its own
  // points. With sizes {4, 2, 5}, the 2-point loop is dropped, leaving ints [2, 4, 5] and npts 9.
  for (std::size_t k = 0; k < loops; p += sizes[k], ++k) {
    bool ok = sizes[k] >= 3;
    for (std::uint32_t i = 0; i < sizes[k] && ok; ++i) ok = finitePt(p[i]);
    if (!ok) continue;
    points.insert(points.end(), p, p + sizes[k]);
    ints.push_back(sizes[k]);
    ++nLoops;
  }
  // If every loop is dropped, the placeholder is removed and no primitive is added.
  if (!nLoops) { ints.pop_back(); return; }
  ints[pr.aux] = nLoops;
  pr.npts = std::uint32_t(points.size() - pr.pts);
  push(pr);
}

void OdGiDisplayList::addArc(const OdGePoint3d& c, const OdGeVector3d& major, const OdGeVector3d& minor, double t0,
                            double t1) {
  // The doubles layout is centre, major axis, minor axis, start and end parameter: 11 values at
  // aux.
  double v[11] = {c.x, c.y, c.z, major.x, major.y, major.z, minor.x, minor.y, minor.z, t0, t1};
  // The test is written so that NaN fails as well as values at or above kMaxCoord.
  for (double d : v)
    if (!(std::fabs(d) < kMaxCoord)) return;
  if (major.isZeroLength(1e-300) && minor.isZeroLength(1e-300)) { addPoint(c); return; }
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kArc;
  pr.aux = std::uint32_t(doubles.size());
  // A sweep of a full turn, allowing 1e-12 for rounding, is marked closed.
  if (t1 - t0 >= Od2PI - 1e-12) pr.flags = kPrimClosed;
  doubles.insert(doubles.end(), v, v + 11);
  push(pr);
}

void OdGiDisplayList::addPoint(const OdGePoint3d& p) {
  if (!finitePt(p)) return;
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kPoint;
  pr.pts = std::uint32_t(points.size());
  pr.npts = 1;
  points.push_back(p);
  push(pr);
}

void OdGiDisplayList::addEndless(const OdGePoint3d& base, const OdGeVector3d& dir, bool ray) {
  // The direction's components are checked by adding it to the origin.
  if (!finitePt(base) || !finitePt(OdGePoint3d() + dir) || dir.isZeroLength(1e-300)) return;
  // A ray or xline is stored as its base plus a unit step along its direction. The flags keep it
  // out of the counted extents, and endlessPoints stretches it when it is used.
  OdGePoint3d p[2] = {base, base + dir.normal()};
  std::size_t before = prims.size();
  addPolyline(p, 2, false);
  // addPolyline may have dropped the line, so flags are set only if a primitive was added.
  if (prims.size() > before) prims.back().flags |= (ray ? kPrimRay : kPrimXline) | kPrimNoExtents;
}

void OdGiDisplayList::endlessPoints(const OdGiPrim& p, double reach, OdGePoint3d& a, OdGePoint3d& b) const {
  const OdGePoint3d& base = points[p.pts];
  OdGeVector3d d = points[p.pts + 1] - base;
  // Because the stored step is a unit vector, reach is a distance. A ray runs from its base; an
  // xline runs reach both ways.
  a = (p.flags & kPrimRay) ? base : base - d * reach;
  b = base + d * reach;
}

void OdGiDisplayList::addText(OdGiTextRun run) {
  // A width below 1 is checked as 1, so the x axis itself is always tested.
  if (run.chars.empty() || !finitePt(run.origin) || !finitePt(OdGePoint3d() + run.xAxis * std::max(1.0f, run.width)) ||
      !finitePt(OdGePoint3d() + run.yAxis))
    return;
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kText;
  pr.aux = std::uint32_t(texts.size());
  texts.push_back(std::move(run));
  push(pr);
}

void OdGiDisplayList::addImage(OdGiImage image) {
  // Sizes that are zero, negative or NaN all fail the !(x > 0) tests.
  if (!finitePt(image.origin) || !finitePt(OdGePoint3d() + image.u * image.widthPx) ||
      !finitePt(OdGePoint3d() + image.v * image.heightPx) || !(image.widthPx > 0) || !(image.heightPx > 0))
    return;
  OdGiPrim pr{}; pr.kind = OdGiPrimKind::kImage;
  pr.aux = std::uint32_t(images.size());
  images.push_back(std::move(image));
  push(pr);
}

std::uint16_t OdGiDisplayList::addLinetype(const OdGiLinetype& lt) {
  // Index 0 is never matched. Equal dashes and elements give back the earlier index.
  for (std::size_t i = 1; i < linetypes.size(); ++i)
    if (linetypes[i].dashes == lt.dashes && linetypes[i].elements == lt.elements) return std::uint16_t(i);
  // When the table is full, 0 is returned.
  if (linetypes.size() >= 0xFFFF) return 0;
  linetypes.push_back(lt);
  return std::uint16_t(linetypes.size() - 1);
}

std::uint16_t OdGiDisplayList::addFont(const OdGiFontPtr& font) {
  // Fonts match by pointer equality. A full table returns 0.
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i] == font) return std::uint16_t(i);
  if (fonts.size() >= 0xFFFF) return 0;
  fonts.push_back(font);
  return std::uint16_t(fonts.size() - 1);
}

void OdGiDisplayList::addGroup(std::size_t first, std::size_t last) {
  // Runs that are empty, reversed or out of range are ignored, as are runs whose end does not fit
  // in 32 bits.
  if (last > prims.size() || last <= first || last > 0xFFFFFFFFu) return;
  // A lone primitive is its own culling unless it is text, whose run lies apart from the primitive.
  if (last == first + 1 && prims[first].kind != OdGiPrimKind::kText) return;
  // Groups stay ordered and disjoint, because finishPart finds them by binary search on first. A
  // group that starts before the last one ends is dropped.
  if (!groups.empty() && groups.back().last > first) return;
  OdGiPrimGroup g;
  g.first = std::uint32_t(first);
  g.last = std::uint32_t(last);
  // Minimum above maximum marks the box as empty until finishPart fills it.
  g.box[0] = g.box[1] = g.box[2] = 1;
  g.box[3] = g.box[4] = g.box[5] = -1;
  groups.push_back(g);
}

namespace {

// The points that bound an arc, less its centre: they depend on its axes and sweep alone,
// which the arcs of every reference that places a block's drawing share.
struct ArcReach {
  // The key is the 8 doubles after the centre: both axes and the sweep.
  double key[8];
  bool whole = false;          // a closed ellipse: bounded by centre -/+ half
  OdGeVector3d half;
  int n = 0;                   // else: the ends and the extremes inside the sweep, each
  OdGeVector3d along[8], across[8];  // at c + along[k] + across[k]
};

// A coordinate of a·cos t + b·sin t swings by at most hypot(a_k, b_k). For a full circle of radius
// 2 in the XY plane, a = (2,0,0) and b = (0,2,0), so half = (2,2,0).
void arcReach(const double* d, ArcReach& r) {
  std::memcpy(r.key, d + 3, sizeof r.key);
  const OdGeVector3d a(d[3], d[4], d[5]), b(d[6], d[7], d[8]);
  const double t0 = d[9], t1 = d[10];
  r.n = 0;
  r.whole = !(t1 - t0 < Od2PI - 1e-12);
  if (r.whole) {
    r.half = OdGeVector3d(std::hypot(a.x, b.x), std::hypot(a.y, b.y), std::hypot(a.z, b.z));
    return;
  }
  // By the sweep: the ends, and each axis's extreme (a_k cos t + b_k sin t peaks at
  // atan2(b_k, a_k) and half a turn on) where it falls inside the sweep.
  auto at = [&](double t) {
    r.along[r.n] = a * std::cos(t);
    r.across[r.n] = b * std::sin(t);
    ++r.n;
  };
  at(t0);
  at(t1);
  const double ak[3] = {a.x, a.y, a.z}, bk[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; ++k) {
    if (ak[k] == 0 && bk[k] == 0) continue;
    double t = std::atan2(bk[k], ak[k]);
    for (int h = 0; h < 2; ++h, t += OdPI) {
      // u is t shifted by whole turns into [t0, t0 + 2π). With t0 = 0 and t1 = π/2 on a unit XY
      // circle, the x extreme lands at 0 and the y extreme at π/2, giving n = 4.
      double u = t0 + std::fmod(std::fmod(t - t0, Od2PI) + Od2PI, Od2PI);
      if (u <= t1) at(u);
    }
  }
}

}  // namespace

// Arcs met lately, by their axes and sweep.
struct OdGiDisplayList::ArcCache {
  // Direct-mapped: a new arc that hashes to a used slot replaces it, and the key comparison
  // catches collisions.
  static constexpr std::size_t kSlots = 64;
  ArcReach slots[kSlots];
  bool used[kSlots] = {};
};

OdGeExtents3d OdGiDisplayList::primExtents(const OdGiPrim& p) const { return primExtents(p, nullptr); }

OdGeExtents3d OdGiDisplayList::primExtents(const OdGiPrim& p, ArcCache* cache) const {
  OdGeExtents3d e;
  switch (p.kind) {
    case OdGiPrimKind::kPolyline:
    case OdGiPrimKind::kPolygon:
    case OdGiPrimKind::kPoint:
      // Rays and xlines are bounded by their points stretched by kEndlessReach.
      if ((p.flags & kPrimEndless) && p.npts == 2) {
        OdGePoint3d a, b;
        endlessPoints(p, kEndlessReach, a, b);
        e.addPoint(a);
        e.addPoint(b);
        break;
      }
      for (std::uint32_t i = 0; i < p.npts; ++i) e.addPoint(points[p.pts + i]);
      break;
    case OdGiPrimKind::kArc: {
      const double* d = &doubles[p.aux];
      const OdGePoint3d c(d[0], d[1], d[2]);
      ArcReach local;
      ArcReach* r = &local;
      if (cache) {
        std::uint64_t h = 0;
        for (int k = 3; k < 11; ++k) {
          std::uint64_t bits;
          std::memcpy(&bits, d + k, sizeof bits);
          h = (h ^ bits) * 0x9e3779b97f4a7c15ull;
        }
        // The top 6 bits of the hash choose one of the 64 slots.
        const std::size_t slot = std::size_t(h >> 58) % ArcCache::kSlots;
        r = &cache->slots[slot];
        if (!cache->used[slot] || std::memcmp(r->key, d + 3, sizeof r->key) != 0) {
          arcReach(d, *r);
          cache->used[slot] = true;
        }
      } else {
        arcReach(d, local);
      }
      if (r->whole) {
        e.addPoint(c - r->half);
        e.addPoint(c + r->half);
        break;
      }
      for (int k = 0; k < r->n; ++k) e.addPoint(c + r->along[k] + r->across[k]);
      break;
    }
    case OdGiPrimKind::kText: {
      const OdGiTextRun& t = texts[p.aux];
      // The box spans from 0.35 below the baseline to 1.2 above it, in units of the y axis. A
      // negative width counts as 0.
      double w = std::max<double>(t.width, 0.0);
      e.addPoint(t.origin - t.yAxis * 0.35);
      e.addPoint(t.origin + t.xAxis * w - t.yAxis * 0.35);
      e.addPoint(t.origin + t.yAxis * 1.2);
      e.addPoint(t.origin + t.xAxis * w + t.yAxis * 1.2);
      break;
    }
    case OdGiPrimKind::kImage: {
      const OdGiImage& im = images[p.aux];
      e.addPoint(im.origin);
      e.addPoint(im.origin + im.u * im.widthPx);
      e.addPoint(im.origin + im.v * im.heightPx);
      e.addPoint(im.origin + im.u * im.widthPx + im.v * im.heightPx);
      break;
    }
  }
  return e;
}

namespace {
// What OdGeExtents3d::addExt does with valid extents of finite points (what primExtents gives),
// without asking again.
inline void grow(OdGeExtents3d& to, const OdGeExtents3d& e) {
  // Taking min and max over both corners of e covers any order they come in.
  const OdGePoint3d &a = to.minPoint(), &b = to.maxPoint(), &lo = e.minPoint(), &hi = e.maxPoint();
  to.set(OdGePoint3d(std::min(std::min(a.x, lo.x), hi.x), std::min(std::min(a.y, lo.y), hi.y),
                     std::min(std::min(a.z, lo.z), hi.z)),
         OdGePoint3d(std::max(std::max(b.x, lo.x), hi.x), std::max(std::max(b.y, lo.y), hi.y),
                     std::max(std::max(b.z, lo.z), hi.z)));
}
// Lists this long have their extents made on several threads.
constexpr std::size_t kParallelExtents = 200'000;
}  // namespace

// What one part of the list (whole chunks) adds to the extents: its chunks' extents, the
// boxes of the groups that start in it (a group running on past the part is followed to
// its end), and its extents by layer pair.
void OdGiDisplayList::finishPart(std::size_t firstChunk, std::size_t endChunk, FinishPart& out) {
  // A part is made of whole chunks; the last chunk stops at the end of the list.
  const std::size_t begin = firstChunk * kChunk, end = std::min(prims.size(), endChunk * kChunk);
  std::unordered_map<std::uint32_t, std::size_t> slots;
  auto arcs = std::make_unique<ArcCache>();
  // Runs of primitives mostly share their layers: the last pair's slot is kept at hand.
  std::uint32_t lastPair = 0;
  // The all-ones value means no slot has been looked up yet.
  std::size_t lastSlot = ~std::size_t(0);
  auto layerSlot = [&](const OdGiPrim& p) -> OdGeExtents3d& {
    // The key packs the layer into the high 16 bits and layer2 into the low 16 bits.
    const std::uint32_t pair = std::uint32_t(p.layer) << 16 | p.layer2;
    if (lastSlot == ~std::size_t(0) || pair != lastPair) {
      auto [it, added] = slots.try_emplace(pair, out.layers.size());
      if (added) out.layers.push_back({p.layer, p.layer2, OdGeExtents3d()});
      lastPair = pair;
      lastSlot = it->second;
    }
    return out.layers[lastSlot].ext;
  };
  // The first group that starts in the part; one that started before is the part before's.
  std::size_t g = std::size_t(std::lower_bound(groups.begin(), groups.end(), begin,
                                               [](const OdGiPrimGroup& gr, std::size_t i) { return gr.first < i; }) -
                              groups.begin());
  OdGeExtents3d groupExt;
  // The box is rounded outward to the next float on each side, so it still contains the double
  // extents. A group with no valid extents keeps its empty box.
  auto closeGroup = [&](OdGiPrimGroup& gr) {
    if (!groupExt.isValidExtents()) return;
    const OdGePoint3d& a = groupExt.minPoint();
    const OdGePoint3d& b = groupExt.maxPoint();
    const float inf = std::numeric_limits<float>::infinity();
    const double lo[3] = {a.x, a.y, a.z}, hi[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k) {
      gr.box[k] = std::nextafter(float(lo[k]), -inf);
      gr.box[k + 3] = std::nextafter(float(hi[k]), inf);
    }
    groupExt = OdGeExtents3d();
  };
  for (std::size_t c = firstChunk; c < endChunk; ++c) {
    // What counts for extents goes by runs of one layer pair, each added to its pair once.
    OdGeExtents3d e, counted, run;
    const OdGiPrim* runStart = nullptr;
    auto closeRun = [&]() {
      if (!runStart) return;
      layerSlot(*runStart).addExt(run);
      counted.addExt(run);
      run = OdGeExtents3d();
      runStart = nullptr;
    };
    for (std::size_t i = c * kChunk; i < std::min(end, (c + 1) * kChunk); ++i) {
      while (g < groups.size() && groups[g].last <= i) closeGroup(groups[g++]);
      const OdGiPrim& p = prims[i];
      const OdGeExtents3d pe = primExtents(p, arcs.get());
      if (!pe.isValidExtents()) continue;
      // Excluded primitives still grow the box of the group they sit in.
      if (g < groups.size() && groups[g].first <= i) grow(groupExt, pe);
      grow(e, pe);
      if (p.flags & kPrimNoExtents) continue;
      if (runStart && (runStart->layer != p.layer || runStart->layer2 != p.layer2)) closeRun();
      if (!runStart) runStart = &p;
      grow(run, pe);
    }
    closeRun();
    chunkExtents[c] = e;
    if (counted.isValidExtents()) out.extents.addExt(counted);
  }
  while (g < groups.size() && groups[g].last <= end) closeGroup(groups[g++]);
  // A group running on into the next part.
  if (g < groups.size() && groups[g].first < end) {
    for (std::size_t i = end; i < groups[g].last; ++i) {
      OdGeExtents3d pe = primExtents(prims[i], arcs.get());
      if (pe.isValidExtents()) groupExt.addExt(pe);
    }
    closeGroup(groups[g]);
  }
}

void OdGiDisplayList::finish() {
  const bool added = prims.size() != m_finished;
  // The first chunk is redone from its start. Extents are unions, so adding primitives again that
  // were counted before changes nothing.
  const std::size_t firstChunk = m_finished / kChunk;
  chunkExtents.resize((prims.size() + kChunk - 1) / kChunk);
  const std::size_t chunks = chunkExtents.size() - std::min(firstChunk, chunkExtents.size());
  std::size_t parts = 1;
  if (chunks * kChunk >= kParallelExtents)
    parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<FinishPart> done(parts);
  odgi::onThreads(parts, [&](std::size_t k) {
    // Chunks are split evenly by integer division: 10 chunks over 4 parts gives 0–2, 2–5, 5–7 and
    // 7–10. Each part writes only its own result and its own chunkExtents entries.
    finishPart(firstChunk + chunks * k / parts, firstChunk + chunks * (k + 1) / parts, done[k]);
  });
  // Merged in order: the layer pairs keep the order they were first met in.
  std::unordered_map<std::uint32_t, std::size_t> slots;
  for (std::size_t i = 0; i < m_layerExtents.size(); ++i)
    slots[std::uint32_t(m_layerExtents[i].layer) << 16 | m_layerExtents[i].layer2] = i;
  for (const FinishPart& d : done) {
    m_extents.addExt(d.extents);
    for (const LayerPairExtents& l : d.layers) {
      auto [it, fresh] = slots.try_emplace(std::uint32_t(l.layer) << 16 | l.layer2, m_layerExtents.size());
      if (fresh) m_layerExtents.push_back({l.layer, l.layer2, OdGeExtents3d()});
      m_layerExtents[it->second].ext.addExt(l.ext);
    }
  }
  // The next finish starts from here.
  m_finished = prims.size();
  // Growth slack is a large part of a big cache.
  prims.shrink_to_fit();
  points.shrink_to_fit();
  doubles.shrink_to_fit();
  ints.shrink_to_fit();
  texts.shrink_to_fit();
  chunkExtents.shrink_to_fit();
  groups.shrink_to_fit();
  if (added) {
    // New primitives invalidate the index, which is emptied and marked untried.
    index.clear();
    m_indexTried = false;
  }
}

OdGeExtents3d OdGiDisplayList::extents(const std::vector<std::uint8_t>& hideOwn,
                                       const std::vector<std::uint8_t>& hideOuter) const {
  OdGeExtents3d e;
  for (const auto& l : m_layerExtents) {
    // A layer index past the end of a hide vector counts as shown.
    if (l.layer < hideOwn.size() && hideOwn[l.layer]) continue;
    if (l.layer2 < hideOuter.size() && hideOuter[l.layer2]) continue;
    e.addExt(l.ext);
  }
  return e;
}

std::size_t OdGiDisplayList::memoryUsage() const {
  // Capacity is counted rather than size, so reserved slack is included.
  std::size_t n = sizeof(*this) + prims.capacity() * sizeof(OdGiPrim) + points.capacity() * sizeof(OdGePoint3d) +
                  doubles.capacity() * sizeof(double) + ints.capacity() * 4 + chunkExtents.capacity() * sizeof(OdGeExtents3d) +
                  texts.capacity() * sizeof(OdGiTextRun) + images.capacity() * sizeof(OdGiImage) + layerKeys.capacity() * 8 +
                  faces.capacity() * sizeof(OdGiFace) + facePoints.capacity() * sizeof(OdGePoint3d) +
                  groups.capacity() * sizeof(OdGiPrimGroup) + index.memoryUsage();
  for (auto& t : texts) n += t.chars.capacity() * 4;
  for (auto& l : linetypes) n += sizeof(l) + l.dashes.capacity() * 8 + l.elements.capacity() * sizeof(OdGiLinetypeElement);
  return n;
}

void OdGiDisplayList::reserve(const OdGiListSizes& s) {
  // Any failure to reserve is ignored.
  try {
    prims.reserve(s.prims);
    points.reserve(s.points);
    doubles.reserve(s.doubles);
    ints.reserve(s.ints);
    texts.reserve(s.texts);
    groups.reserve(s.groups);
  } catch (const std::exception&) {
    // Room is a head start, not a need: the arrays grow as they are filled.
  }
}

void OdGiDisplayList::takeRoom(OdGiDisplayList& old) {
  auto take = [](auto& to, auto& from) {
    // The list takes the other list's larger buffer only while its own array is empty. The other
    // list's array is cleared first, so it ends up with this list's empty buffer.
    if (!to.empty() || from.capacity() <= to.capacity()) return;
    from.clear();
    to.swap(from);
  };
  take(prims, old.prims);
  take(points, old.points);
  take(doubles, old.doubles);
  take(ints, old.ints);
  take(texts, old.texts);
  take(groups, old.groups);
  take(chunkExtents, old.chunkExtents);
}

// A fresh object replaces every array and all finish state.
void OdGiDisplayList::clear() {
  *this = OdGiDisplayList();
}
