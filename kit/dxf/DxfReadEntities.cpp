// Entity records: the common pairs and the fill of each kind.
#include "DxfReaderImpl.h"

#include <type_traits>

#include "OdDbObjectTypes.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Entities

bool Reader::applyEntityCommon(OdDbEntity& e, const DxfToken& t) {
  // Applies one pair of the entity's common part to e. Returns true when the code is a common one,
  // and false to leave the pair to the entity's own fill.
  switch (t.code) {
    case 8: e.changeLayerId(layerByName(raw(t))); return true;
    case 6: {
      std::string_view n = raw(t);
      e.changeLinetypeId(recordByName(m_tables.linetype, m_ltypeCache, n));
      return true;
    }
    case 62: {
      int aci = int32(t);
      // A 62 index keeps an already set true colour and only sets its nearest index, so 62 and 420
      // combine in either order.
      if (e.queryColor().isByColor()) {
        OdCmColor keep = e.queryColor();
        keep.changeNearestIndex(aci);
        e.changeColor(keep);
      } else {
        e.changeColor(OdCmColor::fromIndex(aci));
      }
      return true;
    }
    case 420: {
      OdCmColor col = OdCmColor::fromTrueColorValue(static_cast<std::uint32_t>(integer(t)));
      // If a 62 came first, its index is carried into the true colour.
      if (e.queryColor().isByACI()) col.changeNearestIndex(e.queryColor().queryColorIndex());
      e.changeColor(col);
      return true;
    }
    case 430: {
      OdCmColor col = e.queryColor();
      OdString full = str(t);
      // The text after the first '$' is passed first and the text before it second. Without a '$',
      // the whole string goes first with an empty second part.
      std::size_t dollar = full.find(u'$');
      if (dollar != OdString::npos) col.changeNames(full.mid(dollar + 1), full.left(dollar));
      else col.changeNames(full, OdString());
      e.changeColor(col);
      return true;
    }
    case 370: e.changeLineWeight(int32(t)); return true;
    case 48: e.changeLinetypeScale(num(t)); return true;
    case 60: e.changeVisibility(integer(t) ? OdDb::kInvisible : OdDb::kVisible); return true;
    case 67: e.changePaperSpace(integer(t) != 0); return true;
    case 390:
      // A plot style handle also switches the name type to by-id. A later 380 pair can override
      // it.
      e.changePlotStyleNameId(ref(t));
      e.changePlotStyleNameType(OdDb::kPlotStyleNameById);
      return true;
    case 380: e.changePlotStyleNameType(int32(t)); return true;
    case 440: e.changeTransparency({static_cast<std::uint32_t>(integer(t))}); return true;
    case 347: e.changeMaterialId(ref(t)); return true;
    case 284: e.changeShadowFlags(int32(t)); return true;
    case 348: e.changeVisualStyleId(ref(t)); return true;
    // The bytes come from the 310 chunks, appended in order, so the size pair itself is dropped.
    case 92: case 160: return true;  // size of the proxy graphics that follow
    case 310: appendBytes(e.editProxyGraphics(), t); return true;
    default: return false;
  }
}

Kind kindOf(std::string_view type) {
  // Names without a row give kUnknown, which readEntityList uses to spot a section end.
  const Reader::EntityRow* row = Reader::entityRow(type);
  return row ? row->kind : kUnknown;
}

namespace {
int polylineKind(int flags) {
  // The bits are tested in this order, so polyface wins over mesh and 3D. Example: flags 72 (64|8)
  // give 3.
  if (flags & 64) return 3;  // polyface
  if (flags & 16) return 2;  // mesh
  if (flags & 8) return 1;   // 3D
  return 0;
}
// The first pair of a code among a record's pairs.
const DxfToken* findCode(const Toks& rec, int code) {
  for (const DxfToken& t : rec)
    if (t.code == code) return &t;
  return nullptr;
}
}  // namespace

