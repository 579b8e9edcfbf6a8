#pragma once
// The two directions one object layout runs through. A layout is written once as
//   template <class F> void fields(F& f, OdDbArc& a) { f.P3BD(DWG_P(a, Center)); ... }
// DwgInFiler reads each field from the object's streams and stores it; DwgOutFiler
// takes each field and writes it. A field is either a plain variable (read into or
// written from) or a property made by DWG_P (the object's query/change pair).
// Version conditions are written in the layout with f.v2000() and the like.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DwgBitWriter.h"
#include "DwgHeader.h"
#include "DwgStreams.h"
#include "OdCmColor.h"
#include "OdDbDatabase.h"

namespace zdwg {

template <class G, class S>
struct DwgProp {
  G get;
  S set;
};
template <class G, class S>
DwgProp<G, S> dwgProp(G g, S s) {
  return {std::move(g), std::move(s)};
}
// A data member of an object: its queryName and changeName.
#define DWG_P(obj, Name)                                                       \
  ::zdwg::dwgProp([&]() -> decltype(auto) { return (obj).query##Name(); }, \
                  [&](auto&& v_) { (obj).change##Name(std::forward<decltype(v_)>(v_)); })
// A boolean member: testName and changeName.
#define DWG_PB(obj, Name)                                       \
  ::zdwg::dwgProp([&]() -> bool { return (obj).test##Name(); }, \
                  [&](bool v_) { (obj).change##Name(v_); })

template <class T, class V>
inline void dwgPut(T& ref, V&& v) {
  ref = static_cast<T>(std::forward<V>(v));
}
template <class G, class S, class V>
inline void dwgPut(DwgProp<G, S>& p, V&& v) {
  p.set(std::forward<V>(v));
}
template <class T>
inline const T& dwgGet(T& ref) {
  return ref;
}
template <class G, class S>
inline decltype(auto) dwgGet(DwgProp<G, S>& p) {
  return p.get();
}

// Colours between the stored form and the database's.
DwgColor dwgColorOut(const OdCmColor& c);
// A lineweight in hundredths of a millimetre to its stored index (0..31).
int dwgLineweightIndex(int lw);

// Version tests shared by both directions.
class DwgFilerBase {
 public:
  explicit DwgFilerBase(DwgVer v) : m_ver(v) {}
  DwgVer version() const { return m_ver; }
  bool r13_14() const { return m_ver <= DwgVer::R14; }
  bool v2000() const { return m_ver >= DwgVer::R2000; }
  bool v2004() const { return m_ver >= DwgVer::R2004; }
  bool v2007() const { return m_ver >= DwgVer::R2007; }
  bool v2010() const { return m_ver >= DwgVer::R2010; }
  bool v2013() const { return m_ver >= DwgVer::R2013; }
  bool v2018() const { return m_ver >= DwgVer::R2018; }
  bool is(DwgVer v) const { return m_ver == v; }

 protected:
  DwgVer m_ver;
};

// The entities an object owns in a sequence (block, polyline, insert attributes): the
// first and last before R2004, the whole list from R2004 on, and the closing SEQEND.
struct DwgOwned {
  std::uint64_t first = 0, last = 0, seqend = 0;
  std::vector<std::uint64_t> items;
};

// Handle reference codes.
enum DwgRefCode : std::uint8_t { kSoftOwner = 2, kHardOwner = 3, kSoftPtr = 4, kHardPtr = 5 };

class DwgInFiler : public DwgFilerBase {
 public:
  static constexpr bool kReading = true;
  DwgInFiler(DwgStreams& st, OdDbDatabase& db) : DwgFilerBase(st.d.version()), m_st(st), m_db(&db) {}
  // Without a database: for sections that reference no objects.
  explicit DwgInFiler(DwgStreams& st) : DwgFilerBase(st.d.version()), m_st(st), m_db(nullptr) {}

  DwgStreams& streams() { return m_st; }
  DwgBitReader& data() { return m_st.d; }
  OdDbObjectId id(std::uint64_t h) { return h && m_db ? m_db->getOdDbObjectId(h, true) : OdDbObjectId(); }

  template <class R> void B(R&& r) { dwgPut(r, m_st.d.readB()); }
  template <class R> void BB(R&& r) { dwgPut(r, m_st.d.readBB()); }
  template <class R> void B3(R&& r) { dwgPut(r, m_st.d.read3B()); }
  template <class R> void Bits(R&& r, unsigned n) { dwgPut(r, m_st.d.readBits(n)); }
  template <class R> void BS(R&& r) { dwgPut(r, m_st.d.readBS()); }
  template <class R> void BL(R&& r) { dwgPut(r, m_st.d.readBL()); }
  template <class R> void BLL(R&& r) { dwgPut(r, m_st.d.readBLL()); }
  template <class R> void BD(R&& r) { dwgPut(r, m_st.d.readBD()); }
  template <class R> void RC(R&& r) { dwgPut(r, m_st.d.readRC()); }
  template <class R> void RS(R&& r) { dwgPut(r, m_st.d.readRS()); }
  template <class R> void RL(R&& r) { dwgPut(r, m_st.d.readRL()); }
  template <class R> void RD(R&& r) { dwgPut(r, m_st.d.readRD()); }
  template <class R> void DD(R&& r, double def) { dwgPut(r, m_st.d.readDD(def)); }
  template <class R> void BT(R&& r) { dwgPut(r, m_st.d.readBT()); }
  template <class R> void BE(R&& r) { dwgPut(r, m_st.d.readBE()); }
  template <class R> void P2RD(R&& r) { dwgPut(r, m_st.d.read2RD()); }
  template <class R> void P2BD(R&& r) { dwgPut(r, m_st.d.read2BD()); }
  template <class R> void P3BD(R&& r) { dwgPut(r, m_st.d.read3BD()); }
  template <class R> void P2DD(R&& r, const OdGePoint2d& def) { dwgPut(r, m_st.d.read2DD(def)); }
  template <class R> void P3DD(R&& r, const OdGePoint3d& def) { dwgPut(r, m_st.d.read3DD(def)); }
  // A vector stored as three BDs or two RDs.
  template <class R> void V3BD(R&& r) {
    OdGePoint3d p = m_st.d.read3BD();
    dwgPut(r, OdGeVector3d(p.x, p.y, p.z));
  }
  template <class R> void V2RD(R&& r) {
    OdGePoint2d p = m_st.d.read2RD();
    dwgPut(r, OdGeVector2d(p.x, p.y));
  }
  // Text in the string stream.
  template <class R> void T(R&& r) { dwgPut(r, m_st.T()); }
  // A colour: the database's colour, or the stored form.
  template <class R> void CMC(R&& r) { dwgPut(r, dwgColor(m_st.CMC())); }
  // A colour in the R2004 form whatever the version.
  template <class R> void CMCfull(R&& r) { dwgPut(r, dwgColor(m_st.CMC(true))); }
  void CMCraw(DwgColor& c) { c = m_st.CMC(); }
  void ENC(DwgColor& c) { c = m_st.d.readENC(); }
  // A reference to another object.
  template <class R> void H(R&& r, std::uint8_t /*code*/) { dwgPut(r, id(m_st.H())); }
  // A handle by value (for references to objects that may not be in the database).
  template <class R> void Hv(R&& r, std::uint8_t /*code*/) { dwgPut(r, m_st.H()); }
  // A handle stored in the data stream (not a reference).
  template <class R> void Hdata(R&& r) { dwgPut(r, m_st.d.readH().value); }
  // A handle the format stores last and reading does not need: left unread.
  template <class R> void Htail(R&&, std::uint8_t) {}
  // A handle in the data stream taken as it stands (an object's own, an application's).
  template <class R> void Hraw(R&& r, std::uint8_t /*code*/) { dwgPut(r, m_st.d.readH().value); }
  // An object's type.
  template <class R> void OT(R&& r) { dwgPut(r, m_st.d.readOT()); }
  // An object's size in bits (RL): where its data ends.
  void objectSize(std::uint64_t& bits, std::int64_t& /*at*/) { bits = static_cast<std::uint32_t>(m_st.d.readRL()); }
  void bytes(std::vector<std::uint8_t>& b, std::size_t n) {
    if (n > m_st.d.bitsLeft() / 8) dwgFail("data past the object");
    b.resize(n);
    m_st.d.readBytes(b.data(), n);
  }
  // A count whose items take at least minBitsEach bits each in r, checked against what is left.
  void count(int& n, std::int64_t stored, DwgBitReader& r, unsigned minBitsEach) {
    if (stored < 0 || (minBitsEach && static_cast<std::uint64_t>(stored) > r.bitsLeft() / minBitsEach))
      dwgFail("count past the data");
    n = static_cast<int>(stored);
  }
  void countBL(int& n, unsigned minBitsEach) { count(n, m_st.d.readBL(), m_st.d, minBitsEach); }
  void countBS(int& n, unsigned minBitsEach) { count(n, m_st.d.readBS(), m_st.d, minBitsEach); }
  // A count of handles that follow in the handle stream.
  void countHandlesBL(int& n) { count(n, m_st.d.readBL(), m_st.hdl(), 8); }
  // Fails when n handles cannot follow in the handle stream.
  void checkHandles(std::uint64_t n) {
    if (n > m_st.hdl().bitsLeft() / 8) dwgFail("handles past the data");
  }

 private:
  DwgStreams& m_st;
  OdDbDatabase* m_db;
};

// The streams of one object being written: data, strings (a stream of their own from
// R2007 on) and handles.
struct DwgOutStreams {
  explicit DwgOutStreams(DwgVer v, OdCodePageId cp) : d(v), s(v), h(v) {
    d.setCodePage(cp);
    s.setCodePage(cp);
    h.setCodePage(cp);
  }
  DwgBitWriter d, s, h;
  // Empties the streams for another object, keeping their memory.
  void reset(DwgVer v, OdCodePageId cp) {
    for (DwgBitWriter* w : {&d, &s, &h}) {
      w->clear();
      w->setVersion(v);
      w->setCodePage(cp);
    }
    inlineHandles = false;
  }
  // The header variables before R2007 keep their handles in line with the data.
  bool inlineHandles = false;
  bool splitStrings() const { return d.version() >= DwgVer::R2007; }
  DwgBitWriter& hdl() { return inlineHandles ? d : h; }
  DwgBitWriter& str() { return splitStrings() ? s : d; }
};

// How handles change on the way out: a map from the database's handles to the written
// ones; absent entries are kept.
using DwgHandleMap = std::unordered_map<std::uint64_t, std::uint64_t>;

class DwgOutFiler : public DwgFilerBase {
 public:
  static constexpr bool kReading = false;
  DwgOutFiler(DwgOutStreams& st, const DwgHandleMap* map = nullptr)
      : DwgFilerBase(st.d.version()), m_st(st), m_map(map) {}

  DwgOutStreams& streams() { return m_st; }
  DwgBitWriter& data() { return m_st.d; }
  // The handle straight from the id's stub: objects refer to several others each.
  std::uint64_t handleOf(const OdDbObjectId& id) const { return mapped(id.isNull() ? 0 : id.stub()->handle); }
  std::uint64_t mapped(std::uint64_t h) const {
    if (!m_map || !h || m_map->empty()) return h;
    auto it = m_map->find(h);
    return it == m_map->end() ? h : it->second;
  }

  template <class R> void B(R&& r) { m_st.d.writeB(static_cast<bool>(dwgGet(r))); }
  template <class R> void BB(R&& r) { m_st.d.writeBB(static_cast<unsigned>(dwgGet(r))); }
  template <class R> void B3(R&& r) { m_st.d.write3B(static_cast<unsigned>(dwgGet(r))); }
  template <class R> void Bits(R&& r, unsigned n) { m_st.d.writeBits(static_cast<std::uint32_t>(dwgGet(r)), n); }
  template <class R> void BS(R&& r) { m_st.d.writeBS(static_cast<std::int16_t>(dwgGet(r))); }
  template <class R> void BL(R&& r) { m_st.d.writeBL(static_cast<std::int32_t>(dwgGet(r))); }
  template <class R> void BLL(R&& r) { m_st.d.writeBLL(static_cast<std::uint64_t>(dwgGet(r))); }
  template <class R> void BD(R&& r) { m_st.d.writeBD(static_cast<double>(dwgGet(r))); }
  template <class R> void RC(R&& r) { m_st.d.writeRC(static_cast<std::uint8_t>(dwgGet(r))); }
  template <class R> void RS(R&& r) { m_st.d.writeRS(static_cast<std::int16_t>(dwgGet(r))); }
  template <class R> void RL(R&& r) { m_st.d.writeRL(static_cast<std::int32_t>(dwgGet(r))); }
  template <class R> void RD(R&& r) { m_st.d.writeRD(static_cast<double>(dwgGet(r))); }
  template <class R> void DD(R&& r, double def) { m_st.d.writeDD(static_cast<double>(dwgGet(r)), def); }
  template <class R> void BT(R&& r) { m_st.d.writeBT(static_cast<double>(dwgGet(r))); }
  template <class R> void BE(R&& r) { m_st.d.writeBE(dwgGet(r)); }
  template <class R> void P2RD(R&& r) { m_st.d.write2RD(dwgGet(r)); }
  template <class R> void P2BD(R&& r) { m_st.d.write2BD(dwgGet(r)); }
  template <class R> void P3BD(R&& r) { m_st.d.write3BD(dwgGet(r)); }
  template <class R> void P2DD(R&& r, const OdGePoint2d& def) { m_st.d.write2DD(dwgGet(r), def); }
  template <class R> void P3DD(R&& r, const OdGePoint3d& def) { m_st.d.write3DD(dwgGet(r), def); }
  template <class R> void V3BD(R&& r) {
    const OdGeVector3d& v = dwgGet(r);
    m_st.d.write3BD(OdGePoint3d(v.x, v.y, v.z));
  }
  template <class R> void V2RD(R&& r) {
    const OdGeVector2d& v = dwgGet(r);
    m_st.d.write2RD(OdGePoint2d(v.x, v.y));
  }
  template <class R> void T(R&& r) { m_st.str().writeTV(dwgGet(r)); }
  template <class R> void CMC(R&& r) { m_st.d.writeCMC(dwgColorOut(dwgGet(r)), m_st.str()); }
  template <class R> void CMCfull(R&& r) { m_st.d.writeCMC(dwgColorOut(dwgGet(r)), m_st.str(), true); }
  void CMCraw(DwgColor& c) { m_st.d.writeCMC(c, m_st.str()); }
  void ENC(DwgColor& c) { m_st.d.writeENC(c); }
  template <class R> void H(R&& r, std::uint8_t code) { m_st.hdl().writeH(code, handleOf(dwgGet(r))); }
  template <class R> void Hv(R&& r, std::uint8_t code) { m_st.hdl().writeH(code, mapped(dwgGet(r))); }
  template <class R> void Hdata(R&& r) { m_st.d.writeH(0, mapped(dwgGet(r))); }
  template <class R> void Htail(R&& r, std::uint8_t code) { Hv(r, code); }
  template <class R> void Hraw(R&& r, std::uint8_t code) { m_st.d.writeH(code, dwgGet(r)); }
  template <class R> void OT(R&& r) { m_st.d.writeOT(static_cast<unsigned>(dwgGet(r))); }
  // The size is known once the object is written: a place for it, filled in then (at).
  void objectSize(std::uint64_t& /*bits*/, std::int64_t& at) {
    at = static_cast<std::int64_t>(m_st.d.bitPos());
    m_st.d.writeRL(0);
  }
  void bytes(const std::vector<std::uint8_t>& b, std::size_t n) { m_st.d.writeBytes(b.data(), n); }
  void countBL(int& n, unsigned) { m_st.d.writeBL(n); }
  void countBS(int& n, unsigned) { m_st.d.writeBS(static_cast<std::int16_t>(n)); }
  void countHandlesBL(int& n) { m_st.d.writeBL(n); }
  void checkHandles(std::uint64_t) {}

 private:
  DwgOutStreams& m_st;
  const DwgHandleMap* m_map;
};

// A list after its BL count; items of at least minBits bits each.
template <class F, class T, class Item>
void layoutCountedList(F& f, std::vector<T>& list, unsigned minBits, Item item) {
  int n = static_cast<int>(list.size());
  f.countBL(n, minBits);
  if constexpr (F::kReading) list.resize(static_cast<std::size_t>(n));
  for (T& x : list) item(x);
}

// The owned sequence: its handles, after a count stored in the data from R2004 on.
// Some writers store a handle too many after an entity's common handles (a plot style
// its flags call by layer): when more handles are left than the entity's own `expected`,
// the surplus before them is passed over. Reading only; writers store none.
template <class F>
void skipSurplusHandles(F& f, std::uint64_t expected) {
  if constexpr (F::kReading) {
    if (!f.v2000()) return;
    DwgBitReader probe = f.streams().h;
    std::uint64_t left = 0;
    try {
      while (probe.bitsLeft() >= 8 && left <= expected + 4) {
        probe.readH();
        ++left;
      }
    } catch (const OdError&) {
      return;
    }
    // A few at most: more is not a surplus but a misreading, and is left as it is.
    if (left > expected && left <= expected + 4)
      for (std::uint64_t i = expected; i < left; ++i) f.streams().h.readH();
  }
}

template <class F>
void layoutOwnedHandles(F& f, DwgOwned& o, int count) {
  if (!f.v2004()) {
    f.Hv(o.first, kSoftPtr);
    f.Hv(o.last, kSoftPtr);
  } else {
    f.checkHandles(static_cast<std::uint64_t>(count));
    o.items.resize(static_cast<std::size_t>(count));
    for (auto& h : o.items) f.Hv(h, kHardOwner);
  }
  f.Hv(o.seqend, kHardOwner);
}

}  // namespace zdwg
