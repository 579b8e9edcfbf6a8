#include "OdGiSpatialIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "OdGiDisplayList.h"

namespace {

// Boxes reaching beyond this are drawn whatever the view (endless lines reach 1e100).
constexpr double kFar = 1e30;

// What a device may draw of a primitive, as a box in world coordinates.
OdGeExtents3d reachOf(const OdGiDisplayList& dl, const OdGiPrim& p) {
  switch (p.kind) {
    case OdGiPrimKind::kArc: {
      // Devices test an arc by its centre and larger radius, and draw a tiny one as a dot
      // at its centre.
      const double* d = &dl.doubles[p.aux];
      const OdGePoint3d c(d[0], d[1], d[2]);
      const double r = std::max(std::sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]),
                                std::sqrt(d[6] * d[6] + d[7] * d[7] + d[8] * d[8]));
      return OdGeExtents3d(c - OdGeVector3d(r, r, r), c + OdGeVector3d(r, r, r));
    }
    case OdGiPrimKind::kText: {
      // Glyphs may stand out of the run by a quarter of the text height.
      OdGeExtents3d e = dl.primExtents(p);
      if (!e.isValidExtents()) return e;
      const double pad = 0.3 * dl.texts[p.aux].yAxis.length();
      e.expandBy(OdGeVector3d(pad, pad, pad));
      e.expandBy(OdGeVector3d(-pad, -pad, -pad));
      return e;
    }
    default:
      return dl.primExtents(p);
  }
}

// Position along a Hilbert curve over a 65536 x 65536 grid: neighbours on the curve are
// neighbours on the sheet.
std::uint32_t hilbert(std::uint32_t x, std::uint32_t y) {
  std::uint32_t d = 0;
  for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = 0xFFFFu - x;
        y = 0xFFFFu - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

void roundOut(const OdGeExtents3d& e, float* box) {
  const float inf = std::numeric_limits<float>::infinity();
  const OdGePoint3d& a = e.minPoint();
  const OdGePoint3d& b = e.maxPoint();
  const double lo[3] = {a.x, a.y, a.z}, hi[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; ++k) {
    box[k] = std::nextafter(float(lo[k]), -inf);
    box[k + 3] = std::nextafter(float(hi[k]), inf);
  }
}

void unite(float* box, const float* other) {
  for (int k = 0; k < 3; ++k) {
    box[k] = std::min(box[k], other[k]);
    box[k + 3] = std::max(box[k + 3], other[k + 3]);
  }
}

}  // namespace

void OdGiSpatialIndex::clear() { *this = OdGiSpatialIndex(); }

