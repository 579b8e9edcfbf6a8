// True colours in copies for versions without them (R14, 2000): the palette entry that
// stands in is the colour itself where the palette has it, and otherwise one of the
// same lightness; a grey stays grey and nothing becomes 7, which prints black.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DxfReader.h"
#include "OdCmColor.h"
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "OdDwgReader.h"
#include "OdDwgWriter.h"
#include "OdStreamBuf.h"

namespace {

std::uint32_t rgb(int r, int g, int b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); }

// CIE lightness (0 black .. 100 white) of an sRGB colour.
double lightness(std::uint32_t c) {
  auto linear = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear((c >> 16) & 0xFF) + 0.7152 * linear((c >> 8) & 0xFF) + 0.0722 * linear(c & 0xFF);
  return y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
}

bool grey(std::uint32_t c) { return ((c >> 16) & 0xFF) == ((c >> 8) & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF); }

}  // namespace

TEST(TrueColourInPalette, ExactEntriesFirstWhiteIs255BlackADarkGrey) {
  const struct {
    std::uint32_t rgb;
    int aci;
  } cases[] = {{rgb(255, 255, 255), 255}, {rgb(0, 0, 0), 250}, {rgb(255, 0, 0), 1}, {rgb(128, 128, 128), 8},
               {rgb(192, 192, 192), 9}, {rgb(51, 51, 51), 250}, {rgb(214, 214, 214), 254}, {rgb(8, 8, 8), 250}};
  for (const auto& c : cases) EXPECT_EQ(odcmNearestAci(c.rgb), c.aci) << std::hex << c.rgb;
  // Every entry but 7 (white, which 255 is too) stands for its own colour.
  for (int i = 1; i < 256; ++i)
    if (i != 7) EXPECT_EQ(odcmAciToRgb(odcmNearestAci(odcmAciToRgb(i))), odcmAciToRgb(i)) << i;
}

TEST(TrueColourInPalette, KeepsLightnessAndGreysStayGrey) {
  double worst = 0;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const std::uint32_t c = rgb(r, g, b);
        const int aci = odcmNearestAci(c);
        ASSERT_GE(aci, 1);
        ASSERT_LE(aci, 255);
        ASSERT_NE(aci, 7) << std::hex << c;
        const std::uint32_t got = odcmAciToRgb(aci);
        if (grey(c)) EXPECT_TRUE(grey(got)) << std::hex << c << " -> " << std::dec << aci;
        worst = std::max(worst, std::abs(lightness(got) - lightness(c)));
        EXPECT_LE(std::abs(lightness(got) - lightness(c)), 25.0) << std::hex << c << " -> " << std::dec << aci;
      }
  EXPECT_GT(worst, 0.0);
}

// A layer and lines in true colours, written in every version and read back: R14 and 2000
// copies hold the palette entries chosen above, later ones the colours themselves.
TEST(TrueColourInPalette, CopiesWithoutTrueColoursHoldTheChosenEntries) {
  auto line = [](const char* layer, std::uint32_t c) {
    return std::string("0\nLINE\n8\n") + layer + "\n420\n" + std::to_string(c) + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
  };
  const std::string dxf = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWHITE\n70\n0\n62\n7\n420\n" +
                          std::to_string(rgb(255, 255, 255)) + "\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                          line("WHITE", rgb(255, 255, 255)) + line("0", rgb(0, 0, 0)) + line("0", rgb(20, 20, 20)) +
                          line("0", rgb(255, 0, 0)) + "0\nENDSEC\n0\nEOF\n";
  OdDbDatabasePtr src = odDxfReadDatabase(reinterpret_cast<const std::uint8_t*>(dxf.data()), dxf.size());
  ASSERT_TRUE(src);
  const int expected[] = {255, 250, 250, 1};
  for (OdDb::DwgVersion v : {OdDb::vAC1014, OdDb::vAC1015, OdDb::vAC1018, OdDb::vAC1021, OdDb::vAC1024}) {
    SCOPED_TRACE(static_cast<int>(v));
    const bool palette = v == OdDb::vAC1014 || v == OdDb::vAC1015;
    auto s = OdMemoryStream::createNew();
    odDwgWriteDatabase(*src, *s, v, OdDwgWriteOptions(), nullptr);
    OdDbDatabasePtr copy = odDwgReadDatabase(s->buffer().data(), s->buffer().size());
    auto ms = copy->queryModelSpaceId().openObject();
    const auto& ids = static_cast<OdDbBlockTableRecord&>(*ms).queryEntityIds();
    ASSERT_EQ(ids.size(), 4u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto e = ids[i].openObject();
      const OdCmColor c = static_cast<OdDbEntity&>(*e).queryColor();
      if (palette) {
        EXPECT_TRUE(c.isByACI());
        EXPECT_EQ(c.queryColorIndex(), expected[i]) << i;
      } else {
        EXPECT_TRUE(c.isByColor());
      }
    }
    auto layers = copy->queryLayerTableId().openObject();
    auto layer = static_cast<OdDbSymbolTable&>(*layers).getAt(OdString("WHITE")).openObject();
    const OdCmColor lc = static_cast<OdDbLayerTableRecord&>(*layer).queryColor();
    if (palette) EXPECT_EQ(lc.queryColorIndex(), 255);
    else EXPECT_EQ(lc.queryTrueColorValue(), rgb(255, 255, 255));
  }
}
