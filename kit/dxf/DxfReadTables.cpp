// Symbol tables: layers, linetypes, text styles, views and viewports, UCSs, dimension styles.
#include "DxfReaderImpl.h"

#include "OdDbObjectTypes.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Tables

namespace {

// The tables a DXF file has, by the name of their records: the table's class, the
// records' class and where the database keeps the table.
struct TableKind {
  // Type used to create the table object itself.
  const OdDbObjectType* table;
  // Type of the table's records; its dxf name is what tableKind matches.
  const OdDbObjectType* record;
  // Member of the database's table ids where this table's id is kept.
  OdDbObjectId OdDbDatabase::TableIds::*slot;
};
template <class Table, class Record>
TableKind kind(OdDbObjectId OdDbDatabase::TableIds::*slot) {
  return {&odDbObjectType<Table>(), &odDbObjectType<Record>(), slot};
}
// Linear search over the nine kinds that compares the name exactly, so callers pass it
// upper-cased; an unknown name gives nullptr.
const TableKind* tableKind(std::string_view recordName) {
  using T = OdDbDatabase::TableIds;
  static const TableKind kinds[] = {
      kind<OdDbBlockTable, OdDbBlockTableRecord>(&T::block),
      kind<OdDbLayerTable, OdDbLayerTableRecord>(&T::layer),
      kind<OdDbLinetypeTable, OdDbLinetypeTableRecord>(&T::linetype),
      kind<OdDbTextStyleTable, OdDbTextStyleTableRecord>(&T::textStyle),
      kind<OdDbViewTable, OdDbViewTableRecord>(&T::view),
      kind<OdDbViewportTable, OdDbViewportTableRecord>(&T::viewport),
      kind<OdDbUCSTable, OdDbUCSTableRecord>(&T::ucs),
      kind<OdDbDimStyleTable, OdDbDimStyleTableRecord>(&T::dimStyle),
      kind<OdDbRegAppTable, OdDbRegAppTableRecord>(&T::regApp),
  };
  for (const TableKind& k : kinds)
    if (recordName == k.record->dxf) return &k;
  return nullptr;
}

}  // namespace

// Returns slot when it already names a resident table. Otherwise it creates a table of the kind
// named by type, or a RegApp table when type matches no kind, and stores the new id in slot. It
// then pushes m_tables to the database, which only carries the new id when slot is a member of
// m_tables, as in layerByName.
OdDbObjectId Reader::ensureTable(OdDbObjectId& slot, const char* type) {
  if (slot.isResident()) return slot;
  const TableKind* k = tableKind(type);
  slot = m_db->addOdDbObject((k ? k->table : &odDbObjectType<OdDbRegAppTable>())->create());
  m_db->setTableIds(m_tables);
  return slot;
}

// Reads TABLE records until ENDSEC; running out of records throws, and any other record type is
// reported through fail.
void Reader::readTables() {
  Toks rec;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the TABLES section (expected ENDSEC)");
    std::string_view type = raw(rec[0]);
    if (type == "ENDSEC") break;
    if (type == "TABLE") readTable(rec);
    else fail(rec[0], "TABLE or ENDSEC expected, found '" + std::string(type.substr(0, 40)) + "'");
  }
  // Table ids are pushed again after the section, so the database sees every table made while
  // reading it.
  m_db->setTableIds(m_tables);
}

