// Lookups by name in symbol tables and dictionaries: folded case, table order, and an
// index that follows renames, erasure, undo and records bound after they were listed.
#include <gtest/gtest.h>

#include "OdDbDatabase.h"

namespace {

OdDbObjectId addLayer(OdDbDatabase& db, const OdString& name) {
  auto table = db.queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
  auto rec = OdDbLayerTableRecord::createObject();
  rec->changeName(name);
  return table->add(rec);
}

void rename(const OdDbObjectId& id, const OdString& name) {
  id.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeName(name);
}

TEST(NameIndex, TableLookupsFoldCaseAndFollowRenamesErasureAndUndo) {
  auto db = OdDbDatabase::create();
  auto table = [&] { return db->queryLayerTableId().openAs<OdDbLayerTable>(); };
  OdDbObjectId walls = addLayer(*db, u"Walls");
  OdDbObjectId doors = addLayer(*db, u"Doors");
  OdDbObjectId cyr = addLayer(*db, u"Стены");
  EXPECT_EQ(table()->queryRecordId(u"WALLS"), walls);
  EXPECT_EQ(table()->queryRecordId(u"стены"), cyr);  // folded as iEquals folds
  EXPECT_THROW(addLayer(*db, u"wALLs"), OdError);    // eDuplicateKey

  rename(walls, u"Murs");
  EXPECT_TRUE(table()->queryRecordId(u"Walls").isNull());
  EXPECT_EQ(table()->queryRecordId(u"murs"), walls);

  doors.openObjectOrThrow(OdDb::kForWrite)->erase();
  EXPECT_TRUE(table()->queryRecordId(u"Doors").isNull());
  OdDbObjectId doors2 = addLayer(*db, u"DOORS");
  EXPECT_EQ(table()->queryRecordId(u"doors"), doors2);
  EXPECT_EQ(table()->queryRecordId(u"doors", true), doors);  // erased ones when asked, first in table order

  db->beginUndoRecording();
  rename(walls, u"Piers");
  EXPECT_EQ(table()->queryRecordId(u"Piers"), walls);
  db->undoRecordedChanges();
  EXPECT_TRUE(table()->queryRecordId(u"Piers").isNull());
  EXPECT_EQ(table()->queryRecordId(u"Murs"), walls);

  // A rename while lookups go on, many times over: each lookup stays right.
  for (int i = 0; i < 200; ++i) {
    rename(cyr, OdString::format("Name%d", i));
    ASSERT_EQ(table()->queryRecordId(OdString::format("NAME%d", i)), cyr);
    if (i) {
      ASSERT_TRUE(table()->queryRecordId(OdString::format("Name%d", i - 1)).isNull());
    }
  }
}

TEST(NameIndex, ReaderListsKeepTableOrderAndBindLater) {
  auto db = OdDbDatabase::createEmpty();
  auto table = OdDbLayerTable::createObject();
  OdDbObjectId tableId = db->addOdDbObject(table, OdDbHandle(2));
  auto make = [&](const OdString& name, std::uint64_t handle) {
    auto rec = OdDbLayerTableRecord::createObject();
    rec->changeName(name);
    rec->setOwnerId(tableId);
    return db->addOdDbObject(rec, OdDbHandle(handle));
  };
  // A damaged file may list two records of one name: the first in table order answers.
  OdDbObjectId first = make(u"A", 0x10);
  table->appendRecordId(first);
  table->appendRecordId(make(u"a", 0x11));
  EXPECT_EQ(table->queryRecordId(u"A"), first);
  // A record listed before it is read is found once it is.
  OdDbObjectId later = db->getOdDbObjectId(0x20, true);
  table->appendRecordId(later);
  EXPECT_TRUE(table->queryRecordId(u"Late").isNull());
  EXPECT_EQ(make(u"Late", 0x20), later);
  EXPECT_EQ(table->queryRecordId(u"LATE"), later);
  // Thousands of records stay findable after reader-style renames of records already listed.
  for (int i = 0; i < 5000; ++i) table->appendRecordId(make(OdString::format("*U%d", i), 0x100 + i));
  for (int i = 0; i < 5000; i += 2) {
    auto rec = db->getOdDbObjectId(0x100 + i).openAs<OdDbLayerTableRecord>(OdDb::kForWrite);
    rec->changeName(OdString::format("Even%d", i));
  }
  for (int i = 0; i < 5000; ++i) {
    OdString name = i % 2 ? OdString::format("*u%d", i) : OdString::format("EVEN%d", i);
    ASSERT_EQ(table->queryRecordId(name), db->getOdDbObjectId(0x100 + i)) << name.toUtf8();
  }
  EXPECT_TRUE(table->queryRecordId(u"*U0").isNull());
}

TEST(NameIndex, DictionaryKeepsEntryOrderAndFindsByFoldedName) {
  auto db = OdDbDatabase::create();
  auto nod = db->queryNamedObjectsDictionaryId().openAs<OdDbDictionary>(OdDb::kForWrite);
  auto dict = OdDbDictionary::createObject();
  nod->setAt(u"BIG", dict);
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 3000; ++i) ids.push_back(dict->setAt(OdString::format("Key%d", i), OdDbXrecord::createObject()));
  ASSERT_EQ(dict->numEntries(), 3000);
  // The same name in another case replaces the entry in its place.
  OdDbObjectId replacement = db->addOdDbObject(OdDbXrecord::createObject());
  dict->setAtId(u"KEY1500", replacement);
  EXPECT_EQ(dict->numEntries(), 3000);
  EXPECT_EQ(dict->queryEntries()[1500].name, OdString(u"Key1500"));
  EXPECT_EQ(dict->getAt(u"key1500"), replacement);
  EXPECT_EQ(dict->nameAt(replacement), OdString(u"Key1500"));
  EXPECT_TRUE(dict->nameAt(ids[1500]).isEmpty());
  // Removing shifts the entries after it; lookups stay right.
  EXPECT_TRUE(dict->remove(u"key10"));
  EXPECT_FALSE(dict->remove(u"key10"));
  EXPECT_TRUE(dict->getAt(u"Key10").isNull());
  EXPECT_EQ(dict->getAt(u"KEY11"), ids[11]);
  EXPECT_EQ(dict->queryEntries()[10].name, OdString(u"Key11"));
  EXPECT_EQ(dict->nameAt(ids[2999]), OdString(u"Key2999"));
  EXPECT_TRUE(dict->has(ids[0]));
  EXPECT_FALSE(dict->has(ids[10]));
  dict->setAtId(u"New", ids[10]);
  EXPECT_EQ(dict->nameAt(ids[10]), OdString(u"New"));
  EXPECT_EQ(dict->queryEntries().back().name, OdString(u"New"));
}

}  // namespace
