/*
 * Reads and writes the header variables with one template body for both directions. DwgHeaderIo
 * pairs a filer with the header variables. Each named accessor picks a starting value, passes it
 * through the filer, records the result under its name and a group code in extraVars when reading,
 * and returns it. Callers pass that result to keep, which copies it into a database member only
 * when reading. layoutHeader calls the section functions in the fixed order the file stores them;
 * each section tests version flags to add or skip variables. The reader stops after the line-type
 * handles, while the writer appends writeHeaderEnd.
 */
#pragma once
// Stored layout of the header variables. Each variable is kept by name in the
// database's extra variables (with its DXF group code) and, where the database has a
// member for it, there too; writing takes the member, else the named value, else the
// default a new drawing has.
#include <string>

#include "DwgFiler.h"
#include "DwgHeader.h"

namespace zdwg {

// Holds references to both the filer and the header variables, so both must outlive it. No state
// is kept beyond them.
template <class F>
class DwgHeaderIo {
 public:
  DwgHeaderIo(F& f, OdDbHeaderVars& hv) : m_f(f), m_hv(hv) {}
  F& filer() { return m_f; }
  // A variable the database keeps: set from what was read (writing leaves it as it is).
  template <class M, class V>
  void keep(M& member, const V& value) {
    if constexpr (F::kReading) member = value;
  }

  // Booleans are recorded with group code 70, the same as BS, and returned as a nonzero test.
  bool B(const char* name, bool dflt = false) {
    int v = namedInt(name, dflt);
    m_f.B(v);
    putI(name, 70, v);
    return v != 0;
  }
  // BS, BL and RC differ only in the filer call and in the group code recorded: 70, 90 and 280.
  int BS(const char* name, int dflt = 0) { return intVar(name, 70, dflt, [&](int& v) { m_f.BS(v); }); }
  int BL(const char* name, int dflt = 0) { return intVar(name, 90, dflt, [&](int& v) { m_f.BL(v); }); }
  int RC(const char* name, int dflt = 0) { return intVar(name, 280, dflt, [&](int& v) { m_f.RC(v); }); }
  double BD(const char* name, double dflt = 0.0) {
    double v = namedDouble(name, dflt);
    m_f.BD(v);
    // Reading replaces any earlier entry with a single group-40 double.
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makeDouble(40, v)};
    return v;
  }
  // When writing, a named point of point kind wins over the default; any other kind falls back to
  // the default.
  OdGePoint3d P3(const char* name, const OdGePoint3d& dflt = OdGePoint3d()) {
    OdGePoint3d v = namedPoint(name, dflt);
    m_f.P3BD(v);
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makePoint(10, v)};
    return v;
  }
  // The file holds two raw doubles. Extras store the point in 3D with z set to 0, and writing
  // reads back only x and y.
  OdGePoint2d P2(const char* name, const OdGePoint2d& dflt) {
    OdGePoint3d p = namedPoint(name, OdGePoint3d(dflt.x, dflt.y, 0));
    OdGePoint2d v(p.x, p.y);
    m_f.P2RD(v);
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makePoint(10, OdGePoint3d(v.x, v.y, 0))};
    return v;
  }
  // When writing, any named entry supplies the string. Reading records it under group code 1.
  OdString TV(const char* name, const OdString& dflt = OdString()) {
    OdString v = dflt;
    if constexpr (!F::kReading)
      if (const OdResBuf* r = named(name)) v = r->getString();
    m_f.T(v);
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makeString(1, v)};
    return v;
  }
  // Unlike the numeric accessors, a non-null default wins here. The named entry is consulted only
  // when the default handle is null.
  OdDbObjectId HN(const char* name, const OdDbObjectId& dflt = OdDbObjectId()) {
    OdDbObjectId v = dflt;
    if constexpr (!F::kReading)
      if (v.isNull())
        if (const OdResBuf* r = named(name)) v = r->getObjectId();
    m_f.H(v, kHardPtr);
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makeObjectId(340, v)};
    return v;
  }
  // A Julian date is split into a day number and milliseconds rounded to the nearest millisecond.
  // For 2459000.75 the day is 2459000 and the ms value is 0.75×86400000 = 64800000, which rebuilds
  // to 2459000.75.
  double julian(const char* name, double dflt = 0.0) {
    double v = namedDouble(name, dflt);
    int day = static_cast<int>(v), ms = static_cast<int>((v - day) * 86400000.0 + 0.5);
    m_f.BL(day);
    m_f.BL(ms);
    v = day + ms / 86400000.0;
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makeDouble(40, v)};
    return v;
  }
  // The colour comes only from the default, never from extras. Reading records just its colour
  // index under 62.
  OdCmColor CMC(const char* name, const OdCmColor& dflt) {
    OdCmColor c = dflt;
    m_f.CMC(c);
    putI(name, 62, c.queryColorIndex());
    return c;
  }
  // Recording happens only when reading; when writing the call is empty.
  void putI(const char* name, int code, std::int64_t v) {
    if constexpr (F::kReading) m_hv.extraVars[OdString(name)] = {OdResBuf::makeInt(code, v)};
  }
  // Returns the first buffer of the named entry, or null when the name is absent or its list is
  // empty.
  const OdResBuf* named(const char* name) const {
    auto it = m_hv.extraVars.find(OdString(name));
    return it == m_hv.extraVars.end() || it->second.empty() ? nullptr : &it->second.front();
  }
  // Reading always returns the default. When writing, an entry of any other kind, such as a double
  // stored under an int name, also yields the default.
  int namedInt(const char* name, int dflt) const {
    if constexpr (F::kReading) return dflt;
    const OdResBuf* r = named(name);
    return r && r->kind() == OdResBuf::kInt ? static_cast<int>(r->getInt()) : dflt;
  }
  double namedDouble(const char* name, double dflt) const {
    if constexpr (F::kReading) return dflt;
    const OdResBuf* r = named(name);
    return r && r->kind() == OdResBuf::kDouble ? r->getDouble() : dflt;
  }
  OdGePoint3d namedPoint(const char* name, const OdGePoint3d& dflt) const {
    if constexpr (F::kReading) return dflt;
    const OdResBuf* r = named(name);
    return r && r->kind() == OdResBuf::kPoint ? r->getPoint3d() : dflt;
  }

 private:
  // Shared body of BS, BL and RC; io is the filer call for the matching width.
  template <class Io>
  int intVar(const char* name, int code, int dflt, Io io) {
    int v = namedInt(name, dflt);
    io(v);
    putI(name, code, v);
    return v;
  }
  F& m_f;
  OdDbHeaderVars& m_hv;
};