void OdGiSpatialIndex::build(const OdGiDisplayList& dl, std::size_t minPrims) {
  clear();
  const std::size_t n = dl.prims.size();
  if (n == 0 || n < minPrims || n >= 0xFFFFFFFFu) return;
  m_size = std::uint32_t(n);
  struct Unit {
    std::uint32_t start, prims;
    float box[6];
  };
  std::vector<Unit> units;
  units.reserve(dl.groups.size() + n / 4);
  const std::size_t chunks = (n + OdGiDisplayList::kChunk - 1) / OdGiDisplayList::kChunk;
  m_chunkUnit.assign(chunks, m_size);
  std::size_t chunk = 0;  // the first chunk whose first unit is still to be found
  OdGeExtents3d all;
  std::size_t g = 0;
  for (std::size_t i = 0; i < n;) {
    while (g < dl.groups.size() && dl.groups[g].last <= i) ++g;
    const std::size_t end = g < dl.groups.size() && dl.groups[g].first == i ? dl.groups[g].last : i + 1;
    // Units start in increasing order: this one is the first from every chunk up to its own.
    for (; chunk < chunks && chunk * OdGiDisplayList::kChunk <= i; ++chunk) m_chunkUnit[chunk] = std::uint32_t(i);
    OdGeExtents3d e;
    bool bounded = true;
    for (std::size_t k = i; k < end; ++k) {
      OdGeExtents3d pe = reachOf(dl, dl.prims[k]);
      if (!pe.isValidExtents()) continue;
      const OdGePoint3d& a = pe.minPoint();
      const OdGePoint3d& b = pe.maxPoint();
      if (!(std::fabs(a.x) < kFar && std::fabs(a.y) < kFar && std::fabs(a.z) < kFar && std::fabs(b.x) < kFar &&
            std::fabs(b.y) < kFar && std::fabs(b.z) < kFar))
        bounded = false;
      e.addExt(pe);
    }
    if (!bounded || !e.isValidExtents()) {
      m_always.push_back(std::uint32_t(i));
    } else {
      Unit u;
      u.start = std::uint32_t(i);
      u.prims = std::uint32_t(end - i);
      roundOut(e, u.box);
      units.push_back(u);
      all.addExt(e);
    }
    i = end;
  }
  if (units.empty()) return;
  // Units along a Hilbert curve through their centres, then packed into leaves.
  const OdGePoint3d lo = all.minPoint(), hi = all.maxPoint();
  const double sx = hi.x > lo.x ? 65535.0 / (hi.x - lo.x) : 0, sy = hi.y > lo.y ? 65535.0 / (hi.y - lo.y) : 0;
  std::vector<std::uint64_t> keys(units.size());
  for (std::size_t k = 0; k < units.size(); ++k) {
    const float* b = units[k].box;
    const double cx = (double(b[0]) + b[3]) / 2, cy = (double(b[1]) + b[4]) / 2;
    const auto x = std::uint32_t(std::clamp((cx - lo.x) * sx, 0.0, 65535.0));
    const auto y = std::uint32_t(std::clamp((cy - lo.y) * sy, 0.0, 65535.0));
    keys[k] = std::uint64_t(hilbert(x, y)) << 32 | k;
  }
  std::sort(keys.begin(), keys.end());
  m_unitStarts.resize(units.size());
  m_leaves = (units.size() + kFanout - 1) / kFanout;
  m_nodes.reserve(m_leaves + m_leaves / (kFanout - 1) + 2);
  for (std::size_t l = 0; l < m_leaves; ++l) {
    Node node;
    node.first = std::uint32_t(l * kFanout);
    node.count = std::uint32_t(std::min<std::size_t>(kFanout, units.size() - l * kFanout));
    for (std::uint32_t k = 0; k < node.count; ++k) {
      const Unit& u = units[std::uint32_t(keys[node.first + k])];
      m_unitStarts[node.first + k] = u.start;
      if (k == 0)
        std::copy(u.box, u.box + 6, node.box);
      else
        unite(node.box, u.box);
      node.prims += u.prims;
    }
    m_nodes.push_back(node);
  }
  // Levels above, each packing runs of the one below, up to a single root.
  std::size_t levelFirst = 0, levelCount = m_leaves;
  while (levelCount > 1) {
    const std::size_t next = m_nodes.size();
    for (std::size_t k = 0; k < levelCount; k += kFanout) {
      Node node;
      node.first = std::uint32_t(levelFirst + k);
      node.count = std::uint32_t(std::min<std::size_t>(kFanout, levelCount - k));
      for (std::uint32_t j = 0; j < node.count; ++j) {
        const Node& child = m_nodes[node.first + j];
        if (j == 0)
          std::copy(child.box, child.box + 6, node.box);
        else
          unite(node.box, child.box);
        node.prims += child.prims;
      }
      m_nodes.push_back(node);
    }
    levelFirst = next;
    levelCount = m_nodes.size() - next;
  }
  m_nodes.shrink_to_fit();
}

std::size_t OdGiSpatialIndex::memoryUsage() const {
  return m_nodes.capacity() * sizeof(Node) +
         (m_unitStarts.capacity() + m_always.capacity() + m_chunkUnit.capacity()) * sizeof(std::uint32_t);
}
