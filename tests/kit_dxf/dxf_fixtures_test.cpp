// Every sample DXF reads, and what it holds matches values established
// independently (with python3-ezdxf) for the files of known content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DxfReader.h"
#include "ExHostAppServices.h"
#include "KitDump.h"

namespace fs = std::filesystem;

namespace {

// Root of the sample drawings, built from a directory macro given at compile time. Each of the
// four tests skips instead of failing when its fixtures are absent, so a checkout without them
// still passes.
const fs::path kDxfDir = fs::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf";

// Expected contents of one sample. The file path is relative to kDxfDir and may include a
// subdirectory such as "2007/".
struct Expected {
  const char* file;
  // Layer names in the exact order the kit's layer table iterates them. The whole vector is
  // compared at once, so an extra, missing or reordered layer fails.
  std::vector<const char*> layers;
  // Each pair is a layout name and a map from DXF entity name to the count of entities its block
  // record lists. An empty map means the layout must hold none. std::map makes the comparison
  // independent of the order entities appear in.
  std::vector<std::pair<const char*, std::map<std::string, int>>> layouts;  // in tab order
};

// Layer names in table order, layout names in tab order, top-level entity counts per
// layout. Taken from ezdxf with two adjustments: ezdxf adds a "Defpoints" layer to
// files that have none (left out here), and it reports the old 3DLINE entity of the
// R9 file by that name where the kit reads it as a LINE.
const Expected kExpected[] = {
    {"2000/Leader.dxf",
     {"0"},
     {{"Model", {{"IMAGE",5},{"LEADER",1},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2000/PolyLine2D.dxf",
     {"0", "Defpoints"},
     {{"Model", {}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}, {"A4", {{"VIEWPORT",1}}}, {"A3", {{"VIEWPORT",1}}}, {"A2", {{"VIEWPORT",1}}}, {"A1", {{"VIEWPORT",1}}}, {"A0", {{"VIEWPORT",1}}}}},
    {"2004/Leader.dxf",
     {"0"},
     {{"Model", {{"IMAGE",5},{"LEADER",1},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Arc.dxf",
     {"0"},
     {{"Model", {{"ARC",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Donut.dxf",
     {"0"},
     {{"Model", {{"LWPOLYLINE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Ellipse.dxf",
     {"0"},
     {{"Model", {{"ELLIPSE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Leader.dxf",
     {"0"},
     {{"Model", {{"IMAGE",5},{"LEADER",1},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Line.dxf",
     {"0"},
     {{"Model", {{"LINE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Polyline.dxf",
     {"0"},
     {{"Model", {{"LWPOLYLINE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/Text.dxf",
     {"0"},
     {{"Model", {{"MTEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2007/circle.dxf",
     {"0"},
     {{"Model", {{"CIRCLE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2010/Leader.dxf",
     {"0"},
     {{"Model", {{"IMAGE",5},{"LEADER",2},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"TOLERANCE",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2013/Leader.dxf",
     {"0"},
     {{"Model", {{"IMAGE",5},{"LEADER",1},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"2018/Leader.dxf",
     {"0", "0 @ 1"},
     {{"Model", {{"IMAGE",5},{"LEADER",1},{"LINE",1},{"LWPOLYLINE",1},{"MTEXT",1},{"MULTILEADER",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"acadsharp_sample_AC1009_ascii.dxf",
     {"0", "LAYER1", "LAYER_OFF", "LAYER_FREEZE", "LAYER_LOCK", "LAYER_NOPLOT", "LAYER_COLOR_80", "LAYER_LT_DASH", "LAYER_LW_035", "LAYER_TRANSP_70", "LAYER_VP_FREEZE", "LAYER_DESC", "LAYER_TRUE_COLOR", "LAYER_COLOR_BOOK", "DEFPOINTS", "LAYER2", "LAYER_LW_050", "APP_LAYER", "COLOR_125_33_79", "0___1", "LAYER_COLOR_80___1"},
     {{"Model", {{"3DFACE",1},{"ARC",1},{"CIRCLE",8},{"DIMENSION",11},{"INSERT",45},{"LINE",28},{"POINT",6},{"POLYLINE",26},{"SHAPE",1},{"SOLID",1},{"TEXT",29}}}, {"Layout1", {{"VIEWPORT",2}}}}},
    {"acadsharp_sample_AC1015_ascii.dxf",
     {"0", "Layer1", "Layer_Off", "Layer_Freeze", "Layer_Lock", "Layer_NoPlot", "Layer_color_80", "Layer_Lt_dash", "Layer_lw_035", "Layer_transp_70", "Layer_vp_freeze", "Layer_desc", "Layer_true_color", "Layer_color_book", "Defpoints", "Layer2", "Layer_lw_050", "app_layer", "color_125_33_79", "0 @ 1", "Layer_color_80 @ 1"},
     {{"Model", {{"3DFACE",1},{"3DSOLID",2},{"ACAD_TABLE",2},{"ARC",1},{"CIRCLE",8},{"DIMENSION",11},{"ELLIPSE",1},{"HATCH",8},{"IMAGE",1},{"INSERT",6},{"LEADER",1},{"LINE",26},{"LWPOLYLINE",21},{"MESH",2},{"MLINE",3},{"MTEXT",5},{"MULTILEADER",15},{"PDFUNDERLAY",1},{"POINT",6},{"POLYLINE",2},{"RAY",1},{"REGION",1},{"SHAPE",1},{"SOLID",1},{"SPLINE",2},{"TEXT",29},{"TOLERANCE",3},{"WIPEOUT",1},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",2}}}, {"Layout2", {{"VIEWPORT",2}}}, {"MyLayout", {{"VIEWPORT",2}}}}},
    {"acadsharp_sample_AC1015_binary.dxf",
     {"0", "Layer1", "Layer_Off", "Layer_Freeze", "Layer_Lock", "Layer_NoPlot", "Layer_color_80", "Layer_Lt_dash", "Layer_lw_035", "Layer_transp_70", "Layer_vp_freeze", "Layer_desc", "Layer_true_color", "Layer_color_book", "Defpoints", "Layer2", "Layer_lw_050", "app_layer", "color_125_33_79", "0 @ 1", "Layer_color_80 @ 1"},
     {{"Model", {{"3DFACE",1},{"3DSOLID",2},{"ACAD_TABLE",2},{"ARC",1},{"CIRCLE",8},{"DIMENSION",11},{"ELLIPSE",1},{"HATCH",8},{"IMAGE",1},{"INSERT",6},{"LEADER",1},{"LINE",26},{"LWPOLYLINE",21},{"MESH",2},{"MLINE",3},{"MTEXT",5},{"MULTILEADER",15},{"PDFUNDERLAY",1},{"POINT",6},{"POLYLINE",2},{"RAY",1},{"REGION",1},{"SHAPE",1},{"SOLID",1},{"SPLINE",2},{"TEXT",29},{"TOLERANCE",3},{"WIPEOUT",1},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",2}}}, {"Layout2", {{"VIEWPORT",2}}}, {"MyLayout", {{"VIEWPORT",2}}}}},
    {"example_2000.dxf",
     {"0", "Tavolo 2", "Tavolo 3", "Defpoints", "ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_TABLE",1},{"ARC",2},{"ARC_DIMENSION",1},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",10},{"LIGHT",1},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}}},
    {"example_2004.dxf",
     {"0", "Tavolo 2", "Tavolo 3", "Defpoints", "ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_TABLE",1},{"ARC",2},{"ARC_DIMENSION",1},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",10},{"LIGHT",1},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}}},
    {"example_2007.dxf",
     {"0", "Tavolo 2", "Tavolo 3", "Defpoints", "*ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_TABLE",1},{"ARC",2},{"ARC_DIMENSION",1},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",10},{"LIGHT",1},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}}},
    {"example_2013.dxf",
     {"0", "Tavolo 2", "Tavolo 3", "Defpoints", "*ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_TABLE",1},{"ARC",2},{"ARC_DIMENSION",1},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",10},{"LIGHT",1},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}}},
    {"example_2018.dxf",
     {"0", "Tavolo 2", "Tavolo 3", "Defpoints", "*ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_TABLE",1},{"ARC",2},{"ARC_DIMENSION",1},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",10},{"LIGHT",1},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"MULTILEADER",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}, {"Layout2", {{"VIEWPORT",1}}}}},
    {"example_r12.dxf",
     {"0", "TAVOLO_2", "TAVOLO_3", "DEFPOINTS", "ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"ARC",2},{"ATTDEF",2},{"DIMENSION",9},{"INSERT",19},{"LINE",10},{"POINT",1},{"POLYLINE",16},{"SOLID",1},{"TEXT",2}}}, {"Layout1", {{"VIEWPORT",1}}}}},
    {"example_r13.dxf",
     {"0", "TAVOLO_2", "TAVOLO_3", "DEFPOINTS", "ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ARC",2},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"INSERT",14},{"LINE",8},{"MLINE",1},{"MTEXT",1},{"POINT",1},{"POLYLINE",13},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}}},
    {"example_r14.dxf",
     {"0", "TAVOLO_2", "TAVOLO_3", "DEFPOINTS", "ADSK_SYSTEM_LIGHTS"},
     {{"Model", {{"3DFACE",2},{"3DSOLID",1},{"ACAD_PROXY_ENTITY",1},{"ARC",2},{"ATTDEF",2},{"DIMENSION",9},{"ELLIPSE",1},{"HATCH",1},{"INSERT",12},{"LINE",8},{"LWPOLYLINE",11},{"MLINE",1},{"MTEXT",1},{"POINT",1},{"POLYLINE",2},{"RAY",1},{"REGION",2},{"SOLID",1},{"SPLINE",2},{"TEXT",2},{"TOLERANCE",1},{"WIPEOUT",2},{"XLINE",1}}}, {"Layout1", {{"VIEWPORT",1}}}}},
    {"r11/entities-2d.dxf",
     {"0", "DEFPOINTS"},
     {{"Model", {{"ARC",1},{"ATTDEF",1},{"CIRCLE",1},{"DIMENSION",1},{"INSERT",2},{"LINE",1},{"POINT",1},{"POLYLINE",1},{"SHAPE",1},{"SOLID",1},{"TEXT",1},{"TRACE",1}}}, {"Layout1", {}}}},
    {"r13/v.dxf",
     {"0", "R-DOOR-ANNO", "R-DOOR-DETL", "R-DOOR-OTLN", "R-DOOR-PATT"},
     {{"Model", {{"LINE",16},{"TEXT",1}}}, {"Layout1", {}}}},
    {"r2.6/dim.dxf",
     {"0", "DEFPOINTS"},
     {{"Model", {{"ARC",1},{"CIRCLE",1},{"DIMENSION",5},{"LINE",2}}}, {"Layout1", {}}}},
    {"r9/entities.dxf",
     {"0", "DEFPOINTS"},
     {{"Model", {{"3DFACE",1},{"ARC",1},{"ATTDEF",1},{"CIRCLE",1},{"DIMENSION",1},{"INSERT",2},{"LINE",2},{"POINT",1},{"POLYLINE",2},{"SHAPE",1},{"SOLID",1},{"TEXT",1},{"TRACE",1}}}, {"Layout1", {}}}},
    {"sample_2000.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_2004.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_2007.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_2010.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_2013.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_2018.dxf",
     {"0", "Tavolo 1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}, {"Layout2", {}}}},
    {"sample_r14.dxf",
     {"0", "TAVOLO_1"},
     {{"Model", {{"CIRCLE",1},{"LINE",3},{"LWPOLYLINE",1},{"TEXT",1}}}, {"Layout1", {}}}},
};

// The path goes through UTF-8 so non-ASCII file names reach the reader intact. Any read error is
// thrown straight to the caller.
OdDbDatabasePtr readFixture(const fs::path& p) { return odDxfReadFile(OdString::fromUtf8(p.string())); }

// Covers every .dxf under the directory, including files not listed in kExpected. Each must read
// without throwing and yield at least two layouts, a valid model space id and a non-empty JSON
// dump.
TEST(DxfFixtures, EverySampleReads) {
  if (!fs::exists(kDxfDir)) GTEST_SKIP() << "no fixtures at " << kDxfDir;
  int n = 0;
  // Recursive, so the per-release subdirectories are included. Iteration order is unspecified,
  // which is why each file gets its own trace instead of being identified by position.
  for (const auto& entry : fs::recursive_directory_iterator(kDxfDir)) {
    // fs::path comparison is case-sensitive, so a file ending in ".DXF" is not picked up here.
    if (entry.path().extension() != ".dxf") continue;
    SCOPED_TRACE(entry.path().string());
    OdDbDatabasePtr db;
    // ASSERT ends the whole test at the first file that throws, so later files go unchecked in
    // that run. It also keeps the following lines from dereferencing a null db.
    ASSERT_NO_THROW(db = readFixture(entry.path()));
    EXPECT_GE(db->queryLayoutIds().size(), 2u);
    EXPECT_TRUE(db->queryModelSpaceId().isValid());
    // Producing the dump walks the database, so this also catches a read that succeeds but leaves
    // objects the dumper cannot handle.
    EXPECT_FALSE(kitDumpJson(*db).empty());
    ++n;
  }
  // Keeps the test from passing vacuously when the directory exists but holds few files or the
  // extension filter matches nothing. kExpected alone names 36 files.
  EXPECT_GT(n, 30);
}

// For each listed sample, three things are checked: the layer table order, the layout names in the
// order queryLayoutIds returns them, and per-layout entity counts keyed by DXF name.
TEST(DxfFixtures, LayersLayoutsAndEntityCountsMatchIndependentReader) {
  if (!fs::exists(kDxfDir)) GTEST_SKIP() << "no fixtures at " << kDxfDir;
  for (const Expected& ex : kExpected) {
    SCOPED_TRACE(ex.file);
    OdDbDatabasePtr db = readFixture(kDxfDir / ex.file);
    std::vector<std::string> layers;
    // The record iterator visits layers in table order, which is the order the expectations were
    // written in.
    auto table = db->queryLayerTableId().openAs<OdDbLayerTable>();
    for (auto it = table->createRecordIterator(); !it->isAtEnd(); it->advance())
      layers.push_back(it->openRecord()->queryName().toUtf8());
    EXPECT_EQ(layers, std::vector<std::string>(ex.layers.begin(), ex.layers.end()));
    auto layouts = db->queryLayoutIds();
    // ASSERT because the loop below indexes ex.layouts by i, and a shorter expected list would be
    // read past its end. A mismatch ends the test for all remaining samples.
    ASSERT_EQ(layouts.size(), ex.layouts.size());
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      // Layouts are compared by position, so this passes only if queryLayoutIds returns them in
      // tab order. For example, PolyLine2D.dxf must come back as Model, Layout1, Layout2, A4, A3,
      // A2, A1, A0.
      auto layout = layouts[i].openAs<OdDbLayout>();
      EXPECT_EQ(layout->queryLayoutName().toUtf8(), ex.layouts[i].first);
      std::map<std::string, int> counts;
      auto btr = layout->queryBlockTableRecordId().openAs<OdDbBlockTableRecord>();
      for (const OdDbObjectId& id : btr->queryEntityIds()) ++counts[id.openObjectOrThrow()->queryDxfName().toUtf8()];
      // The layout name is streamed as well, because the scoped trace names only the file.
      EXPECT_EQ(counts, ex.layouts[i].second) << ex.layouts[i].first;
    }
  }
}

// The ASCII and binary files hold the same drawing, so their dumps must match byte for byte. Any
// difference in how the binary parser fills the database shows up as a string mismatch.
TEST(DxfFixtures, TextAndBinaryTwinsDumpIdentically) {
  fs::path text = kDxfDir / "acadsharp_sample_AC1015_ascii.dxf", bin = kDxfDir / "acadsharp_sample_AC1015_binary.dxf";
  // Checks the two files directly rather than the directory, since the test needs exactly this
  // pair.
  if (!fs::exists(text) || !fs::exists(bin)) GTEST_SKIP() << "no fixtures at " << kDxfDir;
  std::string a = kitDumpJson(*readFixture(text));
  std::string b = kitDumpJson(*readFixture(bin));
  EXPECT_EQ(a, b);
  // The dump must pair the AC1015 signature with version code 23, the same number
  // VersionCodesOfSamples expects for example_2000.dxf.
  EXPECT_NE(a.find("\"signature\":\"AC1015\",\"version\":23"), std::string::npos);
}

// Maps each sample to the number queryOriginalFileVersion reports. The codes rise with the
// release, from 16 for the R12 sample to 33 for 2018, and sample_2010.dxf supplies the 2010 row.
TEST(DxfFixtures, VersionCodesOfSamples) {
  if (!fs::exists(kDxfDir)) GTEST_SKIP() << "no fixtures at " << kDxfDir;
  const std::pair<const char*, int> rows[] = {
      {"example_r12.dxf", 16}, {"example_r14.dxf", 21}, {"example_2000.dxf", 23}, {"example_2004.dxf", 25},
      {"example_2007.dxf", 27}, {"sample_2010.dxf", 29}, {"example_2013.dxf", 31}, {"example_2018.dxf", 33}};
  for (const auto& [file, code] : rows) {
    SCOPED_TRACE(file);
    EXPECT_EQ(readFixture(kDxfDir / file)->queryOriginalFileVersion(), code);
  }
}

}  // namespace
