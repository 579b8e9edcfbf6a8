// A large block drawn in parts on several threads. Each part is a run of consecutive
// entities drawn by a vectorizer of its own into a list of its own (the first part into
// the list being made); the lists are then joined in order, their layers, linetypes and
// fonts renumbered as one vectorizer numbers them on first use, so that the list is the
// one a single thread makes, field by field. A part reads the database as it stands and
// takes fonts under one lock; entities whose drawing needs more than that (hatches,
// images, proxies and the like) keep the whole block on one thread, and so do plot styles.
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "OdDbObjectTypes.h"
#include "OdGiOnThreads.h"
#include "OdGiVectorizerImpl.h"

namespace {

// A font of the resolver, its glyphs asked under the lock shared by the parts; the glyphs
// stay where the font made them, so each part keeps the ones it met at hand.
class LockedFont : public OdGiFont {
 public:
  LockedFont(OdGiFontPtr inner, std::mutex& lock) : m_inner(std::move(inner)), m_lock(lock) {}
  const OdGiGlyph* glyph(char32_t ch) override {
    auto it = m_known.find(ch);
    if (it != m_known.end()) return it->second;
    const OdGiGlyph* g;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      g = m_inner->glyph(ch);
    }
    m_known.emplace(ch, g);
    return g;
  }
  double descent() const override {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inner->descent();
  }
  std::string name() const override {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_inner->name();
  }
  const OdGiFontPtr& inner() const { return m_inner; }

 private:
  OdGiFontPtr m_inner;
  std::mutex& m_lock;
  std::unordered_map<char32_t, const OdGiGlyph*> m_known;
};

// The fonts of one part: the resolver's (or, where it has none, the box fonts of the
// vectorizer that started the parts), each wrapped once.
class PartFonts {
 public:
  PartFonts(OdGiFontResolver& fonts, OdGiFontResolver& box, std::mutex& lock)
      : resolver(*this, fonts), boxes(*this, box), m_lock(lock) {}

  struct Facade : OdGiFontResolver {
    Facade(PartFonts& owner, OdGiFontResolver& from) : m_owner(owner), m_from(from) {}
    OdGiFontPtr resolve(const OdGiFontSpec& spec) override {
      OdGiFontPtr f;
      {
        std::lock_guard<std::mutex> hold(m_owner.m_lock);
        f = m_from.resolve(spec);
      }
      return m_owner.wrap(f);
    }
    PartFonts& m_owner;
    OdGiFontResolver& m_from;
  };
  Facade resolver, boxes;

 private:
  OdGiFontPtr wrap(const OdGiFontPtr& f) {
    if (!f) return f;
    OdGiFontPtr& w = m_wrapped[f.get()];
    if (!w) w = std::make_shared<LockedFont>(f, m_lock);
    return w;
  }
  std::mutex& m_lock;
  std::unordered_map<const OdGiFont*, OdGiFontPtr> m_wrapped;
};

const OdGiFontPtr& unwrapped(const OdGiFontPtr& f) {
  const auto* locked = dynamic_cast<const LockedFont*>(f.get());
  return locked ? locked->inner() : f;
}

