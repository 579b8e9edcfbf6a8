// The table of the database's classes: every row makes objects of its own class, finds
// itself from them, and says what the class is a kind of as the class tree does.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbLayout.h"
#include "OdDbObjectTypes.h"
#include "OdDbSymbolTable.h"
#include "OdDbUnderlay.h"

namespace {

// The kinds of an object as casts find them.
unsigned castKinds(const OdDbObject& o) {
  // The lambda takes a typed null pointer only to carry a type: decltype(p) becomes the target of
  // a dynamic_cast on the object, with const removed first because a cast to a non-const pointer
  // cannot start from a const one. Each kind is tested on its own, so one object can set several
  // bits at once.
  auto is = [&](auto* p) { return dynamic_cast<decltype(p)>(const_cast<OdDbObject*>(&o)) != nullptr; };
  unsigned k = 0;
  if (is((OdDbEntity*)nullptr)) k |= OdDbKind::kEntity;
  // Either unknown class sets the same bit, so kUnknown covers the plain object form and the
  // entity form alike.
  if (is((OdDbUnknownObject*)nullptr) || is((OdDbUnknownEntity*)nullptr)) k |= OdDbKind::kUnknown;
  if (is((OdDbSymbolTable*)nullptr)) k |= OdDbKind::kSymbolTable;
  if (is((OdDbDimStyleTable*)nullptr)) k |= OdDbKind::kDimStyleTable;
  if (is((OdDbBlockBegin*)nullptr)) k |= OdDbKind::kBlockBegin;
  if (is((OdDbBlockEnd*)nullptr)) k |= OdDbKind::kBlockEnd;
  if (is((OdDbTable*)nullptr)) k |= OdDbKind::kTable;
  if (is((OdDbBlockTableRecord*)nullptr)) k |= OdDbKind::kBlockRecord;
  if (is((OdDbOldPolylineBase*)nullptr)) k |= OdDbKind::kOldPolyline;
  if (is((OdDbBlockReference*)nullptr)) k |= OdDbKind::kBlockReference;
  if (is((OdDbProxyEntity*)nullptr)) k |= OdDbKind::kProxyEntity;
  if (is((OdDbMLeaderStyle*)nullptr)) k |= OdDbKind::kMLeaderStyle;
  if (is((OdDbModelerGeometry*)nullptr)) k |= OdDbKind::kModeler;
  // The row's kinds must equal this mask exactly, so a bit a row claims without the matching cast
  // fails, and so does a cast the row leaves out.
  return k;
}

}  // namespace

// The sets hold every class name and nonzero DWG number seen in earlier rows, so a repeat in any
// later row fails; a dwgType of zero is not inserted, so many rows may share it.
TEST(OdDbObjectTypes, EveryRowMakesAndFindsItsOwnClass) {
  std::set<std::string> classes;
  std::set<unsigned> numbers;
  int rows = 0;
  for (const OdDbObjectType* t = odDbObjectTypesBegin(); t != odDbObjectTypesEnd(); ++t, ++rows) {
    SCOPED_TRACE(t->cls);
    EXPECT_TRUE(classes.insert(t->cls).second) << "a class with two rows";
    if (t->dwgType) EXPECT_TRUE(numbers.insert(t->dwgType).second) << "two classes under one DWG number";
    // A row must be reachable from a file by a DWG type number, by a class record, or be one of
    // the unknown kinds.
    EXPECT_TRUE(t->dwgType || t->record || (t->kinds & OdDbKind::kUnknown)) << "DWG files cannot name it";
    OdDbObjectPtr o = t->create();
    ASSERT_TRUE(o);
    // The created object must lead back to the same row three ways: by its class name, by looking
    // the object up, and by looking the class string up. Rows are compared by address, not by
    // contents.
    EXPECT_STREQ(o->isA(), t->cls);
    EXPECT_EQ(odDbObjectTypeOf(*o), t);
    EXPECT_EQ(odDbObjectTypeByClass(t->cls), t);
    if (t->dxf) EXPECT_STREQ(o->dxfName(), t->dxf);
    EXPECT_EQ(t->kinds, castKinds(*o));
    // Block begin and end markers count as entities in the table even when the OdDbEntity cast
    // fails, so entity must equal kEntity or either marker bit.
    const bool stroke = (t->kinds & OdDbKind::kBlockBegin) || (t->kinds & OdDbKind::kBlockEnd);
    EXPECT_EQ(t->entity, (t->kinds & OdDbKind::kEntity) || stroke);
    // Any row without kEntity must draw nothing, and that includes a marker row whose entity flag
    // is true.
    if (!(t->kinds & OdDbKind::kEntity)) EXPECT_EQ(t->draw, OdDbDrawKind::kNothing);
  }
  // A floor of more than 90 rows catches a table whose begin and end pointers enclose only part of
  // it.
  EXPECT_GT(rows, 90);
  EXPECT_EQ(odDbObjectTypeByClass("OdDbNoSuchClass"), nullptr);
  // The template accessor and the string lookup must give the same row, compared by address.
  EXPECT_EQ(&odDbObjectType<OdDbLine>(), odDbObjectTypeByClass("OdDbLine"));
}

// Each object's row must carry the draw kind listed beside it; for example an attribute draws as
// kText and a table as kBlockReference, while a vertex and a sequence end draw nothing.
TEST(OdDbObjectTypes, SubclassesDrawAsTheFirstFamilyThatTakesThem) {
  struct Case {
    OdDbObjectPtr obj;
    OdDbDrawKind draw;
  };
  const Case cases[] = {
      {OdDbAttributeDefinition::createObject(), OdDbDrawKind::kAttributeDefinition},
      {OdDbAttribute::createObject(), OdDbDrawKind::kText},
      {OdDbMInsertBlock::createObject(), OdDbDrawKind::kBlockReference},
      {OdDbTable::createObject(), OdDbDrawKind::kBlockReference},
      {OdDbArcDimension::createObject(), OdDbDrawKind::kDimension},
      {OdDbPolyFaceMesh::createObject(), OdDbDrawKind::kOldPolyline},
      {OdDbPolyline::createObject(), OdDbDrawKind::kLwPolyline},
      {OdDbWipeout::createObject(), OdDbDrawKind::kRasterImage},
      {OdDbPdfReference::createObject(), OdDbDrawKind::kUnderlay},
      {OdDbRegion::createObject(), OdDbDrawKind::kModeler},
      {OdDbProxyEntity::createObject(), OdDbDrawKind::kProxy},
      {OdDbUnknownEntity::createObject(), OdDbDrawKind::kProxy},
      {OdDbViewport::createObject(), OdDbDrawKind::kViewport},
      {OdDb2dVertex::createObject(), OdDbDrawKind::kNothing},
      {OdDbSequenceEnd::createObject(), OdDbDrawKind::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obj->isA());
    const OdDbObjectType* t = odDbObjectTypeOf(*c.obj);
    // ASSERT_NE returns from the whole test, so a class with no row stops the remaining cases from
    // being checked.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->draw, c.draw);
  }
}