namespace {
// The row of an entity class: its records carry the class's DXF name and make an
// object of it.
template <class T>
Reader::EntityRow of(Kind kind, Reader::EntityFill fill) {
  // Only entity classes may have rows, which lets readEntity cast a created object to OdDbEntity.
  static_assert(std::is_base_of_v<OdDbEntity, T>);
  const OdDbObjectType& c = odDbObjectType<T>();
  // choose is left null, so the class is created directly.
  return {c.dxf, kind, &c, nullptr, fill};
}
// Another name some files give the records of a class.
template <class T>
Reader::EntityRow alias(std::string_view name, Kind kind, Reader::EntityFill fill) {
  Reader::EntityRow r = of<T>(kind, fill);
  r.name = name;
  return r;
}
// Records whose flags choose among the classes of one name (T's, T the first choice).
template <class T>
Reader::EntityRow chosen(Kind kind, Reader::EntityChoice choose, Reader::EntityFill fill) {
  Reader::EntityRow r = of<T>(kind, fill);
  r.choose = choose;
  return r;
}
}  // namespace

// One row per entity name: its kind, its class (the flags of some records choose it) and
// the step that fills it from its own pairs.
const std::vector<Reader::EntityRow>& Reader::entityRows() {
  using R = Reader;
  // Built once, on the first call. entityRow scans it in order, so the first of two rows with the
  // same name wins.
  static const std::vector<EntityRow> rows = {
      of<OdDbLine>(kLine, &R::fillLine),
      alias<OdDbLine>("3DLINE", kLine, &R::fillLine),
      of<OdDbPoint>(kPoint, &R::fillPoint),
      of<OdDbCircle>(kCircle, &R::fillCircle),
      of<OdDbArc>(kArc, &R::fillArc),
      of<OdDbEllipse>(kEllipse, &R::fillEllipse),
      of<OdDbRay>(kRay, &R::fillRayOrXline),
      of<OdDbXline>(kXline, &R::fillRayOrXline),
      of<OdDbPolyline>(kLwPolyline, &R::fillLwPolyline),
      chosen<OdDb2dPolyline>(kPolyline,
                             [](const Reader& r, const Toks& rec) -> OdDbEntityPtr {
                               // With no 70 pair the flags are 0, giving a 2D polyline.
                               const DxfToken* f = findCode(rec, 70);
                               switch (polylineKind(f ? r.int32(*f) : 0)) {
                                 case 1: return OdDb3dPolyline::createObject();
                                 case 2: return OdDbPolygonMesh::createObject();
                                 case 3: return OdDbPolyFaceMesh::createObject();
                                 default: return OdDb2dPolyline::createObject();
                               }
                             },
                             &R::fillPolyline),
      chosen<OdDb2dVertex>(kVertex,
                           [](const Reader& r, const Toks& rec) -> OdDbEntityPtr {
                             const DxfToken* f = findCode(rec, 70);
                             const int flags = f ? r.int32(*f) : 0;
                             // 128 without 64 is a face record, 128 with 64 a polyface vertex, 64
                             // a mesh vertex and 32 a 3D vertex. Example: 192 gives a polyface
                             // vertex.
                             if ((flags & 128) && !(flags & 64)) return OdDbFaceRecord::createObject();
                             if (flags & 128) return OdDbPolyFaceMeshVertex::createObject();
                             if (flags & 64) return OdDbPolygonMeshVertex::createObject();
                             if (flags & 32) return OdDb3dPolylineVertex::createObject();
                             return OdDb2dVertex::createObject();
                           },
                           &R::fillVertex),
      of<OdDbSequenceEnd>(kSeqEnd, &R::fillNothing),
      of<OdDbSpline>(kSpline, &R::fillSpline),
      of<OdDbText>(kText, &R::fillTextKind),
      of<OdDbMText>(kMText, &R::fillMTextKind),
      of<OdDbAttributeDefinition>(kAttDef, &R::fillTextKind),
      of<OdDbAttribute>(kAttrib, &R::fillTextKind),
      chosen<OdDbBlockReference>(kInsert,
                                 [](const Reader& r, const Toks& rec) -> OdDbEntityPtr {
                                   // More than one column (70) or row (71) makes an MINSERT. Here
                                   // 70 is a column count, not flags.
                                   const DxfToken* cols = findCode(rec, 70);
                                   const DxfToken* rows = findCode(rec, 71);
                                   if ((cols && r.integer(*cols) > 1) || (rows && r.integer(*rows) > 1))
                                     return OdDbMInsertBlock::createObject();
                                   return OdDbBlockReference::createObject();
                                 },
                                 &R::fillInsert),
      chosen<OdDbRotatedDimension>(kDimension,
                                   [](const Reader& r, const Toks& rec) -> OdDbEntityPtr {
                                     const DxfToken* f = findCode(rec, 70);
                                     // The low three bits of 70 pick the type, and 6 and 7 both
                                     // give ordinate. Example: 35 (32|3) gives 3, diametric.
                                     switch (f ? r.int32(*f) & 7 : 0) {
                                       case 0: return OdDbRotatedDimension::createObject();
                                       case 1: return OdDbAlignedDimension::createObject();
                                       case 2: return OdDb2LineAngularDimension::createObject();
                                       case 3: return OdDbDiametricDimension::createObject();
                                       case 4: return OdDbRadialDimension::createObject();
                                       case 5: return OdDb3PointAngularDimension::createObject();
                                       default: return OdDbOrdinateDimension::createObject();
                                     }
                                   },
                                   &R::fillDimensionKind),
      of<OdDbArcDimension>(kArcDim, &R::fillDimensionKind),
      of<OdDbRadialDimensionLarge>(kLargeRadialDim, &R::fillDimensionKind),
      of<OdDbLeader>(kLeader, &R::fillLeader),
      of<OdDbFcf>(kTolerance, &R::fillTolerance),
      of<OdDbMline>(kMLine, &R::fillMLine),
      of<OdDbHatch>(kHatch, &R::fillHatchKind),
      of<OdDbSolid>(kSolid, &R::fillQuadFill),
      of<OdDbTrace>(kTrace, &R::fillQuadFill),
      of<OdDbFace>(kFace, &R::fillFace),
      of<OdDbShape>(kShape, &R::fillShape),
      of<OdDbViewport>(kViewport, &R::fillViewport),
      of<OdDbRasterImage>(kImage, &R::fillImage),
      of<OdDbWipeout>(kWipeout, &R::fillImage),
      of<OdDbRegion>(kRegion, &R::fillModeler),
      of<OdDb3dSolid>(k3dSolid, &R::fillModeler),
      of<OdDbBody>(kBody, &R::fillModeler),
      of<OdDbMLeader>(kMLeader, &R::fillMLeaderKind),
      alias<OdDbMLeader>("MLEADER", kMLeader, &R::fillMLeaderKind),
      of<OdDbTable>(kTable, &R::fillTable),
      of<OdDbOle2Frame>(kOle, &R::fillOle),
      of<OdDbProxyEntity>(kProxy, &R::fillProxy),
      of<OdDbSubDMesh>(kMesh, &R::fillMeshKind),
      of<OdDbPdfReference>(kPdfUnderlay, &R::fillUnderlayKind),
      of<OdDbDwfReference>(kDwfUnderlay, &R::fillUnderlayKind),
      of<OdDbDgnReference>(kDgnUnderlay, &R::fillUnderlayKind),
  };
  return rows;
}

