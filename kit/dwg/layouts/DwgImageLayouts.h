#pragma once
// Stored layouts of raster images and wipeouts with their definition objects, OLE
// frames, and the ACIS entities (REGION, 3DSOLID, BODY).
#include "DwgFiler.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbRasterImage& img) {
  f.BL(DWG_P(img, ClassVersion));
  f.P3BD(DWG_P(img, Origin));
  f.V3BD(DWG_P(img, UVector));
  f.V3BD(DWG_P(img, VVector));
  f.V2RD(DWG_P(img, ImageSize));
  f.BS(DWG_P(img, DisplayOptions));
  f.B(DWG_PB(img, ClipEnabled));
  f.RC(DWG_P(img, Brightness));
  f.RC(DWG_P(img, Contrast));
  f.RC(DWG_P(img, Fade));
  if (f.v2010()) f.B(DWG_PB(img, ClipInverted));
  std::vector<OdGePoint2d> clip = img.queryClipBoundary();
  int type = img.queryClipBoundaryType();
  if constexpr (!F::kReading) {
    // A rectangle is two corners; anything else is written as a polygon.
    if (type == 1 && clip.size() != 2) type = 2;
    if (type != 1) type = 2;
  }
  f.BS(type);
  if (type == 1) {
    clip.resize(2);
    f.P2RD(clip[0]);
    f.P2RD(clip[1]);
  } else {
    int n = static_cast<int>(clip.size());
    f.countBL(n, 128);
    clip.resize(n);
    for (auto& p : clip) f.P2RD(p);
  }
  if constexpr (F::kReading) {
    img.changeClipBoundaryType(type);
    img.changeClipBoundary(std::move(clip));
  }
  f.H(DWG_P(img, ImageDefId), kHardPtr);
  f.H(DWG_P(img, ReactorId), kHardOwner);
}

template <class F>
void layout(F& f, OdDbRasterImageDef& i) {
  f.BL(DWG_P(i, ClassVersion));
  f.V2RD(DWG_P(i, Size));
  f.T(DWG_P(i, SourceFileName));
  f.B(DWG_PB(i, Loaded));
  f.RC(DWG_P(i, ResolutionUnits));
  f.V2RD(DWG_P(i, ResolutionMMPerPixel));
}

// The image a reactor serves is its owner.
template <class F>
void layout(F& f, OdDbRasterImageDefReactor& r) {
  f.BL(DWG_P(r, ClassVersion));
}

template <class F>
void layout(F& f, OdDbRasterVariables& r) {
  f.BL(DWG_P(r, ClassVersion));
  f.BS(DWG_P(r, ImageFrame));
  f.BS(DWG_P(r, ImageQuality));
  f.BS(DWG_P(r, Units));
}

template <class F>
void layout(F& f, OdDbOle2Frame& o) {
  f.BS(DWG_P(o, OleVersion));
  if (f.v2000()) f.BS(DWG_P(o, TileModeDescriptor));
  std::vector<std::uint8_t> data = o.queryData();
  int n = static_cast<int>(data.size());
  f.countBL(n, 8);
  f.bytes(data, static_cast<std::size_t>(n));
  if constexpr (F::kReading) o.changeData(std::move(data));
}

// ACIS text is stored with its printable characters mirrored (0x9F - c); a space stays a
// space (mirrored it would leave the printable range and not come back), and one stored
// mirrored (0x7F) reads as a space.
inline void dwgMirrorSat(std::string& sat) {
  for (char& c : sat) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u <= 0x7E) c = static_cast<char>(0x9F - u);
    else if (u == 0x7F) c = ' ';
  }
}

// What follows the ACIS data when writing: no wireframe and no silhouettes, the empty bit
// that closes the data, and from 2007 a 3D solid's history.
template <class F>
void dwgCloseModelerData(F& f, OdDbModelerGeometry& m) {
  f.data().writeB(false);
  f.data().writeBL(0);
  f.data().writeB(true);
  if (f.v2007()) {
    f.data().writeBL(0);
    if (dynamic_cast<OdDb3dSolid*>(&m)) f.H(DWG_P(m, HistoryId), kSoftPtr);
  }
}

