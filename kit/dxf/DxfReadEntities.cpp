// Entity records: the common pairs and the fill of each kind.
#include "DxfReaderImpl.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Entities

bool Reader::applyEntityCommon(OdDbEntity& e, const DxfToken& t) {
  switch (t.code) {
    case 8: e.changeLayerId(layerByName(raw(t))); return true;
    case 6: {
      std::string_view n = raw(t);
      e.changeLinetypeId(recordByName(m_tables.linetype, m_ltypeCache, n));
      return true;
    }
    case 62: {
      int aci = int32(t);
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
      if (e.queryColor().isByACI()) col.changeNearestIndex(e.queryColor().queryColorIndex());
      e.changeColor(col);
      return true;
    }
    case 430: {
      OdCmColor col = e.queryColor();
      OdString full = str(t);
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
      e.changePlotStyleNameId(ref(t));
      e.changePlotStyleNameType(OdDb::kPlotStyleNameById);
      return true;
    case 380: e.changePlotStyleNameType(int32(t)); return true;
    case 440: e.changeTransparency({static_cast<std::uint32_t>(integer(t))}); return true;
    case 347: e.changeMaterialId(ref(t)); return true;
    case 284: e.changeShadowFlags(int32(t)); return true;
    case 348: e.changeVisualStyleId(ref(t)); return true;
    case 92: case 160: return true;  // size of the proxy graphics that follow
    case 310: appendBytes(e.editProxyGraphics(), t); return true;
    default: return false;
  }
}

Kind kindOf(std::string_view type) {
  static const std::pair<std::string_view, Kind> kinds[] = {
      {"LINE", kLine}, {"3DLINE", kLine}, {"POINT", kPoint}, {"CIRCLE", kCircle}, {"ARC", kArc},
      {"ELLIPSE", kEllipse}, {"RAY", kRay}, {"XLINE", kXline}, {"LWPOLYLINE", kLwPolyline},
      {"POLYLINE", kPolyline}, {"VERTEX", kVertex}, {"SEQEND", kSeqEnd}, {"SPLINE", kSpline}, {"TEXT", kText},
      {"MTEXT", kMText}, {"ATTDEF", kAttDef}, {"ATTRIB", kAttrib}, {"INSERT", kInsert},
      {"DIMENSION", kDimension}, {"ARC_DIMENSION", kArcDim}, {"LARGE_RADIAL_DIMENSION", kLargeRadialDim},
      {"LEADER", kLeader}, {"TOLERANCE", kTolerance}, {"MLINE", kMLine}, {"HATCH", kHatch}, {"SOLID", kSolid},
      {"TRACE", kTrace}, {"3DFACE", kFace}, {"SHAPE", kShape}, {"VIEWPORT", kViewport}, {"IMAGE", kImage},
      {"WIPEOUT", kWipeout}, {"REGION", kRegion}, {"3DSOLID", k3dSolid}, {"BODY", kBody},
      {"MULTILEADER", kMLeader}, {"MLEADER", kMLeader}, {"ACAD_TABLE", kTable}, {"OLE2FRAME", kOle},
      {"ACAD_PROXY_ENTITY", kProxy}, {"MESH", kMesh}, {"PDFUNDERLAY", kPdfUnderlay},
      {"DWFUNDERLAY", kDwfUnderlay}, {"DGNUNDERLAY", kDgnUnderlay}};
  for (const auto& [name, kind] : kinds)
    if (name.size() == type.size() && name[0] == type[0] && name == type) return kind;
  return kUnknown;
}

namespace {
int polylineKind(int flags) {
  if (flags & 64) return 3;  // polyface
  if (flags & 16) return 2;  // mesh
  if (flags & 8) return 1;   // 3D
  return 0;
}
}  // namespace

OdDbEntityPtr Reader::readEntity(Toks& rec, Common& c, const std::string& type) {
  const Toks& body = rec;  // only looked into for codes below 1000 that no group of the common part uses
  OdDbEntityPtr e;
  auto find = [&](int code) -> const DxfToken* {
    for (const DxfToken& t : body)
      if (t.code == code) return &t;
    return nullptr;
  };
  Kind kind = kindOf(type);
  switch (kind) {
    case kLine: e = OdDbLine::createObject(); break;
    case kPoint: e = OdDbPoint::createObject(); break;
    case kCircle: e = OdDbCircle::createObject(); break;
    case kArc: e = OdDbArc::createObject(); break;
    case kEllipse: e = OdDbEllipse::createObject(); break;
    case kRay: e = OdDbRay::createObject(); break;
    case kXline: e = OdDbXline::createObject(); break;
    case kLwPolyline: e = OdDbPolyline::createObject(); break;
    case kPolyline: {
      const DxfToken* f = find(70);
      switch (polylineKind(f ? int32(*f) : 0)) {
        case 1: e = OdDb3dPolyline::createObject(); break;
        case 2: e = OdDbPolygonMesh::createObject(); break;
        case 3: e = OdDbPolyFaceMesh::createObject(); break;
        default: e = OdDb2dPolyline::createObject(); break;
      }
      break;
    }
    case kVertex: {
      const DxfToken* f = find(70);
      int flags = f ? int32(*f) : 0;
      if ((flags & 128) && !(flags & 64)) e = OdDbFaceRecord::createObject();
      else if (flags & 128) e = OdDbPolyFaceMeshVertex::createObject();
      else if (flags & 64) e = OdDbPolygonMeshVertex::createObject();
      else if (flags & 32) e = OdDb3dPolylineVertex::createObject();
      else e = OdDb2dVertex::createObject();
      break;
    }
    case kSeqEnd: e = OdDbSequenceEnd::createObject(); break;
    case kSpline: e = OdDbSpline::createObject(); break;
    case kText: e = OdDbText::createObject(); break;
    case kMText: e = OdDbMText::createObject(); break;
    case kAttDef: e = OdDbAttributeDefinition::createObject(); break;
    case kAttrib: e = OdDbAttribute::createObject(); break;
    case kInsert: {
      const DxfToken* cols = find(70);
      const DxfToken* rows = find(71);
      if ((cols && integer(*cols) > 1) || (rows && integer(*rows) > 1)) e = OdDbMInsertBlock::createObject();
      else e = OdDbBlockReference::createObject();
      break;
    }
    case kDimension: {
      const DxfToken* f = find(70);
      switch (f ? int32(*f) & 7 : 0) {
        case 0: e = OdDbRotatedDimension::createObject(); break;
        case 1: e = OdDbAlignedDimension::createObject(); break;
        case 2: e = OdDb2LineAngularDimension::createObject(); break;
        case 3: e = OdDbDiametricDimension::createObject(); break;
        case 4: e = OdDbRadialDimension::createObject(); break;
        case 5: e = OdDb3PointAngularDimension::createObject(); break;
        default: e = OdDbOrdinateDimension::createObject(); break;
      }
      break;
    }
    case kArcDim: e = OdDbArcDimension::createObject(); break;
    case kLargeRadialDim: e = OdDbRadialDimensionLarge::createObject(); break;
    case kLeader: e = OdDbLeader::createObject(); break;
    case kTolerance: e = OdDbFcf::createObject(); break;
    case kMLine: e = OdDbMline::createObject(); break;
    case kHatch: e = OdDbHatch::createObject(); break;
    case kSolid: e = OdDbSolid::createObject(); break;
    case kTrace: e = OdDbTrace::createObject(); break;
    case kFace: e = OdDbFace::createObject(); break;
    case kShape: e = OdDbShape::createObject(); break;
    case kViewport: e = OdDbViewport::createObject(); break;
    case kImage: e = OdDbRasterImage::createObject(); break;
    case kWipeout: e = OdDbWipeout::createObject(); break;
    case kRegion: e = OdDbRegion::createObject(); break;
    case k3dSolid: e = OdDb3dSolid::createObject(); break;
    case kBody: e = OdDbBody::createObject(); break;
    case kMLeader: e = OdDbMLeader::createObject(); break;
    case kTable: e = OdDbTable::createObject(); break;
    case kOle: e = OdDbOle2Frame::createObject(); break;
    case kProxy: e = OdDbProxyEntity::createObject(); break;
    case kMesh: e = OdDbSubDMesh::createObject(); break;
    case kPdfUnderlay: e = OdDbPdfReference::createObject(); break;
    case kDwfUnderlay: e = OdDbDwfReference::createObject(); break;
    case kDgnUnderlay: e = OdDbDgnReference::createObject(); break;
    case kUnknown: {
      auto u = OdDbUnknownEntity::createObject();
      u->changeDxfName(OdString::fromUtf8(type));
      auto it = m_classNames.find(type);
      if (it != m_classNames.end()) u->changeClassName(it->second);
      e = u;
      break;
    }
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
    if (takeCommon(rec, i, c, sawSubclass, 5)) continue;
    const DxfToken& t = rec[i];
    if (t.code == 100) {
      sawSubclass = true;
      sub = raw(t);
    }
    bool commonPart = sub.empty() || sub == "AcDbEntity";
    if (commonPart && t.code != 100 && (sub == "AcDbEntity" || (t.code != 92 && t.code != 310 && t.code != 160)) &&
        applyEntityCommon(*e, t))
      continue;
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
  fillEntity(*e, kind, own);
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
  if (n.nonZero()) normalGiven = n.vec().normal();
  return normalGiven;
}

// Each kind of entity takes its own pairs in a step of its own.
void Reader::fillEntity(OdDbEntity& ent, int kind, const Toks& own) {
  // Points the entity stores in its own coordinate system (OCS) are kept as they stand,
  // as DWG files store them; the vectorizer takes them into the world.
  EntityPoints pts(*this);
  switch (kind) {
    case kLine: return fillLine(ent, kind, own, pts);
    case kPoint: return fillPoint(ent, kind, own, pts);
    case kArc: return fillArc(ent, kind, own, pts);
    case kCircle: return fillCircle(ent, kind, own, pts);
    case kEllipse: return fillEllipse(ent, kind, own, pts);
    case kRay: case kXline: return fillRayOrXline(ent, kind, own, pts);
    case kLwPolyline: return fillLwPolyline(ent, kind, own, pts);
    case kPolyline: return fillPolyline(ent, kind, own, pts);
    case kVertex: return fillVertex(ent, kind, own, pts);
    case kSeqEnd: return;
    case kSpline: return fillSpline(ent, kind, own, pts);
    case kText: case kAttDef: case kAttrib: return fillText(static_cast<OdDbText&>(ent), own, kind != kText);
    case kMText: return fillMText(static_cast<OdDbMText&>(ent), own, 0, own.size());
    case kTable: return fillTable(ent, kind, own, pts);
    case kInsert: return fillInsert(ent, kind, own, pts);
    case kDimension: case kArcDim: case kLargeRadialDim: return fillDimension(static_cast<OdDbDimension&>(ent), own);
    case kLeader: return fillLeader(ent, kind, own, pts);
    case kTolerance: return fillTolerance(ent, kind, own, pts);
    case kMLine: return fillMLine(ent, kind, own, pts);
    case kHatch: return fillHatch(static_cast<OdDbHatch&>(ent), own);
    case kSolid: case kTrace: return fillQuadFill(ent, kind, own, pts);
    case kFace: return fillFace(ent, kind, own, pts);
    case kShape: return fillShape(ent, kind, own, pts);
    case kViewport: return fillViewport(ent, kind, own, pts);
    case kImage: case kWipeout: return fillImage(ent, kind, own, pts);
    case kOle: return fillOle(ent, kind, own, pts);
    case kRegion: case k3dSolid: case kBody: return fillModeler(ent, kind, own, pts);
    case kMLeader: return fillMLeader(static_cast<OdDbMLeader&>(ent), own);
    case kMesh: return fillMesh(static_cast<OdDbSubDMesh&>(ent), own);
    case kPdfUnderlay: case kDwfUnderlay: case kDgnUnderlay: return fillUnderlay(static_cast<OdDbUnderlayReference&>(ent), own);
    case kProxy: return fillProxy(ent, kind, own, pts);
    default: return;
  }
}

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
  e->changeMajorAxis(pts.p[1].vec());
  e->changeNormal(pts.normal());
}

void Reader::fillRayOrXline(OdDbEntity& ent, int kind, const Toks& own, EntityPoints& pts) {
  auto fill = [&](auto* e) {
    for (const DxfToken& t : own) pts.collect(t);
    e->changeBasePoint(pts.p[0].pt());
    e->changeUnitDir(pts.p[1].vec());
  };
  if (kind == kRay) fill(static_cast<OdDbRay*>(&ent));
  else fill(static_cast<OdDbXline*>(&ent));
}

void Reader::fillLwPolyline(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbPolyline*>(&ent);
  std::vector<OdDbLwVertex> verts;
  std::size_t n10 = 0;
  for (const DxfToken& t : own) n10 += t.code == 10;
  verts.reserve(n10);
  for (const DxfToken& t : own) {
    switch (t.code) {
      case 10: verts.emplace_back(); verts.back().point.x = num(t); break;
      case 20: if (!verts.empty()) verts.back().point.y = num(t); break;
      case 40: if (!verts.empty()) verts.back().startWidth = num(t); break;
      case 41: if (!verts.empty()) verts.back().endWidth = num(t); break;
      case 42: if (!verts.empty()) verts.back().bulge = num(t); break;
      case 91: if (!verts.empty()) verts.back().vertexId = int32(t); break;
      case 70: { int f = int32(t); e->changeClosed(f & 1); e->changePlinegen(f & 128); break; }
      case 43: e->changeConstantWidth(num(t)); break;
      case 38: e->changeElevation(num(t)); break;
      case 39: e->changeThickness(num(t)); break;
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
      case 10: case 20: case 30: addCoord(ctrl, t.code / 10 - 1, t); break;
      case 11: case 21: case 31: addCoord(fit, t.code / 10 - 1, t); break;
      default: pts.collect(t); break;
    }
  }
  e->changeKnots(std::move(knots));
  e->changeWeights(std::move(weights));
  e->changeControlPoints(std::move(ctrl));
  e->changeFitPoints(std::move(fit));
  if (pts.p[2].set) e->changeStartTangent(pts.p[2].vec());
  if (pts.p[3].set) e->changeEndTangent(pts.p[3].vec());
  e->changeNormal(pts.normal());
}

void Reader::fillInsert(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
  auto* e = static_cast<OdDbBlockReference*>(&ent);
  OdGeVector3d scale(1, 1, 1);
  auto* mi = dynamic_cast<OdDbMInsertBlock*>(e);
  for (const DxfToken& t : own) {
    if (pts.collect(t)) continue;
    switch (t.code) {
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
  if (!pts.p[3].set) e->changeVertexAt(3, pts.p[2].pt());
}

void Reader::fillShape(OdDbEntity& ent, int, const Toks& own, EntityPoints& pts) {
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
