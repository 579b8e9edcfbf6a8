/*
 * Checks the drawing database: what a new drawing holds, how handles bind to stubs and how the
 * handle map finds them, members stored out of line, open modes, transactions and nested undo
 * marks, layer usage, table iteration, layouts made for old drawings, version codes, plot
 * settings, colours whose book names copies share, and repair of a damaged model space on load.
 * create() gives a drawing with default tables and two layouts; createEmpty() gives a bare one
 * that a test fills the way a file load would before calling finishLoading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "OdDbDatabase.h"

namespace {

// A missing name gives a null id, as the "Walls" check after an abort shows.
OdDbObjectId layerNamed(OdDbDatabase& db, const OdString& name) {
  auto table = db.queryLayerTableId().openAs<OdDbLayerTable>();
  return table->queryRecordId(name);
}

// The layer table stays open for write only while this function runs; add returns the new record's
// id.
OdDbObjectId addLayer(OdDbDatabase& db, const OdString& name) {
  auto table = db.queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
  auto rec = OdDbLayerTableRecord::createObject();
  rec->changeName(name);
  return table->add(rec);
}

TEST(Database, NewDrawingHasDefaultContentAndTwoLayouts) {
  auto db = OdDbDatabase::create();
  EXPECT_TRUE(db->queryLayerZeroId().isValid());
  EXPECT_TRUE(db->queryLinetypeContinuousId().isValid());
  EXPECT_TRUE(db->queryModelSpaceId().isValid());
  EXPECT_TRUE(db->queryPaperSpaceId().isValid());
  auto layouts = db->queryLayoutIds();
  ASSERT_EQ(layouts.size(), 2u);
  auto model = layouts[0].openAs<OdDbLayout>();
  EXPECT_EQ(model->queryLayoutName(), OdString(u"Model"));
  // The model layout and the model space block name each other, as the next two lines check both
  // ways.
  EXPECT_TRUE(model->queryBlockTableRecordId().sameObjectAs(db->queryModelSpaceId()));
  auto ms = db->queryModelSpaceId().openAs<OdDbBlockTableRecord>();
  EXPECT_TRUE(ms->queryLayoutId().sameObjectAs(layouts[0]));
  EXPECT_EQ(db->queryCurrentLayerId(), db->queryLayerZeroId());
  // A drawing made in memory counts as the current file version.
  EXPECT_EQ(db->queryOriginalFileVersion(), OdDb::kDHL_CURRENT);
}

TEST(Database, ForwardReferencesBindLaterAndDuplicatesAreRefused) {
  auto db = OdDbDatabase::createEmpty();
  // The true argument makes a stub for handle 0x2A before any object has it, as a file that refers
  // ahead needs.
  OdDbObjectId fwd = db->getOdDbObjectId(0x2A, true);
  EXPECT_FALSE(fwd.isResident());
  // The unbound stub opens to null through tryOpenObject and throws through openObjectOrThrow.
  EXPECT_TRUE(fwd.tryOpenObject().isNull());
  EXPECT_THROW(fwd.openObjectOrThrow(), OdError);
  auto line = OdDbLine::createObject();
  // Adding an object under that handle fills the same stub, so the earlier id now finds the line.
  OdDbObjectId bound = db->addOdDbObject(line, 0x2A);
  EXPECT_EQ(bound, fwd);
  EXPECT_TRUE(fwd.isValid());
  // A second object for a bound handle is refused.
  EXPECT_THROW(db->addOdDbObject(OdDbLine::createObject(), 0x2A), OdError);
  // Fresh handles go above every handle seen.
  OdDbObjectId fresh = db->addOdDbObject(OdDbLine::createObject());
  // A fresh handle lies above 0x2A, the highest handle seen so far.
  EXPECT_GT(fresh.queryHandle().value(), 0x2Au);
  // A file may name the highest handle there is: fresh handles are still valid ones.
  db->getOdDbObjectId(~std::uint64_t(0), true);
  // After the largest 64-bit handle is named there is no value above it, yet adds without a
  // handle, and the add that binds that very handle, still give valid ids.
  EXPECT_TRUE(db->addOdDbObject(OdDbLine::createObject()).isValid());
  EXPECT_TRUE(db->addOdDbObject(OdDbLine::createObject(), ~std::uint64_t(0)).isValid());
  EXPECT_TRUE(db->addOdDbObject(OdDbLine::createObject()).isValid());
}

// Handles as files hand them out: mostly rising from 1, some far above, some given
// before the ones below them. Each must find its own stub, and no other handle any.
TEST(Database, HandleMapFindsEveryHandleWhateverOrderAndSpread) {
  // For each case, every handle is inserted with its own stub, then each must find that stub, and
  // a few handles not inserted must find nothing.
  struct Case {
    const char* what;
    std::vector<std::uint64_t> handles;
  };
  std::vector<Case> cases;
  Case rising{"rising", {}};
  for (std::uint64_t h = 1; h <= 50000; ++h) rising.handles.push_back(h);
  cases.push_back(rising);
  Case falling{"falling", {}};
  // 30000 handles, each lower than every one before it.
  for (std::uint64_t h = 30000; h >= 1; --h) falling.handles.push_back(h);
  cases.push_back(falling);
  // Far handles first: the array reaches them only once enough objects are held.
  Case farFirst{"far first", {0x10000, 0x20000, 0xFFFFFFFFFFFFull, ~std::uint64_t(0), 0x8000}};
  // 35000 odd handles from 1 to 69999, so even probes such as 0x10000 are only held as the far
  // handles.
  for (std::uint64_t h = 1; h <= 70000; h += 2) farFirst.handles.push_back(h);
  cases.push_back(farFirst);
  Case gaps{"spread", {}};
  // Handle h*37 plus a multiple of 0x100000 chosen by h%5: h=1 gives 37+0x100000, h=5 gives 185.
  for (std::uint64_t h = 1; h <= 20000; ++h) gaps.handles.push_back(h * 37 + (h % 5) * 0x100000);
  cases.push_back(gaps);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OdDbHandleMap map;
    std::vector<OdDbStub> stubs(c.handles.size());
    std::set<std::uint64_t> held;
    for (std::size_t i = 0; i < c.handles.size(); ++i) {
      stubs[i].handle = c.handles[i];
      map.insert(c.handles[i], &stubs[i]);
      held.insert(c.handles[i]);
    }
    // The set counts distinct handles, which is what the map's size must match.
    EXPECT_EQ(map.size(), held.size());
    for (std::size_t i = 0; i < c.handles.size(); ++i) ASSERT_EQ(map.find(c.handles[i]), &stubs[i]) << c.handles[i];
    // Probes 0, 70001, 0x10001 and 0xFFFFFFFFFFFE, each only in a case that did not insert it.
    for (std::uint64_t h : {std::uint64_t(0), std::uint64_t(70001), std::uint64_t(0x10001), std::uint64_t(0xFFFFFFFFFFFEull)})
      if (!held.count(h)) EXPECT_EQ(map.find(h), nullptr) << h;
  }
  // Held handles given again take the new stub and are counted once.
  OdDbHandleMap map;
  // A small handle and one far above it, each inserted twice with different stubs.
  OdDbStub a, b;
  map.insert(5, &a);
  map.insert(0x123456789, &a);
  // Inserting a held handle again replaces its stub instead of adding an entry.
  map.insert(5, &b);
  map.insert(0x123456789, &b);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(5), &b);
  EXPECT_EQ(map.find(0x123456789), &b);
}

// Rare data stays out of line while setters give it its defaults, and holds what is
// set once set, defaults included.
TEST(Database, RareDataComesOnlyWithValuesOtherThanTheDefaults) {
  // Shadow flags, material, xdata and reactors set to their empty values must still read back as
  // those values.
  auto line = OdDbLine::createObject();
  line->changeShadowFlags(0);
  line->changeMaterialId(OdDbObjectId());
  line->changeXData({});
  line->changeReactors({});
  EXPECT_EQ(line->queryShadowFlags(), 0);
  OdCmTransparency tr;
  tr.value = 0x02000080u;
  line->changeTransparency(tr);
  line->changeShadowFlags(3);
  EXPECT_EQ(line->queryTransparency().value, 0x02000080u);
  EXPECT_EQ(line->queryShadowFlags(), 3);
  // Setting 0 after 3 must read 0 again, not the earlier value.
  line->changeShadowFlags(0);
  EXPECT_EQ(line->queryShadowFlags(), 0);
  auto hatch = OdDbHatch::createObject();
  hatch->changeGradientAngle(0.0);
  hatch->changeGradientColors({});
  EXPECT_TRUE(hatch->queryGradientColors().empty());
  hatch->changeGradientColors({OdCmColor::fromRgb(1, 2, 3), OdCmColor::fromRgb(4, 5, 6)});
  hatch->changeGradientName(u"LINEAR");
  hatch->changeGradientOneColor(true);
  // cloneSnapshot copies the gradient data, so renaming the original afterwards leaves the copy
  // with LINEAR, two colours and one-colour mode.
  auto copy = OdSmartPtr<OdDbHatch>::cast(hatch->cloneSnapshot());
  hatch->changeGradientName(u"CYLINDER");
  ASSERT_EQ(copy->queryGradientColors().size(), 2u);
  EXPECT_EQ(copy->queryGradientName(), OdString(u"LINEAR"));
  EXPECT_TRUE(copy->testGradientOneColor());
  EXPECT_EQ(hatch->queryGradientName(), OdString(u"CYLINDER"));
}

// The members kept out of line hold what is set, copies included; a zero of the other
// sign is a value of its own (files store it, and saving must give it back).
TEST(Database, RareMembersHoldWhatIsSetEvenAZeroOfTheOtherSign) {
  auto line = OdDbLine::createObject();
  auto text = OdDbText::createObject();
  auto hatch = OdDbHatch::createObject();
  // L, T and H view a plain object as its concrete class, so one table can hold a getter for any
  // of the three.
  auto L = [](const OdDbObject& o) -> const OdDbLine& { return static_cast<const OdDbLine&>(o); };
  auto T = [](const OdDbObject& o) -> const OdDbText& { return static_cast<const OdDbText&>(o); };
  auto H = [](const OdDbObject& o) -> const OdDbHatch& { return static_cast<const OdDbHatch&>(o); };
  // One rarely set double member: the object that owns it, a setter and a getter that reads it
  // from any object of that class.
  struct Member {
    const char* name;
    OdDbObject* owner;
    std::function<void(double)> change;
    std::function<double(const OdDbObject&)> query;
  };
  const Member members[] = {
      {"line thickness", line.get(), [&](double v) { line->changeThickness(v); }, [&](const OdDbObject& o) { return L(o).queryThickness(); }},
      {"line normal", line.get(), [&](double v) { line->changeNormal(OdGeVector3d(0, v, 1)); }, [&](const OdDbObject& o) { return L(o).queryNormal().y; }},
      {"linetype scale", line.get(), [&](double v) { line->changeLinetypeScale(v); }, [&](const OdDbObject& o) { return L(o).queryLinetypeScale(); }},
      {"text oblique", text.get(), [&](double v) { text->changeOblique(v); }, [&](const OdDbObject& o) { return T(o).queryOblique(); }},
      {"text width", text.get(), [&](double v) { text->changeWidthFactor(v); }, [&](const OdDbObject& o) { return T(o).queryWidthFactor(); }},
      {"text normal", text.get(), [&](double v) { text->changeNormal(OdGeVector3d(v, 0, 1)); }, [&](const OdDbObject& o) { return T(o).queryNormal().x; }},
      {"hatch elevation", hatch.get(), [&](double v) { hatch->changeElevation(v); }, [&](const OdDbObject& o) { return H(o).queryElevation(); }},
      {"hatch pattern angle", hatch.get(), [&](double v) { hatch->changePatternAngle(v); }, [&](const OdDbObject& o) { return H(o).queryPatternAngle(); }},
      {"hatch pixel size", hatch.get(), [&](double v) { hatch->changePixelSize(v); }, [&](const OdDbObject& o) { return H(o).queryPixelSize(); }},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    // -0.0 equals 0.0 in comparison, so signbit is the only way to see that the sign was kept.
    m.change(-0.0);
    EXPECT_TRUE(std::signbit(m.query(*m.owner)));
    m.change(2.5);
    // The copy is taken while the member holds 2.5; the original then goes back to +0.0, and the
    // copy must still read 2.5 while the original reads a positive zero.
    OdDbObjectPtr copy = m.owner->cloneSnapshot();
    m.change(0.0);
    EXPECT_EQ(m.query(*copy), 2.5);
    EXPECT_EQ(m.query(*m.owner), 0.0);
    EXPECT_FALSE(std::signbit(m.query(*m.owner)));
  }
}

TEST(Database, ReadOpenRefusesChangesUntilClosed) {
  auto db = OdDbDatabase::create();
  OdDbObjectId id = layerNamed(*db, u"0");
  {
    // A record opened for read throws on any change; this scope closes it before the write open
    // below.
    auto rec = id.openAs<OdDbLayerTableRecord>(OdDb::kForRead);
    EXPECT_THROW(rec->changeOff(true), OdError);
  }
  auto rec = id.openAs<OdDbLayerTableRecord>(OdDb::kForWrite);
  rec->changeOff(true);
  EXPECT_TRUE(rec->testOff());
}

TEST(Database, AbortRestoresEveryObjectOpenedForWriteAndErasesNewOnes) {
  auto db = OdDbDatabase::create();
  OdDbObjectId layer = layerNamed(*db, u"0");
  // Everything opened for write and every object added until abortTransaction belongs to the
  // transaction.
  db->beginTransaction();
  {
    auto rec = layer.openAs<OdDbLayerTableRecord>(OdDb::kForWrite);
    rec->changeFrozen(true);
    rec->changeColor(OdCmColor::fromIndex(1));
  }
  OdDbObjectId added = addLayer(*db, u"Walls");
  auto layouts = db->queryLayoutIds();
  {
    auto layout = layouts[1].openAs<OdDbLayout>(OdDb::kForWrite);
    layout->changePaperSizeName(u"ISO_A3");
    layout->changePrintLineweights(false);
  }
  db->abortTransaction();
  auto rec = layer.openAs<OdDbLayerTableRecord>();
  EXPECT_FALSE(rec->testFrozen());
  // Index 7 is the colour before the change to index 1, and it must come back.
  EXPECT_EQ(rec->queryColorIndex(), 7);
  // The added layer is erased and its name no longer resolves in the table.
  EXPECT_TRUE(added.isErased());
  EXPECT_TRUE(layerNamed(*db, u"Walls").isNull());
  auto layout = layouts[1].openAs<OdDbLayout>();
  // The paper layout's paper size goes back to empty and print lineweights back to on.
  EXPECT_EQ(layout->queryPaperSizeName(), OdString());
  EXPECT_TRUE(layout->testPrintLineweights());
}

TEST(Database, CommitKeepsChangesAndNestedAbortOnlyUndoesInnerWork) {
  auto db = OdDbDatabase::create();
  OdDbObjectId layer = layerNamed(*db, u"0");
  db->beginTransaction();
  // The record is opened, changed and closed within one statement, so the nested transaction below
  // opens it afresh.
  layer.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeLocked(true);
  db->beginTransaction();
  layer.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeOff(true);
  // The inner abort undoes only the "off" change; the outer "locked" change survives, and the
  // commit keeps it.
  db->abortTransaction();
  EXPECT_TRUE(layer.openAs<OdDbLayerTableRecord>()->testLocked());
  EXPECT_FALSE(layer.openAs<OdDbLayerTableRecord>()->testOff());
  db->commitTransaction();
  EXPECT_TRUE(layer.openAs<OdDbLayerTableRecord>()->testLocked());
  // With no transaction left open, both commit and abort throw.
  EXPECT_THROW(db->commitTransaction(), OdError);
  EXPECT_THROW(db->abortTransaction(), OdError);
}

TEST(Database, UndoGoesBackToItsOwnMarkOnly) {
  auto db = OdDbDatabase::create();
  OdDbObjectId zero = layerNamed(*db, u"0");
  OdDbObjectId walls = addLayer(*db, u"Walls");
  // Each beginUndoRecording sets a mark; undoRecordedChanges goes back to the latest one only, so
  // the second call below reaches the outer mark.
  db->beginUndoRecording();  // outer dialog
  zero.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeOff(true);
  db->beginUndoRecording();  // inner dialog
  walls.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeFrozen(true);
  // The current-layer change is recorded too, so undo makes layer 0 current again.
  db->changeCurrentLayer(walls);
  db->undoRecordedChanges();  // Cancel of the inner dialog
  EXPECT_FALSE(walls.openAs<OdDbLayerTableRecord>()->testFrozen());
  EXPECT_EQ(db->queryCurrentLayerId(), zero);
  EXPECT_TRUE(zero.openAs<OdDbLayerTableRecord>()->testOff());  // the outer change stays
  db->undoRecordedChanges();
  EXPECT_FALSE(zero.openAs<OdDbLayerTableRecord>()->testOff());
}

TEST(Database, EndedInnerMarkHandsItsChangesToTheOuterMark) {
  auto db = OdDbDatabase::create();
  OdDbObjectId zero = layerNamed(*db, u"0");
  db->beginUndoRecording();
  db->beginUndoRecording();
  zero.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changePlottable(false);
  // Ending the inner mark keeps its change and hands it to the outer mark, so the single undo
  // below reverts it.
  db->endUndoRecording();
  EXPECT_FALSE(zero.openAs<OdDbLayerTableRecord>()->testPlottable());
  db->undoRecordedChanges();
  EXPECT_TRUE(zero.openAs<OdDbLayerTableRecord>()->testPlottable());
}

TEST(Database, LayerUsageCountsEntitiesInAnyBlockAndTheCurrentLayer) {
  auto db = OdDbDatabase::create();
  OdDbObjectId walls = addLayer(*db, u"Walls");
  OdDbObjectId doors = addLayer(*db, u"Doors");
  OdDbObjectId unused = addLayer(*db, u"Unused");
  OdDbObjectId current = addLayer(*db, u"Current");
  db->changeCurrentLayer(current);
  auto line = OdDbLine::createObject();
  line->changeLayerId(walls);
  db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(line);
  auto circle = OdDbCircle::createObject();
  circle->changeLayerId(doors);
  db->queryPaperSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(circle);
  auto table = db->queryLayerTableId().openAs<OdDbLayerTable>();
  // Layers used by entities in model space and in paper space are marked in use, as are the
  // current layer and layer 0; Unused is not.
  table->computeLayerUsage();
  EXPECT_TRUE(walls.openAs<OdDbLayerTableRecord>()->testInUse());
  EXPECT_TRUE(doors.openAs<OdDbLayerTableRecord>()->testInUse());
  EXPECT_TRUE(current.openAs<OdDbLayerTableRecord>()->testInUse());
  EXPECT_TRUE(layerNamed(*db, u"0").openAs<OdDbLayerTableRecord>()->testInUse());
  EXPECT_FALSE(unused.openAs<OdDbLayerTableRecord>()->testInUse());
}

TEST(Database, IteratorKeepsTableOrderAndSkipsErased) {
  auto db = OdDbDatabase::create();
  addLayer(*db, u"B");
  OdDbObjectId a = addLayer(*db, u"A");
  addLayer(*db, u"C");
  // A was added between B and C and is now erased.
  a.openObjectOrThrow(OdDb::kForWrite)->erase();
  auto table = db->queryLayerTableId().openAs<OdDbLayerTable>();
  std::vector<OdString> names;
  auto it = table->createRecordIterator();
  for (it->rewind(); !it->isAtEnd(); it->advance()) names.push_back(it->openRecord()->queryName());
  // Records come in the order they were added, not sorted by name, and the erased A is skipped.
  EXPECT_EQ(names, (std::vector<OdString>{u"0", u"B", u"C"}));
  auto views = db->queryViewTableId().openAs<OdDbSymbolTable>();
  auto vit = views->createRecordIterator();
  // A new drawing's view table is empty: the iterator starts at its end, and openRecord there
  // throws.
  EXPECT_TRUE(vit->isAtEnd());
  EXPECT_THROW(vit->openRecord(), OdError_InvalidIndex);
}

TEST(Database, OldDrawingsGetModelAndPaperLayouts) {
  auto db = OdDbDatabase::createEmpty();
  // The header's limMax must be carried into the model layout that finishLoading makes.
  db->editHeaderVars().limMax = {100, 50};
  // Finishing the load of an old-version drawing that has no layouts makes Model and Layout1.
  db->finishLoading("AC1009");
  auto layouts = db->queryLayoutIds();
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0].openAs<OdDbLayout>()->queryLayoutName(), OdString(u"Model"));
  EXPECT_EQ(layouts[0].openAs<OdDbLayout>()->queryLimitsMax(), OdGePoint2d(100, 50));
  EXPECT_EQ(layouts[1].openAs<OdDbLayout>()->queryLayoutName(), OdString(u"Layout1"));
  EXPECT_TRUE(layouts[1].openAs<OdDbLayout>()->queryBlockTableRecordId().sameObjectAs(db->queryPaperSpaceId()));
  EXPECT_EQ(db->queryOriginalFileVersion(), OdDb::vAC1009);
  // This old version's code is below 21, the code of AC1014 in the next test.
  EXPECT_LT(db->queryOriginalFileVersion(), 21);
}

TEST(Database, SwitchingLayoutsSetsTileModeAndActiveBlock) {
  auto db = OdDbDatabase::create();
  // Switching to the paper layout clears tile mode and makes paper space the active block; an
  // unknown name throws.
  db->switchCurrentLayout(u"layout1");
  EXPECT_FALSE(db->queryTileMode());
  EXPECT_EQ(db->queryActiveSpaceBlockId(), db->queryPaperSpaceId());
  db->switchCurrentLayout(u"Model");
  EXPECT_TRUE(db->queryTileMode());
  EXPECT_EQ(db->queryActiveSpaceBlockId(), db->queryModelSpaceId());
  EXPECT_THROW(db->switchCurrentLayout(u"Nope"), OdError);
}

TEST(Database, VersionCodesFollowTheReleaseTable) {
  struct Row { const char* sig; int code; };
  // Codes do not follow signature order: AC1500 lies between AC1014 and AC1015, and an unknown
  // signature gives 0.
  const Row rows[] = {{"AC1014", 21}, {"AC1500", 22}, {"AC1015", 23}, {"AC1018", 25}, {"AC1021", 27},
                      {"AC1024", 29}, {"AC1027", 31}, {"AC1032", 33}, {"AC1012", 19}, {"AC1009", 16},
                      {"AC1006", 13}, {"AC1004", 11}, {"AC1003", 10}, {"XYZ", 0}};
  for (const Row& r : rows) EXPECT_EQ(odDbVersionFromSignature(r.sig), r.code) << r.sig;
  // A signature newer than the table still gets a code above the newest listed.
  EXPECT_GT(odDbVersionFromSignature("AC1040"), 33);
}

TEST(Database, PlotSettingsShadeDpiNeedsCustomQuality) {
  auto ps = OdDbPlotSettings::createObject();
  EXPECT_EQ(ps->queryDeviceName(), OdString(u"None"));
  // DPI is refused until the quality is custom; even then 99 is refused while 150 is kept.
  EXPECT_THROW(ps->changeShadePlotDpi(300), OdError);
  ps->changeShadePlotQuality(OdDbPlotSettings::kCustom);
  EXPECT_THROW(ps->changeShadePlotDpi(99), OdError);
  ps->changeShadePlotDpi(150);
  EXPECT_EQ(ps->queryShadePlotDpi(), 150);
}

TEST(Database, ColorNamesAndComponents) {
  EXPECT_EQ(OdCmColor::byLayer().queryDisplayName(), OdString(u"BYLAYER"));
  EXPECT_EQ(OdCmColor::fromIndex(1).queryDisplayName(), OdString(u"red"));
  // Indexes with a name show it; others show their number.
  EXPECT_EQ(OdCmColor::fromIndex(30).queryDisplayName(), OdString(u"30"));
  OdCmColor tc = OdCmColor::fromRgb(10, 20, 30);
  EXPECT_EQ(tc.queryDisplayName(), OdString(u"10,20,30"));
  EXPECT_EQ(OdCmColor::fromIndex(1).queryRed(), 255);
  // Index colours convert to fixed true-colour values.
  EXPECT_EQ(OdCmColor::fromIndex(10).queryTrueColorValue(), 0xFF0000u);
  EXPECT_EQ(OdCmColor::fromIndex(11).queryTrueColorValue(), 0xFF7F7Fu);
  // Book names are shared by copies: each copy keeps them through whatever becomes of the
  // others (changed, emptied, moved from, gone), on any thread.
  OdCmColor book = OdCmColor::fromRgb(1, 2, 3);
  // Both the colour name and the book name are set, so the copies below carry them.
  book.changeNames(u"RED 1", u"BOOK");
  // 64 copies share book's names; copy 5 is moved from, and copy 6 takes 7's names and is then
  // moved from, so only those two are skipped at the end.
  std::vector<OdCmColor> copies(64, book);
  OdCmColor moved = std::move(copies[5]);
  copies[6] = copies[7];
  copies[7] = std::move(copies[6]);
  // Renaming the original must not reach any copy.
  book.changeNames(u"OTHER", u"");
  {
    std::vector<std::thread> threads;
    // Four threads copy from slots 10 to 13 into 20 to 23 at once, so the shared names are taken
    // and let go from several threads.
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&copies, t] {
        for (int i = 0; i < 2000; ++i) {
          OdCmColor c = copies[10 + t];
          copies[20 + t] = c;
        }
      });
    for (auto& th : threads) th.join();
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (i == 5 || i == 6) continue;
    // The display name joins the book name and the colour name with "$", book first.
    EXPECT_EQ(copies[i].queryDisplayName(), OdString(u"BOOK$RED 1")) << i;
  }
  EXPECT_EQ(moved.queryColorName(), OdString(u"RED 1"));
  EXPECT_EQ(book.queryColorName(), OdString(u"OTHER"));
  EXPECT_TRUE(book.queryBookName().isEmpty());
  book.changeNames(u"", u"");
  EXPECT_TRUE(book.queryColorName().isEmpty());
  // moved still has the old names while book now has none, so they differ.
  EXPECT_FALSE(book == moved);
}

}  // namespace

// A damaged drawing whose model layout and block table disagree about model space: what
// the layout lists must be what is drawn (the view draws the database's model space).
TEST(Database, ModelLayoutAndModelSpaceAreOneBlock) {
  // No case lists the real block with the layout naming it: the first leaves it out of the block
  // table, the second lists an empty block of the same name in its place, and the third lists it
  // but has the layout name a handle with no object.
  enum Case { kRecordNotListed, kEmptyStandInListed, kLayoutNamesALostBlock };
  for (Case c : {kRecordNotListed, kEmptyStandInListed, kLayoutNamesALostBlock}) {
    SCOPED_TRACE(int(c));
    auto db = OdDbDatabase::createEmpty();
    // The bare database gets a block table and a named-objects dictionary, which the lines below
    // open for write.
    db->completeTables();
    auto bt = db->queryBlockTableId().openAs<OdDbBlockTable>(OdDb::kForWrite);
    auto nod = db->queryNamedObjectsDictionaryId().openAs<OdDbDictionary>(OdDb::kForWrite);
    auto layouts = OdDbDictionary::createObject();
    layouts->setOwnerId(nod->queryObjectId());
    nod->setAtId(u"ACAD_LAYOUT", db->addOdDbObject(layouts));
    // Adds a *Model_Space block under a fixed handle, and lists it in the block table only when
    // asked.
    auto addBlock = [&](std::uint64_t handle, bool listed) {
      auto b = OdDbBlockTableRecord::createObject();
      b->changeName(u"*Model_Space");
      b->setOwnerId(bt->queryObjectId());
      OdDbObjectId id = db->addOdDbObject(b, OdDbHandle(handle));
      if (listed) bt->appendRecordId(id);
      return b;
    };
    if (c == kEmptyStandInListed) addBlock(0x30, true);
    auto real = addBlock(0x1F, c == kLayoutNamesALostBlock);
    auto line = OdDbLine::createObject();
    line->setOwnerId(real->queryObjectId());
    OdDbObjectId lineId = db->addOdDbObject(line);
    real->appendEntityId(lineId);
    auto model = OdDbLayout::createObject();
    model->changeLayoutName(u"Model");
    model->changeModelType(true);
    // In the lost-block case the layout names handle 0x77, a stub that no object fills.
    model->changeBlockTableRecordId(c == kLayoutNamesALostBlock ? db->getOdDbObjectId(0x77, true) : real->queryObjectId());
    model->setOwnerId(layouts->queryObjectId());
    layouts->setAtId(u"Model", db->addOdDbObject(model));
    // Both write opens end here, before finishLoading runs.
    bt.release();
    nod.release();
    db->finishLoading("AC1015");

    // Whatever the damage, the block that holds the line becomes model space, the model layout and
    // that block name each other, and the line stays in it.
    EXPECT_EQ(db->queryModelSpaceId(), real->queryObjectId());
    EXPECT_EQ(model->queryBlockTableRecordId(), db->queryModelSpaceId());
    EXPECT_EQ(real->queryLayoutId(), model->queryObjectId());
    EXPECT_EQ(real->queryEntityIds(), std::vector<OdDbObjectId>{lineId});
    int named = 0;
    auto it = db->queryBlockTableId().openAs<OdDbBlockTable>()->createRecordIterator();
    for (; !it->isAtEnd(); it->advance()) named += it->openRecord()->queryName().iEquals(u"*Model_Space");
    // After loading, the block table lists exactly one record named *Model_Space, in every case.
    EXPECT_EQ(named, 1);
  }
}