// Paper space and model space store the same run of variables, the paper-space
// names with a leading "P".
template <class F>
void layoutHeaderSpace(DwgHeaderIo<F>& io, OdDbHeaderVars& hv, bool paper) {
  // Called twice by layoutHeader, paper space first. The name prefix and the member pair both
  // follow the paper flag.
  F& f = io.filer();
  const std::string pre = paper ? "P" : "";
  auto n = [&](const char* name) { return pre + name; };
  // Each line passes the current member as the default and keeps the result in that same member,
  // so writing sends the member unless extras hold a value of matching kind.
  io.keep(paper ? hv.pinsBase : hv.insBase, io.P3(n("INSBASE").c_str(), paper ? hv.pinsBase : hv.insBase));
  io.keep(paper ? hv.pextMin : hv.extMin, io.P3(n("EXTMIN").c_str(), paper ? hv.pextMin : hv.extMin));
  io.keep(paper ? hv.pextMax : hv.extMax, io.P3(n("EXTMAX").c_str(), paper ? hv.pextMax : hv.extMax));
  io.keep(paper ? hv.plimMin : hv.limMin, io.P2(n("LIMMIN").c_str(), paper ? hv.plimMin : hv.limMin));
  io.keep(paper ? hv.plimMax : hv.limMax, io.P2(n("LIMMAX").c_str(), paper ? hv.plimMax : hv.limMax));
  io.keep(paper ? hv.pelevation : hv.elevation, io.BD(n("ELEVATION").c_str(), paper ? hv.pelevation : hv.elevation));
  io.keep(paper ? hv.pucsOrg : hv.ucsOrg, io.P3(n("UCSORG").c_str(), paper ? hv.pucsOrg : hv.ucsOrg));
  const OdGeVector3d& xd = paper ? hv.pucsXDir : hv.ucsXDir;
  const OdGeVector3d& yd = paper ? hv.pucsYDir : hv.ucsYDir;
  // The UCS directions pass through as points and are turned back into vectors before being kept.
  OdGePoint3d x = io.P3(n("UCSXDIR").c_str(), OdGePoint3d(xd.x, xd.y, xd.z));
  OdGePoint3d y = io.P3(n("UCSYDIR").c_str(), OdGePoint3d(yd.x, yd.y, yd.z));
  io.keep(paper ? hv.pucsXDir : hv.ucsXDir, OdGeVector3d(x.x, x.y, x.z));
  io.keep(paper ? hv.pucsYDir : hv.ucsYDir, OdGeVector3d(y.x, y.y, y.z));
  io.keep(paper ? hv.pucsName : hv.ucsName, io.HN(n("UCSNAME").c_str(), paper ? hv.pucsName : hv.ucsName));
  // These 2000+ values live only in extras. The six origins are named UCSORG plus the side, with
  // "P" in front for paper space, e.g. PUCSORGTOP.
  if (f.v2000()) {
    io.HN(n("UCSORTHOREF").c_str());
    io.BS(n("UCSORTHOVIEW").c_str());
    io.HN(n("UCSBASE").c_str());
    for (const char* side : {"TOP", "BOTTOM", "LEFT", "RIGHT", "FRONT", "BACK"}) io.P3(n((std::string("UCSORG") + side).c_str()).c_str());
  }
}