// Takes the table's kind from the first 2 pair of its head, upper-cased, then reads its records up
// to ENDTAB and adds each one to that table.
void Reader::readTable(const Toks& head) {
  std::string type;
  Common c;
  Toks body;
  splitCommon(head, c, body);
  for (const DxfToken& t : body)
    if (t.code == 2) { type = upperAscii(raw(t)); break; }
  const TableKind* kind = tableKind(type);
  OdDbObjectId* slot = kind ? &(m_tables.*kind->slot) : nullptr;
  // A table already resident, made earlier by ensureTable or by an earlier TABLE of the same kind,
  // is reused, and the new records are appended to it.
  if (slot && !slot->isResident()) {
    *slot = add(kind->table->create(), c);
    m_db->setTableIds(m_tables);
  }
  Toks rec;
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside table " + type + " (expected ENDTAB)");
    std::string_view rt = raw(rec[0]);
    if (rt == "ENDTAB") return;
    if (rt == "ENDSEC") fail(rec[0], "ENDTAB expected before ENDSEC");
    if (!slot) continue;  // a table the kit does not know
    std::string recType = upperAscii(rt);
    if (recType != type) continue;  // a record of another kind has no place in this table
    Common rc;
    // Dimension style records carry their handle in 105, because 5 is one of their own variables
    // (see fillDimStyle).
    splitCommon(rec, rc, body, recType == "DIMSTYLE" ? 105 : 5);
    OdDbSymbolTableRecordPtr r = makeRecord(recType, body);
    if (!r) continue;
    // Only the first filler whose cast succeeds runs. Block and RegApp records get nothing here
    // beyond what makeRecord read.
    if (auto* layer = dynamic_cast<OdDbLayerTableRecord*>(r.get())) fillLayer(*layer, body, rc);
    else if (auto* lt = dynamic_cast<OdDbLinetypeTableRecord*>(r.get())) fillLinetype(*lt, body);
    else if (auto* st = dynamic_cast<OdDbTextStyleTableRecord*>(r.get())) fillStyle(*st, body, rc);
    else if (auto* vp = dynamic_cast<OdDbViewportTableRecord*>(r.get())) fillView(*vp, body, true);
    else if (auto* v = dynamic_cast<OdDbViewTableRecord*>(r.get())) fillView(*v, body, false);
    else if (auto* u = dynamic_cast<OdDbUCSTableRecord*>(r.get())) fillUcs(*u, body);
    else if (auto* d = dynamic_cast<OdDbDimStyleTableRecord*>(r.get())) fillDimStyle(*d, body);
    // A record with no owner of its own is given this table as owner before add.
    if (rc.owner.isNull()) rc.owner = *slot;
    OdDbObjectId id = add(r, rc);
    auto* table = static_cast<OdDbSymbolTable*>(slot->stub()->object.get());
    // A record whose table owner is another object still belongs here: it was read in this table.
    table->appendRecordId(id);
    // Any other owner taken from the file is replaced, so the record and the table that lists it
    // agree.
    if (r->queryOwnerId() != *slot) r->setOwnerId(*slot);
  }
}

// Creates a record of the kind for type and takes its name and flags from the body; block records
// also get their layout, units, explodability, scaling, preview and insert ids. Returns null for
// an unknown type.
OdDbSymbolTableRecordPtr Reader::makeRecord(const std::string& type, const Toks& body) {
  const TableKind* kind = tableKind(type);
  if (!kind) return {};
  OdDbObjectPtr made = kind->record->create();
  OdDbSymbolTableRecordPtr r(static_cast<OdDbSymbolTableRecord*>(made.get()));
  std::string sub;
  for (const DxfToken& t : body) {
    if (t.code == 100) { sub = std::string(raw(t)); continue; }
    // A 2 counts as the name only before any 100 marker or inside a marker containing TableRecord,
    // and only the first such 2 is kept.
    if (t.code == 2 && (sub.empty() || sub == "AcDbSymbolTableRecord" || sub.find("TableRecord") != std::string::npos ||
                        sub == "AcDbRegAppTableRecord")) {
      if (r->queryName().isEmpty()) r->changeName(str(t));
    } else if (t.code == 70 && type != "BLOCK_RECORD") {
      // The low four bits of 70 are dropped, so 0x41 is stored as 0x40. Block records skip this,
      // since their 70 is read as insert units below.
      r->changeFlags(int32(t) & ~0x0F);
    }
  }
  if (auto* btr = dynamic_cast<OdDbBlockTableRecord*>(r.get())) {
    std::vector<std::uint8_t> preview;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 340: btr->changeLayoutId(ref(t)); break;
        case 70: btr->changeBlockInsertUnits(int32(t)); break;
        case 280: btr->changeExplodable(integer(t) != 0); break;
        case 281: btr->changeBlockScaling(integer(t) != 0); break;
        // Preview bytes come in several 310 chunks, which are joined in order.
        case 310: appendBytes(preview, t); break;
        case 331: btr->editInsertIds().push_back(ref(t)); break;
        default: break;
      }
    }
    if (!preview.empty()) btr->changePreviewIcon(std::move(preview));
  }
  return r;
}

