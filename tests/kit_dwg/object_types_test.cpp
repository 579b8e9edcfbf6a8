// The DWG rows of the database's classes, and the frame every stored object starts with,
// written and read back through its one layout in every version.
#include <gtest/gtest.h>

#include "DwgFiler.h"
#include "DwgObjectTypes.h"
#include "DwgObjectWriter.h"
#include "DwgTypes.h"
#include "OdDbEntity.h"
#include "layouts/DwgCommonLayouts.h"

using namespace zdwg;

// For every registered class, a fresh instance must find a writing row that points back to that
// class and has the class's fixed type number. Lookup by number and by DXF name must give the same
// row.
TEST(DwgObjectTypes, EachClassIsWrittenAndReadBackByItsOwnRow) {
  for (const OdDbObjectType* c = odDbObjectTypesBegin(); c != odDbObjectTypesEnd(); ++c) {
    SCOPED_TRACE(c->cls);
    OdDbObjectPtr o = c->create();
    const DwgObjectType* w = dwgObjectTypeWriting(*o);
    EXPECT_EQ(dwgKindOf(*o), c->kinds);
    // Proxies and unknown objects are written by the writer's own plan, not by a row.
    if (c->kinds & (OdDbKind::kUnknown | OdDbKind::kProxyEntity)) {
      EXPECT_EQ(w, nullptr);
      continue;
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cls, c);
    EXPECT_EQ(w->fixed, c->dwgType);
    // What the file stores names the same row again, by number or by class record.
    if (c->dwgType) EXPECT_EQ(dwgObjectTypeOf(c->dwgType), w);
    if (c->record) EXPECT_EQ(dwgObjectTypeNamed(c->dxf), w);
    const DwgTypeInfo& t2010 = dwgTypeOf(*o, DwgVer::R2010);
    // A table without cells is written as a block reference, so its 2010 type is not compared.
    if (c->kinds & OdDbKind::kTable) continue;  // without cells: a block reference
    // A class with a fixed number assigned after R2010 is instead stored in a 2010 file by its
    // class name and record name.
    if (c->dwgType && w->fixedFrom <= DwgVer::R2010) {
      EXPECT_EQ(t2010.fixed, c->dwgType);
    } else {
      EXPECT_EQ(t2010.className, c->dxf);
      EXPECT_EQ(t2010.cppName, c->record);
    }
  }
}

// Some rows exist only for reading: OLEFRAME has a read function but no class, two rows pick a
// special read mode, and number 0x1F1 has no row.
TEST(DwgObjectTypes, OlderNamesAndNumbersAreOnlyRead) {
  const DwgObjectType* ole = dwgObjectTypeOf(T_OLEFRAME);
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole->cls, nullptr);
  EXPECT_NE(ole->read, nullptr);
  ASSERT_NE(dwgObjectTypeNamed("DICTIONARYWDFLT"), nullptr);
  EXPECT_EQ(dwgObjectTypeNamed("DICTIONARYWDFLT")->readAs, DwgReadAs::kDictionaryWithDefault);
  EXPECT_EQ(dwgObjectTypeOf(T_PROXYENTITY)->readAs, DwgReadAs::kProxy);
  EXPECT_EQ(dwgObjectTypeOf(T_VPENTHDR)->readAs, DwgReadAs::kNothing);
  EXPECT_EQ(dwgObjectTypeOf(0x1F1), nullptr);
}