// From 2007 a 3D solid's history follows the entity's own handles (regions and bodies of
// real files have none); the handles have a stream of their own, so it is found without
// reading the wireframes and silhouettes before it.
template <class F>
void dwgReadModelerHistory(F& f, OdDbModelerGeometry& m) {
  if (f.v2007() && dynamic_cast<OdDb3dSolid*>(&m) && f.streams().h.bitsLeft() >= 8) f.H(DWG_P(m, HistoryId), kSoftPtr);
}

// The end of ACIS binary data, which 2004 to 2010 files store after version 2 without a size.
inline constexpr char kDwgSabEnd[] = "End\x0E\x02of\x0E\x04" "ACIS\x0D\x04" "data";

// Whether writing loses the shape: binary data, which only 2004 and later files hold.
inline bool dwgModelerShapeLost(const OdDbModelerGeometry& m, bool v2004) {
  return m.querySatLines().empty() && !m.querySabData().empty() && !v2004;
}

template <class F>
void layout(F& f, OdDbModelerGeometry& m) {
  // SAT text is written as version 1; binary data (from 2004 files, or a later file's
  // data section) as version 2, which 2004 and later files hold.
  const bool sab = m.querySatLines().empty() && !m.querySabData().empty() && f.v2004();
  bool empty = m.querySatLines().empty() && !sab;
  f.B(empty);
  if (empty) return;
  bool unknown = false;
  f.B(unknown);
  int version = sab ? 2 : 1;
  f.BS(version);
  if constexpr (F::kReading) {
    m.changeModelerVersion(version);
    if (version == 2) {
      // Binary data is kept as read, up to and with its end mark.
      const std::string_view end(kDwgSabEnd, sizeof kDwgSabEnd - 1);
      std::string bytes;
      do {
        if (f.data().bitsLeft() < 8) return;  // no end mark: nothing is kept
        bytes.push_back(static_cast<char>(f.data().readRC()));
      } while (bytes.back() != end.back() || !bytes.ends_with(end));
      if (bytes.rfind("ACIS BinaryFile", 0) == 0) m.changeSabData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      dwgReadModelerHistory(f, m);
      return;
    }
    if (version != 1) return;
    std::string sat;
    for (;;) {
      std::uint32_t size = static_cast<std::uint32_t>(f.data().readBL());
      if (size == 0) break;
      if (size > f.data().bitsLeft() / 8) dwgFail("modeler data past the object");
      std::size_t at = sat.size();
      sat.resize(at + size);
      f.data().readBytes(sat.data() + at, size);
    }
    dwgMirrorSat(sat);
    for (char& c : sat)
      if (c == '\t') c = ' ';
    std::vector<OdAnsiString> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= sat.size(); ++i) {
      if (i == sat.size() || sat[i] == '\n' || sat[i] == '\r') {
        if (i > start) lines.emplace_back(sat.substr(start, i - start));
        start = i + 1;
      }
    }
    m.changeSatLines(std::move(lines));
    // What follows (wireframes, silhouettes) is not read.
    dwgReadModelerHistory(f, m);
  } else if (sab) {
    const std::vector<std::uint8_t>& data = m.querySabData();
    f.data().writeBytes(data.data(), data.size());
    dwgCloseModelerData(f, m);
  } else {
    std::string sat;
    for (const auto& l : m.querySatLines()) {
      sat += std::string(l.c_str());
      sat += '\n';
    }
    dwgMirrorSat(sat);
    for (std::size_t at = 0; at < sat.size(); at += 4096) {
      std::size_t n = std::min<std::size_t>(4096, sat.size() - at);
      f.data().writeBL(static_cast<std::int32_t>(n));
      f.data().writeBytes(sat.data() + at, n);
    }
    f.data().writeBL(0);
    dwgCloseModelerData(f, m);
  }
}

}  // namespace zdwg
