// An entity's common data gathered from the database, stored in each version and read back
// into a new entity: what the version holds comes back, what it cannot hold falls back.
#include <gtest/gtest.h>

#include "DwgFiler.h"
#include "layouts/DwgCommonData.h"

using namespace zdwg;

namespace {

// Handles the layout is told about through DwgCommonRefs, in the same order as the refs built in
// roundTrip: an entity pointing at one of these records can be stored as an entity mode or
// linetype flags rather than as a handle.
constexpr std::uint64_t kModel = 0x1F, kPaper = 0x1B, kByLayer = 0x14, kByBlock = 0x15, kContinuous = 0x16;
// Handles no reference is given for, so an entity pointing at one of them can only keep it as a
// stored handle.
constexpr std::uint64_t kLayer = 0x10, kDashed = 0x40, kPlotStyle = 0x41, kMaterial = 0x42, kOther = 0x50;

// Settings for one entity; owner and linetype are handles from the constants above, with 0 meaning
// no record.
struct Case {
  const char* what;
  std::uint64_t owner, linetype;
  int lineweight;
  std::uint32_t transparency;
  int plotStyleType;
  bool material, invisible, paper;
};

// The entity's common data through the stored layout and back into a new entity.
OdDbEntityPtr roundTrip(OdDbDatabase& db, OdDbEntity& e, DwgVer ver, DwgCommon& stored) {
  // Model space, paper space, by layer, by block and continuous, in the order the writer and
  // reader both expect.
  DwgCommonRefs refs{kModel, kPaper, kByLayer, kByBlock, kContinuous};
  DwgOutStreams st(ver, CP_ANSI_1252);
  DwgOutFiler wf(st);
  DwgCommonFromDb out(wf);
  // The entity's values are gathered into c through the writing filer, then laid out as data and
  // handles; reading back uses the same two layout calls in the same order, so the bits line up.
  DwgCommon c;
  c.entity = true;
  c.handle = 0x99;
  dwgObjectCommon(out, c, e);
  dwgEntityCommon(out, c, e, refs);
  c.noLinks = true;
  layoutCommon(wf, c);
  layoutCommonHandles(wf, c);
  // Kept so the test can check what the stored form chose (entmode, ltFlags), not only what came
  // back.
  stored = c;

  // The data and the handles were written to separate streams, st.d and st.h, so each gets its own
  // reader and splitHandles is set; the object gets the handle it was written with.
  DwgStreams in;
  in.d = DwgBitReader(st.d.data(), st.d.byteSize(), ver);
  in.h = DwgBitReader(st.h.data(), st.h.byteSize(), ver);
  in.splitHandles = true;
  in.handle = 0x99;
  DwgInFiler rf(in, db);
  DwgCommon back;
  back.entity = true;
  layoutCommon(rf, back);
  layoutCommonHandles(rf, back);
  auto copy = OdDbLine::createObject();
  // Given the version, this fills the new line with only what that version can hold, leaving the
  // rest at its defaults.
  DwgCommonToDb to(ver, db);
  dwgObjectCommon(to, back, *copy);
  dwgEntityCommon(to, back, *copy, refs);
  return copy;
}

}  // namespace

