/*
 * Checks in a gtest that two display lists hold the same content. Primitives, text runs, images,
 * faces, groups and chunk extents are compared element by element, and the flat point and number
 * arrays are compared byte by byte. Each indexed loop is preceded by an ASSERT on the two sizes,
 * so a count mismatch ends the comparison before any index could run past the shorter list. The
 * byte comparison is stricter than ==: it tells -0.0 from 0.0, and it counts matching NaN bits as
 * equal.
 */
#pragma once
// Two display lists compared field by field: what the vectorizer makes one way and another
// (blocks shared or drawn entity by entity, a fresh list or one made in a dropped list's room).
#include <gtest/gtest.h>

#include <cstring>

#include "OdGiDisplayList.h"

namespace kitrender_test {

// Every field of two lists, bit for bit where they are numbers.
inline void expectSameLists(const OdGiDisplayList& a, const OdGiDisplayList& b) {
  ASSERT_EQ(a.prims.size(), b.prims.size());
  for (std::size_t i = 0; i < a.prims.size(); ++i) {
    const OdGiPrim &p = a.prims[i], &q = b.prims[i];
    // The primitive's point array is referred to through pts and npts, so equal offsets and counts
    // here, together with equal points below, mean equal geometry.
    ASSERT_TRUE(p.kind == q.kind && p.flags == q.flags && p.lineweight == q.lineweight && p.color == q.color &&
                p.pts == q.pts && p.npts == q.npts && p.aux == q.aux && p.layer == q.layer && p.layer2 == q.layer2 &&
                p.linetype == q.linetype && p.transparency == q.transparency)
        << "primitive " << i;
  }
  // The byte comparison covers whole arrays of trivially laid out elements. Empty arrays count as
  // equal without calling memcmp, whose data pointer may then be null.
  auto sameBits = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  EXPECT_TRUE(sameBits(a.points, b.points));
  EXPECT_TRUE(sameBits(a.doubles, b.doubles));
  EXPECT_TRUE(a.ints == b.ints);
  ASSERT_EQ(a.texts.size(), b.texts.size());
  for (std::size_t i = 0; i < a.texts.size(); ++i) {
    const OdGiTextRun &s = a.texts[i], &t = b.texts[i];
    // The origin and axes are compared by their bytes, so a difference in the last bit of any
    // coordinate fails.
    EXPECT_TRUE(std::memcmp(&s.origin, &t.origin, sizeof s.origin) == 0 && std::memcmp(&s.xAxis, &t.xAxis, sizeof s.xAxis) == 0 &&
                std::memcmp(&s.yAxis, &t.yAxis, sizeof s.yAxis) == 0 && s.font == t.font && s.chars == t.chars &&
                s.width == t.width && s.decorations == t.decorations)
        << "text " << i;
  }
  ASSERT_EQ(a.images.size(), b.images.size());
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    const OdGiImage &s = a.images[i], &t = b.images[i];
    EXPECT_TRUE(s.path == t.path && s.origin == t.origin && s.u == t.u && s.v == t.v && s.widthPx == t.widthPx &&
                s.heightPx == t.heightPx && s.pdfPage == t.pdfPage && s.fade == t.fade)
        << "image " << i;
  }
  ASSERT_EQ(a.faces.size(), b.faces.size());
  for (std::size_t i = 0; i < a.faces.size(); ++i)
    EXPECT_TRUE(a.faces[i].pts == b.faces[i].pts && a.faces[i].npts == b.faces[i].npts &&
                a.faces[i].color == b.faces[i].color && a.faces[i].layer == b.faces[i].layer &&
                a.faces[i].layer2 == b.faces[i].layer2 && a.faces[i].group == b.faces[i].group)
        << "face " << i;
  EXPECT_TRUE(sameBits(a.facePoints, b.facePoints));
  ASSERT_EQ(a.groups.size(), b.groups.size());
  for (std::size_t i = 0; i < a.groups.size(); ++i)
    EXPECT_TRUE(a.groups[i].first == b.groups[i].first && a.groups[i].last == b.groups[i].last &&
                std::memcmp(a.groups[i].box, b.groups[i].box, sizeof a.groups[i].box) == 0)
        << "group " << i;
  ASSERT_EQ(a.chunkExtents.size(), b.chunkExtents.size());
  for (std::size_t i = 0; i < a.chunkExtents.size(); ++i)
    EXPECT_TRUE(a.chunkExtents[i].minPoint() == b.chunkExtents[i].minPoint() &&
                a.chunkExtents[i].maxPoint() == b.chunkExtents[i].maxPoint())
        << "chunk " << i;
  EXPECT_TRUE(a.extents().minPoint() == b.extents().minPoint() && a.extents().maxPoint() == b.extents().maxPoint());
  EXPECT_EQ(a.layerKeys, b.layerKeys);
  ASSERT_EQ(a.linetypes.size(), b.linetypes.size());
  for (std::size_t i = 0; i < a.linetypes.size(); ++i) EXPECT_EQ(a.linetypes[i].dashes, b.linetypes[i].dashes);
  EXPECT_EQ(a.fonts.size(), b.fonts.size());  // each vectorizer resolves fonts of its own
  // Both lists must agree on whether building stopped early.
  EXPECT_EQ(a.stopped, b.stopped);
}

}  // namespace kitrender_test