// Reads the layer's state from the body, then its description and transparency from the record's
// extended data.
void Reader::fillLayer(OdDbLayerTableRecord& r, const Toks& body, const Common& c) {
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 70: {
        int f = int32(t);
        // Bit 1 is frozen, bit 2 the VPDFLT state, bit 4 locked.
        r.changeFrozen(f & 1);
        r.changeVPDFLT(f & 2);
        r.changeLocked(f & 4);
        break;
      }
      case 62: {
        int aci = int32(t);
        // A negative index turns the layer off, and its magnitude is the colour; 0 becomes 7. So
        // -5 gives a layer that is off with colour 5.
        r.changeOff(aci < 0);
        OdCmColor col = OdCmColor::fromIndex(aci < 0 ? -aci : (aci == 0 ? 7 : aci));
        if (r.queryColor().isByColor()) {  // a true colour came first
          OdCmColor keep = r.queryColor();
          keep.changeNearestIndex(col.queryColorIndex());
          r.changeColor(keep);
        } else {
          r.changeColor(col);
        }
        break;
      }
      case 420: {
        // The true colour keeps the index already read as its nearest index, so 62 and 420 may
        // come in either order.
        int idx = r.queryColor().queryColorIndex();
        OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
        col.changeNearestIndex(idx);
        r.changeColor(col);
        break;
      }
      case 6: r.changeLinetypeId(recordByName(m_tables.linetype, m_ltypeCache, raw(t))); break;
      case 290: r.changePlottable(integer(t) != 0); break;
      case 370: r.changeLineweight(int32(t)); break;
      case 390: r.changePlotStyleNameId(ref(t)); break;
      case 347: r.changeMaterialId(ref(t)); break;
      default: break;
    }
  }
  OdResBufArray desc = r.queryXDataFor(u"AcAecLayerStandard");
  (void)c;
  // Each application's values run up to the next 1001. Under AcAecLayerStandard the second 1000
  // string becomes the description. Under AcCmTransparency each 1071 sets the transparency, so the
  // last one wins.
  for (std::size_t i = 0; i < c.xdata.size(); ++i) {
    const OdResBuf& rb = c.xdata[i];
    if (rb.code() == 1001 && rb.getString() == OdString(u"AcAecLayerStandard")) {
      // The second string is the description.
      int n = 0;
      for (std::size_t k = i + 1; k < c.xdata.size() && c.xdata[k].code() != 1001; ++k)
        if (c.xdata[k].code() == 1000 && ++n == 2) r.changeDescription(c.xdata[k].getString());
    } else if (rb.code() == 1001 && rb.getString() == OdString(u"AcCmTransparency")) {
      for (std::size_t k = i + 1; k < c.xdata.size() && c.xdata[k].code() != 1001; ++k)
        if (c.xdata[k].code() == 1071) r.changeTransparency({static_cast<std::uint32_t>(c.xdata[k].getInt())});
    }
  }
}

// Each 49 starts a new dash with its length. Codes 74, 75, 340, 46, 50, 44, 45 and 9 then fill the
// latest dash, and they are ignored before the first 49.
void Reader::fillLinetype(OdDbLinetypeTableRecord& r, const Toks& body) {
  std::vector<OdDbLinetypeDash> dashes;
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 3: r.changeComments(str(t)); break;
      case 72: r.changeAlignment(int32(t)); break;
      case 40: r.changePatternLength(num(t)); break;
      case 49: dashes.emplace_back(); dashes.back().length = num(t); break;
      default:
        if (dashes.empty()) break;
        switch (t.code) {
          case 74: dashes.back().complexType = int32(t); break;
          case 75: dashes.back().shapeNumber = int32(t); break;
          case 340: dashes.back().styleId = ref(t); break;
          case 46: dashes.back().scale = num(t); break;
          // The rotation is read as a plain number multiplied by kDeg.
          case 50: dashes.back().rotation = num(t) * kDeg; break;
          case 44: dashes.back().offset.x = num(t); break;
          case 45: dashes.back().offset.y = num(t); break;
          case 9: dashes.back().text = str(t); break;
          default: break;
        }
    }
  }
  r.changeDashes(std::move(dashes));
}

void Reader::fillStyle(OdDbTextStyleTableRecord& r, const Toks& body, const Common& c) {
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 70: {
        // Of the flags, bit 1 marks a shape file and bit 4 vertical text; no other bit is read.
        int f = int32(t);
        r.changeShapeFile(f & 1);
        r.changeVertical(f & 4);
        break;
      }
      case 40: r.changeTextSize(num(t)); break;
      case 41: r.changeXScale(num(t)); break;
      case 50: r.changeObliquingAngle(angle(t)); break;
      case 71: r.changeTextGenerationFlags(int32(t)); break;
      case 42: r.changePriorSize(num(t)); break;
      case 3: r.changeFontFileName(str(t)); break;
      case 4: r.changeBigFontFileName(str(t)); break;
      default: break;
    }
  }
  // The font description in extended data is applied after the body pairs.
  odDbTextStyleFontFromXData(r, c.xdata);
}

