/*
 * Records what an entity draws as proxy graphics commands. odgiRecordProxyGraphics vectorizes the
 * entity into a display list through a NamingResolver, then a Recorder walks the primitives in
 * order and appends one or more commands for each. Traits commands for layer, colour, lineweight
 * and fill are written only when the value differs from the one said last, so every shape inherits
 * the current state. RecordOut appends each record's fields to the buffer, and take() fills in the
 * 8-byte header with the total size and the command count.
 */
#include "OdGiProxyRecorder.h"

#include <cmath>
#include <cstring>

#include "OdDbSymbolTable.h"
#include "OdGiProxyRecords.h"
#include "OdGiVectorizer.h"

namespace {

// Records (OdGiProxyRecords.h) appended to the graphics.
struct RecordOut {
  // The shared record templates take this filer as a writer.
  static constexpr bool kReading = false;
  std::vector<std::uint8_t>& b;
  void raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  }
  void i32(std::int32_t& v) { raw(&v, 4); }
  void u32(std::uint32_t& v) { raw(&v, 4); }
  void d(double& v) { raw(&v, 8); }
  void p3(OdGePoint3d& p) {
    d(p.x), d(p.y), d(p.z);
  }
  void v3(OdGeVector3d& v) {
    d(v.x), d(v.y), d(v.z);
  }
  void points(std::vector<OdGePoint3d>& pts) {
    std::uint32_t n = static_cast<std::uint32_t>(pts.size());
    u32(n);
    for (auto& p : pts) p3(p);
  }
  // Only UTF-16 strings are written (8-bit ones would need the drawing's code page).
  void str(std::u16string& s, bool) {
    for (char16_t c : s) {
      const std::uint8_t two[2] = {std::uint8_t(c & 0xFF), std::uint8_t(c >> 8)};
      raw(two, 2);
    }
    b.push_back(0), b.push_back(0);
    while (b.size() % 4) b.push_back(0);
  }
};

// Fonts handed to the vectorizer, so that recorded text can name the font it asked for.
class NamingResolver : public OdGiFontResolver {
 public:
  explicit NamingResolver(OdGiFontResolver* inner) : m_inner(inner) {}
  // Every call is remembered, duplicates included, even when the inner resolver hands back a font
  // it returned before.
  OdGiFontPtr resolve(const OdGiFontSpec& spec) override {
    // Without fonts each spec gets a box font of its own, so that specs stay apart.
    OdGiFontPtr f = m_inner ? m_inner->resolve(spec) : nullptr;
    if (!f) f = std::make_shared<OdGiBoxFont>();
    m_seen.emplace_back(spec, f);
    return f;
  }
  // Matches by pointer identity, and the first pair wins. If two specs resolved to the same font,
  // the earlier spec is the one named.
  const OdGiFontSpec* specOf(const OdGiFontPtr& f) const {
    for (const auto& [spec, font] : m_seen)
      if (font == f) return &spec;
    return nullptr;
  }

 private:
  OdGiFontResolver* m_inner;
  std::vector<std::pair<OdGiFontSpec, OdGiFontPtr>> m_seen;
};

class Recorder {
 public:
  // The first 8 bytes hold the header that take() fills. A layer's position in the table's record
  // ids is the index kProxyLayer writes. Without a database, or when the entity's layer is not
  // found, the starting layer is -1.
  Recorder(OdDbDatabase* db, const OdDbEntity& e, const OdGiDisplayList& dl, const NamingResolver& fonts)
      : m_db(db), m_dl(dl), m_fonts(fonts) {
    m_b.resize(8);
    if (db) {
      auto t = db->queryLayerTableId().openObject();
      if (auto* layers = dynamic_cast<OdDbSymbolTable*>(t.get())) m_layers = layers->queryRecordIds();
    }
    m_layer = layerIndex(e.queryLayerId());
  }