const Reader::EntityRow* Reader::entityRow(std::string_view type) {
  for (const EntityRow& row : entityRows())
    if (row.name.size() == type.size() && row.name[0] == type[0] && row.name == type) return &row;
  return nullptr;
}

OdDbEntityPtr Reader::readEntity(Toks& rec, Common& c, const std::string& type) {
  const EntityRow* row = entityRow(type);
  const Kind kind = row ? row->kind : kUnknown;
  OdDbEntityPtr e;
  if (row) {
    // Only codes below 1000 that no group of the common part uses are looked at.
    if (row->choose) {
      e = row->choose(*this, rec);
    } else {
      OdDbObjectPtr made = row->cls->create();
      e = OdDbEntityPtr(static_cast<OdDbEntity*>(made.get()));  // an entity class (see of)
    }
  } else {
    // An unknown name becomes an entity that keeps its DXF name, its class name when m_classNames
    // has one, and all its own pairs as raw data.
    auto u = OdDbUnknownEntity::createObject();
    u->changeDxfName(OdString::fromUtf8(type));
    auto it = m_classNames.find(type);
    if (it != m_classNames.end()) u->changeClassName(it->second);
    e = u;
  }

  // Common data first (before the entity's own subclass), the rest is the entity's.
  // The entity's own pairs are moved to the front of the record as they are met
  // (never ahead of the pair being read).
  std::size_t w = 0;
  std::string_view sub;
  bool opaque = kind == kUnknown;
  bool sawSubclass = false;
  // One pass: the object's common pairs, the entity's common pairs (before its own
  // subclass), extended data at the end; the rest is the entity's.
  for (std::size_t i = 1; i < rec.size(); ++i) {
    // Pairs that takeCommon takes into c are left out of the entity's own pairs.
    if (takeCommon(rec, i, c, sawSubclass, 5)) continue;
    const DxfToken& t = rec[i];
    // A 100 marker opens a subclass. From then on, only pairs under AcDbEntity can still be
    // common.
    if (t.code == 100) {
      sawSubclass = true;
      sub = raw(t);
    }
    bool commonPart = sub.empty() || sub == "AcDbEntity";
    // Before any marker, 92, 310 and 160 are left to the entity, because they may be its own.
    // Under AcDbEntity they are proxy graphics. Pairs that applyEntityCommon rejects are kept.
    if (commonPart && t.code != 100 && (sub == "AcDbEntity" || (t.code != 92 && t.code != 310 && t.code != 160)) &&
        applyEntityCommon(*e, t))
      continue;
    // In-place compaction: w never passes i, and it starts at 0, so the type pair is overwritten.
    // Example: [0 LINE, 8, 10, 20] with 8 taken leaves [10, 20].
    if (w != i) rec[w] = t;
    ++w;
  }
  rec.resize(w);
  const Toks& own = rec;
  if (opaque) {
    auto* u = static_cast<OdDbUnknownEntity*>(e.get());
    OdResBufArray data;
    for (const DxfToken& t : own) data.push_back(resBufOf(t));
    u->changeDxfData(std::move(data));
    return e;
  }
  // A fresh EntityPoints for each entity keeps one record's points and normal out of the next.
  // fill is a member pointer called on this.
  EntityPoints pts(*this);
  (this->*row->fill)(*e, kind, own, pts);
  return e;
}