// Points arrive axis by axis, so they are gathered in p and in the three UCS points, then applied
// once the body is read. vport selects which meaning each code has.
void Reader::fillView(OdDbAbstractViewTableRecord& r, const Toks& body, bool vport) {
  P3 p[10];
  P3 ucsOrg, ucsX, ucsY;
  OdDbUcsData ucs = r.queryUcs();
  // vport must match the record's actual type, since these casts are unchecked.
  auto* vp = vport ? static_cast<OdDbViewportTableRecord*>(&r) : nullptr;
  auto* view = vport ? nullptr : static_cast<OdDbViewTableRecord*>(&r);
  for (const DxfToken& t : body) {
    int c = t.code;
    // Codes 10 to 39 go to p by their last digit, so 12, 22 and 32 build p[2].
    if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
    if (c >= 110 && c <= 139) {
      // From 110 to 139, a last digit of 0 is the UCS origin, 1 is the X axis and anything else is
      // the Y axis.
      P3& q = c % 10 == 0 ? ucsOrg : c % 10 == 1 ? ucsX : ucsY;
      setAxis(q, t);
      continue;
    }
    switch (c) {
      case 40: r.changeHeight(num(t)); break;
      // 41 is the aspect ratio of a viewport but the width of a view, and 50 is likewise the snap
      // angle or the view twist.
      case 41: if (vport) vp->changeAspectRatio(num(t)); else r.changeWidth(num(t)); break;
      case 42: r.changeLensLength(num(t)); break;
      case 43: r.changeFrontClipDistance(num(t)); break;
      case 44: r.changeBackClipDistance(num(t)); break;
      case 50: if (vport) vp->changeSnapAngle(angle(t)); else r.changeViewTwist(angle(t)); break;
      case 51: r.changeViewTwist(angle(t)); break;
      case 70: if (view) view->changePaperSpaceView(integer(t) & 1); break;
      case 71: r.changeViewMode(int32(t)); break;
      case 72: if (vport) vp->changeCircleSides(int32(t)); break;
      case 73: if (vport) vp->changeFastZoomsEnabled(integer(t) != 0); break;
      case 74: if (vport) vp->changeUcsIconSetting(int32(t)); break;
      case 75: if (vport) vp->changeSnapEnabled(integer(t) != 0); break;
      case 76: if (vport) vp->changeGridEnabled(integer(t) != 0); break;
      case 77: if (vport) vp->changeIsometricSnapEnabled(integer(t) != 0); break;
      case 78: if (vport) vp->changeSnapPair(int32(t)); break;
      case 79: ucs.orthoType = int32(t); break;
      case 146: ucs.elevation = num(t); break;
      case 281: r.changeRenderMode(int32(t)); break;
      case 65: if (vport) vp->changeUcsPerViewport(integer(t) != 0); break;
      case 345: ucs.namedUcsId = ref(t); break;
      case 346: ucs.baseUcsId = ref(t); break;
      case 60: if (vport) vp->changeGridFlags(int32(t)); break;
      case 61: if (vport) vp->changeGridMajor(int32(t)); break;
      case 292: r.changeDefaultLightingOn(integer(t) != 0); break;
      case 282: r.changeDefaultLightingType(int32(t)); break;
      case 141: r.changeBrightness(num(t)); break;
      case 142: r.changeContrast(num(t)); break;
      case 63: r.changeAmbientColor(OdCmColor::fromIndex(int32(t))); break;
      case 332: r.changeBackgroundId(ref(t)); break;
      case 348: r.changeVisualStyleId(ref(t)); break;
      case 361: r.changeSunId(ref(t)); break;
      default: break;
    }
    // For a view, 72 and 73 are UCS association and camera plotting; the switch above reads them
    // only for viewports.
    if (view && c == 72) view->changeUcsAssociated(integer(t) != 0);
    if (view && c == 73) view->changeCameraPlottable(integer(t) != 0);
  }
  // For a viewport, p[0] and p[1] are the lower-left and upper-right corners, p[2] the centre,
  // p[3] the snap base, p[4] and p[5] the snap and grid spacing, p[6] the direction and p[7] the
  // target. A height of 10 with an aspect of 1.5 then gives a width of 15.
  if (vport) {
    if (p[0].set) vp->changeLowerLeftCorner(p[0].pt2());
    if (p[1].set) vp->changeUpperRightCorner(p[1].pt2());
    if (p[2].set) r.changeCenterPoint(p[2].pt2());
    if (p[3].set) vp->changeSnapBase(p[3].pt2());
    if (p[4].set) vp->changeSnapIncrements({p[4].v[0], p[4].v[1]});
    if (p[5].set) vp->changeGridIncrements({p[5].v[0], p[5].v[1]});
    if (p[6].set) r.changeViewDirection(p[6].vec());
    if (p[7].set) r.changeTarget(p[7].pt());
    // The width of a viewport record follows from its height and aspect ratio.
    r.changeWidth(r.queryHeight() * vp->queryAspectRatio());
  } else {
    // For a view, p[0] is the centre, p[1] the direction and p[2] the target.
    if (p[0].set) r.changeCenterPoint(p[0].pt2());
    if (p[1].set) r.changeViewDirection(p[1].vec());
    if (p[2].set) r.changeTarget(p[2].pt());
  }
  if (ucsOrg.set) ucs.origin = ucsOrg.pt();
  if (ucsX.set) ucs.xAxis = ucsX.vec();
  if (ucsY.set) ucs.yAxis = ucsY.vec();
  // UCS parts not given keep the values the record already had.
  r.changeUcs(ucs);
}