  std::vector<std::uint8_t> take() {
    // With no command written, the result is empty rather than a bare header.
    if (!m_count) return {};
    put(0, static_cast<std::uint32_t>(m_b.size()));
    put(4, m_count);
    return std::move(m_b);
  }

  void prim(const OdGiPrim& p) {
    // pts points into the display list's shared point array; the primitive's points start at
    // offset p.pts.
    const OdGePoint3d* pts = m_dl.points.data() + p.pts;
    switch (p.kind) {
      case OdGiPrimKind::kPolyline: {
        traits(p);
        if (p.flags & kPrimEndless) {
          // An endless line needs its base and a second point along it.
          if (p.npts < 2) return;
          OdGiProxyLineRecord l{pts[0], pts[1]};
          command((p.flags & kPrimRay) ? kProxyRay : kProxyXline, l);
          return;
        }
        OdGiProxyPointsRecord r{{pts, pts + p.npts}};
        // The polyline command has no closed flag, so the first point is repeated: a closed
        // triangle is written with 4 points.
        if ((p.flags & kPrimClosed) && p.npts > 1) r.pts.push_back(pts[0]);
        command(kProxyPolyline, r);
        return;
      }
      case OdGiPrimKind::kPoint: {
        traits(p);
        OdGiProxyPointsRecord r{{pts[0]}};  // a polyline of one point draws a point
        command(kProxyPolyline, r);
        return;
      }
      case OdGiPrimKind::kPolygon: {
        if (p.flags & kPrimBackground) return;  // masks: not recorded
        traits(p);
        fill(true);
        // ints[p.aux] holds the loop count, followed by each loop's point count; the loops lie one
        // after another from p.pts. For ints {2, 4, 3}, the second loop starts at p.pts + 4.
        const std::uint32_t loops = m_dl.ints[p.aux];
        std::uint32_t at = p.pts;
        for (std::uint32_t i = 0; i < loops; ++i) {
          const std::uint32_t n = m_dl.ints[p.aux + 1 + i];
          OdGiProxyPointsRecord r{{m_dl.points.begin() + at, m_dl.points.begin() + at + n}};
          command(kProxyPolygon, r);
          at += n;
        }
        return;
      }
      case OdGiPrimKind::kArc: arc(p); return;
      case OdGiPrimKind::kText: text(p); return;
      // Images are not recorded.
      case OdGiPrimKind::kImage: return;
    }
  }

 private:
  OdDbDatabase* m_db;
  const OdGiDisplayList& m_dl;
  const NamingResolver& m_fonts;
  std::vector<std::uint8_t> m_b;
  std::uint32_t m_count = 0;
  std::vector<OdDbObjectId> m_layers;
  int m_layer = -1;          // layer index said last (the entity's to begin with)
  // -1 never equals a colour word, since each starts with 0xC0, 0xC2 or 0xC3, so the first traits
  // call always writes a colour. -1000 does the same for lineweight.
  std::int64_t m_color = -1;  // true colour value said last
  int m_lineweight = -1000;
  // False matches the reader's starting state, so fill-off is never written before the first
  // polygon.
  bool m_fill = false;

  void put(std::size_t at, std::uint32_t v) { std::memcpy(m_b.data() + at, &v, 4); }

  template <class R>
  void command(OdGiProxyOp type, R& r) {
    const std::size_t at = m_b.size();
    m_b.resize(at + 8);
    RecordOut out{m_b};
    odgiProxyRecord(out, r);
    put(at, static_cast<std::uint32_t>(m_b.size() - at));
    put(at + 4, type);
    ++m_count;
  }
  // A command of one 32-bit value (the sub-entity traits).
  void value(OdGiProxyOp type, std::uint32_t v) {
    OdGiProxyValueRecord r{v};
    command(type, r);
  }
  // A command with no fields, such as a transform pop, is just its 8 header bytes.
  void command(OdGiProxyOp type) {
    const std::size_t at = m_b.size();
    m_b.resize(at + 8);
    put(at, 8);
    put(at + 4, type);
    ++m_count;
  }

