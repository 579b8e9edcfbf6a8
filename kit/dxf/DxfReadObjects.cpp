// The OBJECTS section.
#include "DxfReaderImpl.h"

#include "OdDbObjectTypes.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Objects

namespace {
// The row of an object class: its records carry the class's DXF name and make an object of it.
template <class T>
Reader::ObjectRow objectOf(Reader::ObjectFill fill) {
  // The row pairs the class's DXF name with its class record, which readObject uses to create the
  // object, and with the fill step.
  const OdDbObjectType& c = odDbObjectType<T>();
  return {c.dxf, &c, fill};
}
}  // namespace

// One row per object name: its class and the step that fills it from its own pairs.
const Reader::ObjectRow* Reader::objectRow(std::string_view type) {
  using R = Reader;
  // The table is built once on first call. A null fill, as for the placeholder, means the object
  // is created with no pairs applied.
  static const std::vector<ObjectRow> rows = {
      objectOf<OdDbDictionary>(&R::fillDictionary),
      objectOf<OdDbDictionaryWithDefault>(&R::fillDictionary),
      objectOf<OdDbPlaceHolder>(nullptr),
      objectOf<OdDbXrecord>(&R::fillXrecord),
      objectOf<OdDbGroup>(&R::fillGroup),
      objectOf<OdDbMlineStyle>(&R::fillMlineStyle),
      objectOf<OdDbPdfDefinition>(&R::fillUnderlayDefinition),
      objectOf<OdDbDwfDefinition>(&R::fillUnderlayDefinition),
      objectOf<OdDbDgnDefinition>(&R::fillUnderlayDefinition),
      objectOf<OdDbRasterImageDef>(&R::fillImageDef),
      objectOf<OdDbRasterImageDefReactor>(&R::fillImageDefReactor),
      objectOf<OdDbRasterVariables>(&R::fillRasterVariables),
      objectOf<OdDbSortentsTable>(&R::fillSortentsTable),
      objectOf<OdDbMLeaderStyle>(&R::fillMLeaderStyle),
      objectOf<OdDbDictionaryVar>(&R::fillDictionaryVar),
      objectOf<OdDbPlotSettings>(&R::fillLayout),
      objectOf<OdDbLayout>(&R::fillLayout),
  };
  // The lookup is a linear, exact-match search. readObjects upper-cases the type before it gets
  // here.
  for (const ObjectRow& row : rows)
    if (row.name == type) return &row;
  return nullptr;
}

OdDbObjectPtr Reader::readObject(const Toks& rec, Common& c, const std::string& type) {
  Toks body;
  // splitCommon moves the pairs shared by all objects into c and leaves only the class's own pairs
  // in body.
  splitCommon(rec, c, body);
  const ObjectRow* row = objectRow(type);
  // An unrecognised name still yields an object. It keeps its DXF name, the class name if one was
  // registered for it in m_classNames, and every body pair as a result buffer.
  if (!row) {
    auto u = OdDbUnknownObject::createObject();
    u->changeDxfName(OdString::fromUtf8(type));
    auto it = m_classNames.find(type);
    if (it != m_classNames.end()) u->changeClassName(it->second);
    OdResBufArray data;
    for (const DxfToken& t : body) data.push_back(resBufOf(t));
    u->changeDxfData(std::move(data));
    return u;
  }
  OdDbObjectPtr obj = row->cls->create();
  // The fill step is called as a member pointer on this reader with the created object.
  if (row->fill) (this->*row->fill)(*obj, body);
  return obj;
}

void Reader::fillDictionary(OdDbObject& obj, const Toks& body) {
  auto* d = static_cast<OdDbDictionary*>(&obj);
  auto* wd = dynamic_cast<OdDbDictionaryWithDefault*>(d);
  OdString key;
  bool haveKey = false;
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 280: d->changeHardOwner(integer(t) != 0); break;
      case 281: d->changeMergeStyle(int32(t)); break;
      // A key waits for the next 350 or 360. An id with no key before it is ignored, and haveKey
      // is reset so that one key never names two ids.
      case 3: key = str(t); haveKey = true; break;
      case 350: case 360:
        if (haveKey) d->setAtId(key, ref(t));
        haveKey = false;
        break;
      // Only a dictionary with a default accepts 340. For a plain dictionary the dynamic_cast
      // yields null and the pair is skipped.
      case 340: if (wd) wd->changeDefaultId(ref(t)); break;
      default: break;
    }
  }
}

