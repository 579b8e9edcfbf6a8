// The preview a DWG copy stores: the 8-bit bitmap a host's picture is packed into, and
// which preview the writer keeps (the host's, else the one the drawing was read with).
#include <gtest/gtest.h>

#include "DibImage.h"
#include "DwgBits.h"
#include "DwgPreview.h"
#include "ExHostAppServices.h"
#include "OdDwgWriter.h"
#include "OdStreamBuf.h"
#include "fixtures.h"

using namespace zdwg;

namespace {

DibPicture picture(int w, int h, std::uint32_t (*colourAt)(int x, int y)) {
  DibPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.argb.push_back(0xFF000000u | colourAt(x, y));
  return p;
}

// A host that draws a fixed preview, as the program's does.
struct DrawingHost : ExHostAppServices {
  std::vector<std::uint8_t> preview;
  int calls = 0;
  std::vector<std::uint8_t> renderPreviewBitmap(OdDbDatabase&) override {
    ++calls;
    return preview;
  }
};

OdThumbnailImage previewOf(const std::vector<std::uint8_t>& file) {
  OdThumbnailImage img;
  auto s = OdMemoryStream::createView(file.data(), file.size());
  readPreviewImage(s.get(), img);
  return img;
}

std::vector<std::uint8_t> saved(OdDbDatabase& db, OdDb::DwgVersion v, bool savePreview) {
  auto s = OdMemoryStream::createNew();
  db.writeToStream(s.get(), OdDb::kDwg, v, savePreview, 16);
  return s->buffer();
}

}  // namespace

TEST(DwgPreviewWrite, PicturesPackIntoEightBitsAndDecodeBack) {
  struct Case {
    const char* what;
    DibPicture pic;
    bool exact;  // every pixel keeps its colour
  };
  const Case cases[] = {
      {"one pixel", picture(1, 1, [](int, int) { return 0x123456u; }), true},
      // 3 wide: each row padded to 4 bytes; rows must not shift into each other
      {"odd width, two colours", picture(3, 5, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0x212830u; }), true},
      {"exactly 256 colours", picture(16, 16, [](int x, int y) { return std::uint32_t(y * 16 + x) * 0x010101u; }), true},
      // 256 frequent colours and 44 rare ones, each one step of blue from a frequent one:
      // the rare ones must take that neighbour
      {"more than 256 colours", picture(256, 140, [](int x, int y) {
         auto grid = [](int i, int j) { return (std::uint32_t(i * 16) << 16) | (std::uint32_t(j * 16) << 8); };
         return y == 139 && x < 44 ? grid(x % 16, x / 16) + 1 : grid(x / 16, (y / 8) % 16);
       }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> dib = encodePackedDib8(c.pic);
    ASSERT_GT(dib.size(), 40u + 1024u);
    EXPECT_EQ(rdU32(dib.data()), 40u);
    EXPECT_EQ(rdU16(dib.data() + 12), 1);  // planes
    EXPECT_EQ(rdU16(dib.data() + 14), 8);  // bits per pixel
    EXPECT_EQ(rdU32(dib.data() + 16), 0u); // no compression
    EXPECT_EQ(rdU32(dib.data() + 32), 256u);
    const std::size_t stride = (std::size_t(c.pic.width) + 3) & ~std::size_t(3);
    EXPECT_EQ(rdU32(dib.data() + 20), stride * std::size_t(c.pic.height));
    EXPECT_EQ(dib.size(), 40u + 1024u + stride * std::size_t(c.pic.height));
    DibPicture back;
    std::string why;
    ASSERT_TRUE(decodePackedDib(dib.data(), dib.size(), back, &why)) << why;
    ASSERT_EQ(back.width, c.pic.width);
    ASSERT_EQ(back.height, c.pic.height);
    if (c.exact) {
      EXPECT_EQ(back.argb, c.pic.argb);
      continue;
    }
    int changed = 0;
    for (std::size_t i = 0; i < back.argb.size(); ++i)
      if (back.argb[i] != c.pic.argb[i]) {
        ++changed;
        EXPECT_EQ(back.argb[i] + 1, c.pic.argb[i]) << "pixel " << i;
      }
    EXPECT_EQ(changed, 44);
  }
  // Nothing to encode, or pixels that do not match the size.
  EXPECT_TRUE(encodePackedDib8(DibPicture()).empty());
  DibPicture cut = picture(4, 4, [](int, int) { return 0u; });
  cut.argb.pop_back();
  EXPECT_TRUE(encodePackedDib8(cut).empty());
  DibPicture huge;
  huge.width = kMaxDibSide + 1;
  huge.height = 1;
  huge.argb.assign(std::size_t(huge.width), 0);
  EXPECT_TRUE(encodePackedDib8(huge).empty());
}

TEST(DwgPreviewWrite, HostPreviewIsStoredElseTheDrawingsOwnInEveryVersion) {
  const auto src = dwgtest::dwgDir() / "example_2000.dwg";
  if (!std::filesystem::exists(src)) GTEST_SKIP() << "no fixture " << src;
  const std::vector<std::uint8_t> drawn = encodePackedDib8(picture(256, 140, [](int x, int) { return x < 128 ? 0xFF0000u : 0u; }));
  DrawingHost host;
  host.addRef();
  OdDbDatabasePtr db = host.readDrawingFile(OdString(src.string()));
  const std::vector<std::uint8_t> own = db->queryThumbnail();
  ASSERT_FALSE(own.empty());
  ASSERT_NE(own, drawn);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> hostGives;
    bool savePreview;
    std::vector<std::uint8_t> stored;
  };
  const Case cases[] = {
      {"the host draws one", drawn, true, drawn},
      {"the host draws none", {}, true, own},
      {"the host gives something that is no bitmap", std::vector<std::uint8_t>(2000, 7), true, own},
      {"no preview asked for", drawn, false, {}},
  };
  for (OdDb::DwgVersion v : {OdDb::vAC1024, OdDb::vAC1021, OdDb::vAC1018, OdDb::vAC1015, OdDb::vAC1014}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(odDwgSignatureWritten(v) + ": " + c.what);
      host.preview = c.hostGives;
      host.calls = 0;
      const OdThumbnailImage img = previewOf(saved(*db, v, c.savePreview));
      EXPECT_EQ(img.bmp, c.stored);
      EXPECT_EQ(host.calls, c.savePreview ? 1 : 0);
    }
  }
}
