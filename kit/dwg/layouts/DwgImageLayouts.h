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

// ACIS text is stored with its printable characters mirrored (0x9F - c).
inline void dwgMirrorSat(std::string& sat) {
  for (char& c : sat) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u <= 0x7E) c = static_cast<char>(0x9F - u);
  }
}

template <class F>
void layout(F& f, OdDbModelerGeometry& m) {
  bool empty = m.querySatLines().empty();
  f.B(empty);
  if (empty) return;
  bool unknown = false;
  f.B(unknown);
  // Written as SAT text, version 1.
  int version = 1;
  f.BS(version);
  if constexpr (F::kReading) {
    m.changeModelerVersion(version);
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
    // No wireframe and no silhouettes; the empty bit that closes the ACIS data.
    f.data().writeB(false);
    f.data().writeBL(0);
    f.data().writeB(true);
    if (f.v2007()) {
      f.data().writeBL(0);
      f.H(DWG_P(m, HistoryId), kSoftPtr);
    }
  }
}

}  // namespace zdwg