void Reader::fillXrecord(OdDbObject& obj, const Toks& body) {
  auto* x = static_cast<OdDbXrecord*>(&obj);
  OdResBufArray data;
  bool inData = false;
  for (const DxfToken& t : body) {
    // Each subclass marker turns data mode on or off, and data mode is on only after the
    // AcDbXrecord marker.
    if (t.code == 100) { inData = raw(t) == "AcDbXrecord"; continue; }
    // A 280 seen while no data has been kept is read as the merge style, whether or not data mode
    // is on.
    if (t.code == 280 && data.empty()) { x->changeMergeStyle(int32(t)); continue; }
    // Outside data mode only 280 pairs are skipped; other codes still reach the data below.
    if (!inData && t.code == 280) continue;
    OdResBuf::Kind k = OdResBuf::kindOfDxfCode(t.code);
    if (k == OdResBuf::kPoint) {
      // The axis comes from the tens digit: 1020 gives (20)/10 - 1 = 1 with base 1010, and 30
      // gives 2 with base 10.
      int axis = (t.code % 100) / 10 - 1;
      int base = t.code - axis * 10;
      // A new point is started on an x, or when the last buffer is not a point with the same base.
      // A lone y or z thus starts a point at the origin and sets one axis.
      if (axis == 0 || data.empty() || data.back().code() != base || data.back().kind() != OdResBuf::kPoint)
        data.push_back(OdResBuf::makePoint(base, OdGePoint3d()));
      OdGePoint3d p = data.back().getPoint3d();
      (axis <= 0 ? p.x : axis == 1 ? p.y : p.z) = num(t);
      data.back().setValue(p);
    } else {
      data.push_back(resBufOf(t));
    }
  }
  x->changeData(std::move(data));
}

void Reader::fillGroup(OdDbObject& obj, const Toks& body) {
  auto* g = static_cast<OdDbGroup*>(&obj);
  std::vector<OdDbObjectId> ids;
  for (const DxfToken& t : body) {
    if (t.code == 300) g->changeDescription(str(t));
    else if (t.code == 70) g->changeUnnamed(integer(t) != 0);
    else if (t.code == 71) g->changeSelectable(integer(t) != 0);
    else if (t.code == 340) ids.push_back(ref(t));
  }
  g->changeEntityIds(std::move(ids));
}

void Reader::fillMlineStyle(OdDbObject& obj, const Toks& body) {
  auto* m = static_cast<OdDbMlineStyle*>(&obj);
  std::vector<OdDbMlineStyleElement> els;
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 2: m->changeName(str(t)); break;
      case 70: m->changeFlags(int32(t)); break;
      case 3: m->changeDescription(str(t)); break;
      case 51: m->changeStartAngle(angle(t)); break;
      case 52: m->changeEndAngle(angle(t)); break;
      // Each 49 starts a new element with its offset, and the 62 and 6 pairs that follow describe
      // that element.
      case 49: els.emplace_back(); els.back().offset = num(t); break;
      case 62:
        // A 62 before any element is the style's fill color; after one, it colors the last
        // element.
        if (els.empty()) m->changeFillColor(OdCmColor::fromIndex(int32(t)));
        else els.back().color = OdCmColor::fromIndex(int32(t));
        break;
      case 6:
        if (!els.empty()) {
          els.back().linetypeName = str(t);
          // The linetype is kept both by name and as an id resolved through m_ltypeCache. A 6
          // before any element is ignored.
          els.back().linetypeId = recordByName(m_tables.linetype, m_ltypeCache, raw(t));
        }
        break;
      default: break;
    }
  }
  m->changeElements(std::move(els));
}

void Reader::fillUnderlayDefinition(OdDbObject& obj, const Toks& body) {
  auto* d = static_cast<OdDbUnderlayDefinition*>(&obj);
  for (const DxfToken& t : body) {
    if (t.code == 1) d->changeSourceFileName(str(t));
    else if (t.code == 2) d->changeItemName(str(t));
  }
}

