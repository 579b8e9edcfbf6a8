/*
 * Tests plot style tables made by the plot style services object: the defaults of a new table and
 * style, naming, lookup, ordering, removal, cloning and copying. A table keeps its styles in a
 * list read by index and in a name map searched without regard to case. Through the implementation
 * class it also has a file list, which grows as styles are created in it, starts empty in a clone
 * and is left alone by copyFrom. Each table holds a reference to the services object, so the
 * module stays alive while a table does.
 */
#include <gtest/gtest.h>

#include "OdPsPlotStyleImpl.h"
#include "OdPsPlotStyleNames.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "OdPsPlotStyleTableImpl.h"

namespace {

// Each test gets its own services object and an empty table taken from it.
struct Tables : ::testing::Test {
  OdPsPlotStyleServicesImplPtr services = odrxCreate<OdPsPlotStyleServicesImpl>();
  OdPsPlotStyleTablePtr table = services->createEmptyTable();

  // Lists the names in index order as UTF-8, so an ordering can be compared with a plain vector of
  // strings.
  std::vector<std::string> order(const OdPsPlotStyleTable& t) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < t.plotStyleCount(); ++i) names.push_back(t.plotStyleByIndex(i)->getName().toUtf8());
    return names;
  }
};

TEST_F(Tables, NewTableAndNewStyleHoldTheDefaults) {
  EXPECT_EQ(table->plotStyleCount(), 0u);
  EXPECT_EQ(table->lineweightCount(), 0u);
  EXPECT_EQ(table->getScaleFactor(), 0.0);
  EXPECT_TRUE(table->getDescription().isEmpty());
  EXPECT_FALSE(table->isApplyFactor());
  EXPECT_FALSE(table->isCustomLineweightDisplayUnits());
  EXPECT_FALSE(table->isAciTableAvailable());
  // Index access on an empty table throws OdError_InvalidIndex rather than returning null;
  // setLineweightAt takes the value first and the index second.
  EXPECT_THROW(table->getLineweightAt(0), OdError_InvalidIndex);
  EXPECT_THROW(table->setLineweightAt(1.0, 0), OdError_InvalidIndex);
  EXPECT_THROW(table->plotStyleByIndex(0), OdError_InvalidIndex);

  OdPsPlotStyleValues v;
  table->createNamedPlotStyle("x")->getValues(v);
  EXPECT_EQ(v.m_color.method(), OdCmPackedColor::kByColor);
  EXPECT_EQ(v.m_color.rgb(), 0xFFFFFFu);
  EXPECT_EQ(v.m_colorPolicy, 0);
  EXPECT_FALSE(v.m_bAdaptiveLinetype);
  EXPECT_EQ(v.m_nScreening, 100);
  EXPECT_EQ(v.m_nPhysicalPenNumber, -1);
  EXPECT_EQ(v.m_nVirtualPenNumber, -1);
  // 31, 73 and 4 are the "Use object ..." entries checked in PlotStyleNames below, so a new style
  // takes its linetype, fill and end style from the object.
  EXPECT_EQ(v.m_nLinetype, 31);
  EXPECT_EQ(v.m_nFillStyle, 73);
  EXPECT_EQ(v.m_nEndStyle, 4);
  EXPECT_EQ(v.m_nJoinStyle, 5);
  EXPECT_EQ(v.m_dLinePatternSize, 0.0);
  EXPECT_EQ(v.m_dLineweight, -1.0);
}

TEST_F(Tables, TableKeepsItsModuleAlive) {
  OdPsPlotStyleServicesImpl* raw = services.get();
  // A clone adds one reference to the services. Releasing both tables removes two, ending one
  // below the start, because the fixture's table held one too.
  long before = raw->numRefs();
  auto other = table->clone();
  EXPECT_EQ(raw->numRefs(), before + 1);
  other.release();
  table.release();
  EXPECT_EQ(raw->numRefs(), before - 1);
}

TEST_F(Tables, UnnamedStylesAreNumberedAndFoundWithoutCase) {
  for (const char* n : {"a", "b", "c"}) table->createNamedPlotStyle(n);
  auto s = table->createNamedPlotStyle(OdString());
  // An unnamed style is called "Style N", where N is the number of styles already in the table: 3
  // here, and 0 in the fresh table below.
  EXPECT_EQ(s->getName(), OdString("Style 3"));
  EXPECT_EQ(s->getLocalizedName(), OdString("Style 3"));
  EXPECT_EQ(table->findPlotStyleByName("style 3"), s);
  EXPECT_EQ(services->createEmptyTable()->createNamedPlotStyle(OdString())->getName(), OdString("Style 0"));
}