// The handles of the tables and dictionaries the header names.
struct DwgHeaderRefs {
  // The four dictionary handles start at 0.
  DwgHeaderHandles h;
  std::uint64_t dictAcadMaterial = 0, dictAcadColor = 0, dictVisualStyle = 0, dictAcadMLeaderStyle = 0;
};

// The versions a reader needs, values of no known meaning and, before 2004, the current
// viewport.
template <class F>
void layoutHeaderStart(F& f, OdDbHeaderVars& hv, DwgHeaderIo<F>& io) {
  // The first values of the header. Only the 2004+ check and the viewport handle affect the
  // database.
  const bool r13_14 = f.r13_14(), r2004 = f.v2004();
  if (f.v2013()) {
    std::uint64_t required = 0;
    // Present in 2013+ files: a 64-bit value recorded under group code 160.
    f.BLL(required);
    io.putI("REQUIREDVERSIONS", 160, static_cast<std::int64_t>(required));
  }
  // Four doubles, four strings and two longs are written with these fixed values and read then
  // discarded. The one string variable is reused for all four.
  double unknownD[4] = {412148564080.0, 1.0, 1.0, 1.0};
  for (double& d : unknownD) f.BD(d);
  OdString unknownT;
  for (int i = 0; i < 4; ++i) f.T(unknownT);
  int unknownL[2] = {24, 0};
  f.BL(unknownL[0]);
  f.BL(unknownL[1]);
  int unknownS = 0;
  // An extra short appears only in R13/R14 files.
  if (r13_14) f.BS(unknownS);
  if (!r2004) {
    // Before 2004 the current viewport is a hard pointer kept in currentViewportId.
    OdDbObjectId vp = hv.currentViewportId;
    f.H(vp, kHardPtr);
    io.keep(hv.currentViewportId, vp);
  }
}