  int layerIndex(const OdDbObjectId& id) const {
    for (std::size_t i = 0; i < m_layers.size(); ++i)
      if (m_layers[i] == id) return static_cast<int>(i);
    return -1;
  }

  // The colour of a layer as the vectorizer draws by-layer primitives.
  OdGiColor layerColor(int index) const {
    constexpr OdGiColor kNone{0xFFFFFFFFu};  // no primitive has it
    if (index < 0 || std::size_t(index) >= m_layers.size()) return kNone;
    auto r = m_layers[std::size_t(index)].openObject();
    const auto* layer = dynamic_cast<const OdDbLayerTableRecord*>(r.get());
    if (!layer) return kNone;
    const OdCmColor& c = layer->queryColor();
    if (c.isByColor()) return OdGiColor::rgb(c.queryTrueColorValue());
    // The sign of the index is dropped, and anything outside 1..255 becomes 7.
    int aci = std::abs(c.queryColorIndex());
    return OdGiColor::aci(aci >= 1 && aci <= 255 ? aci : 7);
  }

  void fill(bool on) {
    if (on == m_fill) return;
    m_fill = on;
    value(kProxyFill, on ? 1 : 0);
  }

  void traits(const OdGiPrim& p) {
    int layer = m_layer;
    // A primitive whose layer is missing from the table keeps the layer said last, not the
    // entity's.
    if (p.layer < m_dl.layerKeys.size()) {
      int i = layerIndex(odgiIdOfKey(m_dl.layerKeys[p.layer]));
      if (i >= 0) layer = i;
    }
    if (layer != m_layer) {
      m_layer = layer;
      value(kProxyLayer, static_cast<std::uint32_t>(layer));
      m_color = -1;  // by layer means another colour now
    }
    // By layer where the primitive has its layer's colour, so that it follows the layer.
    std::uint32_t c;
    // The high byte picks the kind: 0xC0 by layer, 0xC2 RGB, 0xC3 ACI. Index 0 is written as 7, so
    // ACI 1 off its layer's colour becomes 0xC3000001.
    if (p.color == layerColor(m_layer)) c = 0xC0000000u;
    else if (p.color.isRgb()) c = 0xC2000000u | p.color.rgbValue();
    else c = 0xC3000000u | std::uint32_t(p.color.index() ? p.color.index() : 7);
    if (c != m_color) {
      m_color = c;
      value(kProxyTrueColor, c);
    }
    if (p.lineweight != m_lineweight) {
      m_lineweight = p.lineweight;
      value(kProxyLineweight, static_cast<std::uint32_t>(p.lineweight));
    }
    // Turns fill off before any outline, so that it is not filled after a polygon.
    if (p.kind != OdGiPrimKind::kPolygon) fill(false);
  }

  // Circular arcs as they are; elliptic ones as the unit circle through a transform.
  void arc(const OdGiPrim& p) {
    traits(p);
    // aux starts 11 doubles: the centre, the major axis, the minor axis, then t0 and t1.
    const double* a = m_dl.doubles.data() + p.aux;
    const OdGePoint3d c(a[0], a[1], a[2]);
    const OdGeVector3d major(a[3], a[4], a[5]), minor(a[6], a[7], a[8]);
    const double t0 = a[9], t1 = a[10];
    const double r = major.length();
    OdGeVector3d n = major.crossProduct(minor);
    // Degenerate arcs, with a zero major axis or parallel axes, are dropped.
    if (r <= 0 || n.isZeroLength(1e-300)) return;
    n.normalize();
    // Circular means the minor axis has the major's length and is perpendicular to it, both within
    // a relative 1e-12.
    const bool circular = std::fabs(minor.length() - r) <= 1e-12 * r && std::fabs(major.dotProduct(minor)) <= 1e-12 * r * r;
    if (circular) {
      OdGiProxyArcRecord rec{c, r, n, major * std::cos(t0) + minor * std::sin(t0), t1 - t0, 0};
      command(kProxyArc, rec);
      return;
    }
    // The columns major, minor, normal and centre map (cos t, sin t, 0) to centre + major cos t +
    // minor sin t. With major (2,0,0) and minor (0,1,0), the unit circle becomes that ellipse.
    OdGiProxyMatrixRecord x{{major.x, minor.x, n.x, c.x, major.y, minor.y, n.y, c.y, major.z, minor.z, n.z, c.z, 0, 0, 0, 1}};
    command(kProxyPushXform, x);
    OdGiProxyArcRecord rec{OdGePoint3d(0, 0, 0), 1, OdGeVector3d(0, 0, 1), OdGeVector3d(std::cos(t0), std::sin(t0), 0), t1 - t0, 0};
    command(kProxyArc, rec);
    command(kProxyPopXform);
  }