void Reader::fillImageDef(OdDbObject& obj, const Toks& body) {
  auto* d = static_cast<OdDbRasterImageDef*>(&obj);
  P3 p[2];
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 90: d->changeClassVersion(int32(t)); break;
      case 1: d->changeSourceFileName(str(t)); break;
      case 10: case 20: setAxis(p[0], t); break;
      case 11: case 21: setAxis(p[1], t); break;
      case 280: d->changeLoaded(integer(t) != 0); break;
      case 281: d->changeResolutionUnits(int32(t)); break;
      default: break;
    }
  }
  // The size is always set from x and y of p[0]. The resolution is set only if an 11 or 21 was
  // seen.
  d->changeSize({p[0].v[0], p[0].v[1]});
  if (p[1].set) d->changeResolutionMMPerPixel({p[1].v[0], p[1].v[1]});
}

void Reader::fillImageDefReactor(OdDbObject& obj, const Toks& body) {
  auto* r = static_cast<OdDbRasterImageDefReactor*>(&obj);
  for (const DxfToken& t : body) {
    if (t.code == 90) r->changeClassVersion(int32(t));
    else if (t.code == 330) r->changeImageId(ref(t));
  }
}

void Reader::fillRasterVariables(OdDbObject& obj, const Toks& body) {
  auto* r = static_cast<OdDbRasterVariables*>(&obj);
  for (const DxfToken& t : body) {
    if (t.code == 90) r->changeClassVersion(int32(t));
    else if (t.code == 70) r->changeImageFrame(int32(t));
    else if (t.code == 71) r->changeImageQuality(int32(t));
    else if (t.code == 72) r->changeUnits(int32(t));
  }
}

void Reader::fillSortentsTable(OdDbObject& obj, const Toks& body) {
  auto* s = static_cast<OdDbSortentsTable*>(&obj);
  OdDbSortHandlePairs pairs;
  OdDbObjectId pending;
  for (const DxfToken& t : body) {
    if (t.code == 330) s->changeBlockId(ref(t));
    else if (t.code == 331) pending = ref(t);
    else if (t.code == 5) pairs.emplace_back(pending, handle(t));
  }
  s->changeSortHandles(std::move(pairs));
}

void Reader::fillDictionaryVar(OdDbObject& obj, const Toks& body) {
  auto* v = static_cast<OdDbDictionaryVar*>(&obj);
  for (const DxfToken& t : body) {
    if (t.code == 280) v->changeSchemaVersion(int32(t));
    else if (t.code == 1) v->changeValue(str(t));
  }
}

// Plot settings, and a layout's own pairs after them.
void Reader::fillLayout(OdDbObject& obj, const Toks& body) {
  Toks plot, lay;
  std::string_view sub;
  for (const DxfToken& t : body) {
    // Pairs are split by the latest subclass marker. Those after AcDbLayout go to the layout part,
    // and all others, including any before the first marker, go to the plot settings.
    if (t.code == 100) { sub = raw(t); continue; }
    (sub == "AcDbLayout" ? lay : plot).push_back(t);
  }
  // The plot settings are filled for both classes. A plain plot settings object fails the
  // dynamic_cast and stops here.
  fillPlotSettings(static_cast<OdDbPlotSettings&>(obj), plot);
  auto* layout = dynamic_cast<OdDbLayout*>(&obj);
  if (!layout) return;
  P3 p[8];
  for (const DxfToken& t : lay) {
    int c = t.code;
    // Point codes whose last digit is 0 to 7 are gathered by that digit, for example 14/24/34 into
    // p[4] for the extents minimum. Units digits 8 and 9 fall through to the switch.
    if (c >= 10 && c <= 39 && c % 10 <= 7) { setAxis(p[c % 10], t); continue; }
    switch (c) {
      case 1: layout->changeLayoutName(str(t)); break;
      case 70: layout->changeLayoutFlags(int32(t)); break;
      case 71: layout->changeTabOrder(int32(t)); break;
      case 146: layout->changeElevation(num(t)); break;
      case 76: layout->changeUcsOrthoType(int32(t)); break;
      case 330: layout->changeBlockTableRecordId(ref(t)); break;
      case 331: layout->changeLastActiveViewportId(ref(t)); break;
      case 345: layout->changeNamedUcsId(ref(t)); break;
      case 346: layout->changeBaseUcsId(ref(t)); break;
      default: break;
    }
  }
  // Each point is applied only if set. The limits use only x and y.
  if (p[0].set) layout->changeLimitsMin(p[0].pt2());
  if (p[1].set) layout->changeLimitsMax(p[1].pt2());
  if (p[2].set) layout->changeInsertionBase(p[2].pt());
  if (p[4].set) layout->changeExtentsMin(p[4].pt());
  if (p[5].set) layout->changeExtentsMax(p[5].pt());
  if (p[3].set) layout->changeUcsOrigin(p[3].pt());
  if (p[6].set) layout->changeUcsXAxis(p[6].vec());
  if (p[7].set) layout->changeUcsYAxis(p[7].vec());
}