// Switches and modes: flags, then short values.
template <class F>
void layoutHeaderModes(DwgHeaderIo<F>& io, OdDbHeaderVars& hv) {
  // The order is fixed by the file; the R13/R14-only flags are inserted at their positions and
  // skipped otherwise.
  F& f = io.filer();
  const bool r13_14 = f.r13_14(), r2004 = f.v2004();
  io.B("DIMASO", true);
  io.B("DIMSHO", true);
  if (r13_14) io.B("DIMSAV");
  io.B("PLINEGEN");
  io.B("ORTHOMODE");
  io.B("REGENMODE", true);
  io.keep(hv.fillmode, io.B("FILLMODE", hv.fillmode));
  io.keep(hv.qtextmode, io.B("QTEXTMODE", hv.qtextmode));
  io.keep(hv.psltscale, io.B("PSLTSCALE", hv.psltscale));
  io.B("LIMCHECK");
  if (r13_14) io.B("BLIPMODE");
  bool undocumented = false;
  // A 2004+ bit with no name, written false and dropped on read.
  if (r2004) f.B(undocumented);
  io.B("USRTIMER", true);
  io.B("SKPOLY");
  io.keep(hv.angdir, io.B("ANGDIR", hv.angdir));
  io.B("SPLFRAME");
  if (r13_14) {
    io.B("ATTREQ", true);
    io.B("ATTDIA");
  }
  io.keep(hv.mirrtext, io.B("MIRRTEXT", hv.mirrtext));
  io.B("WORLDVIEW", true);
  if (r13_14) io.B("WIREFRAME");
  io.keep(hv.tileMode, io.B("TILEMODE", hv.tileMode));
  io.B("PLIMCHECK");
  io.B("VISRETAIN", true);
  if (r13_14) io.B("DELOBJ", true);
  io.B("DISPSILH");
  io.B("PELLIPSE");
  io.BS("PROXYGRAPHICS", 1);
  if (r13_14) io.BS("DRAGMODE", 2);
  io.BS("TREEDEPTH", 3020);
  io.keep(hv.lunits, io.BS("LUNITS", hv.lunits));
  io.keep(hv.luprec, io.BS("LUPREC", hv.luprec));
  io.keep(hv.aunits, io.BS("AUNITS", hv.aunits));
  io.keep(hv.auprec, io.BS("AUPREC", hv.auprec));
  if (r13_14) io.BS("OSMODE", 37);
  io.BS("ATTMODE", 1);
  if (r13_14) io.BS("COORDS", 1);
  io.keep(hv.pdmode, io.BS("PDMODE", hv.pdmode));
  if (r13_14) io.BS("PICKSTYLE", 1);
}

// Counts, sizes and scales, and the menu.
template <class F>
void layoutHeaderSizes(DwgHeaderIo<F>& io, OdDbHeaderVars& hv) {
  F& f = io.filer();
  const bool r2004 = f.v2004(), r2007 = f.v2007();
  int unknownL3[3] = {0, 0, 0};
  // Three 2004+ longs, written as 0 and dropped on read.
  if (r2004)
    for (int& x : unknownL3) f.BL(x);
  for (const char* name : {"USERI1", "USERI2", "USERI3", "USERI4", "USERI5"}) io.BS(name);
  io.BS("SPLINESEGS", 8);
  io.BS("SURFU", 6);
  io.BS("SURFV", 6);
  io.BS("SURFTYPE", 6);
  io.BS("SURFTAB1", 6);
  io.BS("SURFTAB2", 6);
  io.BS("SPLINETYPE", 6);
  io.BS("SHADEDGE", 3);
  io.BS("SHADEDIF", 70);
  io.BS("UNITMODE");
  io.BS("MAXACTVP", 64);
  io.BS("ISOLINES", 4);
  io.BS("CMLJUST");
  io.BS("TEXTQLTY", 50);
  io.keep(hv.ltscale, io.BD("LTSCALE", hv.ltscale));
  io.keep(hv.textsize, io.BD("TEXTSIZE", hv.textsize));
  io.BD("TRACEWID", 0.05);
  io.BD("SKETCHINC", 0.1);
  io.BD("FILLETRAD");
  io.keep(hv.thickness, io.BD("THICKNESS", hv.thickness));
  io.keep(hv.angbase, io.BD("ANGBASE", hv.angbase));
  io.keep(hv.pdsize, io.BD("PDSIZE", hv.pdsize));
  io.BD("PLINEWID");
  for (const char* name : {"USERR1", "USERR2", "USERR3", "USERR4", "USERR5"}) io.BD(name);
  io.BD("CHAMFERA");
  io.BD("CHAMFERB");
  io.BD("CHAMFERC");
  io.BD("CHAMFERD");
  io.BD("FACETRES", 0.5);
  io.BD("CMLSCALE", 1.0);
  io.keep(hv.celtscale, io.BD("CELTSCALE", hv.celtscale));
  // Files before 2007 store the menu name, defaulting to "acad" when writing.
  if (!r2007) io.TV("MENU", OdString(u"acad"));
}

