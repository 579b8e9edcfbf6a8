#include "DwgHeader.h"

#include "DwgStreams.h"

namespace zdwg {

int dwgLineweight(int index) {
  static const int kTable[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (index >= 0 && index < 24) return kTable[index];
  if (index == 29) return OdDb::kLnWtByLayer;
  if (index == 30) return OdDb::kLnWtByBlock;
  if (index == 31) return OdDb::kLnWtByLwDefault;
  return OdDb::kLnWtByLayer;
}

OdCmColor dwgColor(const DwgColor& c) {
  OdCmColor col;
  if (c.hasRgb) {
    col = OdCmColor::fromRgb((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
  } else if (c.index < 0 || c.index > 256) {
    col = OdCmColor::fromIndex(256);
  } else {
    col = OdCmColor::fromIndex(c.index);  // 0 by block, 256 by layer
  }
  if (!c.colorName.isEmpty() || !c.bookName.isEmpty()) col.changeNames(c.colorName, c.bookName);
  return col;
}

namespace {

class HeaderReader {
 public:
  HeaderReader(const DwgFile& f, OdDbDatabase& db) : m_file(f), m_db(db), m_hv(db.editHeaderVars()) {}

  DwgHeaderHandles run();

 private:
  void readSpace(bool paper, bool r2000);
  OdDbObjectId id(std::uint64_t h) { return h ? m_db.getOdDbObjectId(h, true) : OdDbObjectId(); }
  OdDbObjectId H() { return id(m_st.H()); }
  void putI(const char* name, int code, std::int64_t v) { m_hv.extraVars[OdString(name)] = {OdResBuf::makeInt(code, v)}; }
  void putD(const char* name, int code, double v) { m_hv.extraVars[OdString(name)] = {OdResBuf::makeDouble(code, v)}; }
  void putS(const char* name, int code, const OdString& v) { m_hv.extraVars[OdString(name)] = {OdResBuf::makeString(code, v)}; }
  void putP(const char* name, int code, const OdGePoint3d& v) { m_hv.extraVars[OdString(name)] = {OdResBuf::makePoint(code, v)}; }
  void putId(const char* name, int code, const OdDbObjectId& v) { m_hv.extraVars[OdString(name)] = {OdResBuf::makeObjectId(code, v)}; }
  bool B(const char* name) { bool v = m_st.d.readB(); putI(name, 70, v); return v; }
  int BS(const char* name) { int v = m_st.d.readBS(); putI(name, 70, v); return v; }
  int BL(const char* name) { int v = m_st.d.readBL(); putI(name, 90, v); return v; }
  int RC(const char* name) { int v = m_st.d.readRC(); putI(name, 280, v); return v; }
  double BD(const char* name) { double v = m_st.d.readBD(); putD(name, 40, v); return v; }
  OdGePoint3d P3(const char* name) { OdGePoint3d v = m_st.d.read3BD(); putP(name, 10, v); return v; }
  OdGePoint2d P2(const char* name) { OdGePoint2d v = m_st.d.read2RD(); putP(name, 10, OdGePoint3d(v.x, v.y, 0)); return v; }
  OdString TV(const char* name) { OdString v = m_st.T(); putS(name, 1, v); return v; }
  OdDbObjectId HN(const char* name) { OdDbObjectId v = H(); putId(name, 340, v); return v; }
  double julian(const char* name) {
    int day = m_st.d.readBL();
    int ms = m_st.d.readBL();
    double v = day + ms / 86400000.0;
    putD(name, 40, v);
    return v;
  }
  OdCmColor CMC(const char* name) {
    OdCmColor c = dwgColor(m_st.CMC());
    putI(name, 62, c.queryColorIndex());
    return c;
  }

  const DwgFile& m_file;
  OdDbDatabase& m_db;
  OdDbHeaderVars& m_hv;
  DwgStreams m_st;
};

// Paper space and model space store the same run of variables, the paper-space
// names with a leading "P".
void HeaderReader::readSpace(bool paper, bool r2000) {
  const std::string pre = paper ? "P" : "";
  auto P3n = [&](const char* name) { return P3((pre + name).c_str()); };
  (paper ? m_hv.pinsBase : m_hv.insBase) = P3n("INSBASE");
  (paper ? m_hv.pextMin : m_hv.extMin) = P3n("EXTMIN");
  (paper ? m_hv.pextMax : m_hv.extMax) = P3n("EXTMAX");
  (paper ? m_hv.plimMin : m_hv.limMin) = P2((pre + "LIMMIN").c_str());
  (paper ? m_hv.plimMax : m_hv.limMax) = P2((pre + "LIMMAX").c_str());
  (paper ? m_hv.pelevation : m_hv.elevation) = BD((pre + "ELEVATION").c_str());
  (paper ? m_hv.pucsOrg : m_hv.ucsOrg) = P3n("UCSORG");
  OdGePoint3d x = P3n("UCSXDIR"), y = P3n("UCSYDIR");
  (paper ? m_hv.pucsXDir : m_hv.ucsXDir) = OdGeVector3d(x.x, x.y, x.z);
  (paper ? m_hv.pucsYDir : m_hv.ucsYDir) = OdGeVector3d(y.x, y.y, y.z);
  (paper ? m_hv.pucsName : m_hv.ucsName) = HN((pre + "UCSNAME").c_str());
  if (r2000) {
    HN((pre + "UCSORTHOREF").c_str());
    BS((pre + "UCSORTHOVIEW").c_str());
    HN((pre + "UCSBASE").c_str());
    for (const char* side : {"TOP", "BOTTOM", "LEFT", "RIGHT", "FRONT", "BACK"}) P3n((std::string("UCSORG") + side).c_str());
  }
}

DwgHeaderHandles HeaderReader::run() {
  const auto& data = m_file.headerData();
  const DwgVer v = m_file.version();
  m_st.d = DwgBitReader(data.data(), data.size(), v);
  m_st.d.setCodePage(m_file.codePage());
  m_st.h = m_st.d;
  const bool r13_14 = v <= DwgVer::R14;
  const bool r2000 = v >= DwgVer::R2000;
  const bool r2004 = v >= DwgVer::R2004;
  const bool r2007 = v >= DwgVer::R2007;
  const bool r2010 = v >= DwgVer::R2010;
  const bool r2013 = v >= DwgVer::R2013;
  DwgHeaderHandles out;

  if (r2007) {
    // The size in bits of data and strings, counted from the start of the data (this
    // size included); the handles follow them.
    std::uint32_t bits = static_cast<std::uint32_t>(m_st.d.readRL());
    std::uint64_t end = bits;
    if (end > m_st.d.endBit()) dwgFail("header bit size past its data");
    m_st.setupStrings(end);
    m_st.h.setBitPos(end);
    m_st.splitHandles = true;
  }
  if (r2013) putI("REQUIREDVERSIONS", 160, static_cast<std::int64_t>(m_st.d.readBLL()));
  m_st.d.readBD();
  m_st.d.readBD();
  m_st.d.readBD();
  m_st.d.readBD();
  m_st.T();
  m_st.T();
  m_st.T();
  m_st.T();
  m_st.d.readBL();
  m_st.d.readBL();
  if (r13_14) m_st.d.readBS();
  if (!r2004) m_hv.currentViewportId = H();
  B("DIMASO");
  B("DIMSHO");
  if (r13_14) B("DIMSAV");
  B("PLINEGEN");
  B("ORTHOMODE");
  B("REGENMODE");
  m_hv.fillmode = B("FILLMODE");
  m_hv.qtextmode = B("QTEXTMODE");
  m_hv.psltscale = B("PSLTSCALE");
  B("LIMCHECK");
  if (r13_14) B("BLIPMODE");
  if (r2004) m_st.d.readB();
  B("USRTIMER");
  B("SKPOLY");
  m_hv.angdir = B("ANGDIR");
  B("SPLFRAME");
  if (r13_14) {
    B("ATTREQ");
    B("ATTDIA");
  }
  m_hv.mirrtext = B("MIRRTEXT");
  B("WORLDVIEW");
  if (r13_14) B("WIREFRAME");
  m_hv.tileMode = B("TILEMODE");
  B("PLIMCHECK");
  B("VISRETAIN");
  if (r13_14) B("DELOBJ");
  B("DISPSILH");
  B("PELLIPSE");
  BS("PROXYGRAPHICS");
  if (r13_14) BS("DRAGMODE");
  BS("TREEDEPTH");
  m_hv.lunits = BS("LUNITS");
  m_hv.luprec = BS("LUPREC");
  m_hv.aunits = BS("AUNITS");
  m_hv.auprec = BS("AUPREC");
  if (r13_14) BS("OSMODE");
  BS("ATTMODE");
  if (r13_14) BS("COORDS");
  m_hv.pdmode = BS("PDMODE");
  if (r13_14) BS("PICKSTYLE");
  if (r2004) {
    m_st.d.readBL();
    m_st.d.readBL();
    m_st.d.readBL();
  }
  BS("USERI1");
  BS("USERI2");
  BS("USERI3");
  BS("USERI4");
  BS("USERI5");
  BS("SPLINESEGS");
  BS("SURFU");
  BS("SURFV");
  BS("SURFTYPE");
  BS("SURFTAB1");
  BS("SURFTAB2");
  BS("SPLINETYPE");
  BS("SHADEDGE");
  BS("SHADEDIF");
  BS("UNITMODE");
  BS("MAXACTVP");
  BS("ISOLINES");
  BS("CMLJUST");
  BS("TEXTQLTY");
  m_hv.ltscale = BD("LTSCALE");
  m_hv.textsize = BD("TEXTSIZE");
  BD("TRACEWID");
  BD("SKETCHINC");
  BD("FILLETRAD");
  m_hv.thickness = BD("THICKNESS");
  m_hv.angbase = BD("ANGBASE");
  m_hv.pdsize = BD("PDSIZE");
  BD("PLINEWID");
  BD("USERR1");
  BD("USERR2");
  BD("USERR3");
  BD("USERR4");
  BD("USERR5");
  BD("CHAMFERA");
  BD("CHAMFERB");
  BD("CHAMFERC");
  BD("CHAMFERD");
  BD("FACETRES");
  BD("CMLSCALE");
  m_hv.celtscale = BD("CELTSCALE");
  if (!r2007) TV("MENU");
  m_hv.tdcreate = julian("TDCREATE");
  m_hv.tdupdate = julian("TDUPDATE");
  if (r2004) {
    m_st.d.readBL();
    m_st.d.readBL();
    m_st.d.readBL();
  }
  julian("TDINDWG");
  julian("TDUSRTIMER");
  m_hv.cecolor = CMC("CECOLOR");
  // The handle seed sits in the data stream.
  DwgHandleRef seed = m_st.d.readH();
  m_hv.handseed = OdDbHandle(seed.value);
  m_hv.clayer = HN("CLAYER");
  m_hv.textstyle = HN("TEXTSTYLE");
  m_hv.celtype = HN("CELTYPE");
  if (r2007) HN("CMATERIAL");
  m_hv.dimstyle = HN("DIMSTYLE");
  m_hv.cmlstyle = HN("CMLSTYLE");
  if (r2000) BD("PSVPSCALE");
  readSpace(true, r2000);
  readSpace(false, r2000);
  if (r2000) {
    TV("DIMPOST");
    TV("DIMAPOST");
  }
  if (r13_14) {
    B("DIMTOL");
    B("DIMLIM");
    B("DIMTIH");
    B("DIMTOH");
    B("DIMSE1");
    B("DIMSE2");
    B("DIMALT");
    B("DIMTOFL");
    B("DIMSAH");
    B("DIMTIX");
    B("DIMSOXD");
    RC("DIMALTD");
    RC("DIMZIN");
    B("DIMSD1");
    B("DIMSD2");
    RC("DIMTOLJ");
    RC("DIMJUST");
    RC("DIMFIT");
    B("DIMUPT");
    RC("DIMTZIN");
    RC("DIMALTZ");
    RC("DIMALTTZ");
    RC("DIMTAD");
    BS("DIMUNIT");
    BS("DIMAUNIT");
    BS("DIMDEC");
    BS("DIMTDEC");
    BS("DIMALTU");
    BS("DIMALTTD");
    HN("DIMTXSTY");
  }
  m_hv.dimscale = BD("DIMSCALE");
  BD("DIMASZ");
  BD("DIMEXO");
  BD("DIMDLI");
  BD("DIMEXE");
  BD("DIMRND");
  BD("DIMDLE");
  BD("DIMTP");
  BD("DIMTM");
  if (r2007) {
    BD("DIMFXL");
    BD("DIMJOGANG");
    BS("DIMTFILL");
    CMC("DIMTFILLCLR");
  }
  if (r2000) {
    B("DIMTOL");
    B("DIMLIM");
    B("DIMTIH");
    B("DIMTOH");
    B("DIMSE1");
    B("DIMSE2");
    BS("DIMTAD");
    BS("DIMZIN");
    BS("DIMAZIN");
  }
  if (r2007) BS("DIMARCSYM");
  BD("DIMTXT");
  BD("DIMCEN");
  BD("DIMTSZ");
  BD("DIMALTF");
  BD("DIMLFAC");
  BD("DIMTVP");
  BD("DIMTFAC");
  BD("DIMGAP");
  if (r13_14) {
    TV("DIMPOST");
    TV("DIMAPOST");
    TV("DIMBLK");
    TV("DIMBLK1");
    TV("DIMBLK2");
  }
  if (r2000) {
    BD("DIMALTRND");
    B("DIMALT");
    BS("DIMALTD");
    B("DIMTOFL");
    B("DIMSAH");
    B("DIMTIX");
    B("DIMSOXD");
  }
  CMC("DIMCLRD");
  CMC("DIMCLRE");
  CMC("DIMCLRT");
  if (r2000) {
    BS("DIMADEC");
    BS("DIMDEC");
    BS("DIMTDEC");
    BS("DIMALTU");
    BS("DIMALTTD");
    BS("DIMAUNIT");
    BS("DIMFRAC");
    BS("DIMLUNIT");
    BS("DIMDSEP");
    BS("DIMTMOVE");
    BS("DIMJUST");
    B("DIMSD1");
    B("DIMSD2");
    BS("DIMTOLJ");
    BS("DIMTZIN");
    BS("DIMALTZ");
    BS("DIMALTTZ");
    B("DIMUPT");
    BS("DIMATFIT");
  }
  if (r2007) B("DIMFXLON");
  if (r2010) {
    B("DIMTXTDIRECTION");
    BD("DIMALTMZF");
    TV("DIMALTMZS");
    BD("DIMMZF");
    TV("DIMMZS");
  }
  if (r2000) {
    HN("DIMTXSTY");
    HN("DIMLDRBLK");
    HN("DIMBLK");
    HN("DIMBLK1");
    HN("DIMBLK2");
  }
  if (r2007) {
    HN("DIMLTYPE");
    HN("DIMLTEX1");
    HN("DIMLTEX2");
  }
  if (r2000) {
    BS("DIMLWD");
    BS("DIMLWE");
  }
  out.blockCtrl = m_st.H();
  out.layerCtrl = m_st.H();
  out.styleCtrl = m_st.H();
  out.ltypeCtrl = m_st.H();
  out.viewCtrl = m_st.H();
  out.ucsCtrl = m_st.H();
  out.vportCtrl = m_st.H();
  out.appidCtrl = m_st.H();
  out.dimstyleCtrl = m_st.H();
  if (!r2004) out.vpEntHdrCtrl = m_st.H();
  out.groupDict = m_st.H();
  out.mlstyleDict = m_st.H();
  out.namedObjects = m_st.H();
  if (r2000) {
    BS("TSTACKALIGN");
    BS("TSTACKSIZE");
    TV("HYPERLINKBASE");
    TV("STYLESHEET");
    out.layoutDict = m_st.H();
    out.plotSettingsDict = m_st.H();
    out.plotStyleDict = m_st.H();
  }
  if (r2004) {
    m_st.H();
    m_st.H();
  }
  if (r2007) m_st.H();
  if (r2013) m_st.H();
  if (r2000) {
    std::uint32_t flags = static_cast<std::uint32_t>(m_st.d.readBL());
    m_hv.celweight = dwgLineweight(flags & 0x1F);
    putI("CELWEIGHT", 370, m_hv.celweight);
    putI("ENDCAPS", 280, (flags & 0x60) >> 5);
    putI("JOINSTYLE", 280, (flags & 0x180) >> 7);
    m_hv.lwdisplay = (flags & 0x200) ? 0 : 1;
    putI("LWDISPLAY", 290, m_hv.lwdisplay);
    putI("XEDIT", 290, (flags & 0x400) ? 0 : 1);
    putI("EXTNAMES", 290, (flags & 0x800) ? 1 : 0);
    m_hv.pstylemode = (flags & 0x2000) != 0;
    putI("PSTYLEMODE", 290, m_hv.pstylemode);
    putI("OLESTARTUP", 290, (flags & 0x4000) ? 1 : 0);
    m_hv.insunits = BS("INSUNITS");
    int cepsn = BS("CEPSNTYPE");
    if (cepsn == 3) HN("CEPSNID");
    m_hv.fingerprintGuid = TV("FINGERPRINTGUID");
    m_hv.versionGuid = TV("VERSIONGUID");
  }
  if (r2004) {
    RC("SORTENTS");
    RC("INDEXCTL");
    RC("HIDETEXT");
    RC("XCLIPFRAME");
    RC("DIMASSOC");
    RC("HALOGAP");
    BS("OBSCUREDCOLOR");
    BS("INTERSECTIONCOLOR");
    RC("OBSCUREDLTYPE");
    RC("INTERSECTIONDISPLAY");
    TV("PROJECTNAME");
  }
  out.paperSpace = m_st.H();
  out.modelSpace = m_st.H();
  out.ltByLayer = m_st.H();
  out.ltByBlock = m_st.H();
  out.ltContinuous = m_st.H();
  // The rest (R2007 camera and lighting variables) is not needed by the kit.
  m_hv.maintenanceVersion = m_file.maintVersion();
  if (m_file.measurement() >= 0) {
    m_hv.measurement = m_file.measurement();
    putI("MEASUREMENT", 70, m_hv.measurement);
  }
  m_hv.dwgCodePage = OdString(odCodePageName(m_file.codePage()));
  return out;
}

}  // namespace

DwgHeaderHandles readDwgHeader(const DwgFile& file, OdDbDatabase& db) {
  HeaderReader r(file, db);
  return r.run();
}

}  // namespace zdwg