void Reader::fillPlotSettings(OdDbPlotSettings& ps, const Toks& toks) {
  // Shade plot resolution and dpi start at these defaults and are applied together after the loop,
  // since the setter takes both at once.
  int res = OdDbPlotSettings::kNormal, dpi = 300;
  for (const DxfToken& t : toks) {
    switch (t.code) {
      case 1: ps.changePlotSettingsName(str(t)); break;
      case 2: ps.changeDeviceName(str(t)); break;
      case 4: ps.changePaperSizeName(str(t)); break;
      case 6: ps.changePlotViewName(str(t)); break;
      case 7: ps.changeStyleSheetName(str(t)); break;
      case 40: ps.changeLeftMargin(num(t)); break;
      case 41: ps.changeBottomMargin(num(t)); break;
      case 42: ps.changeRightMargin(num(t)); break;
      case 43: ps.changeTopMargin(num(t)); break;
      // X and y of a 2D value come in separate pairs, so each pair rewrites one coordinate and
      // keeps the other as it stands.
      case 44: ps.changePaperSize({num(t), ps.queryPaperSize().y}); break;
      case 45: ps.changePaperSize({ps.queryPaperSize().x, num(t)}); break;
      case 46: ps.changePlotOrigin({num(t), ps.queryPlotOrigin().y}); break;
      case 47: ps.changePlotOrigin({ps.queryPlotOrigin().x, num(t)}); break;
      case 48: ps.changePlotWindowMin({num(t), ps.queryPlotWindowMin().y}); break;
      case 49: ps.changePlotWindowMin({ps.queryPlotWindowMin().x, num(t)}); break;
      case 140: ps.changePlotWindowMax({num(t), ps.queryPlotWindowMax().y}); break;
      case 141: ps.changePlotWindowMax({ps.queryPlotWindowMax().x, num(t)}); break;
      case 142: ps.changeCustomPrintScaleNumerator(num(t)); break;
      case 143: ps.changeCustomPrintScaleDenominator(num(t)); break;
      case 70: ps.changePlotSettingsFlags(int32(t)); break;
      case 72: ps.changePaperUnits(int32(t)); break;
      case 73: ps.changeRotation(int32(t)); break;
      case 74: ps.changePlotType(int32(t)); break;
      case 75: ps.changeStandardScaleType(int32(t)); break;
      case 76: ps.changeShadePlotMode(int32(t)); break;
      case 77: res = int32(t); break;
      case 78: dpi = int32(t); break;
      case 147: ps.changeStandardScaleValue(num(t)); break;
      case 148: ps.changePaperImageOriginX(num(t)); break;
      case 149: ps.changePaperImageOriginY(num(t)); break;
      case 333: ps.changeShadePlotId(ref(t)); break;
      default: break;
    }
  }
  ps.dbSetShadePlotQuality(res, dpi);
}

