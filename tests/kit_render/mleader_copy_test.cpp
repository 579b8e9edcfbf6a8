// Multileaders and their styles in DWG copies: 2007 and 2010 copies of a DXF drawing, or
// of a DWG drawing of another version, keep their leaders, content and style, and look
// the same; older versions, which have no place for them, leave them out and count them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "OffscreenGuiApp.h"
#include "ExHostAppServices.h"
#include "OdDbDictionary.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdGsOffscreenRenderer.h"
#include "OdGsQtDevice.h"
#include "OdModules.h"
#include "OdStreamBuf.h"

namespace fs = std::filesystem;

namespace {

// Ids from two databases are compared by handle value. A null id maps to 0, so two empty
// references compare equal.
std::uint64_t h(const OdDbObjectId& id) { return id.isNull() ? 0 : id.queryHandle().value(); }

template <class T>
std::map<std::uint64_t, OdSmartPtr<T>> all(OdDbDatabase& db) {
  std::map<std::uint64_t, OdSmartPtr<T>> out;
  for (const auto& id : db.queryAllObjectIds())
    if (auto x = OdSmartPtr<T>::tryCast(id.openObject())) out[h(id)] = x;
  return out;
}

// Compares the copy b with the original a. Each expectation takes its expected value from a, and
// references are compared by handle.
void expectSame(const OdDbMLeader& a, const OdDbMLeader& b) {
  EXPECT_EQ(b.queryContentType(), a.queryContentType());
  EXPECT_EQ(b.queryTextContents(), a.queryTextContents());
  EXPECT_EQ(b.queryTextLocation(), a.queryTextLocation());
  EXPECT_EQ(b.queryTextDirection(), a.queryTextDirection());
  EXPECT_DOUBLE_EQ(b.queryTextHeight(), a.queryTextHeight());
  EXPECT_DOUBLE_EQ(b.queryTextWidth(), a.queryTextWidth());
  EXPECT_EQ(b.queryTextAttachment(), a.queryTextAttachment());
  EXPECT_EQ(h(b.queryTextStyleId()), h(a.queryTextStyleId()));
  EXPECT_EQ(b.queryTextColor(), a.queryTextColor());
  EXPECT_EQ(h(b.queryBlockContentId()), h(a.queryBlockContentId()));
  EXPECT_EQ(b.queryBlockPosition(), a.queryBlockPosition());
  EXPECT_EQ(b.queryBlockScale(), a.queryBlockScale());
  EXPECT_EQ(h(b.queryMLeaderStyleId()), h(a.queryMLeaderStyleId()));
  EXPECT_EQ(h(b.queryArrowSymbolId()), h(a.queryArrowSymbolId()));
  EXPECT_DOUBLE_EQ(b.queryArrowSize(), a.queryArrowSize());
  EXPECT_EQ(b.queryLeaderLineType(), a.queryLeaderLineType());
  EXPECT_EQ(b.queryLeaderLineColor(), a.queryLeaderLineColor());
  EXPECT_EQ(b.queryLeaderLineWeight(), a.queryLeaderLineWeight());
  EXPECT_EQ(b.testEnableLanding(), a.testEnableLanding());
  EXPECT_EQ(b.testEnableDogleg(), a.testEnableDogleg());
  EXPECT_DOUBLE_EQ(b.queryDoglegLength(), a.queryDoglegLength());
  EXPECT_DOUBLE_EQ(b.queryLandingGap(), a.queryLandingGap());
  EXPECT_DOUBLE_EQ(b.queryScale(), a.queryScale());
  EXPECT_EQ(b.testEnableFrameText(), a.testEnableFrameText());
  EXPECT_EQ(b.queryPropertyOverrideFlags(), a.queryPropertyOverrideFlags());
  EXPECT_EQ(b.queryTextLeftAttachment(), a.queryTextLeftAttachment());
  EXPECT_EQ(b.queryTextRightAttachment(), a.queryTextRightAttachment());
  EXPECT_EQ(b.queryTextAngleType(), a.queryTextAngleType());
  EXPECT_EQ(b.queryTextAttachmentDirection(), a.queryTextAttachmentDirection());
  EXPECT_EQ(b.queryTextTopAttachment(), a.queryTextTopAttachment());
  EXPECT_EQ(b.queryTextBottomAttachment(), a.queryTextBottomAttachment());
  EXPECT_EQ(b.queryBlockConnectionType(), a.queryBlockConnectionType());
  EXPECT_EQ(b.testAnnotative(), a.testAnnotative());
  const auto& ra = a.queryLeaders();
  const auto& rb = b.queryLeaders();
  // ASSERT returns from this function on a count mismatch, which keeps the indexing below in
  // range.
  ASSERT_EQ(rb.size(), ra.size());
  for (std::size_t i = 0; i < ra.size(); ++i) {
    EXPECT_EQ(rb[i].connectionPoint, ra[i].connectionPoint);
    EXPECT_EQ(rb[i].direction, ra[i].direction);
    EXPECT_DOUBLE_EQ(rb[i].doglegLength, ra[i].doglegLength);
    // The same check guards the line indexing of each leader.
    ASSERT_EQ(rb[i].lines.size(), ra[i].lines.size());
    for (std::size_t k = 0; k < ra[i].lines.size(); ++k) {
      EXPECT_EQ(rb[i].lines[k].vertices, ra[i].lines[k].vertices);
      EXPECT_EQ(rb[i].lines[k].index, ra[i].lines[k].index);
    }
  }
}

void expectSame(const OdDbMLeaderStyle& a, const OdDbMLeaderStyle& b) {
  EXPECT_EQ(b.queryDescription(), a.queryDescription());
  EXPECT_EQ(b.queryContentType(), a.queryContentType());
  EXPECT_EQ(b.queryLeaderLineType(), a.queryLeaderLineType());
  EXPECT_EQ(b.queryLeaderLineColor(), a.queryLeaderLineColor());
  EXPECT_EQ(h(b.queryLeaderLineTypeId()), h(a.queryLeaderLineTypeId()));
  EXPECT_EQ(b.queryLeaderLineWeight(), a.queryLeaderLineWeight());
  EXPECT_EQ(h(b.queryArrowSymbolId()), h(a.queryArrowSymbolId()));
  EXPECT_DOUBLE_EQ(b.queryArrowSize(), a.queryArrowSize());
  EXPECT_EQ(h(b.queryTextStyleId()), h(a.queryTextStyleId()));
  EXPECT_DOUBLE_EQ(b.queryTextHeight(), a.queryTextHeight());
  EXPECT_EQ(b.queryTextColor(), a.queryTextColor());
  EXPECT_EQ(b.queryTextAngleType(), a.queryTextAngleType());
  EXPECT_EQ(b.testTextAlignAlwaysLeft(), a.testTextAlignAlwaysLeft());
  EXPECT_DOUBLE_EQ(b.queryLandingGap(), a.queryLandingGap());
  EXPECT_DOUBLE_EQ(b.queryDoglegLength(), a.queryDoglegLength());
  EXPECT_EQ(b.testAnnotative(), a.testAnnotative());
  EXPECT_EQ(b.testPropertyChanged(), a.testPropertyChanged());
  EXPECT_EQ(b.queryBlockScale(), a.queryBlockScale());
  EXPECT_DOUBLE_EQ(b.queryBreakSize(), a.queryBreakSize());
}

QImage picture(OdDbDatabase& db) {
  ensureOffscreenGuiApp();
  // The static initializer registers the WinGDI.gs module once, on the first picture only. The
  // comma expression gives the bool its value.
  static const bool registered = (odrxInitStaticModuleMap({{OdString("WinGDI.gs"), odgsWinGdiModuleEntry}}), true);
  (void)registered;
  // Renders the Model layout at 800 by 600, so before and after pictures are the same size and can
  // be compared.
  OdGsOffscreenRenderer r;
  OdGsOffscreenOptions o;
  o.width = 800;
  o.height = 600;
  o.layout = u"Model";
  return r.render(&db, o);
}

}  // namespace

