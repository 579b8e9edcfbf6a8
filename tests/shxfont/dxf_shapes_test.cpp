// A DXF SHAPE names its shape; the reader finds its number and shape-file style in the
// drawing's shape files, as a DWG file stores them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DxfReader.h"
#include "OdDbDatabase.h"
#include "OdShxFontServices.h"

namespace fs = std::filesystem;

// Reads the same minimal DXF three ways and checks how the SHAPE's number and style are resolved
// from its name.
TEST(DxfShapes, ShapesGetTheNumberTheirShapeFileGivesTheirName) {
  const fs::path dir = fs::path(ZARVIK_FIXTURES_DIR) / "shx" / "shapes";
  if (!fs::exists(dir / "LTYPESHP.SHX")) GTEST_SKIP() << "no shape fixtures at " << dir;
  OdShxFontServices services(OdShxFontServices::folderSearch({OdString::fromUtf8(dir.string())}));
  OdFontPtr font = services.loadFont(u"ltypeshp.shx");
  ASSERT_TRUE(font);
  std::vector<std::uint16_t> numbers;
  font->getShapeNumbers(numbers);
  ASSERT_GE(numbers.size(), 2u);
  const std::uint16_t number = numbers[1];
  const std::string name = font->shapeName(number).toUtf8();
  ASSERT_FALSE(name.empty());

  // Builds a drawing with a STYLE of handle 12, an empty name, flags 1 and the shape file path,
  // and one SHAPE whose name follows group 2.
  auto dxf = [&](const std::string& shapeName) {
    return std::string(
               "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
               "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n5\n3\n70\n2\n"
               "0\nSTYLE\n5\n11\n2\nStandard\n70\n0\n3\ntxt\n"
               "0\nSTYLE\n5\n12\n2\n\n70\n1\n3\nC:\\Fonts\\LTYPESHP.SHX\n0\nENDTAB\n0\nENDSEC\n"
               "0\nSECTION\n2\nENTITIES\n0\nSHAPE\n5\n20\n8\n0\n10\n1\n20\n2\n30\n0\n40\n1\n2\n") +
           shapeName + "\n0\nENDSEC\n0\nEOF\n";
  };
  // Returns the first SHAPE found among all objects, or a null pointer if there is none.
  auto shapeOf = [](const OdDbDatabasePtr& db) {
    for (const OdDbObjectId& id : db->queryAllObjectIds()) {
      OdDbObjectPtr o = id.openObject();
      if (auto* s = dynamic_cast<OdDbShape*>(o.get())) return OdSmartPtr<OdDbShape>(s);
    }
    return OdSmartPtr<OdDbShape>();
  };
  struct Case {
    std::string shapeName;
    bool installed;
    std::uint16_t number;
  } cases[] = {{name, true, number}, {name, false, 0}, {"NO_SUCH_SHAPE", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shapeName + (c.installed ? " with font services" : " without"));
    // Font services are global, so they are cleared right after reading, so later cases and tests
    // start without them.
    odSetFontServices(c.installed ? &services : nullptr);
    std::string text = dxf(c.shapeName);
    OdDbDatabasePtr db = odDxfReadDatabase(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    odSetFontServices(nullptr);
    auto shape = shapeOf(db);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->queryName(), OdString::fromUtf8(c.shapeName));
    EXPECT_EQ(shape->queryShapeNumber(), c.number);
    // A style is linked exactly when a number was found.
    EXPECT_EQ(shape->queryStyleId().isNull(), c.number == 0);
    if (c.number) {
      // The handle of the shape-file style, written as group 5 "12" in the DXF text and read as
      // hexadecimal.
      EXPECT_EQ(shape->queryStyleId().queryHandle().value(), 0x12u);
    }
  }
}