TEST(DwgCommonData, EntitiesKeepWhatEachVersionHolds) {
  auto db = OdDbDatabase::createEmpty();
  // Handle 0 gives the null id, which the cases use for no linetype, no plot style and no
  // material.
  auto id = [&](std::uint64_t h) { return h ? db->getOdDbObjectId(OdDbHandle(h), true) : OdDbObjectId(); };
  const Case cases[] = {
      {"model space, by layer", kModel, 0, OdDb::kLnWtByLayer, 0, OdDb::kPlotStyleNameByLayer, false, false, false},
      {"paper space, by block", kPaper, kByBlock, 50, 0x01000000u, OdDb::kPlotStyleNameByBlock, true, false, true},
      {"in a block, continuous", kOther, kContinuous, 13, 0x0200007Fu, OdDb::kPlotStyleNameById, false, true, false},
      {"named linetype", kModel, kDashed, 211, 0x02000000u, OdDb::kPlotStyleNameIsDictDefault, true, true, false},
      {"by layer named as itself", kOther, kByLayer, 0, 0, OdDb::kPlotStyleNameByLayer, false, false, false},
  };
  for (DwgVer ver : {DwgVer::R14, DwgVer::R2000, DwgVer::R2004, DwgVer::R2007, DwgVer::R2010}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "version " << int(ver) << ": " << k.what);
      auto e = OdDbLine::createObject();
      e->setOwnerId(id(k.owner));
      e->changeLayerId(id(kLayer));
      e->changeLinetypeId(id(k.linetype));
      e->changeLinetypeScale(2.5);
      e->changeColor(OdCmColor::fromIndex(3));
      e->changeTransparency({k.transparency});
      e->changeLineWeight(k.lineweight);
      e->changePlotStyleNameType(k.plotStyleType);
      if (k.plotStyleType == OdDb::kPlotStyleNameById) e->changePlotStyleNameId(id(kPlotStyle));
      if (k.material) e->changeMaterialId(id(kMaterial));
      e->changeShadowFlags(2);
      e->changeVisibility(k.invisible ? OdDb::kInvisible : OdDb::kVisible);
      e->changePaperSpace(k.paper);
      e->changeReactors({id(0x60), id(0x61)});
      e->changeExtensionDictionary(id(0x62));

      DwgCommon stored;
      OdDbEntityPtr back = roundTrip(*db, *e, ver, stored);
      // Lineweight, plot style and linetype flags are stored from R2000, transparency from R2004,
      // material and shadow from R2007.
      const bool v2000 = ver >= DwgVer::R2000, v2007 = ver >= DwgVer::R2007;
      // Model and paper space are named by the mode, other owners by handle.
      EXPECT_EQ(stored.entmode, k.owner == kModel ? 2u : k.owner == kPaper || k.paper ? 1u : 0u);
      EXPECT_EQ(back->queryOwnerId(), id(k.owner));
      EXPECT_EQ(back->testPaperSpace(), k.owner == kPaper || k.paper);
      EXPECT_EQ(back->queryLayerId(), id(kLayer));
      // By layer comes back as no linetype; the others as the records the flags stand for.
      EXPECT_EQ(back->queryLinetypeId(), id(k.linetype == kByLayer ? 0 : k.linetype));
      // For example kDashed gives flags 3, and its record returns through the stored handle.
      if (v2000)
        EXPECT_EQ(stored.ltFlags, k.linetype == kByBlock ? 1u : k.linetype == kContinuous ? 2u : k.linetype == kDashed ? 3u : 0u);
      EXPECT_EQ(back->queryLinetypeScale(), 2.5);
      EXPECT_EQ(back->queryColor().queryColorIndex(), 3);
      // Before R2004 the transparency falls back to 0.
      EXPECT_EQ(back->queryTransparency().value, ver >= DwgVer::R2004 ? k.transparency : 0u);
      EXPECT_EQ(back->queryLineWeight(), v2000 ? k.lineweight : static_cast<int>(OdDb::kLnWtByLayer));
      EXPECT_EQ(back->queryPlotStyleNameType(), v2000 ? k.plotStyleType : OdDb::kPlotStyleNameByLayer);
      EXPECT_EQ(back->queryPlotStyleNameId(), id(v2000 && k.plotStyleType == OdDb::kPlotStyleNameById ? kPlotStyle : 0));
      EXPECT_EQ(back->queryMaterialId(), id(v2007 && k.material ? kMaterial : 0));
      EXPECT_EQ(back->queryShadowFlags(), v2007 ? 2 : 0);
      EXPECT_EQ(back->queryVisibility(), k.invisible ? OdDb::kInvisible : OdDb::kVisible);
      EXPECT_EQ(back->queryReactors(), (std::vector<OdDbObjectId>{id(0x60), id(0x61)}));
      EXPECT_EQ(back->queryExtensionDictionary(), id(0x62));
    }
  }
}
