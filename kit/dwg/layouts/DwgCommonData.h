#pragma once
// The common data of an object and an entity between the database and its stored form
// (DwgCommon), written once for both ways: D is DwgCommonToDb (reading: the stored values
// go into the object) or DwgCommonFromDb (writing: the object's values are stored). Each
// field names its property and, where the stored form differs, the conversion each way.
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "DwgCommonLayouts.h"
#include "DwgHeader.h"
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"

namespace zdwg {

// The records a stored entity's mode and linetype flags stand for.
struct DwgCommonRefs {
  std::uint64_t modelSpace = 0, paperSpace = 0, ltByLayer = 0, ltByBlock = 0, ltContinuous = 0;
};

// Reading.
class DwgCommonToDb : public DwgFilerBase {
 public:
  static constexpr bool kReading = true;
  DwgCommonToDb(DwgVer v, OdDbDatabase& db) : DwgFilerBase(v), m_db(db) {}
  OdDbObjectId id(std::uint64_t h) const { return h ? m_db.getOdDbObjectId(h, true) : OdDbObjectId(); }
  // A reference to another object.
  template <class P> void ref(std::uint64_t& h, P&& p) { p.set(id(h)); }
  // A value, stored as toStored gives it and read back through toDb.
  template <class S, class P, class ToDb, class ToStored>
  void value(S& s, P&& p, ToDb toDb, ToStored) { p.set(toDb(s)); }
  template <class S, class P> void value(S& s, P&& p) { p.set(s); }

 private:
  OdDbDatabase& m_db;
};

// Writing.
class DwgCommonFromDb : public DwgFilerBase {
 public:
  static constexpr bool kReading = false;
  explicit DwgCommonFromDb(DwgOutFiler& f) : DwgFilerBase(f.version()), m_f(f) {}
  std::uint64_t handleOf(const OdDbObjectId& id) const { return m_f.handleOf(id); }
  template <class P> void ref(std::uint64_t& h, P&& p) { h = m_f.handleOf(p.get()); }
  template <class S, class P, class ToDb, class ToStored>
  void value(S& s, P&& p, ToDb, ToStored toStored) { s = toStored(p.get()); }
  template <class S, class P> void value(S& s, P&& p) { s = p.get(); }