// Dates and times, the current colour and records, and the handle seed.
template <class F>
void layoutHeaderCurrent(DwgHeaderIo<F>& io, OdDbHeaderVars& hv) {
  F& f = io.filer();
  const bool r2000 = f.v2000(), r2004 = f.v2004(), r2007 = f.v2007();
  int unknownL3[3] = {0, 0, 0};
  io.keep(hv.tdcreate, io.julian("TDCREATE", hv.tdcreate));
  io.keep(hv.tdupdate, io.julian("TDUPDATE", hv.tdupdate));
  // Three 2004+ longs between the dates, written as 0 and dropped on read.
  if (r2004)
    for (int& x : unknownL3) f.BL(x);
  io.julian("TDINDWG");
  io.julian("TDUSRTIMER");
  io.keep(hv.cecolor, io.CMC("CECOLOR", hv.cecolor));
  // The handle seed sits in the data stream.
  std::uint64_t seed = hv.handseed.value();
  // The seed passes through as a raw number and is rebuilt as an OdDbHandle when kept.
  f.Hdata(seed);
  io.keep(hv.handseed, OdDbHandle(seed));
  io.keep(hv.clayer, io.HN("CLAYER", hv.clayer));
  io.keep(hv.textstyle, io.HN("TEXTSTYLE", hv.textstyle));
  io.keep(hv.celtype, io.HN("CELTYPE", hv.celtype));
  // CMATERIAL (2007+) and PSVPSCALE (2000+) are kept only in extras.
  if (r2007) io.HN("CMATERIAL");
  io.keep(hv.dimstyle, io.HN("DIMSTYLE", hv.dimstyle));
  io.keep(hv.cmlstyle, io.HN("CMLSTYLE", hv.cmlstyle));
  if (r2000) io.BD("PSVPSCALE");
}