  void text(const OdGiPrim& p) {
    const OdGiTextRun& run = m_dl.texts[p.aux];
    const double len = run.xAxis.length();
    if (!(len > 0) || run.chars.empty()) return;
    const OdGeVector3d x = run.xAxis / len;
    OdGeVector3d n = x.crossProduct(run.yAxis);
    if (n.isZeroLength(1e-300)) return;
    n.normalize();
    const OdGeVector3d up = n.crossProduct(x);
    // height is yAxis measured across the baseline, in the text plane. With xAxis (2,0,0) and
    // yAxis (0.5,2,0) this gives height 2, widthFactor 1 and oblique atan2(0.5, 2), about 0.245
    // rad.
    const double height = run.yAxis.dotProduct(up);
    if (!(height > 0)) return;
    traits(p);
    OdGiProxyTextRecord r;
    // Selects kProxyUnicodeText2 layout: UTF-16 with length, flags and font names.
    r.unicode = r.second = true;
    r.origin = run.origin;
    r.normal = n;
    r.direction = x;
    // Decorations as the control characters that switch them (the text is taken as it is).
    if (run.decorations & 1) r.text += u'\x01';
    if (run.decorations & 2) r.text += u'\x02';
    if (run.decorations & 4) r.text += u'\x03';
    for (char32_t c : run.chars) {
      // Characters beyond the 16-bit range become surrogate pairs: U+1F600 gives D83D then DE00.
      if (c >= 0x10000) {
        r.text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        r.text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        r.text += char16_t(c);
      }
    }
    // The length counts UTF-16 units, including the decoration characters and both halves of each
    // pair.
    r.length = static_cast<std::int32_t>(r.text.size());
    r.raw = 1;
    r.height = height;
    r.widthFactor = len / height;
    r.oblique = std::atan2(run.yAxis.dotProduct(x), height);
    // Font names and bold/italic are written only for a font the resolver handed out; otherwise
    // they stay zero and empty.
    if (run.font < m_dl.fonts.size())
      if (const OdGiFontSpec* spec = m_fonts.specOf(m_dl.fonts[run.font])) {
        r.bold = spec->bold, r.italic = spec->italic;
        r.typeface = spec->typeface, r.fileName = spec->fileName, r.bigFontName = spec->bigFontName;
      }
    command(kProxyUnicodeText2, r);
  }
};

}  // namespace

std::vector<std::uint8_t> odgiRecordProxyGraphics(OdDbDatabase* db, const OdDbEntity& entity, OdGiFontResolver* fonts) {
  // naming must see every font the vectorizer resolves, and must outlive the recording, because
  // specOf reads what it saw.
  NamingResolver naming(fonts);
  OdGiVectorizer v(db, &naming);
  OdGiDisplayList dl;
  v.vectorizeEntity(&entity, dl);
  Recorder rec(db, entity, dl, naming);
  for (const OdGiPrim& p : dl.prims) rec.prim(p);
  return rec.take();
}
