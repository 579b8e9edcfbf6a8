/*
 * Checks a compact pack of result buffers: items go in one at a time through typed add calls, come
 * back through unpack, and are compared field by field and bit by bit with the originals.
 * sampleItems supplies items of six kinds at edge values, packOf feeds each into the pack by its
 * kind, and expectSame does the comparison. Xrecords holding packed data are then tested for
 * unpacking once and keeping that array, for snapshots that stay apart from later edits, and for
 * eight threads reading one packed record at the same moment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "OdDbDatabase.h"
#include "OdResBufPack.h"

namespace {

// Items of every kind a pack holds, with the values at their edges.
OdResBufArray sampleItems(const OdDbObjectId& someId) {
  // The items sit at edges: the lowest 16-bit int, 2^62, a negative code, negative zero, 1e300, an
  // empty string and an empty binary, a 255-byte binary and a null id beside a real one.
  OdResBufArray v;
  v.push_back(OdResBuf::makeInt(70, -32768));
  v.push_back(OdResBuf::makeInt(160, std::int64_t(1) << 62));
  v.push_back(OdResBuf::makeInt(-3, 0));
  v.push_back(OdResBuf::makeDouble(40, -0.0));
  v.push_back(OdResBuf::makeDouble(41, 1e300));
  v.push_back(OdResBuf::makeString(1, u""));
  v.push_back(OdResBuf::makeString(2, u"Latin-1 \u00e9\u00ff text longer than the short-string buffer"));
  v.push_back(OdResBuf::makeString(3, u"\u5c42 wide \U0001F600 text"));
  v.push_back(OdResBuf::makePoint(10, OdGePoint3d(1.5, -2.25, 1e-300)));
  v.push_back(OdResBuf::makeBinary(310, {}));
  v.push_back(OdResBuf::makeBinary(311, std::vector<std::uint8_t>(255, 0xA5)));
  v.push_back(OdResBuf::makeObjectId(330, someId));
  v.push_back(OdResBuf::makeObjectId(340, OdDbObjectId()));
  return v;
}

OdResBufPack packOf(const OdResBufArray& items) {
  OdResBufPack p;
  for (const OdResBuf& r : items) {
    // The switch calls the typed add that matches each buffer's kind, passing the buffer's own
    // code; the default case reports the kind and goes on, so that item is dropped and the count
    // check in the caller fails as well.
    switch (r.kind()) {
      case OdResBuf::kInt: p.addInt(r.code(), r.getInt()); break;
      case OdResBuf::kDouble: p.addDouble(r.code(), r.getDouble()); break;
      case OdResBuf::kString: p.addString(r.code(), r.getString().view()); break;
      case OdResBuf::kPoint: p.addPoint(r.code(), r.getPoint3d()); break;
      // An empty vector passes size 0, so no bytes are read from data().
      case OdResBuf::kBinary: p.addBinary(r.code(), r.getBinary().data(), r.getBinary().size()); break;
      case OdResBuf::kObjectId: p.addObjectId(r.code(), r.getObjectId()); break;
      default: ADD_FAILURE() << "kind not packed";
    }
  }
  return p;
}

// Every getter is compared whatever the kind, so for two items of one kind each getter must give
// the same answer; the ASSERT on kind ends the test before items of different kinds are read this
// way.
void expectSame(const OdResBufArray& a, const OdResBufArray& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].code(), b[i].code());
    ASSERT_EQ(a[i].kind(), b[i].kind());
    EXPECT_EQ(a[i].getInt(), b[i].getInt());
    EXPECT_EQ(a[i].getString(), b[i].getString());
    EXPECT_EQ(a[i].getBinary(), b[i].getBinary());
    EXPECT_EQ(a[i].getObjectId(), b[i].getObjectId());
    // Bit for bit: the sign of a zero and the smallest magnitudes survive.
    double x = a[i].getDouble(), y = b[i].getDouble();
    // memcmp, not ==, because -0.0 == 0.0 is true and would hide a lost sign.
    EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x));
    OdGePoint3d p = a[i].getPoint3d(), q = b[i].getPoint3d();
    // Point coordinates are compared with ==, so unlike the double above a zero's sign here is not
    // checked.
    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
  }
}

TEST(ResBufPack, EveryKindComesBackAsAdded) {
  auto db = OdDbDatabase::createEmpty();
  const OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(0x2A), true);
  const OdResBufArray items = sampleItems(id);
  OdResBufPack pack = packOf(items);
  EXPECT_EQ(pack.count(), items.size());
  expectSame(pack.unpack(), items);
  // Latin-1 text takes one byte a character, the rest two.
  OdResBufPack narrow, wide;
  narrow.addString(1, u"\u00e9\u00e9\u00e9\u00e9");
  wide.addString(1, u"\u0100\u0100\u0100\u0100");
  // Four characters each: U+00E9 is within Latin-1 and takes one byte, U+0100 is past it and takes
  // two, so the wide pack is 4 × (2 − 1) = 4 bytes larger.
  EXPECT_EQ(wide.byteSize() - narrow.byteSize(), 4u);
  // Strings given as little-endian UTF-16 bytes come back as the same text.
  for (std::u16string_view text : {std::u16string_view(u""), std::u16string_view(u"abc \u00ff"),
                                   std::u16string_view(u"\u5c42\u0100 \U0001F600")}) {
    std::vector<std::uint8_t> le;
    // Each UTF-16 unit is written low byte then high byte; the emoji is a surrogate pair, so
    // text.size() counts it as two units, and that unit count is what addStringUtf16le receives.
    for (char16_t ch : text) {
      le.push_back(static_cast<std::uint8_t>(ch));
      le.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    OdResBufPack fromBytes, fromText;
    fromBytes.addStringUtf16le(300, le.data(), text.size());
    fromText.addString(300, text);
    expectSame(fromBytes.unpack(), fromText.unpack());
    // Equal byte sizes show the byte form chooses the same narrow or wide storage as the text form
    // does.
    EXPECT_EQ(fromBytes.byteSize(), fromText.byteSize());
    EXPECT_EQ(fromBytes.unpack()[0].getString(), OdString(std::u16string(text)));
  }
}

TEST(ResBufPack, XrecordUnpacksOnceAndCopiesStayApart) {
  auto db = OdDbDatabase::createEmpty();
  const OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(7), true);
  const OdResBufArray items = sampleItems(id);
  auto x = OdDbXrecord::createObject();
  x->changePackedData(packOf(items));
  // A snapshot taken while packed, and one after unpacking.
  OdDbObjectPtr packedCopy = x->cloneSnapshot();
  const OdResBufArray* first = &x->queryData();
  expectSame(*first, items);
  // The same address on a second call shows queryData returns the kept array instead of unpacking
  // again.
  EXPECT_EQ(first, &x->queryData());  // unpacked once, then kept
  x->editData().push_back(OdResBuf::makeInt(90, 5));
  // Editing x after the clone must not reach the snapshot, which still yields the original items.
  expectSame(static_cast<OdDbXrecord&>(*packedCopy).queryData(), items);
  // Putting a packed snapshot back brings back its items.
  x->restoreSnapshot(*packedCopy);
  expectSame(x->queryData(), items);
  // changeData replaces packed data too.
  x->changePackedData(packOf(items));
  // changeData on a record that still holds packed data must drop the pack, leaving only the one
  // new item.
  x->changeData({OdResBuf::makeInt(70, 1)});
  ASSERT_EQ(x->queryData().size(), 1u);
  EXPECT_EQ(x->queryData()[0].getInt(), 1);
}

TEST(ResBufPack, ThreadsReadingAPackedXrecordAllSeeTheSameItems) {
  auto db = OdDbDatabase::createEmpty();
  const OdResBufArray items = sampleItems(db->getOdDbObjectId(OdDbHandle(9), true));
  // Each of the 20 rounds makes a new packed record, so every round races the first unpack again.
  for (int round = 0; round < 20; ++round) {
    auto x = OdDbXrecord::createObject();
    x->changePackedData(packOf(items));
    std::vector<const OdResBufArray*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
      threads.emplace_back([&, t] { seen[t] = &x->queryData(); });
    for (auto& t : threads) t.join();
    // Every thread must get the same array address, so concurrent first calls end up with a single
    // unpacked array.
    for (const auto* s : seen) EXPECT_EQ(s, seen.front());
    expectSame(*seen.front(), items);
  }
}

}  // namespace