bool Reader::EntityPoints::collect(const DxfToken& t) {
  const int c = t.code;
  // 38 and 39 are elevation and thickness, not coordinates.
  if (c >= 10 && c <= 37) {
    reader.setAxis(p[c % 10], t);
    return true;
  }
  if (c == 210 || c == 220 || c == 230) {
    reader.setAxis(n, t);
    return true;
  }
  return false;
}

OdGeVector3d Reader::EntityPoints::normal() {
  // A non-zero 210/220/230 vector becomes the normal, made unit length. Otherwise normalGiven
  // keeps its value.
  if (n.nonZero()) normalGiven = n.vec().normal();
  return normalGiven;
}

// The steps of the kinds whose fill is shared or takes other arguments.
void Reader::fillNothing(OdDbEntity&, int, const Toks&, EntityPoints&) {}
void Reader::fillTextKind(OdDbEntity& e, int kind, const Toks& own, EntityPoints&) {
  // kind != kText tells fillText the entity is an attribute or attribute definition.
  fillText(static_cast<OdDbText&>(e), own, kind != kText);
}
void Reader::fillMTextKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) {
  fillMText(static_cast<OdDbMText&>(e), own, 0, own.size());
}
void Reader::fillDimensionKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) {
  fillDimension(static_cast<OdDbDimension&>(e), own);
}
void Reader::fillHatchKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) { fillHatch(static_cast<OdDbHatch&>(e), own); }
void Reader::fillMLeaderKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) {
  fillMLeader(static_cast<OdDbMLeader&>(e), own);
}
void Reader::fillMeshKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) { fillMesh(static_cast<OdDbSubDMesh&>(e), own); }
void Reader::fillUnderlayKind(OdDbEntity& e, int, const Toks& own, EntityPoints&) {
  fillUnderlay(static_cast<OdDbUnderlayReference&>(e), own);
}

// Points the entity stores in its own coordinate system (OCS) are kept as they stand, as
// DWG files store them; the vectorizer takes them into the world.
void Reader::fillLine(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbLine*>(&ent);
  for (const DxfToken& t : own)
    if (!pts.collect(t) && t.code == 39) e->changeThickness(num(t));
  e->changeStartPoint(pts.p[0].pt());
  e->changeEndPoint(pts.p[1].pt());
  e->changeNormal(pts.normal());
}

void Reader::fillPoint(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbPoint*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    if (t.code == 39) e->changeThickness(num(t));
    else if (t.code == 50) e->changeEcsRotation(angle(t));
  }
  e->changePosition(pts.p[0].pt());
  e->changeNormal(pts.normal());
}

void Reader::fillArc(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbArc*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    if (t.code == 39) e->changeThickness(num(t));
    else if (t.code == 40) e->changeRadius(num(t));
    else if (t.code == 50) e->changeStartAngle(angle(t));
    else if (t.code == 51) e->changeEndAngle(angle(t));
  }
  e->changeNormal(pts.normal());
  e->changeCenter(pts.p[0].pt());
}