TEST_F(Tables, NamesDifferingInCaseAreBothListedButTheFirstIsFound) {
  auto first = table->createNamedPlotStyle("Thin");
  auto second = table->createNamedPlotStyle("THIN");
  EXPECT_EQ(table->plotStyleCount(), 2u);
  // The map holds a single entry for both spellings and keeps the first, while the list keeps both
  // in creation order.
  EXPECT_EQ(table->getNameMap().size(), 1u);
  EXPECT_EQ(table->findPlotStyleByName("THIN"), first);
  EXPECT_EQ(table->findPlotStyleByName("thin"), first);
  EXPECT_EQ(table->plotStyleByIndex(1), second);
}

TEST_F(Tables, OrderByAciNames) {
  struct Case {
    std::vector<OdString> names;
    std::vector<std::string> expected;
  } cases[] = {
      {{"C", "A", "B"}, {"C", "A", "B"}},
      {{"c", "a"}, {"C", "A"}},          // case ignored; the list takes the names' length
      {{"C", "X", "B"}, {"A", "B", "C"}},  // an unknown name: file order
      {{"A", "", "B"}, {"A", "B", "C"}},   // an empty name is a name like any other
      {{}, {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    auto t = services->createEmptyTable();
    for (const char* n : {"A", "B", "C"}) t->createNamedPlotStyle(n);
    t->orderByAciNames({"B", "C", "A"});  // a previous order is replaced, not built on
    t->orderByAciNames(c.names);
    EXPECT_EQ(order(*t), c.expected) << c.names.size();
  }
}

TEST_F(Tables, RemoveReturnsThePredecessor) {
  auto a = table->createNamedPlotStyle("A");
  auto b = table->createNamedPlotStyle("B");
  table->createNamedPlotStyle("C");
  // The result is B's predecessor in list order, A. B also leaves the list, the name map and the
  // file list.
  EXPECT_EQ(table->removePlotStyle(b.get()), a);
  EXPECT_EQ(table->plotStyleCount(), 2u);
  EXPECT_FALSE(table->findPlotStyleByName("B"));
  EXPECT_EQ(order(*table), (std::vector<std::string>{"A", "C"}));
  auto impl = OdSmartPtr<OdPsPlotStyleTableImpl>::cast(table);
  EXPECT_EQ(impl->fileList().size(), 2u);

  // A style of another table changes nothing.
  auto stranger = services->createEmptyTable()->createNamedPlotStyle("A");
  // A style from another table returns null and leaves this table's A in place.
  EXPECT_FALSE(table->removePlotStyle(stranger.get()));
  EXPECT_EQ(table->findPlotStyleByName("A"), a);

  // The first one goes, then the missing predecessor is reported.
  EXPECT_THROW(table->removePlotStyle(a.get()), OdError_InvalidIndex);
  // The call above threw for lack of a predecessor, yet A had already left the list and the map.
  EXPECT_EQ(order(*table), (std::vector<std::string>{"C"}));
  EXPECT_FALSE(table->findPlotStyleByName("A"));
}

TEST_F(Tables, RemovingADuplicateNameKeepsTheOtherStylesEntry) {
  auto first = table->createNamedPlotStyle("Pen");
  auto dup = table->createNamedPlotStyle("pen");
  // The map entry belongs to the first spelling, so removing the duplicate leaves it in place.
  EXPECT_EQ(table->removePlotStyle(dup.get()), first);
  EXPECT_EQ(table->findPlotStyleByName("Pen"), first);
}

TEST_F(Tables, CloneAndCopyShareStylesButNotMembership) {
  table->setDescription("d");
  table->setScaleFactor(2.5);
  table->setApplyFactor(true);
  table->setAciTableAvailable(true);
  table->setLineweights({0.25, 0.5});
  auto a = table->createNamedPlotStyle("A");

  auto copy = table->clone();
  EXPECT_EQ(copy->getDescription(), OdString("d"));
  EXPECT_EQ(copy->getScaleFactor(), 2.5);
  EXPECT_TRUE(copy->isApplyFactor());
  EXPECT_FALSE(copy->isCustomLineweightDisplayUnits());
  EXPECT_TRUE(copy->isAciTableAvailable());
  EXPECT_EQ(copy->getLineweightAt(1), 0.5);
  // The clone copies the settings and lineweights but starts with an empty file list.
  EXPECT_TRUE(OdSmartPtr<OdPsPlotStyleTableImpl>::cast(copy)->fileList().empty());

  OdPsPlotStyleValues v;
  v.m_nScreening = 40;
  copy->plotStyleByIndex(0)->setValues(v);
  OdPsPlotStyleValues seen;
  a->getValues(seen);
  // The styles are shared objects, so a change made through the clone shows in the original's A.
  // Adding B to the clone does not touch the original's list.
  EXPECT_EQ(seen.m_nScreening, 40);
  copy->createNamedPlotStyle("B");
  EXPECT_EQ(table->plotStyleCount(), 1u);
  EXPECT_FALSE(table->findPlotStyleByName("B"));

  auto target = services->createEmptyTable();
  target->createNamedPlotStyle("Z");
  // copyFrom replaces the target's list and map with the source's shared styles, which drops Z
  // from both but not from the file list.
  target->copyFrom(copy.get());
  EXPECT_EQ(order(*target), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(target->findPlotStyleByName("B"), copy->findPlotStyleByName("B"));
  EXPECT_FALSE(target->findPlotStyleByName("Z"));
  EXPECT_EQ(OdSmartPtr<OdPsPlotStyleTableImpl>::cast(target)->fileList().size(), 1u);  // Z, as before
  // Neither a style nor a null pointer is a table, so both throw OdError_NotThatKindOfClass.
  EXPECT_THROW(target->copyFrom(a.get()), OdError_NotThatKindOfClass);
  EXPECT_THROW(target->copyFrom(nullptr), OdError_NotThatKindOfClass);
}

TEST_F(Tables, ListSettersDropGapsAndCopyTheMap) {
  auto a = table->createNamedPlotStyle("A");
  table->setPlotStyleList({nullptr, a, nullptr, a});
  // Null entries are dropped, but the repeated style stays, which gives a count of two.
  EXPECT_EQ(table->plotStyleCount(), 2u);
  OdPsPlotStyleMap map = table->getNameMap();
  map.clear();
  // getNameMap returns a copy, so clearing it changes nothing until setNameMap installs it.
  EXPECT_EQ(table->getNameMap().size(), 1u);
  table->setNameMap(map);
  EXPECT_FALSE(table->findPlotStyleByName("A"));
}

TEST(PlotStyleNames, TablesHoldTheObjectEntries) {
  EXPECT_STREQ(kLinetypeNames[31], "Use object linetype");
  EXPECT_STREQ(kLinetypeNames[11], "Medium Dash Short Dash Short Dash");
  // Fill style numbers start at 64, so 73 reads entry 9.
  EXPECT_STREQ(kFillStyleNames[73 - 64], "Use object fill style");
  EXPECT_STREQ(kEndStyleNames[4], "Use object end style");
  EXPECT_STREQ(kJoinStyleNames[4], "Use object join style");
}

}  // namespace

namespace {

TEST(PlotStyleModule, LoadsByNameAndOutlivesTheLoaderThroughItsTables) {
  odrxInitStaticModuleMap({{"PlotStyleServices", odPsPlotStyleServicesEntry}});
  ExSystemServices sys;
  odInitializeKit(&sys);
  auto services = OdPsPlotStyleServicesPtr::cast(odrxDynamicLinker().loadModuleByName("PlotStyleServices"));
  ASSERT_TRUE(services);
  EXPECT_EQ(services->moduleName(), OdString("PlotStyleServices"));
  EXPECT_EQ(odPsPlotStyleServices(), services);
  OdPsPlotStyleTablePtr table = services->createEmptyTable();
  OdPsPlotStyleServices* raw = services.get();
  services.release();
  odUninitializeKit();
  // After the kit is uninitialised, the global accessor returns null. The table still holds the
  // only reference to the services object and can still clone and create styles.
  EXPECT_FALSE(odPsPlotStyleServices());
  EXPECT_EQ(raw->numRefs(), 1);  // the table's reference
  EXPECT_TRUE(table->clone()->createNamedPlotStyle("A"));
}

}  // namespace
