/*
 * Summarises an OdDbDatabase as JSON or as indented text. summarize() reads header variables, the
 * active viewport, the layer, text style and block tables, and every layout's entities into a
 * Summary. kitDumpJson and kitDumpText each print that same Summary in their own format. Header
 * values are stored already in JSON form and both dumps print them as they are. The JSON dump can
 * also add every dictionary, and the text dump adds a read report when the read was incomplete.
 */
#include "KitDump.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "OdCodePage.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"

namespace {

// Numbers with 10 significant digits: a DWG (exact doubles) and a text DXF (rounded
// decimals) of the same drawing print alike.
std::string number(double v) {
  // JSON has no NaN or infinity, so non-finite values print as null.
  if (!std::isfinite(v)) return "null";
  // Zero is handled first, so -0.0 prints as "0" as well.
  if (v == 0) return "0";
  char buf[40];
  // %.10g keeps 10 significant digits and drops trailing zeros: 0.1+0.2 (0.30000000000000004)
  // prints as 0.3, and 1e20 prints as 1e+20.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string quote(const OdString& s) {
  std::string u = s.toUtf8(), out = "\"";
  // Works on UTF-8 bytes; bytes from 0x80 up pass through unchanged, so multi-byte characters
  // survive.
  for (unsigned char c : u) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string point(const OdGePoint3d& p) { return "[" + number(p.x) + "," + number(p.y) + "," + number(p.z) + "]"; }
std::string point(const OdGePoint2d& p) { return "[" + number(p.x) + "," + number(p.y) + "]"; }
std::string vec(const OdGeVector3d& v) { return "[" + number(v.x) + "," + number(v.y) + "," + number(v.z) + "]"; }

// An invalid id gives null instead of reaching into its stub.
OdDbObject* obj(const OdDbObjectId& id) { return id.isValid() ? id.stub()->object.get() : nullptr; }

// Empty when the id is invalid or names something other than a symbol table record.
OdString nameOf(const OdDbObjectId& id) {
  auto* r = dynamic_cast<OdDbSymbolTableRecord*>(obj(id));
  return r ? r->queryName() : OdString();
}

// Calls f on each record of the table; a missing table and non-record entries are skipped without
// notice.
template <class F>
void forEachRecord(const OdDbObjectId& tableId, F f) {
  auto* t = dynamic_cast<OdDbSymbolTable*>(obj(tableId));
  if (!t) return;
  for (const OdDbObjectId& id : t->queryRecordIds())
    if (auto* r = dynamic_cast<OdDbSymbolTableRecord*>(obj(id))) f(*r);
}

// What both dumps print: header and tables hold ready JSON text, the rest raw values.
struct Summary {
  std::string signature, codepage;
  int version = 0;
  std::vector<std::pair<std::string, std::string>> header;  // key, JSON value
  struct Layer {
    OdString name, linetype;
    bool on, frozen, locked, plot;
    int color, lineweight;
  };
  std::vector<Layer> layers;
  struct Style {
    OdString name, font, bigfont, typeface;
  };
  std::vector<Style> styles;
  struct Layout {
    OdString name, block;
    int tab;
    // Entity counts per DXF name; std::map keeps them sorted by name, so both dumps list them in
    // the same order.
    std::map<std::string, int> entities;
  };
  std::vector<Layout> layouts;
  std::vector<std::string> tables;  // JSON of each table whose cells were read
  int blocks = 0;
  std::size_t objects = 0;
};

// A table's grid and its cells' essentials: text or block, spans, overrides.
std::string tableJson(const OdDbTable& t) {
  // Each cell is written as a positional array: type, text (or the block's name for block cells),
  // merged width and height, override flags, alignment, text height, rotation and attribute count.
  std::string o = "{\"rows\":" + std::to_string(t.queryNumRows()) + ",\"columns\":" + std::to_string(t.queryNumColumns()) +
                  ",\"flags\":" + std::to_string(t.queryTableFlags()) + ",\"heights\":[";
  // Each element after the first is preceded by a comma, here and in the lists below.
  for (std::size_t i = 0; i < t.queryRowHeights().size(); ++i) o += (i ? "," : "") + number(t.queryRowHeights()[i]);
  o += "],\"widths\":[";
  for (std::size_t i = 0; i < t.queryColumnWidths().size(); ++i) o += (i ? "," : "") + number(t.queryColumnWidths()[i]);
  o += "],\"overrides\":" + std::to_string(t.queryOverrides().flags) + ",\"cells\":[";
  for (std::size_t i = 0; i < t.queryCells().size(); ++i) {
    const OdDbTableCell& c = t.queryCells()[i];
    o += (i ? "," : "") + std::string("[") + std::to_string(c.type) + "," + quote(c.type == OdDbTableCell::kBlock ? nameOf(c.contentId) : c.text) +
         "," + std::to_string(c.mergedWidth) + "," + std::to_string(c.mergedHeight) + "," + std::to_string(c.overrideFlags) + "," +
         std::to_string(c.alignment) + "," + number(c.textHeight) + "," + number(c.rotation) + "," +
         std::to_string(c.attributes.size()) + "]";
  }
  return o + "]}";
}

Summary summarize(OdDbDatabase& db) {
  Summary s;
  s.signature = db.queryOriginalFileSignature();
  s.version = db.queryOriginalFileVersion();
  const OdDbHeaderVars& h = db.headerVars();
  s.codepage = h.dwgCodePage.toUtf8();
  auto& hv = s.header;
  hv.emplace_back("EXTMIN", point(h.extMin));
  hv.emplace_back("EXTMAX", point(h.extMax));
  hv.emplace_back("LIMMIN", point(h.limMin));
  hv.emplace_back("LIMMAX", point(h.limMax));
  hv.emplace_back("INSBASE", point(h.insBase));
  // Boolean header flags are printed as 0 or 1.
  hv.emplace_back("TILEMODE", std::to_string(h.tileMode ? 1 : 0));
  hv.emplace_back("CLAYER", quote(nameOf(h.clayer)));
  hv.emplace_back("CELTYPE", quote(nameOf(h.celtype)));
  hv.emplace_back("LTSCALE", number(h.ltscale));
  hv.emplace_back("PSTYLEMODE", std::to_string(h.pstylemode ? 1 : 0));
  hv.emplace_back("MEASUREMENT", std::to_string(h.measurement));
  hv.emplace_back("INSUNITS", std::to_string(h.insunits));
  hv.emplace_back("TEXTSTYLE", quote(nameOf(h.textstyle)));
  hv.emplace_back("DIMSTYLE", quote(nameOf(h.dimstyle)));
  hv.emplace_back("PDMODE", std::to_string(h.pdmode));
  hv.emplace_back("PDSIZE", number(h.pdsize));
  hv.emplace_back("UCSORG", point(h.ucsOrg));
  hv.emplace_back("UCSXDIR", vec(h.ucsXDir));
  hv.emplace_back("UCSYDIR", vec(h.ucsYDir));
  // The active model viewport: its centre and height.
  if (auto* vt = dynamic_cast<OdDbViewportTable*>(obj(db.queryViewportTableId()))) {
    // The two viewport keys are added only when the table and its active record both resolve.
    if (auto* vp = dynamic_cast<OdDbViewportTableRecord*>(obj(vt->queryActiveRecordId()))) {
      hv.emplace_back("VPORT_CENTER", point(vp->queryCenterPoint()));
      hv.emplace_back("VPORT_HEIGHT", number(vp->queryHeight()));
    }
  }
  forEachRecord(db.queryLayerTableId(), [&](OdDbSymbolTableRecord& r) {
    auto* lp = dynamic_cast<OdDbLayerTableRecord*>(&r);
    if (!lp) return;
    auto& l = *lp;
    // on holds the negation of testOff, so true means the layer is on.
    s.layers.push_back({l.queryName(), nameOf(l.queryLinetypeId()), !l.testOff(), l.testFrozen(), l.testLocked(),
                        l.testPlottable(), l.queryColorIndex(), l.queryLineweight()});
  });
  forEachRecord(db.queryTextStyleTableId(), [&](OdDbSymbolTableRecord& r) {
    auto* tp = dynamic_cast<OdDbTextStyleTableRecord*>(&r);
    if (!tp) return;
    auto& t = *tp;
    s.styles.push_back({t.queryName(), t.queryFontFileName(), t.queryBigFontFileName(), t.queryTypeface()});
  });
  forEachRecord(db.queryBlockTableId(), [&](OdDbSymbolTableRecord& r) {
    // Only the number of block table records is kept, not their names.
    if (dynamic_cast<OdDbBlockTableRecord*>(&r)) ++s.blocks;
  });
  for (const OdDbObjectId& id : db.queryLayoutIds()) {
    auto* layout = static_cast<OdDbLayout*>(obj(id));
    // The layout's block name comes from its block table record id; the entity counts start empty
    // and are filled below.
    Summary::Layout l{layout->queryLayoutName(), nameOf(layout->queryBlockTableRecordId()), layout->queryTabOrder(), {}};
    if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(obj(layout->queryBlockTableRecordId()))) {
      for (const OdDbObjectId& eid : btr->queryEntityIds())
        if (auto* e = obj(eid)) {
          ++l.entities[e->queryDxfName().toUtf8()];
          // Only tables whose cells were read are dumped, in layout and entity order.
          if (auto* t = dynamic_cast<OdDbTable*>(e); t && t->testCellsKnown()) s.tables.push_back(tableJson(*t));
        }
    }
    s.layouts.push_back(std::move(l));
  }
  s.objects = db.numObjects();
  return s;
}

// Every dictionary by handle: its kind, owner and entries (name, handle and kind of the
// object named), and which one is the root.
std::string dictionariesJson(OdDbDatabase& db) {
  // Returns key/value pairs without the enclosing braces; kitDumpJson splices them in after a
  // comma.
  std::string o = "\"namedObjects\":\"" + db.queryNamedObjectsDictionaryId().queryHandle().ascii() + "\",\"dictionaries\":{";
  bool first = true;
  for (const OdDbObjectId& id : db.queryAllObjectIds()) {
    auto* d = dynamic_cast<OdDbDictionary*>(obj(id));
    // Erased dictionaries are left out.
    if (!d || d->isErased()) continue;
    o += std::string(first ? "" : ",") + "\"" + id.queryHandle().ascii() + "\":{\"type\":" + quote(d->queryDxfName()) +
         ",\"owner\":\"" + d->queryOwnerId().queryHandle().ascii() + "\",\"entries\":[";
    first = false;
    bool firstEntry = true;
    for (const auto& e : d->queryEntries()) {
      OdDbObject* target = obj(e.id);
      // An entry whose id does not resolve gets null as its kind.
      o += std::string(firstEntry ? "" : ",") + "[" + quote(e.name) + ",\"" + e.id.queryHandle().ascii() + "\"," +
           (target ? quote(target->queryDxfName()) : std::string("null")) + "]";
      firstEntry = false;
    }
    o += "]}";
  }
  return o + "}";
}

}  // namespace