// The dimension variables, in the order of each version.
template <class F>
void layoutHeaderDimensions(DwgHeaderIo<F>& io, OdDbHeaderVars& hv) {
  F& f = io.filer();
  const bool r13_14 = f.r13_14(), r2000 = f.v2000(), r2007 = f.v2007(), r2010 = f.v2010();
  // The R13/R14 block and the 2000+ blocks below carry many of the same names at different places
  // in the stream. Each is recorded by name, so extras end up the same whichever layout was read.
  if (r2000) {
    io.TV("DIMPOST");
    io.TV("DIMAPOST");
  }
  if (r13_14) {
    for (const char* name : {"DIMTOL", "DIMLIM"}) io.B(name);
    io.B("DIMTIH", true);
    io.B("DIMTOH", true);
    for (const char* name : {"DIMSE1", "DIMSE2", "DIMALT", "DIMTOFL", "DIMSAH", "DIMTIX", "DIMSOXD"}) io.B(name);
    io.RC("DIMALTD", 2);
    io.RC("DIMZIN");
    io.B("DIMSD1");
    io.B("DIMSD2");
    io.RC("DIMTOLJ", 1);
    io.RC("DIMJUST");
    io.RC("DIMFIT", 3);
    io.B("DIMUPT");
    io.RC("DIMTZIN");
    io.RC("DIMALTZ");
    io.RC("DIMALTTZ");
    io.RC("DIMTAD");
    io.BS("DIMUNIT", 2);
    io.BS("DIMAUNIT");
    io.BS("DIMDEC", 4);
    io.BS("DIMTDEC", 4);
    io.BS("DIMALTU", 2);
    io.BS("DIMALTTD", 2);
    io.HN("DIMTXSTY");
  }
  io.keep(hv.dimscale, io.BD("DIMSCALE", hv.dimscale));
  io.BD("DIMASZ", 0.18);
  io.BD("DIMEXO", 0.0625);
  io.BD("DIMDLI", 0.38);
  io.BD("DIMEXE", 0.18);
  io.BD("DIMRND");
  io.BD("DIMDLE");
  io.BD("DIMTP");
  io.BD("DIMTM");
  if (r2007) {
    io.BD("DIMFXL", 1.0);
    // The default jog angle is π/4, i.e. 45 degrees.
    io.BD("DIMJOGANG", 0.7853981633974483);
    io.BS("DIMTFILL");
    io.CMC("DIMTFILLCLR", OdCmColor::byBlock());
  }
  if (r2000) {
    io.B("DIMTOL");
    io.B("DIMLIM");
    io.B("DIMTIH", true);
    io.B("DIMTOH", true);
    io.B("DIMSE1");
    io.B("DIMSE2");
    io.BS("DIMTAD");
    io.BS("DIMZIN");
    io.BS("DIMAZIN");
  }
  if (r2007) io.BS("DIMARCSYM");
  io.BD("DIMTXT", 0.18);
  io.BD("DIMCEN", 0.09);
  io.BD("DIMTSZ");
  io.BD("DIMALTF", 25.4);
  io.BD("DIMLFAC", 1.0);
  io.BD("DIMTVP");
  io.BD("DIMTFAC", 1.0);
  io.BD("DIMGAP", 0.09);
  if (r13_14) {
    for (const char* name : {"DIMPOST", "DIMAPOST", "DIMBLK", "DIMBLK1", "DIMBLK2"}) io.TV(name);
  }
  if (r2000) {
    io.BD("DIMALTRND");
    io.B("DIMALT");
    io.BS("DIMALTD", 2);
    io.B("DIMTOFL");
    io.B("DIMSAH");
    io.B("DIMTIX");
    io.B("DIMSOXD");
  }
  io.CMC("DIMCLRD", OdCmColor::byBlock());
  io.CMC("DIMCLRE", OdCmColor::byBlock());
  io.CMC("DIMCLRT", OdCmColor::byBlock());
  if (r2000) {
    io.BS("DIMADEC");
    io.BS("DIMDEC", 4);
    io.BS("DIMTDEC", 4);
    io.BS("DIMALTU", 2);
    io.BS("DIMALTTD", 2);
    io.BS("DIMAUNIT");
    io.BS("DIMFRAC");
    io.BS("DIMLUNIT", 2);
    // The decimal separator is stored as the character code of '.'.
    io.BS("DIMDSEP", '.');
    io.BS("DIMTMOVE");
    io.BS("DIMJUST");
    io.B("DIMSD1");
    io.B("DIMSD2");
    io.BS("DIMTOLJ", 1);
    io.BS("DIMTZIN");
    io.BS("DIMALTZ");
    io.BS("DIMALTTZ");
    io.B("DIMUPT");
    io.BS("DIMATFIT", 3);
  }
  if (r2007) io.B("DIMFXLON");
  if (r2010) {
    io.B("DIMTXTDIRECTION");
    io.BD("DIMALTMZF", 100.0);
    io.TV("DIMALTMZS");
    io.BD("DIMMZF", 100.0);
    io.TV("DIMMZS");
  }
  if (r2000) {
    for (const char* name : {"DIMTXSTY", "DIMLDRBLK", "DIMBLK", "DIMBLK1", "DIMBLK2"}) io.HN(name);
  }
  if (r2007) {
    for (const char* name : {"DIMLTYPE", "DIMLTEX1", "DIMLTEX2"}) io.HN(name);
  }
  if (r2000) {
    // Both lineweights default to -2.
    io.BS("DIMLWD", -2);
    io.BS("DIMLWE", -2);
  }
}