void Reader::fillCircle(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbCircle*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    if (t.code == 39) e->changeThickness(num(t));
    else if (t.code == 40) e->changeRadius(num(t));
  }
  e->changeNormal(pts.normal());
  e->changeCenter(pts.p[0].pt());
}

void Reader::fillEllipse(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbEllipse*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    if (t.code == 40) e->changeRadiusRatio(num(t));
    else if (t.code == 41) e->changeStartParam(num(t));
    else if (t.code == 42) e->changeEndParam(num(t));
  }
  e->changeCenter(pts.p[0].pt());
  // Pair 11 is taken as the major axis vector, not as a point.
  e->changeMajorAxis(pts.p[1].vec());
  e->changeNormal(pts.normal());
}

void Reader::fillRayOrXline(OdDbEntity& ent, int kind, const Toks& own, EntityPoints& pts) {
  auto fill = [&](auto* e) {
    // 10 gives the base point and 11 the unit direction.
    for (const DxfToken& t : own) pts.collect(t);
    e->changeBasePoint(pts.p[0].pt());
    e->changeUnitDir(pts.p[1].vec());
  };
  // One lambda serves both classes, cast according to kind.
  if (kind == kRay) fill(static_cast<OdDbRay*>(&ent));
  else fill(static_cast<OdDbXline*>(&ent));
}

void Reader::fillLwPolyline(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbPolyline*>(&ent);
  std::vector<OdDbLwVertex> verts;
  std::size_t n10 = 0;
  // Counting the 10 pairs first lets the vertex list be reserved once.
  for (const DxfToken& t : own) n10 += t.code == 10;
  verts.reserve(n10);
  for (const DxfToken& t : own) {
    switch (t.code) {
      // Each 10 starts a new vertex. 20, 40, 41, 42 and 91 belong to the latest vertex and are
      // dropped before the first 10.
      case 10: verts.emplace_back(); verts.back().point.x = num(t); break;
      case 20: if (!verts.empty()) verts.back().point.y = num(t); break;
      case 40: if (!verts.empty()) verts.back().startWidth = num(t); break;
      case 41: if (!verts.empty()) verts.back().endWidth = num(t); break;
      case 42: if (!verts.empty()) verts.back().bulge = num(t); break;
      case 91: if (!verts.empty()) verts.back().vertexId = int32(t); break;
      // Bit 1 means closed and bit 128 means linetype generation.
      case 70: { int f = int32(t); e->changeClosed(f & 1); e->changePlinegen(f & 128); break; }
      case 43: e->changeConstantWidth(num(t)); break;
      case 38: e->changeElevation(num(t)); break;
      case 39: e->changeThickness(num(t)); break;
      // The 210/220/230 normal comes through collect.
      default: pts.collect(t); break;
    }
  }
  e->changeVertices(std::move(verts));
  e->changeNormal(pts.normal());
}

void Reader::fillPolyline(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbOldPolylineBase*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
      case 70: e->changePolylineFlags(int32(t)); break;
      case 40: e->changeDefaultStartWidth(num(t)); break;
      case 41: e->changeDefaultEndWidth(num(t)); break;
      case 39: e->changeThickness(num(t)); break;
      case 71: e->changeMCount(int32(t)); break;
      case 72: e->changeNCount(int32(t)); break;
      case 73: e->changeMSurfaceDensity(int32(t)); break;
      case 74: e->changeNSurfaceDensity(int32(t)); break;
      case 75: e->changeCurveType(int32(t)); break;
      default: break;
    }
  }
  // The record's point carries only the elevation, in z. Its x and y are not kept.
  e->changeElevation(pts.p[0].v[2]);
  e->changeNormal(pts.normal());
}

void Reader::fillVertex(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbVertex*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
      case 40: e->changeStartWidth(num(t)); break;
      case 41: e->changeEndWidth(num(t)); break;
      case 42: e->changeBulge(num(t)); break;
      case 70: e->changeVertexFlags(int32(t)); break;
      case 50: e->changeTangentDirection(angle(t)); break;
      case 91: e->changeVertexIdentifier(int32(t)); break;
      // 71 to 74 become face indices 0 to 3.
      case 71: case 72: case 73: case 74: e->changeFaceIndex(t.code - 71, int32(t)); break;
      default: break;
    }
  }
  e->changePosition(pts.p[0].pt());
}

