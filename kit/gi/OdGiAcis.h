#pragma once
// ACIS modeler data: the SAT text of REGION, 3DSOLID and BODY entities, or its binary
// form (SAB), read into records of typed tokens; the edges of its bodies as wires and
// their faces as facets.
//
// A record is its type name ("edge", "straight-curve", ...) and its fields up to "#":
// pointers to other records by index, numbers, words (enumerations, strings) and the
// braces around sub-type data. Positions and vectors of the binary form come out as
// three numbers, as the text writes them, so that one reading of the fields serves both.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "OdGe.h"
#include "OdString.h"

struct OdGiAcisToken {
  enum Kind : std::uint8_t { kPtr, kNum, kWord, kOpen, kClose };
  Kind kind = kNum;
  double num = 0;    // kNum; kPtr: the record index, -1 for none
  std::string word;  // kWord
};

struct OdGiAcisRecord {
  std::string type;
  std::vector<OdGiAcisToken> tokens;
};

struct OdGiAcisData {
  int version = 0;  // the save version, 700 for 7.0
  std::vector<OdGiAcisRecord> records;
  bool truncated = false;  // stopped at the work bound or at data that did not read
};

// Bounds on the work one entity's data may cause.
struct OdGiAcisOptions {
  std::size_t maxTokens = 1'000'000;
  std::size_t maxPoints = 500'000;
};

OdGiAcisData odgiReadSat(const std::vector<OdAnsiString>& lines, const OdGiAcisOptions& o = {});
OdGiAcisData odgiReadSab(std::span<const std::uint8_t> bytes, const OdGiAcisOptions& o = {});

// An elliptic arc: centre + major cos t + minor sin t for t from t0 to t1 (t0 < t1).
struct OdGiAcisArc {
  OdGePoint3d centre;
  OdGeVector3d major, minor;
  double t0 = 0, t1 = 0;
};

// The edges of every body, in the entity's coordinates (the bodies' transforms applied).
struct OdGiAcisWire {
  std::vector<std::vector<OdGePoint3d>> polylines;  // straight edges and sampled splines
  std::vector<OdGiAcisArc> arcs;                    // circles and ellipses
  int edges = 0;      // edges found
  int skipped = 0;    // edges whose curve is of a kind not drawn or does not read
  bool truncated = false;
};

OdGiAcisWire odgiAcisWireframe(const OdGiAcisData& data, const OdGiAcisOptions& o = {});

// A piece of a face's surface for the shaded modes: a triangle or a quadrilateral.
struct OdGiAcisFacet {
  OdGePoint3d p[4];
  std::uint8_t n = 4;
  std::uint32_t face = 0;  // which face of the data it belongs to, counted from 1
  bool curved = false;     // of a curved surface: shaded smoothly with its neighbours
};

// The faces of every body cut into facets within their edge loops, in the entity's
// coordinates (the bodies' transforms applied).
struct OdGiAcisSurfaces {
  std::vector<OdGiAcisFacet> facets;
  int faces = 0;    // faces found
  int skipped = 0;  // faces whose surface is of a kind not filled or whose loops do not read
  bool truncated = false;
};

OdGiAcisSurfaces odgiAcisFaces(const OdGiAcisData& data, const OdGiAcisOptions& o = {});