void Reader::readObjects() {
  m_sawObjects = true;
  Toks rec;
  bool first = true;
  for (;;) {
    // Reaching end of file before ENDSEC throws, so the section is only accepted with its ENDSEC.
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the OBJECTS section (expected ENDSEC)");
    std::string type = upperAscii(raw(rec[0]));
    if (type == "ENDSEC") return;
    Common c;
    OdDbObjectPtr obj = readObject(rec, c, type);
    OdDbObjectId id = add(obj, c);
    // Only the very first record can become the root dictionary, and only if it is a dictionary.
    // Later dictionaries never replace it.
    if (first && dynamic_cast<OdDbDictionary*>(obj.get())) m_rootDict = id;
    first = false;
  }
}

// A multileader style: its leader, text and block settings.
void Reader::fillMLeaderStyle(OdDbObject& obj, const Toks& body) {
  auto* s = static_cast<OdDbMLeaderStyle*>(&obj);
  // The 32-bit integer is reinterpreted unsigned as a raw color value, so negative values keep
  // their bit pattern.
  auto color = [&](const DxfToken& t) { return OdCmColor::fromRawValue(static_cast<std::uint32_t>(int32(t))); };
  // The block scale starts at 1,1,1, so any of 47, 49 or 140 left out keeps 1. It is applied once
  // after the loop.
  OdGeVector3d scale(1, 1, 1);
  for (const DxfToken& t : body) {
    switch (t.code) {
      case 170: s->changeContentType(int32(t)); break;
      case 171: s->changeDrawMLeaderOrder(int32(t)); break;
      case 172: s->changeDrawLeaderOrder(int32(t)); break;
      case 90: s->changeMaxLeaderPoints(int32(t)); break;
      case 40: s->changeFirstSegmentAngle(num(t)); break;
      case 41: s->changeSecondSegmentAngle(num(t)); break;
      case 173: s->changeLeaderLineType(int32(t)); break;
      case 91: s->changeLeaderLineColor(color(t)); break;
      case 340: s->changeLeaderLineTypeId(ref(t)); break;
      case 92: s->changeLeaderLineWeight(int32(t)); break;
      case 290: s->changeEnableLanding(integer(t) != 0); break;
      case 42: s->changeLandingGap(num(t)); break;
      case 291: s->changeEnableDogleg(integer(t) != 0); break;
      case 43: s->changeDoglegLength(num(t)); break;
      case 3: s->changeDescription(str(t)); break;
      case 341: s->changeArrowSymbolId(ref(t)); break;
      case 44: s->changeArrowSize(num(t)); break;
      case 300: s->changeDefaultMText(str(t)); break;
      case 342: s->changeTextStyleId(ref(t)); break;
      case 174: s->changeTextLeftAttachment(int32(t)); break;
      case 178: s->changeTextRightAttachment(int32(t)); break;
      case 175: s->changeTextAngleType(int32(t)); break;
      case 176: s->changeTextAlignmentType(int32(t)); break;
      case 93: s->changeTextColor(color(t)); break;
      case 45: s->changeTextHeight(num(t)); break;
      case 292: s->changeEnableFrameText(integer(t) != 0); break;
      case 297: s->changeTextAlignAlwaysLeft(integer(t) != 0); break;
      case 46: s->changeAlignSpace(num(t)); break;
      case 343: s->changeBlockId(ref(t)); break;
      case 94: s->changeBlockColor(color(t)); break;
      case 47: scale.x = num(t); break;
      case 49: scale.y = num(t); break;
      case 140: scale.z = num(t); break;
      case 293: s->changeEnableBlockScale(integer(t) != 0); break;
      case 141: s->changeBlockRotation(num(t)); break;
      case 294: s->changeEnableBlockRotation(integer(t) != 0); break;
      case 177: s->changeBlockConnectionType(int32(t)); break;
      case 142: s->changeScale(num(t)); break;
      case 295: s->changePropertyChanged(integer(t) != 0); break;
      case 296: s->changeAnnotative(integer(t) != 0); break;
      case 143: s->changeBreakSize(num(t)); break;
      case 271: s->changeTextAttachmentDirection(int32(t)); break;
      case 272: s->changeTextBottomAttachment(int32(t)); break;
      case 273: s->changeTextTopAttachment(int32(t)); break;
      default: break;
    }
  }
  s->changeBlockScale(scale);
}

}  // namespace dxfread
