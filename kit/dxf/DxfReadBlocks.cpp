// Entity lists: the BLOCKS and ENTITIES sections.
#include <sys/mman.h>

#include "DxfReaderImpl.h"

namespace dxfread {

// ---------------------------------------------------------------------------
// Entity lists, blocks

void Reader::syncTables() {
  m_tables.block = m_db->queryBlockTableId();
  m_tables.layer = m_db->queryLayerTableId();
  m_tables.linetype = m_db->queryLinetypeTableId();
  m_tables.textStyle = m_db->queryTextStyleTableId();
  m_tables.view = m_db->queryViewTableId();
  m_tables.viewport = m_db->queryViewportTableId();
  m_tables.ucs = m_db->queryUCSTableId();
  m_tables.dimStyle = m_db->queryDimStyleTableId();
  m_tables.regApp = m_db->queryRegAppTableId();
}

// Entities keep nothing that points into the file: the pages read so far can be
// given back, so a large file does not stay in memory beside its database.
void Reader::releaseConsumed() {
  if (!m_releasable || !m_hasPeek || m_peek.text.data() == nullptr) return;
  const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(m_peek.text.data());
  if (p < m_base || p > m_base + m_size) return;
  std::size_t upTo = static_cast<std::size_t>(p - m_base);
  upTo = upTo > 64 ? upTo - 64 : 0;  // the group code line before the value
  const std::size_t page = 4096, chunk = 8u << 20;
  upTo -= upTo % page;
  if (upTo < m_released + chunk) return;
  ::madvise(const_cast<std::uint8_t*>(m_base) + m_released, upTo - m_released, MADV_DONTNEED);
  m_released = upTo;
}

void Reader::readEntityList(OdDbObjectId block, Toks& rec, const char* endName) {
  OdDbObjectPtr parent;  // the POLYLINE or INSERT whose VERTEX / ATTRIB records follow
  OdDbObjectId parentId;
  Kind parentKind = kUnknown;
  for (;;) {
    releaseConsumed();
    if (!readRecord(rec))
      throw OdError(eDxfSyntaxError, std::string("end of file inside an entity list (expected ") + endName + ")");
    std::string type = upperAscii(raw(rec[0]));
    Kind kind = kindOf(type);
    if (kind == kUnknown && (type == "ENDSEC" || type == "ENDBLK" || type == "BLOCK" || type == "EOF")) {
      if (type != endName) fail(rec[0], std::string(endName) + " expected, found " + type);
      return;
    }
    Common c;
    bool wantsAttribs = false;
    if (kind == kInsert)
      for (const DxfToken& t : rec)
        if (t.code == 66 && integer(t) != 0) wantsAttribs = true;
    OdDbEntityPtr e = readEntity(rec, c, type);
    OdString blockName = std::move(m_entityBlockName);
    m_entityBlockName = OdString();

    bool isChild = kind == kVertex || kind == kSeqEnd || kind == kAttrib;
    if (isChild) {
      auto* poly = parent && parentKind == kPolyline ? static_cast<OdDbOldPolylineBase*>(parent.get()) : nullptr;
      auto* insert = parent && parentKind == kInsert ? static_cast<OdDbBlockReference*>(parent.get()) : nullptr;
      // A stray VERTEX, ATTRIB or SEQEND belongs to nothing: dropped.
      if (kind == kVertex && !poly) continue;
      if (kind == kAttrib && !insert) continue;
      if (!poly && !insert) continue;
      c.owner = parentId;
      OdDbObjectId id = add(e, c);
      if (kind == kVertex) poly->editVertexIds().push_back(id);
      else if (kind == kAttrib) insert->editAttributeIds().push_back(id);
      else {
        if (poly) poly->changeSequenceEndId(id);
        else insert->changeSequenceEndId(id);
        parent.release();
        parentId = OdDbObjectId();
      }
      continue;
    }
    parent.release();
    parentId = OdDbObjectId();

    // The ENTITIES section holds model space and the current paper layout: an entity without
    // the paper-space flag is in model space whatever its owner handle says.
    OdDbObjectId owner = block;
    if (owner.isNull()) {
      if (!e->testPaperSpace()) owner = m_db->queryModelSpaceId();
      else if (c.owner.isResident() && dynamic_cast<OdDbBlockTableRecord*>(c.owner.stub()->object.get())) owner = c.owner;
      else owner = m_db->queryPaperSpaceId();
    }
    c.owner = owner;
    if (e->queryLayerId().isNull()) e->changeLayerId(layerByName("0"));
    OdDbObjectId id = add(e, c);
    static_cast<OdDbBlockTableRecord*>(owner.stub()->object.get())->appendEntityId(id);
    if (!blockName.isEmpty())
      m_pendingBlocks.push_back({id, std::move(blockName), kind == kDimension || kind == kArcDim || kind == kLargeRadialDim ? 1 : 0, {}});
    if (kind == kPolyline || (kind == kInsert && wantsAttribs)) {
      parent = e;
      parentId = id;
      parentKind = kind;
    }
  }
}

void Reader::readBlocks() {
  Toks rec;
  auto* bt = static_cast<OdDbSymbolTable*>(m_tables.block.stub()->object.get());
  for (;;) {
    if (!readRecord(rec)) throw OdError(eDxfSyntaxError, "end of file inside the BLOCKS section (expected ENDSEC)");
    std::string_view type = raw(rec[0]);
    if (type == "ENDSEC") return;
    if (type != "BLOCK") fail(rec[0], "BLOCK or ENDSEC expected, found '" + std::string(type.substr(0, 40)) + "'");
    Common c;
    Toks body;
    splitCommon(rec, c, body);
    OdString name;
    P3 base;
    int flags = 0;
    OdString path, desc;
    OdDbObjectId layer;
    bool paper = false;
    for (const DxfToken& t : body) {
      switch (t.code) {
        case 2: name = str(t); break;
        case 3: if (name.isEmpty()) name = str(t); break;
        case 70: flags = int32(t); break;
        case 10: case 20: case 30: setAxis(base, t); break;
        case 1: path = str(t); break;
        case 4: desc = str(t); break;
        case 8: layer = layerByName(raw(t)); break;
        case 67: paper = integer(t) != 0; break;
        default: break;
      }
    }
    if (name.isEmpty()) fail(rec[0], "block without a name");
    // The block record: the one the BLOCK names as owner, else the one of that name, else a new one.
    OdDbObjectId btrId;
    if (c.owner.isResident() && dynamic_cast<OdDbBlockTableRecord*>(c.owner.stub()->object.get())) btrId = c.owner;
    if (btrId.isNull()) btrId = blockByName(name);
    OdDbBlockTableRecord* btr;
    if (btrId.isNull()) {
      OdString n = name;
      if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
      else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
      auto rec2 = OdDbBlockTableRecord::createObject();
      rec2->changeName(n);
      rec2->setOwnerId(m_tables.block);
      btrId = m_db->addOdDbObject(rec2);
      bt->appendRecordId(btrId);
    }
    btr = dynamic_cast<OdDbBlockTableRecord*>(btrId.stub()->object.get());
    if (!btr) fail(rec[0], "block record expected for block '" + name.toUtf8() + "'");
    if (!btr->queryBlockBeginId().isNull() && btr->queryBlockBeginId().isResident()) {
      // The same block twice: the second definition is read into a block of its own.
      auto rec2 = OdDbBlockTableRecord::createObject();
      rec2->changeName(name);
      rec2->setOwnerId(m_tables.block);
      btrId = m_db->addOdDbObject(rec2);
      bt->appendRecordId(btrId);
      btr = rec2.get();
    }
    // The BLOCK's name wins over a different one in its record (converters leave "*U" names there).
    if (!btr->queryName().iEquals(name)) {
      OdString n = name;
      if (n.iEquals(u"$MODEL_SPACE")) n = u"*Model_Space";
      else if (n.iEquals(u"$PAPER_SPACE")) n = u"*Paper_Space";
      btr->changeName(n);
    }
    btr->changeOrigin(base.pt());
    btr->changeBlockFlags(flags);
    btr->changePathName(path);
    btr->changeComments(desc);
    auto begin = OdDbBlockBegin::createObject();
    begin->changeLayerId(layer.isNull() ? layerByName("0") : layer);
    begin->changePaperSpace(paper);
    c.owner = btrId;
    btr->changeBlockBeginId(add(begin, c));

    Toks endRec;
    readEntityList(btrId, endRec, "ENDBLK");
    Common ec;
    Toks ebody;
    splitCommon(endRec, ec, ebody);
    auto end = OdDbBlockEnd::createObject();
    end->changeLayerId(layerByName("0"));
    for (const DxfToken& t : ebody) {
      if (t.code == 8) end->changeLayerId(layerByName(raw(t)));
      else if (t.code == 67) end->changePaperSpace(integer(t) != 0);
    }
    ec.owner = btrId;
    btr->changeBlockEndId(add(end, ec));
  }
}

void Reader::readEntities() {
  Toks endRec;
  readEntityList(OdDbObjectId(), endRec, "ENDSEC");
}

}  // namespace dxfread