// Codes 10 to 39 ending in 0 to 2 build the origin and the axes. Those ending in 3 are
// orthographic origins, each started by a 13 with type 0, with its y and z taken from 23 and 33.
void Reader::fillUcs(OdDbUCSTableRecord& r, const Toks& body) {
  P3 p[4];
  OdDbUcsOrthoOrigins origins;
  for (const DxfToken& t : body) {
    int c = t.code;
    if (c >= 10 && c <= 39 && c % 10 <= 3) {
      if (c % 10 == 3) {
        if (c == 13) origins.emplace_back(0, OdGePoint3d());
        // A 23 or 33 before any 13 has no origin to fill and is ignored.
        if (!origins.empty()) (c == 13 ? origins.back().second.x : c == 23 ? origins.back().second.y : origins.back().second.z) = num(t);
        continue;
      }
      setAxis(p[c % 10], t);
      continue;
    }
    switch (c) {
      case 79: r.changeOrthoType(int32(t)); break;
      case 146: r.changeElevation(num(t)); break;
      case 346: r.changeBaseUcsId(ref(t)); break;
      // 71 sets the type of the latest origin started by 13 and is ignored before any 13.
      case 71: if (!origins.empty()) origins.back().first = int32(t); break;
      default: break;
    }
  }
  if (p[0].set) r.changeOrigin(p[0].pt());
  if (p[1].set) r.changeXAxis(p[1].vec());
  if (p[2].set) r.changeYAxis(p[2].vec());
  r.changeOrthoOrigins(std::move(origins));
}

// Stores each variable by its group code: 340 to 349 as object ids, 5 to 7 as names, and the rest
// by the value kind of the code. 2, 70, 100 and 105 are skipped here, and a code of any other kind
// is dropped.
void Reader::fillDimStyle(OdDbDimStyleTableRecord& r, const Toks& body) {
  for (const DxfToken& t : body) {
    int c = t.code;
    if (c == 2 || c == 70 || c == 100 || c == 105) continue;
    OdResBuf::Kind k = OdResBuf::kindOfDxfCode(c);
    if (c >= 340 && c <= 349) r.changeVariable(OdResBuf::makeObjectId(c, ref(t)));
    else if (c == 5 || c == 6 || c == 7) {
      // Old files name the arrow blocks and text style (DIMBLK 5, DIMBLK1 6, DIMBLK2 7); kept by name.
      r.changeVariable(OdResBuf::makeString(c, str(t)));
    } else if (k == OdResBuf::kDouble) r.changeVariable(OdResBuf::makeDouble(c, num(t)));
    else if (k == OdResBuf::kInt) r.changeVariable(OdResBuf::makeInt(c, integer(t)));
    else if (k == OdResBuf::kString) r.changeVariable(OdResBuf::makeString(c, str(t)));
  }
}

}  // namespace dxfread