 private:
  DwgOutFiler& m_f;
};

// What every object carries: its owner, reactors and extension dictionary.
template <class D>
void dwgObjectCommon(D& d, DwgCommon& c, OdDbObject& o) {
  d.ref(c.owner, dwgProp([&] { return o.queryOwnerId(); }, [&](const OdDbObjectId& id) {
          if (!id.isNull()) o.setOwnerId(id);
        }));
  if constexpr (D::kReading) {
    std::vector<OdDbObjectId> r;
    for (auto h : c.reactors)
      if (h) r.push_back(d.id(h));
    if (!r.empty()) o.changeReactors(std::move(r));
  } else {
    for (const auto& r : o.queryReactors()) c.reactors.push_back(d.handleOf(r));
    c.numReactors = static_cast<int>(c.reactors.size());
  }
  d.ref(c.xdic, dwgProp([&] { return o.queryExtensionDictionary(); }, [&](const OdDbObjectId& id) {
          if (!id.isNull()) o.changeExtensionDictionary(id);
        }));
  if constexpr (!D::kReading) c.xdicMissing = d.v2004() && c.xdic == 0;
}

// The linetype: from 2000 on a flag for the three the header names (0 by layer, 1 by
// block, 2 continuous) or 3 and the record; before, by layer or the record.
template <class D>
void dwgLinetypeCommon(D& d, DwgCommon& c, OdDbEntity* e, const DwgCommonRefs& refs) {
  const std::uint64_t byFlag[3] = {refs.ltByLayer, refs.ltByBlock, refs.ltContinuous};
  if constexpr (D::kReading) {
    if (!e) return;
    std::uint64_t lt = 0;
    if (d.r13_14()) lt = c.ltype;
    else if (c.ltFlags == 3) lt = c.ltype;
    else if (c.ltFlags == 1 || c.ltFlags == 2) lt = byFlag[c.ltFlags];
    if (lt || c.ltFlags == 3) e->changeLinetypeId(d.id(lt));
  } else {
    const std::uint64_t lt = e ? d.handleOf(e->queryLinetypeId()) : 0;
    if (d.r13_14()) {
      c.isByLayerLt = lt == 0 || lt == refs.ltByLayer;
      c.ltype = c.isByLayerLt ? 0 : lt;
      return;
    }
    c.ltFlags = 3;
    if (lt == 0) c.ltFlags = 0;
    else
      for (unsigned i = 0; i < 3 && c.ltFlags == 3; ++i)
        if (lt == byFlag[i]) c.ltFlags = i;
    c.ltype = c.ltFlags == 3 ? lt : 0;
  }
}

// What an entity carries (and the layer and space of the lines that begin and end blocks).
template <class D, class E>
void dwgEntityCommon(D& d, DwgCommon& c, E& e, const DwgCommonRefs& refs) {
  d.ref(c.layer, DWG_P(e, LayerId));
  constexpr bool kEntity = std::is_base_of_v<OdDbEntity, E>;
  OdDbEntity* ent = nullptr;
  if constexpr (kEntity) ent = &e;
  dwgLinetypeCommon(d, c, ent, refs);
  // Model and paper space entities say so instead of naming their owner.
  if constexpr (D::kReading) {
    if (c.entmode == 1) e.changePaperSpace(true);
  } else if (c.owner && c.owner == refs.modelSpace) {
    c.entmode = 2;
  } else {
    c.entmode = e.testPaperSpace() || (c.owner && c.owner == refs.paperSpace) ? 1 : 0;
  }
  if constexpr (kEntity) {
    d.value(c.ltScale, DWG_P(e, LinetypeScale));
    d.value(c.color, DWG_P(e, Color), dwgColor, dwgColorOut);
    // A transparency rides with the colour: 0 by layer, 1 by block, else 2 and the alpha.
    d.value(c.color, DWG_P(e, Transparency),
            [](const DwgColor& s) {
              OdCmTransparency t;
              if (!s.hasTransparency) return t;
              switch (s.transparency >> 24) {
                case 0: t.value = 0; break;
                case 1: t.value = 0x01000000u; break;
                default: t.value = 0x02000000u | (s.transparency & 0xFF); break;
              }
              return t;
            },
            [&](const OdCmTransparency& t) {
              DwgColor s = c.color;
              if (!t.isByLayer()) {
                s.hasTransparency = true;
                s.transparency = t.value;
              }
              return s;
            });
    d.value(c.psFlags, DWG_P(e, PlotStyleNameType), [](unsigned f) { return static_cast<int>(f & 3); },
            [](int t) { return static_cast<unsigned>(std::clamp(t, 0, 3)); });
    if (c.psFlags == 3) d.ref(c.plotStyle, DWG_P(e, PlotStyleNameId));
    d.ref(c.material, DWG_P(e, MaterialId));
    if constexpr (!D::kReading) c.matFlags = c.material ? 3 : 0;
    d.value(c.shadow, DWG_P(e, ShadowFlags));
    d.value(c.invisible, DWG_P(e, Visibility), [](int s) { return (s & 1) ? OdDb::kInvisible : OdDb::kVisible; },
            [](int v) { return v == OdDb::kInvisible ? 1 : 0; });
    // Lineweights came with 2000.
    d.value(c.lweight, DWG_P(e, LineWeight),
            [&](int s) { return d.v2000() ? dwgLineweight(s) : static_cast<int>(OdDb::kLnWtByLayer); },
            dwgLineweightIndex);
    if constexpr (D::kReading) {
      // Top-level entities of model and paper space name no owner in R13-R2000 files.
      if (!c.owner && c.entmode == 1) e.setOwnerId(d.id(refs.paperSpace));
      if (!c.owner && c.entmode == 2) e.setOwnerId(d.id(refs.modelSpace));
    }
  }
}

}  // namespace zdwg
