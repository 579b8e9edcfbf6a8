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

void Reader::fillEntity(OdDbEntity& ent, int kind, const Toks& own) {
  // Points by their code's last digit (10..39 -> p[0..9]), 210 extrusion as n.
  P3 p[10];
  P3 n;
  auto collect = [&](const DxfToken& t) -> bool {
    int c = t.code;
    // 38 and 39 are elevation and thickness, not coordinates.
    if (c >= 10 && c <= 37) { setAxis(p[c % 10], t); return true; }
    if (c == 210 || c == 220 || c == 230) { setAxis(n, t); return true; }
    return false;
  };
  OdGeVector3d normal = OdGeVector3d(0, 0, 1);
  auto normalOf = [&]() {
    if (n.nonZero()) normal = n.vec().normal();
    return normal;
  };
  // Points stored in the entity's OCS that the kit keeps in world coordinates.
  auto ocsToWorld = [&](const OdGePoint3d& q) {
    OdGeVector3d nv = normalOf();
    if (nv.isEqualTo(OdGeVector3d(0, 0, 1))) return q;
    return OdGeMatrix3d::planeToWorld(nv) * q;
  };

  if (kind == kLine) {
    auto* e = static_cast<OdDbLine*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 39) e->changeThickness(num(t));
    e->changeStartPoint(p[0].pt());
    e->changeEndPoint(p[1].pt());
    e->changeNormal(normalOf());
  } else if (kind == kPoint) {
    auto* e = static_cast<OdDbPoint*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 50) e->changeEcsRotation(angle(t));
    }
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kArc) {
    auto* e = static_cast<OdDbArc*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 40) e->changeRadius(num(t));
      else if (t.code == 50) e->changeStartAngle(angle(t));
      else if (t.code == 51) e->changeEndAngle(angle(t));
    }
    e->changeNormal(normalOf());
    e->changeCenter(ocsToWorld(p[0].pt()));
  } else if (kind == kCircle) {
    auto* e = static_cast<OdDbCircle*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 39) e->changeThickness(num(t));
      else if (t.code == 40) e->changeRadius(num(t));
    }
    e->changeNormal(normalOf());
    e->changeCenter(ocsToWorld(p[0].pt()));
  } else if (kind == kEllipse) {
    auto* e = static_cast<OdDbEllipse*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 40) e->changeRadiusRatio(num(t));
      else if (t.code == 41) e->changeStartParam(num(t));
      else if (t.code == 42) e->changeEndParam(num(t));
    }
    e->changeCenter(p[0].pt());
    e->changeMajorAxis(p[1].vec());
    e->changeNormal(normalOf());
  } else if (kind == kRay || kind == kXline) {
    auto fill = [&](auto* e) {
      for (const DxfToken& t : own) collect(t);
      e->changeBasePoint(p[0].pt());
      e->changeUnitDir(p[1].vec());
    };
    if (kind == kRay) fill(static_cast<OdDbRay*>(&ent));
    else fill(static_cast<OdDbXline*>(&ent));
  } else if (kind == kLwPolyline) {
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
        default: collect(t); break;
      }
    }
    e->changeVertices(std::move(verts));
    e->changeNormal(normalOf());
  } else if (kind == kPolyline) {
    auto* e = static_cast<OdDbOldPolylineBase*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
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
    e->changeElevation(p[0].v[2]);
    e->changeNormal(normalOf());
  } else if (kind == kVertex) {
    auto* e = static_cast<OdDbVertex*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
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
    e->changePosition(p[0].pt());
  } else if (kind == kSeqEnd) {
  } else if (kind == kSpline) {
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
        default: collect(t); break;
      }
    }
    e->changeKnots(std::move(knots));
    e->changeWeights(std::move(weights));
    e->changeControlPoints(std::move(ctrl));
    e->changeFitPoints(std::move(fit));
    if (p[2].set) e->changeStartTangent(p[2].vec());
    if (p[3].set) e->changeEndTangent(p[3].vec());
    e->changeNormal(normalOf());
  } else if (kind == kText || kind == kAttDef || kind == kAttrib) {
    auto* e = static_cast<OdDbText*>(&ent);
    fillText(*e, own, kind == kAttrib || kind == kAttDef);
  } else if (kind == kMText) {
    auto* e = static_cast<OdDbMText*>(&ent);
    fillMText(*e, own, 0, own.size());
  } else if (kind == kTable) {
    auto* e = static_cast<OdDbTable*>(&ent);
    OdResBufArray data;
    std::vector<double> rows, cols;
    // The grid's pairs come before the first cell (171); 90 to 92 recur inside cells.
    std::size_t firstCell = own.size(), overridesAt = own.size();
    OdDbTableOverrides ov;
    for (std::size_t i = 0; i < own.size(); ++i) {
      const DxfToken& t = own[i];
      if (t.code == 171) {
        firstCell = i;
        break;
      }
      if (collect(t)) continue;
      switch (t.code) {
        case 2: m_entityBlockName = str(t); break;
        case 342: e->changeTableStyleId(ref(t)); break;
        case 90: e->changeTableFlags(int32(t)); break;
        case 91: e->changeNumRows(int32(t)); break;
        case 92: e->changeNumColumns(int32(t)); break;
        case 93:
          ov.flags = int32(t);
          overridesAt = i + 1;
          break;
        case 94: ov.borderColorFlags = int32(t); break;
        case 95: ov.borderLineweightFlags = int32(t); break;
        case 96: ov.borderVisibilityFlags = int32(t); break;
        case 141: rows.push_back(num(t)); break;
        case 142: cols.push_back(num(t)); break;
        default: data.push_back(resBufOf(t)); break;
      }
    }
    e->changePosition(p[0].pt());
    if (p[1].set) e->changeHorizontalDirection(p[1].vec());
    e->changeRowHeights(std::move(rows));
    e->changeColumnWidths(std::move(cols));
    e->changeTableData(std::move(data));
    e->changeNormal(normalOf());
    e->changeOverrides(std::move(ov));
    fillTableCells(*e, own, overridesAt, firstCell);
  } else if (kind == kInsert) {
    auto* e = static_cast<OdDbBlockReference*>(&ent);
    OdGeVector3d scale(1, 1, 1);
    auto* mi = dynamic_cast<OdDbMInsertBlock*>(e);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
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
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kDimension || kind == kArcDim || kind == kLargeRadialDim) {
    auto* e = static_cast<OdDbDimension*>(&ent);
    fillDimension(*e, own);
  } else if (kind == kLeader) {
    auto* e = static_cast<OdDbLeader*>(&ent);
    std::vector<OdGePoint3d> verts;
    P3 hd, bo, ao;
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 10: case 20: case 30: addCoord(verts, t.code / 10 - 1, t); break;
        case 3: e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t))); break;
        case 71: e->changeHasArrowHead(integer(t) != 0); break;
        case 72: e->changeSplined(integer(t) != 0); break;
        case 73: e->changeAnnotationType(int32(t)); break;
        case 74: e->changeHookLineOnXDir(integer(t) != 0); break;
        case 75: e->changeHasHookLine(integer(t) != 0); break;
        case 40: e->changeTextHeight(num(t)); break;
        case 41: e->changeTextWidth(num(t)); break;
        case 77: e->changeDimClrd(OdCmColor::fromIndex(int32(t))); break;
        case 340: e->changeAnnotationId(ref(t)); break;
        case 211: case 221: case 231: setAxis(hd, t); break;
        case 212: case 222: case 232: setAxis(bo, t); break;
        case 213: case 223: case 233: setAxis(ao, t); break;
        default: collect(t); break;
      }
    }
    e->changeVertices(std::move(verts));
    if (hd.set) e->changeHorizontalDirection(hd.vec());
    if (bo.set) e->changeBlockOffset(bo.vec());
    if (ao.set) e->changeAnnotationOffset(ao.vec());
    e->changeNormal(normalOf());
  } else if (kind == kTolerance) {
    auto* e = static_cast<OdDbFcf*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      if (t.code == 3) e->changeDimensionStyle(recordByName(m_tables.dimStyle, m_dimCache, raw(t)));
      else if (t.code == 1) e->changeText(str(t));
    }
    e->changeLocation(p[0].pt());
    if (p[1].set) e->changeDirection(p[1].vec());
    e->changeNormal(normalOf());
  } else if (kind == kMLine) {
    auto* e = static_cast<OdDbMline*>(&ent);
    std::vector<OdDbMlineVertex> verts;
    P3 start;
    for (const DxfToken& t : own) {
      int c = t.code;
      switch (c) {
        case 2: e->changeStyleName(str(t)); break;
        case 340: e->changeStyleId(ref(t)); break;
        case 40: e->changeScale(num(t)); break;
        case 70: e->changeJustification(int32(t)); break;
        case 71: e->changeMlineFlags(int32(t)); break;
        case 73: e->changeNumElements(int32(t)); break;
        case 10: case 20: case 30: setAxis(start, t); break;
        case 11: verts.emplace_back(); [[fallthrough]];  // x of a vertex starts it
        case 21: case 31: if (!verts.empty()) setCoord(verts.back().position, c / 10 - 1, t); break;
        case 12: case 22: case 32: if (!verts.empty()) setCoord(verts.back().direction, c / 10 - 1, t); break;
        case 13: case 23: case 33: if (!verts.empty()) setCoord(verts.back().miter, c / 10 - 1, t); break;
        case 74: if (!verts.empty()) verts.back().segmentParams.emplace_back(); break;
        case 41: if (!verts.empty() && !verts.back().segmentParams.empty()) verts.back().segmentParams.back().push_back(num(t)); break;
        case 75: if (!verts.empty()) verts.back().fillParams.emplace_back(); break;
        case 42: if (!verts.empty() && !verts.back().fillParams.empty()) verts.back().fillParams.back().push_back(num(t)); break;
        default: collect(t); break;
      }
    }
    e->changeStartPoint(start.pt());
    e->changeVertices(std::move(verts));
    e->changeNormal(normalOf());
  } else if (kind == kHatch) {
    auto* e = static_cast<OdDbHatch*>(&ent);
    fillHatch(*e, own);
  } else if (kind == kSolid || kind == kTrace) {
    auto* e = static_cast<OdDbQuadFill*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 39) e->changeThickness(num(t));
    for (int k = 0; k < 4; ++k) e->changePointAt(k, p[k].pt());
    // A solid given with three corners repeats the third.
    if (kind == kSolid && !p[3].set) e->changePointAt(3, p[2].pt());
    e->changeNormal(normalOf());
  } else if (kind == kFace) {
    auto* e = static_cast<OdDbFace*>(&ent);
    for (const DxfToken& t : own)
      if (!collect(t) && t.code == 70) e->changeInvisibleEdgeFlags(int32(t));
    for (int k = 0; k < 4; ++k) e->changeVertexAt(k, p[k].pt());
    if (!p[3].set) e->changeVertexAt(3, p[2].pt());
  } else if (kind == kShape) {
    m_sawShape = true;
    auto* e = static_cast<OdDbShape*>(&ent);
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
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
    e->changePosition(p[0].pt());
    e->changeNormal(normalOf());
  } else if (kind == kViewport) {
    auto* e = static_cast<OdDbViewport*>(&ent);
    P3 uo, ux, uy;
    std::vector<OdDbObjectId> frozen;
    for (const DxfToken& t : own) {
      int c = t.code;
      if (c >= 10 && c <= 39) { setAxis(p[c % 10], t); continue; }
      switch (c) {
        case 40: e->changeWidth(num(t)); break;
        case 41: e->changeHeight(num(t)); break;
        case 68: if (integer(t) == 0) e->changeStatusFlags(e->queryStatusFlags() | 131072); break;
        case 69: e->changeNumber(int32(t)); break;
        case 42: e->changeLensLength(num(t)); break;
        case 43: e->changeFrontClipDistance(num(t)); break;
        case 44: e->changeBackClipDistance(num(t)); break;
        case 45: e->changeViewHeight(num(t)); break;
        case 50: e->changeSnapAngle(angle(t)); break;
        case 51: e->changeTwistAngle(angle(t)); break;
        case 72: e->changeCircleSides(int32(t)); break;
        case 331: frozen.push_back(ref(t)); break;
        case 90: e->changeStatusFlags(int32(t) | (e->queryStatusFlags() & 131072)); break;
        case 340: e->changeNonRectClipEntityId(ref(t)); break;
        case 1: e->changePlotStyleSheet(str(t)); break;
        case 281: e->changeRenderMode(int32(t)); break;
        case 71: e->changeUcsPerViewport(integer(t) != 0); break;
        case 74: e->changeUcsIconVisible(integer(t) != 0); break;
        case 110: case 120: case 130: setAxis(uo, t); break;
        case 111: case 121: case 131: setAxis(ux, t); break;
        case 112: case 122: case 132: setAxis(uy, t); break;
        case 345: e->changeNamedUcsId(ref(t)); break;
        case 346: e->changeBaseUcsId(ref(t)); break;
        case 79: e->changeUcsOrthoType(int32(t)); break;
        case 146: e->changeElevation(num(t)); break;
        case 170: e->changeShadePlot(int32(t)); break;
        case 333: e->changeShadePlotId(ref(t)); break;
        case 61: e->changeGridMajor(int32(t)); break;
        case 332: e->changeBackgroundId(ref(t)); break;
        case 348: e->changeVisualStyleId(ref(t)); break;
        case 73: e->changeStandardScale(int32(t)); break;
        case 75: e->changeStandardScale(int32(t)); break;
        default: break;
      }
    }
    e->changeCenterPoint(p[0].pt());
    if (p[2].set) e->changeViewCenter(p[2].pt2());
    if (p[3].set) e->changeSnapBase(p[3].pt2());
    if (p[4].set) e->changeSnapIncrement({p[4].v[0], p[4].v[1]});
    if (p[5].set) e->changeGridIncrement({p[5].v[0], p[5].v[1]});
    if (p[6].set) e->changeViewDirection(p[6].vec());
    if (p[7].set) e->changeViewTarget(p[7].pt());
    if (uo.set) e->changeUcsOrigin(uo.pt());
    if (ux.set) e->changeUcsXAxis(ux.vec());
    if (uy.set) e->changeUcsYAxis(uy.vec());
    e->changeFrozenLayers(std::move(frozen));
  } else if (kind == kImage || kind == kWipeout) {
    auto* e = static_cast<OdDbRasterImage*>(&ent);
    std::vector<OdGePoint2d> clip;
    for (const DxfToken& t : own) {
      int c = t.code;
      if (c == 14 || c == 24) { addCoord(clip, c / 10 - 1, t); continue; }
      if (collect(t)) continue;
      switch (c) {
        case 90: e->changeClassVersion(int32(t)); break;
        case 340: e->changeImageDefId(ref(t)); break;
        case 360: e->changeReactorId(ref(t)); break;
        case 70: e->changeDisplayOptions(int32(t)); break;
        case 280: e->changeClipEnabled(integer(t) != 0); break;
        case 281: e->changeBrightness(int32(t)); break;
        case 282: e->changeContrast(int32(t)); break;
        case 283: e->changeFade(int32(t)); break;
        case 71: e->changeClipBoundaryType(int32(t)); break;
        case 290: e->changeClipInverted(integer(t) != 0); break;
        default: break;
      }
    }
    e->changeOrigin(p[0].pt());
    e->changeUVector(p[1].vec());
    e->changeVVector(p[2].vec());
    e->changeImageSize({p[3].v[0], p[3].v[1]});
    e->changeClipBoundary(std::move(clip));
  } else if (kind == kOle) {
    auto* e = static_cast<OdDbOle2Frame*>(&ent);
    std::vector<std::uint8_t> data;
    for (const DxfToken& t : own) {
      if (collect(t)) continue;
      switch (t.code) {
        case 70: e->changeOleVersion(int32(t)); break;
        case 3: e->changeDescription(str(t)); break;
        case 71: e->changeOleObjectType(int32(t)); break;
        case 72: e->changeTileModeDescriptor(int32(t)); break;
        case 310: appendBytes(data, t); break;
        default: break;
      }
    }
    e->changeUpperLeft(p[0].pt());
    e->changeLowerRight(p[1].pt());
    e->changeData(std::move(data));
  } else if (kind == kRegion || kind == k3dSolid || kind == kBody) {
    auto* e = static_cast<OdDbModelerGeometry*>(&ent);
    std::vector<OdAnsiString> lines;
    std::vector<std::uint8_t> sab;
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 70: e->changeModelerVersion(int32(t)); break;
        case 1: case 3: {
          // SAT text is stored with each printable character c as 159 - c.
          std::string_view s = raw(t);
          std::string line(s.size(), ' ');
          for (std::size_t k = 0; k < s.size(); ++k) {
            unsigned char ch = static_cast<unsigned char>(s[k]);
            line[k] = (ch == ' ') ? ' ' : static_cast<char>(159 - ch);
          }
          if (t.code == 3 && !lines.empty()) lines.back().str() += line;
          else lines.emplace_back(std::move(line));
          break;
        }
        case 2: e->changeUid(str(t)); break;
        case 350: e->changeHistoryId(ref(t)); break;
        case 310: appendBytes(sab, t); break;
        default: break;
      }
    }
    e->changeSatLines(std::move(lines));
    e->changeSabData(std::move(sab));
  } else if (kind == kMLeader) {
    auto* e = static_cast<OdDbMLeader*>(&ent);
    fillMLeader(*e, own);
  } else if (kind == kMesh) {
    fillMesh(static_cast<OdDbSubDMesh&>(ent), own);
  } else if (kind == kPdfUnderlay || kind == kDwfUnderlay || kind == kDgnUnderlay) {
    fillUnderlay(static_cast<OdDbUnderlayReference&>(ent), own);
  } else if (kind == kProxy) {
    auto* e = static_cast<OdDbProxyEntity*>(&ent);
    std::vector<std::uint8_t> graphics, data;
    std::vector<OdDbObjectId> ids;
    int phase = 0;  // 0 before the graphics size, 1 graphics, 2 data
    for (const DxfToken& t : own) {
      switch (t.code) {
        case 90: e->changeProxyClassId(int32(t)); break;
        case 91: e->changeApplicationClassId(int32(t)); break;
        case 92: case 160: phase = 1; break;
        case 93: case 161: phase = 2; break;
        case 310: appendBytes(phase == 2 ? data : graphics, t); break;
        case 330: case 340: case 350: case 360: ids.push_back(ref(t)); break;
        case 1: e->changeOriginalClassName(str(t)); break;
        default: break;
      }
    }
    if (!graphics.empty()) e->changeProxyGraphics(std::move(graphics));
    e->changeData(std::move(data));
    e->changeObjectIds(std::move(ids));
  }
}

}  // namespace dxfread