void Reader::fillSpline(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbSpline*>(&ent);
  std::vector<double> knots, weights;
  std::vector<OdGePoint3d> ctrl, fit;
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 70: e->changeSplineFlags(int32(t)); break;
      case 71: e->changeDegree(int32(t)); break;
      case 42: e->changeKnotTolerance(num(t)); break;
      case 43: e->changeControlPointTolerance(num(t)); break;
      case 44: e->changeFitTolerance(num(t)); break;
      case 40: knots.push_back(num(t)); break;
      case 41: weights.push_back(num(t)); break;
      // t.code / 10 - 1 gives the axis. Example: 10 and 11 give 0 (x), and 30 and 31 give 2 (z).
      case 10: case 20: case 30: addCoord(ctrl, t.code / 10 - 1, t); break;
      case 11: case 21: case 31: addCoord(fit, t.code / 10 - 1, t); break;
      // The tangents 12/22/32 and 13/23/33 and the normal fall through to collect.
      default: pts.collect(t); break;
    }
  }
  e->changeKnots(std::move(knots));
  e->changeWeights(std::move(weights));
  e->changeControlPoints(std::move(ctrl));
  e->changeFitPoints(std::move(fit));
  // The tangents are set only when given.
  if (pts.p[2].set) e->changeStartTangent(pts.p[2].vec());
  if (pts.p[3].set) e->changeEndTangent(pts.p[3].vec());
  e->changeNormal(pts.normal());
}

void Reader::fillInsert(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbBlockReference*>(&ent);
  // Any scale axis missing from the record stays 1.
  OdGeVector3d scale(1, 1, 1);
  // Non-null only for MINSERT, so the array pairs are ignored for a plain INSERT.
  auto* mi = dynamic_cast<OdDbMInsertBlock*>(e);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
      // The name is left in m_entityBlockName, which readEntityList moves to its pending list.
      case 2: m_entityBlockName = str(t); break;
      case 41: scale.x = num(t); break;
      case 42: scale.y = num(t); break;
      case 43: scale.z = num(t); break;
      case 50: e->changeRotation(angle(t)); break;
      case 70: if (mi) mi->changeColumns(int32(t)); break;
      case 71: if (mi) mi->changeRows(int32(t)); break;
      case 44: if (mi) mi->changeColumnSpacing(num(t)); break;
      case 45: if (mi) mi->changeRowSpacing(num(t)); break;
      default: break;
    }
  }
  e->changeScaleFactors(scale);
  e->changePosition(pts.p[0].pt());
  e->changeNormal(pts.normal());
}

void Reader::fillQuadFill(OdDbEntity& ent, int kind, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbQuadFill*>(&ent);
  for (const DxfToken& t : own)
    if (!pts.collect(t) && t.code == 39) e->changeThickness(num(t));
  // Corners 10 to 13 fill p[0] to p[3].
  for (int k = 0; k < 4; ++k) e->changePointAt(k, pts.p[k].pt());
  // A solid given with three corners repeats the third.
  if (kind == kSolid && !pts.p[3].set) e->changePointAt(3, pts.p[2].pt());
  e->changeNormal(pts.normal());
}

void Reader::fillFace(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbFace*>(&ent);
  for (const DxfToken& t : own)
    if (!pts.collect(t) && t.code == 70) e->changeInvisibleEdgeFlags(int32(t));
  for (int k = 0; k < 4; ++k) e->changeVertexAt(k, pts.p[k].pt());
  // A 3DFACE given three corners also repeats the third.
  if (!pts.p[3].set) e->changeVertexAt(3, pts.p[2].pt());
}

void Reader::fillShape(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  // Set for every SHAPE record read.
  m_sawShape = true;
  auto* e = static_cast<OdDbShape*>(&ent);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
      case 40: e->changeSize(num(t)); break;
      case 2: e->changeName(str(t)); break;
      case 50: e->changeRotation(angle(t)); break;
      case 41: e->changeWidthFactor(num(t)); break;
      case 51: e->changeOblique(angle(t)); break;
      case 39: e->changeThickness(num(t)); break;
      default: break;
    }
  }
  e->changePosition(pts.p[0].pt());
  e->changeNormal(pts.normal());
}

}  // namespace dxfread