// The control objects and dictionaries, with the text-stack and hyperlink settings between.
template <class F>
void layoutHeaderTables(DwgHeaderIo<F>& io, DwgHeaderHandles& out) {
  F& f = io.filer();
  const bool r2000 = f.v2000(), r2004 = f.v2004(), r2007 = f.v2007(), r2013 = f.v2013();
  // The nine control-object handles are raw values, in this fixed order, and go into out rather
  // than into extras.
  for (std::uint64_t* h : {&out.blockCtrl, &out.layerCtrl, &out.styleCtrl, &out.ltypeCtrl, &out.viewCtrl, &out.ucsCtrl,
                           &out.vportCtrl, &out.appidCtrl, &out.dimstyleCtrl})
    f.Hv(*h, kHardOwner);
  // The viewport-entity header control exists only before 2004.
  if (!r2004) f.Hv(out.vpEntHdrCtrl, kHardOwner);
  f.Hv(out.groupDict, kHardPtr);
  f.Hv(out.mlstyleDict, kHardPtr);
  f.Hv(out.namedObjects, kHardOwner);
  if (r2000) {
    io.BS("TSTACKALIGN", 1);
    io.BS("TSTACKSIZE", 70);
    io.TV("HYPERLINKBASE");
    io.TV("STYLESHEET");
    f.Hv(out.layoutDict, kHardPtr);
    f.Hv(out.plotSettingsDict, kHardPtr);
    f.Hv(out.plotStyleDict, kHardPtr);
  }
  // The dictionaries DwgHeaderHandles has no field for are written as 0. On read they land in this
  // scratch value and are dropped.
  std::uint64_t none = 0;
  if (r2004) {
    f.Hv(none, kHardPtr);  // materials dictionary
    f.Hv(none, kHardPtr);  // colours dictionary
  }
  if (r2007) f.Hv(none, kHardPtr);  // visual styles dictionary
  // 2013+ files add one more hard pointer, also written as 0 and dropped.
  if (r2013) f.Hv(none, kHardPtr);
}

// Lineweight and plot-style flags, units, identifiers and display settings.
template <class F>
void layoutHeaderDrawing(DwgHeaderIo<F>& io, OdDbHeaderVars& hv) {
  F& f = io.filer();
  const bool r2000 = f.v2000(), r2004 = f.v2004();
  if (r2000) {
    // The flags pack bits 0-4 as the lineweight index, 5-6 as ENDCAPS and 7-8 as JOINSTYLE. 0x200
    // is set when lineweight display is off, 0x400 when XEDIT is 0, 0x800 when EXTNAMES is on,
    // 0x2000 for pstylemode and 0x4000 for OLESTARTUP. For example, index 5 with display on and
    // XEDIT and EXTNAMES both 1 packs to 0x805.
    int flags = 0;
    if constexpr (!F::kReading) {
      const int pstyle = hv.pstylemode ? 0x2000 : 0;
      flags = (dwgLineweightIndex(hv.celweight) & 0x1F) | ((io.namedInt("ENDCAPS", 0) & 3) << 5) |
              ((io.namedInt("JOINSTYLE", 0) & 3) << 7) | (hv.lwdisplay ? 0 : 0x200) |
              (io.namedInt("XEDIT", 1) ? 0 : 0x400) | (io.namedInt("EXTNAMES", 1) ? 0x800 : 0) | pstyle |
              (io.namedInt("OLESTARTUP", 0) ? 0x4000 : 0);
    }
    f.BL(flags);
    // Unpacking the example 0x805 gives lineweight index 5, LWDISPLAY 1, XEDIT 1, EXTNAMES 1 and
    // every other value 0.
    if constexpr (F::kReading) {
      std::uint32_t u = static_cast<std::uint32_t>(flags);
      hv.celweight = dwgLineweight(u & 0x1F);
      io.putI("CELWEIGHT", 370, hv.celweight);
      io.putI("ENDCAPS", 280, (u & 0x60) >> 5);
      io.putI("JOINSTYLE", 280, (u & 0x180) >> 7);
      hv.lwdisplay = (u & 0x200) ? 0 : 1;
      io.putI("LWDISPLAY", 290, hv.lwdisplay);
      io.putI("XEDIT", 290, (u & 0x400) ? 0 : 1);
      io.putI("EXTNAMES", 290, (u & 0x800) ? 1 : 0);
      hv.pstylemode = (u & 0x2000) != 0;
      io.putI("PSTYLEMODE", 290, hv.pstylemode);
      io.putI("OLESTARTUP", 290, (u & 0x4000) ? 1 : 0);
    }
    io.keep(hv.insunits, io.BS("INSUNITS", hv.insunits));
    int cepsn = io.BS("CEPSNTYPE");
    // A plot-style handle follows only when CEPSNTYPE is 3.
    if (cepsn == 3) io.HN("CEPSNID");
    io.keep(hv.fingerprintGuid, io.TV("FINGERPRINTGUID", hv.fingerprintGuid));
    io.keep(hv.versionGuid, io.TV("VERSIONGUID", hv.versionGuid));
  }
  if (r2004) {
    io.RC("SORTENTS", 127);
    io.RC("INDEXCTL");
    io.RC("HIDETEXT", 1);
    io.RC("XCLIPFRAME");
    io.RC("DIMASSOC", 2);
    io.RC("HALOGAP");
    io.BS("OBSCUREDCOLOR", 257);
    io.BS("INTERSECTIONCOLOR", 257);
    io.RC("OBSCUREDLTYPE");
    io.RC("INTERSECTIONDISPLAY");
    io.TV("PROJECTNAME");
  }
}