// The top-level object holds signature, version, codepage, header, layers, textstyles and layouts;
// then tables only when any were read; then blocks, objects and, on request, the dictionaries.
std::string kitDumpJson(OdDbDatabase& db, bool dictionaries) {
  Summary s = summarize(db);
  // Signature and codepage pass through OdString, so quote gives them the same escaping as names.
  std::string o = "{\"signature\":" + quote(OdString::fromUtf8(s.signature)) + ",\"version\":" + std::to_string(s.version) +
                  ",\"codepage\":" + quote(OdString::fromUtf8(s.codepage)) + ",\"header\":{";
  // Header values are already JSON, so they are written unquoted.
  for (std::size_t i = 0; i < s.header.size(); ++i)
    o += (i ? "," : "") + std::string("\"") + s.header[i].first + "\":" + s.header[i].second;
  o += "},\"layers\":[";
  for (std::size_t i = 0; i < s.layers.size(); ++i) {
    const auto& l = s.layers[i];
    o += (i ? "," : "") + std::string("{\"name\":") + quote(l.name) + ",\"on\":" + (l.on ? "true" : "false") +
         ",\"frozen\":" + (l.frozen ? "true" : "false") + ",\"locked\":" + (l.locked ? "true" : "false") +
         ",\"plot\":" + (l.plot ? "true" : "false") + ",\"color\":" + std::to_string(l.color) +
         ",\"linetype\":" + quote(l.linetype) + ",\"lineweight\":" + std::to_string(l.lineweight) + "}";
  }
  o += "],\"textstyles\":[";
  for (std::size_t i = 0; i < s.styles.size(); ++i) {
    const auto& t = s.styles[i];
    o += (i ? "," : "") + std::string("{\"name\":") + quote(t.name) + ",\"font\":" + quote(t.font) +
         ",\"bigfont\":" + quote(t.bigfont) + ",\"typeface\":" + quote(t.typeface) + "}";
  }
  o += "],\"layouts\":[";
  for (std::size_t i = 0; i < s.layouts.size(); ++i) {
    const auto& l = s.layouts[i];
    o += (i ? "," : "") + std::string("{\"name\":") + quote(l.name) + ",\"taborder\":" + std::to_string(l.tab) +
         ",\"block\":" + quote(l.block) + ",\"entities\":{";
    std::size_t k = 0;
    for (const auto& [type, count] : l.entities)
      o += (k++ ? "," : "") + quote(OdString::fromUtf8(type)) + ":" + std::to_string(count);
    o += "}}";
  }
  o += "]";
  // When no table was read, the tables key is left out entirely rather than written as an empty
  // list.
  if (!s.tables.empty()) {
    o += ",\"tables\":[";
    for (std::size_t i = 0; i < s.tables.size(); ++i) o += (i ? "," : "") + s.tables[i];
    o += "]";
  }
  o += ",\"blocks\":" + std::to_string(s.blocks) + ",\"objects\":" + std::to_string(s.objects);
  if (dictionaries) o += "," + dictionariesJson(db);
  o += "}";
  return o;
}