// Whether entities draw from the database and fonts alone (blocks by what they hold): a
// block is in progress (0), plain (1) or not (2).
class PlainCheck {
 public:
  bool entity(const OdDbEntity* e, bool topLevel, int depth) {
    const OdDbObjectType* row = odDbObjectTypeOf(*e);
    using D = OdDbDrawKind;
    switch (row ? row->draw : D::kNothing) {
      case D::kNothing:
      case D::kViewport:
      case D::kLine:
      case D::kCircle:
      case D::kArc:
      case D::kEllipse:
      case D::kLwPolyline:
      case D::kOldPolyline:
      case D::kSpline:
      case D::kText:
      case D::kMText:
      case D::kSolid:
      case D::kTrace:
      case D::kFace:
      case D::kPoint:
      case D::kShape:
      case D::kOle:
      case D::kRay:
      case D::kXline:
        return true;
      case D::kAttributeDefinition:
        return !topLevel;  // drawn where it stands through a copy of the entity
      case D::kDimension:
        return block(static_cast<const OdDbDimension*>(e)->queryBlockId(), depth + 1);
      case D::kBlockReference: {
        const auto* ref = static_cast<const OdDbBlockReference*>(e);
        if (!block(ref->queryBlockTableRecord(), depth + 1)) return false;
        for (const OdDbObjectId& aid : ref->queryAttributeIds()) {
          const auto* a = peek<OdDbEntity>(aid);
          if (a && !entity(a, false, depth)) return false;
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool block(const OdDbObjectId& id, int depth) {
    auto [it, fresh] = m_blocks.try_emplace(id.stub(), std::uint8_t(0));
    if (!fresh) return it->second == 1;  // a block inside itself is left to one thread too
    if (depth > 64) return false;
    bool plain = true;
    if (const auto* btr = peek<OdDbBlockTableRecord>(id)) {
      for (const OdDbObjectId& eid : btr->queryEntityIds()) {
        const auto* e = peek<OdDbEntity>(eid);
        if (e && !e->isErased() && !entity(e, false, depth)) {
          plain = false;
          break;
        }
      }
    }
    m_blocks[id.stub()] = plain ? 1 : 2;
    return plain;
  }
  std::unordered_map<OdDbStub*, std::uint8_t> m_blocks;
};

void emptyList(OdGiDisplayList& l) {
  l.prims.clear();
  l.points.clear();
  l.doubles.clear();
  l.ints.clear();
  l.texts.clear();
  l.images.clear();
  l.faces.clear();
  l.facePoints.clear();
  l.linetypes.assign(1, OdGiLinetype{});
  l.fonts.clear();
  l.layerKeys.clear();
  l.groups.clear();
  l.traits = OdGiDisplayList::Traits{};
}

// Part k of n of the memory of new arrays made present (where the system offers that).
void mapIn(const std::vector<std::pair<char*, std::size_t>>& arrays, std::size_t k, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = 4096;
  for (const auto& [data, bytes] : arrays) {
    if (bytes < 64 * page) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1), end = (begin + bytes) & ~(page - 1);
    const std::uintptr_t pages = (end - first) / page;
    const std::uintptr_t from = first + pages * k / n * page, to = first + pages * (k + 1) / n * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  }
#else
  (void)arrays, (void)k, (void)n;
#endif
}

// Where a part's arrays go in the joined list, and how its numbers map to the list's.
struct PartPlace {
  std::size_t prims = 0, points = 0, doubles = 0, ints = 0, texts = 0, images = 0, faces = 0, facePoints = 0,
              groups = 0;
  std::uint32_t faceGroups = 0;
  std::vector<std::uint16_t> layers, linetypes, fonts;
};

// Copies part p of the join into out at its place, renumbered.
void placePart(const PartPlace& at, OdGiDisplayList& part, OdGiDisplayList& out) {
  const auto pts = std::uint32_t(at.points), dbl = std::uint32_t(at.doubles), ints = std::uint32_t(at.ints);
  std::copy(part.points.begin(), part.points.end(), out.points.begin() + std::ptrdiff_t(at.points));
  std::copy(part.doubles.begin(), part.doubles.end(), out.doubles.begin() + std::ptrdiff_t(at.doubles));
  std::copy(part.ints.begin(), part.ints.end(), out.ints.begin() + std::ptrdiff_t(at.ints));
  std::copy(part.facePoints.begin(), part.facePoints.end(), out.facePoints.begin() + std::ptrdiff_t(at.facePoints));
  OdGiPrim* to = out.prims.data() + at.prims;
  for (const OdGiPrim& src : part.prims) {
    OdGiPrim p = src;
    switch (p.kind) {
      case OdGiPrimKind::kPolyline:
      case OdGiPrimKind::kPoint: p.pts += pts; break;
      case OdGiPrimKind::kPolygon:
        p.pts += pts;
        if (p.flags & kPrimGradient) out.ints[at.ints + p.aux + 2 + part.ints[p.aux]] += dbl;
        p.aux += ints;
        break;
      case OdGiPrimKind::kArc: p.aux += dbl; break;
      case OdGiPrimKind::kText: p.aux += std::uint32_t(at.texts); break;
      case OdGiPrimKind::kImage: p.aux += std::uint32_t(at.images); break;
    }
    p.layer = at.layers[p.layer];
    p.layer2 = at.layers[p.layer2];
    p.linetype = at.linetypes[p.linetype];
    *to++ = p;
  }
  for (std::size_t i = 0; i < part.texts.size(); ++i) {
    OdGiTextRun& t = out.texts[at.texts + i];
    t = std::move(part.texts[i]);
    t.font = at.fonts[t.font];
  }
  for (std::size_t i = 0; i < part.images.size(); ++i) out.images[at.images + i] = std::move(part.images[i]);
  for (std::size_t i = 0; i < part.faces.size(); ++i) {
    OdGiFace f = part.faces[i];
    f.pts += std::uint32_t(at.facePoints);
    f.layer = at.layers[f.layer];
    f.layer2 = at.layers[f.layer2];
    if (f.group) f.group += at.faceGroups;
    out.faces[at.faces + i] = f;
  }
  for (std::size_t i = 0; i < part.groups.size(); ++i) {
    OdGiPrimGroup g = part.groups[i];
    g.first += std::uint32_t(at.prims);
    g.last += std::uint32_t(at.prims);
    out.groups[at.groups + i] = g;
  }
  part = OdGiDisplayList();  // its memory goes while the other parts are still copied
}

}  // namespace

bool OdGiVectorizer::Impl::drawInParts(const OdDbObjectId& blockId, OdGiDisplayList& out) {
  const auto* btr = peek<OdDbBlockTableRecord>(blockId);
  if (!btr || opt.plotStyleType != 0 || opt.threads == 1 || recording) return false;
  const std::size_t n = btr->queryEntityIds().size();
  std::size_t parts = opt.threads > 0 ? std::size_t(opt.threads)
                                      : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  parts = std::min(parts, n / std::max<std::size_t>(opt.threadsFrom / 4, 1));
  if (n < opt.threadsFrom || parts < 2) return false;

  std::mutex fontLock;
  std::atomic<bool> stop{false}, notPlain{false};
  // Where out holds the room of the list it replaces, the first part fills it; else every
  // part has a list of its own and out is made to the size of them all, nothing to spare.
  const bool direct = opt.room.prims != 0;
  const std::size_t first = direct ? 1 : 0;
  std::vector<std::unique_ptr<PartFonts>> partFonts;
  std::vector<std::unique_ptr<Impl>> workers;
  std::vector<std::unique_ptr<OdGiDisplayList>> lists(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    partFonts.push_back(std::make_unique<PartFonts>(*fonts, boxFallback ? *boxFallback : boxFonts, fontLock));
    OdGiVectorizeOptions o = opt;
    o.cancelled = k == 0 ? std::function<bool()>([this, &stop] {
      if (opt.cancelled && opt.cancelled()) stop = true;
      return stop.load();
    })
                         : std::function<bool()>([&stop] { return stop.load(); });
    workers.push_back(std::make_unique<Impl>(db, &partFonts[k]->resolver, o));
    workers.back()->boxFallback = &partFonts[k]->boxes;
    if (k >= first) {
      lists[k] = std::make_unique<OdGiDisplayList>();
      // A share of the room made in out for the whole list.
      auto share = [parts](std::size_t capacity) { return capacity / parts + 64; };
      lists[k]->reserve({share(out.prims.capacity()), share(out.points.capacity()), share(out.doubles.capacity()),
                         share(out.ints.capacity()), share(out.texts.capacity()), share(out.groups.capacity())});
    }
  }
  // Where the parts start in the block's order. A first part that draws into room in use
  // takes three times the share of each other part: those fill new memory, which costs the
  // system as much again, and are copied after.
  std::vector<std::size_t> cut(parts + 1, n);
  const double firstShare = direct ? 3 : 1, shares = firstShare + double(parts - 1);
  for (std::size_t k = 0; k < parts; ++k)
    cut[k] = k == 0 ? 0 : std::size_t(double(n) * (firstShare + double(k - 1)) / shares);
  odgi::onThreads(parts, [&](std::size_t k) {
    const std::size_t from = cut[k], to = cut[k + 1];
    const std::vector<OdDbObjectId>& ids = btr->queryEntityIds();
    PlainCheck plain;
    for (std::size_t i = from; i < to && !stop; ++i) {
      const auto* e = peek<OdDbEntity>(ids[i]);
      if (e && !e->isErased() && !plain.entity(e, true, 0)) {
        notPlain = true;
        stop = true;
      }
    }
    if (stop) return;
    Impl& w = *workers[k];
    w.begin(lists[k] ? *lists[k] : out);
    Ctx ctx;
    w.drawBlock(blockId, ctx, from, to);
  });

  // Whether the parts joined are what one thread makes: nothing that keeps to one thread,
  // and no bound one thread would have met on the way.
  bool same = !notPlain;
  PartPlace total;
  std::size_t draws = 0;
  std::vector<PartPlace> at(parts);
  for (std::size_t k = 0; k < parts; ++k) {
    const Impl& w = *workers[k];
    const OdGiDisplayList& l = lists[k] ? *lists[k] : out;
    at[k] = total;
    same = same && !w.budgetExceeded && draws + w.entityDraws <= opt.maxEntityDraws &&
           total.prims + w.askedPrims < opt.maxPrimitives && total.points + w.askedPoints < opt.maxPrimitives * 4;
    draws += w.entityDraws;
    total.prims += l.prims.size();
    total.points += l.points.size();
    total.doubles += l.doubles.size();
    total.ints += l.ints.size();
    total.texts += l.texts.size();
    total.images += l.images.size();
    total.faces += l.faces.size();
    total.facePoints += l.facePoints.size();
    total.groups += l.groups.size();
    total.faceGroups += w.faceGroups;
  }
  same = same && total.prims < opt.maxPrimitives && total.points < opt.maxPrimitives * 4 &&
         total.ints <= 0xFFFFFFFFu && total.doubles <= 0xFFFFFFFFu && total.texts <= 0xFFFFFFFFu;
  const bool wasCancelled = stop && !notPlain;
  if (wasCancelled) same = true;  // what was drawn until then is joined, as one thread leaves it

  // Numbers as one vectorizer gives them: in the order of first use, the first part's as they are.
  if (same) {
    for (OdGiFontPtr& f : out.fonts) f = unwrapped(f);
    std::unordered_map<std::uint64_t, std::uint16_t> layerOf;
    for (std::size_t i = 0; i < out.layerKeys.size(); ++i) layerOf.emplace(out.layerKeys[i], std::uint16_t(i));
    for (std::size_t k = first; k < parts && same; ++k) {
      OdGiDisplayList& l = *lists[k];
      for (std::uint64_t key : l.layerKeys) {
        auto [it, fresh] = layerOf.try_emplace(key, std::uint16_t(out.layerKeys.size()));
        if (fresh) out.layerKeys.push_back(key);
        at[k].layers.push_back(it->second);
      }
      for (const OdGiFontPtr& f : l.fonts) at[k].fonts.push_back(out.addFont(unwrapped(f)));
      at[k].linetypes.push_back(0);
      for (std::size_t i = 1; i < l.linetypes.size(); ++i) {
        OdGiLinetype lt = l.linetypes[i];
        for (OdGiLinetypeElement& el : lt.elements) el.font = at[k].fonts[el.font];
        at[k].linetypes.push_back(out.addLinetype(lt));
      }
      // Past these counts one vectorizer numbers differently (index 0 for the rest).
      same = out.layerKeys.size() < 0xFFFF && out.fonts.size() < 0xFFFF && out.linetypes.size() < 0xFFFF;
    }
  }
  if (!same) {
    emptyList(out);
    return false;
  }

  // The vectorizer's state as one thread leaves it.
  if (!at[parts - 1].layers.empty() && workers[parts - 1]->dl) {
    OdGiDisplayList::Traits& traits = out.traits;
    traits = workers[parts - 1]->dl->traits;  // before its list goes
    const PartPlace& p = at[parts - 1];
    traits.layer = p.layers[std::min<std::size_t>(traits.layer, p.layers.size() - 1)];
    traits.layer2 = p.layers[std::min<std::size_t>(traits.layer2, p.layers.size() - 1)];
    traits.linetype = p.linetypes[std::min<std::size_t>(traits.linetype, p.linetypes.size() - 1)];
  }
  // Out's arrays at their full length. New ones (nothing to spare) have their memory mapped
  // in by all threads at once, so that setting them up does not wait on the system page by page.
  std::vector<std::pair<char*, std::size_t>> fresh;
  auto size = [&](auto& v, std::size_t count) {
    if (!direct) {
      std::remove_reference_t<decltype(v)>().swap(v);
      v.reserve(count);
      fresh.emplace_back(reinterpret_cast<char*>(v.data()), count * sizeof(v[0]));
    }
  };
  auto grow = [](auto& v, std::size_t count) { v.resize(count); };
  size(out.prims, total.prims);
  size(out.points, total.points);
  size(out.doubles, total.doubles);
  size(out.ints, total.ints);
  size(out.texts, total.texts);
  size(out.images, total.images);
  size(out.faces, total.faces);
  size(out.facePoints, total.facePoints);
  size(out.groups, total.groups);
  if (!fresh.empty()) odgi::onThreads(parts, [&](std::size_t k) { mapIn(fresh, k, parts); });
  grow(out.prims, total.prims);
  grow(out.points, total.points);
  grow(out.doubles, total.doubles);
  grow(out.ints, total.ints);
  grow(out.texts, total.texts);
  grow(out.images, total.images);
  grow(out.faces, total.faces);
  grow(out.facePoints, total.facePoints);
  grow(out.groups, total.groups);
  odgi::onThreads(parts - first, [&](std::size_t k) { placePart(at[k + first], *lists[k + first], out); });

  entityDraws = draws;
  faceGroups = total.faceGroups;
  for (const auto& w : workers) placed += w->placed;
  cancelled = wasCancelled;
  threadsUsed = parts;
  return true;
}