// The 2007 camera and lighting variables and the closing values, as a new drawing has
// them (the reader stops before them: it needs none).
template <class F>
void writeHeaderEnd(F& f) {
  // Writes straight to the data stream with fixed values, so nothing here is recorded in extras.
  // Only layoutHeader's write path calls it.
  std::uint64_t none = 0;
  const bool r2007 = f.v2007();
  if (r2007) {
    auto& d = f.data();
    d.writeB(false);  // CAMERADISPLAY
    d.writeBL(0);
    d.writeBL(0);
    d.writeBD(0.0);
    d.writeBD(2.0);    // STEPSPERSEC
    d.writeBD(6.0);    // STEPSIZE
    d.writeBD(2.0);    // 3DDWFPREC
    d.writeBD(50.0);   // LENSLENGTH
    d.writeBD(0.0);    // CAMERAHEIGHT
    d.writeRC(1);      // SOLIDHIST
    d.writeRC(1);      // SHOWHIST
    d.writeBD(0.25);   // PSOLWIDTH
    d.writeBD(4.0);    // PSOLHEIGHT
    d.writeBD(1.5707963267948966);  // LOFTANG1
    d.writeBD(1.5707963267948966);  // LOFTANG2
    d.writeBD(0.0);    // LOFTMAG1
    d.writeBD(0.0);    // LOFTMAG2
    d.writeBS(7);      // LOFTPARAM
    d.writeRC(1);      // LOFTNORMALS
    d.writeBD(37.795);     // LATITUDE
    d.writeBD(-122.394);   // LONGITUDE
    d.writeBD(0.0);    // NORTHDIRECTION
    d.writeBL(-8000);  // TIMEZONE
    d.writeRC(1);      // LIGHTGLYPHDISPLAY
    d.writeRC(0);      // TILEMODELIGHTSYNCH
    d.writeRC(2);      // DWFFRAME
    d.writeRC(2);      // DGNFRAME
    d.writeB(false);
    OdCmColor interfere = OdCmColor::fromIndex(1);
    f.CMC(interfere);  // INTERFERECOLOR
    f.Hv(none, kHardPtr);  // INTERFEREOBJVS
    f.Hv(none, kHardPtr);  // INTERFEREVPVS
    f.Hv(none, kHardPtr);  // DRAGVS
    d.writeRC(0);      // CSHADOW
    d.writeBD(0.0);
  }
  // Every version ends with four zero shorts.
  for (int i = 0; i < 4; ++i) f.data().writeBS(0);
}

// The header variables, step by step in the order the file stores them.
template <class F>
void layoutHeader(F& f, OdDbHeaderVars& hv, DwgHeaderHandles& out) {
  // The sections must run in this order, because the stream has no markers to find a variable by.
  DwgHeaderIo<F> io(f, hv);
  layoutHeaderStart(f, hv, io);
  layoutHeaderModes(io, hv);
  layoutHeaderSizes(io, hv);
  layoutHeaderCurrent(io, hv);
  layoutHeaderSpace(io, hv, true);
  layoutHeaderSpace(io, hv, false);
  layoutHeaderDimensions(io, hv);
  layoutHeaderTables(io, out);
  layoutHeaderDrawing(io, hv);
  // The last five handles go into out as raw values and are not recorded in extras.
  f.Hv(out.paperSpace, kHardPtr);
  f.Hv(out.modelSpace, kHardPtr);
  f.Hv(out.ltByLayer, kHardPtr);
  f.Hv(out.ltByBlock, kHardPtr);
  f.Hv(out.ltContinuous, kHardPtr);
  if constexpr (!F::kReading) writeHeaderEnd(f);
}

}  // namespace zdwg