// Prints the same Summary as indented lines for reading; dictionaries and table cells are not
// included.
std::string kitDumpText(OdDbDatabase& db) {
  Summary s = summarize(db);
  std::string o = "signature " + s.signature + "  version " + std::to_string(s.version) + "  codepage " + s.codepage + "\n";
  o += "header\n";
  for (const auto& [k, v] : s.header) o += "  " + k + " = " + v + "\n";
  o += "layers (" + std::to_string(s.layers.size()) + ")\n";
  // Only non-default flags appear (" off", " frozen", " locked", " noplot"), so an ordinary layer
  // shows just its name and values.
  for (const auto& l : s.layers)
    o += "  " + l.name.toUtf8() + (l.on ? "" : " off") + (l.frozen ? " frozen" : "") + (l.locked ? " locked" : "") +
         (l.plot ? "" : " noplot") + "  color " + std::to_string(l.color) + "  linetype " + l.linetype.toUtf8() +
         "  lineweight " + std::to_string(l.lineweight) + "\n";
  o += "text styles (" + std::to_string(s.styles.size()) + ")\n";
  // The typeface is shown only when it is set.
  for (const auto& t : s.styles)
    o += "  " + t.name.toUtf8() + "  font " + t.font.toUtf8() + "  bigfont " + t.bigfont.toUtf8() +
         (t.typeface.isEmpty() ? "" : "  typeface " + t.typeface.toUtf8()) + "\n";
  o += "layouts (" + std::to_string(s.layouts.size()) + ")\n";
  for (const auto& l : s.layouts) {
    o += "  " + std::to_string(l.tab) + " " + l.name.toUtf8() + "  block " + l.block.toUtf8() + "\n";
    for (const auto& [type, count] : l.entities) o += "      " + type + " " + std::to_string(count) + "\n";
  }
  o += "blocks " + std::to_string(s.blocks) + "\nobjects " + std::to_string(s.objects) + "\n";
  // What reading met besides the drawing: said only when something was lost or repaired.
  const OdDbReadReport& r = db.queryReadReport();
  // Unlike the JSON dump, the text dump reports on the read, and only when incomplete() is true.
  if (r.incomplete()) {
    o += "read report\n";
    const std::pair<const char*, int> items[] = {
        {"objects read", r.objectsRead},          {"objects dropped", r.objectsDropped},
        {"objects recovered", r.objectsRecovered}, {"unknown objects", r.unknownObjects},
        {"checksums failed", r.crcWarnings},       {"pages skipped", r.pagesSkipped},
        {"sections rebuilt", r.sectionsRebuilt},   {"values left out", r.valuesRepaired},
        {"references left out", r.referencesSkipped}};
    // Zero counts are skipped, so only what actually happened is listed.
    for (const auto& [what, n] : items)
      if (n) o += std::string("  ") + what + " " + std::to_string(n) + "\n";
  }
  return o;
}