TEST(DwgMLeaderCopies, KeptFrom2007OnAndProxiesOrLeftOutBefore) {
  struct Case {
    const char* file;  // under drawings/
    int mleaders;
    bool seen = true;  // the multileaders show at the size the drawing is drawn
  };
  const Case cases[] = {
      {"dxf/2010/Leader.dxf", 1},                    // DXF, text content
      {"dxf/acadsharp_sample_AC1015_ascii.dxf", 15},  // DXF, text and block content
      {"dwg/acadsharp_sample_AC1018.dwg", 15},       // a 2004 drawing
      {"dwg/2010/Leader.dwg", 1},                    // a 2010 drawing, in a 2007 copy
      {"dwg/example_2007.dwg", 1, false},            // a 2007 drawing, in a 2010 copy
  };
  const fs::path root = fs::path(ZARVIK_FIXTURES_DIR) / "drawings";
  // A missing fixture directory skips the whole test. A missing single file is skipped by the
  // continue below.
  if (!fs::is_directory(root)) GTEST_SKIP() << "no fixtures at " << root;
  ExHostAppServices host;
  // The host is on the stack; the extra reference keeps smart pointers from deleting it.
  host.addRef();
  int compared = 0;
  for (const Case& c : cases) {
    const fs::path path = root / c.file;
    if (!fs::exists(path)) continue;
    SCOPED_TRACE(c.file);
    OdDbDatabasePtr src = host.readDrawingFile(OdString::fromUtf8(path.string()));
    const auto leaders = all<OdDbMLeader>(*src);
    const auto styles = all<OdDbMLeaderStyle>(*src);
    ASSERT_EQ(static_cast<int>(leaders.size()), c.mleaders);
    ASSERT_FALSE(styles.empty());
    const QImage before = picture(*src);
    const OdDb::DwgVersion own = src->queryOriginalFileVersion();
    for (OdDb::DwgVersion v : {OdDb::vAC1024, OdDb::vAC1021, OdDb::vAC1018, OdDb::vAC1015}) {
      // A DWG is not copied to the version it was read from; a DXF is written in all four
      // versions. For example, dwg/2010/Leader.dwg (vAC1024) is written only as vAC1021, vAC1018
      // and vAC1015.
      if (v == own && path.extension() == ".dwg") continue;  // kept as read: see the writer's tests
      SCOPED_TRACE(odDwgSignatureWritten(v));
      OdDwgWriteReport rep;
      auto s = OdMemoryStream::createNew();
      // The copy goes to memory and is read straight back from that buffer.
      odDwgWriteDatabase(*src, *s, v, OdDwgWriteOptions(), &rep);
      OdDwgReadReport readRep;
      OdDbDatabasePtr copy = odDwgReadDatabase(s->buffer().data(), s->buffer().size(), nullptr, &readRep);
      // For every version, the reader must drop no object of the copy.
      EXPECT_EQ(readRep.objectsDropped, 0);
      const auto leadersAfter = all<OdDbMLeader>(*copy);
      const auto stylesAfter = all<OdDbMLeaderStyle>(*copy);
      // The two oldest versions have no multileader or style objects, so none may come back.
      if (v == OdDb::vAC1018 || v == OdDb::vAC1015) {
        // Multileaders that carry graphics become proxies drawn by them, in their place
        // (no host draws here); the others and the styles are left out.
        EXPECT_TRUE(leadersAfter.empty());
        EXPECT_TRUE(stylesAfter.empty());
        const int proxies = rep.writtenAsProxy["MULTILEADER"];
        // Every source multileader must either be written as a proxy or be counted as left out.
        EXPECT_EQ(rep.leftOut["MULTILEADER"] + proxies, c.mleaders);
        EXPECT_EQ(rep.leftOut["MLEADERSTYLE"], static_cast<int>(styles.size()));
        int inTheirPlace = 0;  // (other entities may become proxies too)
        // Proxies whose handle is that of a source multileader are counted, which shows each proxy
        // kept its multileader's handle.
        for (const auto& [handle, p] : all<OdDbProxyEntity>(*copy)) inTheirPlace += leaders.count(handle) ? 1 : 0;
        EXPECT_EQ(inTheirPlace, proxies);
        // Without them the picture changes: the comparison below sees them.
        if (c.seen && !proxies) {
          EXPECT_FALSE(picture(*copy) == before);
        }
        // Older versions stop here; the field and picture comparisons are for 2007 and 2010 only.
        continue;
      }
      // count checks that no entry was recorded at all, not just a zero.
      EXPECT_EQ(rep.leftOut.count("MULTILEADER"), 0u);
      EXPECT_EQ(rep.leftOut.count("MLEADERSTYLE"), 0u);
      ASSERT_EQ(leadersAfter.size(), leaders.size());
      for (const auto& [handle, m] : leaders) {
        SCOPED_TRACE(handle);
        auto it = leadersAfter.find(handle);
        ASSERT_NE(it, leadersAfter.end());
        expectSame(*m, *it->second);
      }
      ASSERT_EQ(stylesAfter.size(), styles.size());
      for (const auto& [handle, st] : styles) {
        SCOPED_TRACE(handle);
        auto it = stylesAfter.find(handle);
        ASSERT_NE(it, stylesAfter.end());
        expectSame(*st, *it->second);
      }
      // QImage equality compares the pixels, so the copy must render exactly as the source.
      EXPECT_TRUE(picture(*copy) == before) << "the copy looks different";
      ++compared;
    }
  }
  if (!compared) GTEST_SKIP() << "no fixtures with multileaders";
  // With all five fixtures present there are exactly 8 comparisons: Leader.dxf 2 (2010 and 2007),
  // the AC1015 DXF 2, the AC1018 DWG 2, Leader.dwg 1 (2007) and example_2007.dwg 1 (2010).
  EXPECT_GE(compared, 8);
}