// Round-trips the object frame through R14 to R2013 in five cases. These are a plain object or an
// entity, zero to three extended-data apps of 5, 45 and 125 bytes, and optionally 300 bytes of
// graphics.
TEST(DwgObjectFrames, FramesReadBackAsWrittenInEveryVersion) {
  const std::vector<std::uint8_t> graphics(300, 0xA5);
  struct Case {
    bool entity;
    int eedApps;
    bool withGraphics;
  };
  const Case cases[] = {{false, 0, false}, {false, 2, false}, {true, 0, false}, {true, 1, true}, {true, 3, true}};
  for (DwgVer ver : {DwgVer::R14, DwgVer::R2000, DwgVer::R2004, DwgVer::R2007, DwgVer::R2010, DwgVer::R2013}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "version " << int(ver) << " entity " << c.entity << " apps " << c.eedApps);
      DwgObjectFrame out;
      out.type = c.entity ? unsigned(T_LINE) : 512u;
      out.handle = 0x1234;
      out.entity = c.entity;
      for (int i = 0; i < c.eedApps; ++i) out.eed.push_back({0x10u + i, std::vector<std::uint8_t>(5 + i * 40, std::uint8_t(i))});
      out.graphicsOut = c.withGraphics ? &graphics : nullptr;
      DwgOutStreams st(ver, CP_ANSI_1252);
      DwgOutFiler wf(st);
      // When writing, the entity callback is not consulted for the answer. On reading it records
      // the type it was asked about and answers with the case's entity flag.
      layoutFrame(wf, out, [](unsigned) { return false; });
      const std::uint64_t end = st.d.bitPos();
      // The size goes where the version keeps it.
      const bool sized = ver < DwgVer::R2010;
      EXPECT_EQ(out.sizeAt >= 0, sized);
      // Before R2010 the frame holds a 32-bit size slot at sizeAt, which is patched with the end
      // bit position byte-reversed. From R2010 on, sizeAt stays negative and nothing is patched.
      if (sized) st.d.patchBits(static_cast<std::uint64_t>(out.sizeAt), 32, __builtin_bswap32(static_cast<std::uint32_t>(end)));

      DwgStreams in;
      in.d = DwgBitReader(st.d.data(), st.d.byteSize(), ver);
      DwgInFiler rf(in);
      DwgObjectFrame back;
      unsigned askedFor = 0;
      layoutFrame(rf, back, [&](unsigned type) {
        askedFor = type;
        return c.entity;
      });
      EXPECT_EQ(askedFor, out.type);
      EXPECT_EQ(back.type, out.type);
      EXPECT_EQ(back.handle, out.handle);
      EXPECT_EQ(back.entity, c.entity);
      ASSERT_EQ(back.eed.size(), out.eed.size());
      for (std::size_t i = 0; i < out.eed.size(); ++i) {
        EXPECT_EQ(back.eed[i].app, out.eed[i].app);
        EXPECT_EQ(back.eed[i].bytes, out.eed[i].bytes);
      }
      EXPECT_EQ(back.graphics, c.withGraphics ? graphics : std::vector<std::uint8_t>());
      if (sized) EXPECT_EQ(back.bitSize, end);
      // The reader must stop on exactly the bit where the writer ended, so no field is skipped or
      // over-read.
      EXPECT_EQ(in.d.bitPos(), end);
    }
  }
}

// Builds an R2004 frame by hand whose extended-data length (0x7000) or graphics size (1 << 20)
// runs past the few bytes written. layoutFrame must throw OdError instead of reading beyond them.
TEST(DwgObjectFrames, DataPastTheObjectFailsTheRead) {
  // Extended data and graphics that claim more bytes than the object holds.
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "graphics" : "extended data");
    DwgOutStreams st(DwgVer::R2004, CP_ANSI_1252);
    DwgBitWriter& d = st.d;
    d.writeOT(T_LINE);
    d.writeRL(0);
    d.writeH(0, 0x20);
    if (!graphics) {
      d.writeBS(0x7000);
      d.writeH(5, 0x11);
    } else {
      d.writeBS(0);
      d.writeB(true);
      d.writeRL(1 << 20);
    }
    d.writeRL(0);
    DwgStreams in;
    in.d = DwgBitReader(d.data(), d.byteSize(), DwgVer::R2004);
    DwgInFiler rf(in);
    DwgObjectFrame back;
    EXPECT_THROW(layoutFrame(rf, back, [](unsigned) { return true; }), OdError);
  }
}
