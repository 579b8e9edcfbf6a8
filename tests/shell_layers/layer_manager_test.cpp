// The layer manager on a drawing: toggles, the current layer, OK and Cancel through the
// database's undo, filters, kit errors, and what the drawing shows afterwards.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include "ExHostAppServices.h"
#include "KitDump.h"
#include "OdGsOffscreenRenderer.h"
#include "LayerListModel.h"
#include "LayerManagerDlg.h"
#include "OdDbDatabase.h"
#include "OdDbDictionary.h"
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "QtTestEnv.h"
#include "StaticModules.h"
#include "ZkMessageBox.h"

namespace {

// Opens the layer table for write and adds one record with the given name, the ACI colour (7
// unless given) and the Continuous linetype; the id that table->add returns is the new layer's.
OdDbObjectId addLayer(OdDbDatabase& db, const char16_t* name, int aci = 7) {
  auto table = db.queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
  auto rec = OdDbLayerTableRecord::createObject();
  rec->changeName(name);
  rec->changeColor(OdCmColor::fromIndex(aci));
  rec->changeLinetypeId(db.queryLinetypeContinuousId());
  return table->add(rec);
}

// Each call opens the record anew, so flags read through it show the database as it is after the
// latest click or dialog action.
OdSmartPtr<OdDbLayerTableRecord> layer(const OdDbObjectId& id) { return id.openAs<OdDbLayerTableRecord>(); }

// The layers part of the drawing's dump, and the current layer: what OK keeps and Cancel restores.
std::string layerState(OdDbDatabase& db) {
  // The slice runs from the "layers" key up to, but not including, the first ']' after it; the "|"
  // and the current layer's name are appended, so a single string comparison covers both the layer
  // records and which layer is current.
  const std::string json = kitDumpJson(db);
  const std::size_t at = json.find("\"layers\":"), end = json.find(']', at);
  return json.substr(at, end - at) + "|" + layer(db.queryCurrentLayerId())->queryName().toUtf8();
}

// Every test gets a fresh database holding layer "0" plus the three layers added in SetUp, with
// one line on the walls layer.
class LayerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    db = OdDbDatabase::create();
    walls = addLayer(*db, u"墙体", 1);
    doors = addLayer(*db, u"门窗", 3);
    text = addLayer(*db, u"Text", 5);
    // The line makes walls a used layer, so its status cell carries an icon while the unused doors
    // and text rows carry none.
    auto line = OdDbLine::createObject();
    line->changeLayerId(walls);
    db->queryModelSpaceId().openAs<OdDbBlockTableRecord>(OdDb::kForWrite)->appendOdDbEntity(line);
  }
  // The dialog is shown so that the table view lays out its cells; click relies on visualRect
  // returning real cell positions.
  std::unique_ptr<CLayerManagerDlg> open() {
    auto dlg = std::make_unique<CLayerManagerDlg>(db.get());
    dlg->show();
    return dlg;
  }
  // A linear search, because the tests do not assume the model lists layers in the order they were
  // added; -1 means the id is not listed.
  int rowOf(CLayerManagerDlg& dlg, const OdDbObjectId& id) {
    for (int r = 0; r < dlg.layerModel()->rowCount(); ++r)
      if (dlg.layerModel()->layerAt(r) == id) return r;
    return -1;
  }
  // A real click (or double-click) on a cell of the list.
  void click(CLayerManagerDlg& dlg, int row, int column, bool twice = false) {
    QTableView* v = dlg.layerList();
    const QPoint at = v->visualRect(v->model()->index(row, column)).center();
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
      // held is the button state after the event, so presses and the double-click carry LeftButton
      // and releases carry NoButton.
      QMouseEvent e(type, QPointF(at), QPointF(v->viewport()->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(v->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!twice) return;
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }

  OdDbDatabasePtr db;
  OdDbObjectId walls, doors, text;
};

}  // namespace

TEST_F(LayerDialog, ShowsEveryLayerAndItsCells) {
  auto dlg = open();
  CLayerListModel* m = dlg->layerModel();
  // Four rows: "0" plus the three from SetUp.
  ASSERT_EQ(m->rowCount(), 4);  // "0" and the three
  EXPECT_EQ(dlg->layerCountLabel()->text(), QString::fromUtf8("共有4个图层"));
  EXPECT_EQ(dlg->currentLayerLabel()->text(), "0");
  const int w = rowOf(*dlg, walls), d = rowOf(*dlg, doors);
  EXPECT_EQ(m->data(m->index(w, CLayerListModel::kName), Qt::DisplayRole).toString(), QString::fromUtf8("墙体"));
  // ACI 1 is displayed as the colour's name.
  EXPECT_EQ(m->data(m->index(w, CLayerListModel::kColor), Qt::DisplayRole).toString(), "red");
  EXPECT_EQ(m->data(m->index(w, CLayerListModel::kLinetype), Qt::DisplayRole).toString(), "Continuous");
  // Status: the current layer, a used layer, an unused one.
  EXPECT_TRUE(m->data(m->index(0, CLayerListModel::kStatus), Qt::DecorationRole).isValid());
  EXPECT_TRUE(m->data(m->index(w, CLayerListModel::kStatus), Qt::DecorationRole).isValid());
  EXPECT_FALSE(m->data(m->index(d, CLayerListModel::kStatus), Qt::DecorationRole).isValid());
  for (int c = 0; c < CLayerListModel::kColumnCount; ++c) EXPECT_FALSE(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty());

  const struct {
    int lw;
    const char* shown;
  } weights[] = {{-1, "Layer"}, {-2, "Block"}, {-3, "Default"}, {0, "0.00 mm"}, {30, "0.30 mm"}, {211, "2.11 mm"}};
  for (const auto& c : weights) EXPECT_EQ(CLayerListModel::FormatLineweight(c.lw), c.shown);
}

TEST_F(LayerDialog, ClicksToggleTheirStateOnceAndTheCurrentLayerIsNeverFrozen) {
  auto dlg = open();
  const int r = rowOf(*dlg, doors);
  using Test = bool (OdDbLayerTableRecord::*)() const;
  const struct {
    int column;
    Test state;
  } toggles[] = {{CLayerListModel::kOn, &OdDbLayerTableRecord::testOff},
                 {CLayerListModel::kFreeze, &OdDbLayerTableRecord::testFrozen},
                 {CLayerListModel::kLock, &OdDbLayerTableRecord::testLocked},
                 {CLayerListModel::kPlot, &OdDbLayerTableRecord::testPlottable}};
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.column);
    // Trace for kOn: testOff is false; the click makes it true; the press of the double-click
    // turns it back to false, which equals before.
    const bool before = (*layer(doors).get().*t.state)();
    click(*dlg, r, t.column);
    EXPECT_NE((*layer(doors).get().*t.state)(), before);
    // A double-click toggles once (its first click); it does not make the layer current.
    click(*dlg, r, t.column, true);
    EXPECT_EQ((*layer(doors).get().*t.state)(), before);
    EXPECT_EQ(db->queryCurrentLayerId(), db->queryLayerZeroId());
  }
  // Other cells change nothing.
  const std::string state = layerState(*db);
  for (int c : {CLayerListModel::kStatus, CLayerListModel::kName, CLayerListModel::kColor, CLayerListModel::kDescription})
    click(*dlg, r, c);
  EXPECT_EQ(layerState(*db), state);

  // The current layer is refused to freeze, with a reason.
  QStringList said;
  // Every status message the model emits is collected, so the test can check that the refusal is
  // reported exactly once.
  QObject::connect(dlg->layerModel(), &CLayerListModel::statusMessage, [&](const QString& s) { said << s; });
  click(*dlg, 0, CLayerListModel::kFreeze);
  EXPECT_FALSE(layer(db->queryLayerZeroId())->testFrozen());
  ASSERT_EQ(said.size(), 1);
  EXPECT_EQ(said[0], QString::fromUtf8("不能冻结当前图层。"));
}

TEST_F(LayerDialog, DoubleClickOnANameMakesItCurrent) {
  auto dlg = open();
  const int r = rowOf(*dlg, text);
  click(*dlg, r, CLayerListModel::kName);
  EXPECT_EQ(db->queryCurrentLayerId(), db->queryLayerZeroId());
  click(*dlg, r, CLayerListModel::kName, true);
  EXPECT_EQ(db->queryCurrentLayerId(), text);
  EXPECT_EQ(dlg->currentLayerLabel()->text(), "Text");
  // The button does the same for the selected row.
  dlg->layerList()->setCurrentIndex(dlg->layerModel()->index(rowOf(*dlg, walls), 2));
  dlg->setCurrentButton()->click();
  EXPECT_EQ(db->queryCurrentLayerId(), walls);
}

TEST_F(LayerDialog, OkKeepsAndCancelRestoresBackToItsOwnMark) {
  const std::string original = layerState(*db);
  // An outer mark of the caller's: Cancel undoes only the dialog's changes.
  db->beginUndoRecording();
  layer(text).get();
  text.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->changeLocked(true);
  const std::string outer = layerState(*db);
  {
    auto dlg = open();
    // Three on/off toggles plus a new current layer, so reject has several changes to roll back.
    for (const OdDbObjectId& id : {walls, doors, text}) click(*dlg, rowOf(*dlg, id), CLayerListModel::kOn);
    dlg->layerList()->setCurrentIndex(dlg->layerModel()->index(rowOf(*dlg, doors), 1));
    dlg->OnSetCurrent();
    EXPECT_NE(layerState(*db), outer);
    dlg->reject();
  }
  EXPECT_EQ(layerState(*db), outer);
  EXPECT_TRUE(db->isUndoRecording());  // the caller's mark is still there
  {
    auto dlg = open();
    click(*dlg, rowOf(*dlg, walls), CLayerListModel::kOn);
    dlg->accept();
  }
  EXPECT_TRUE(layer(walls)->testOff());
  // The caller's undo rolls back both the change the dialog kept on OK and the earlier lock, which
  // brings back original and ends recording.
  db->undoRecordedChanges();  // the caller's own undo takes the kept change and its own
  EXPECT_EQ(layerState(*db), original);
  EXPECT_FALSE(db->isUndoRecording());
}

TEST_F(LayerDialog, FiltersAreListedAndOnlyTheDrawingsOwnCanBeDeleted) {
  // Two filters of the drawing's own in the layer table's filter dictionary.
  auto table = db->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
  // The layer table's extension dictionary holds ACLYDICTIONARY, and the drawing's own filters are
  // stored in it: "Structure" is an xrecord listing walls by object id (code 330), and "Texts" is
  // a name rule (code 300).
  auto ext = OdDbDictionary::createObject();
  const OdDbObjectId extId = db->addOdDbObject(ext, db->queryLayerTableId(), OdDbHandle());
  table->changeExtensionDictionary(extId);
  auto filters = OdDbDictionary::createObject();
  ext->setAt(u"ACLYDICTIONARY", filters);
  auto group = OdDbXrecord::createObject();
  group->editData().push_back(OdResBuf::makeObjectId(330, walls));
  filters->setAt(u"Structure", group);
  auto rule = OdDbXrecord::createObject();
  rule->editData().push_back(OdResBuf::makeString(300, u"NAME==\"T*\""));
  filters->setAt(u"Texts", rule);
  // The test drops its write-open table pointer before the dialog reads the table.
  table.release();

  auto dlg = open();
  QTreeWidget* tree = dlg->filterTree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), QString::fromUtf8("全部"));
  ASSERT_EQ(root->childCount(), 3);
  // The generated "used layers" filter comes first, then the drawing's own filters.
  EXPECT_EQ(root->child(0)->text(0), QString::fromUtf8("所有使用的图层"));
  EXPECT_EQ(root->child(1)->text(0), "Structure");
  EXPECT_EQ(root->child(2)->text(0), "Texts");
  auto pressDelete = [&] {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree, &e);
  };
  {
    // The recorder would answer yes if asked, so an empty call list shows that the root and the
    // generated filter never reach the question at all.
    ZkMessageBoxRecorder never(IDYES);
    for (QTreeWidgetItem* item : {root, root->child(0)}) {  // the root and a generated filter
      tree->setCurrentItem(item);
      pressDelete();
    }
    EXPECT_TRUE(never.Calls().empty());
    EXPECT_EQ(root->childCount(), 3);
  }
  tree->setCurrentItem(root->child(1));
  {
    // Answering no: the question is asked once and the tree keeps all three children.
    ZkMessageBoxRecorder no(IDNO);
    pressDelete();
    EXPECT_EQ(no.Calls().size(), 1u);
    EXPECT_EQ(root->childCount(), 3);
  }
  {
    ZkMessageBoxRecorder yes(IDYES);
    pressDelete();
    EXPECT_EQ(yes.Calls().at(0).text, "Delete this filter?");
  }
  EXPECT_EQ(root->childCount(), 2);
  // The deletion reaches the drawing's dictionary at once, not only when OK is pressed.
  EXPECT_FALSE(filters->has(OdString(u"Structure")));
  // Cancel brings the deleted filter back into the drawing.
  dlg->reject();
  EXPECT_TRUE(filters->has(OdString(u"Structure")));
  OdLyLayerFilterPtr r, current;
  // Reading the filters back from the database: index 1 is Structure, an id filter, and index 2 is
  // Texts, a rule filter, matching the xrecords built above.
  ASSERT_EQ(OdLyLayerFilterManager::getForDatabase(db.get())->loadFilterTree(r, current), eOk);
  EXPECT_EQ(r->queryNestedFilters().size(), 3u);
  EXPECT_TRUE(r->queryNestedFilters()[1]->testIdFilter());
  EXPECT_FALSE(r->queryNestedFilters()[2]->testIdFilter());
}

TEST_F(LayerDialog, AKitErrorShowsAQuestionMarkAndIsNeverThrownIntoQt) {
  auto dlg = open();
  const int r = rowOf(*dlg, doors);
  QStringList said;
  QObject::connect(dlg->layerModel(), &CLayerListModel::statusMessage, [&](const QString& s) { said << s; });
  // The record is erased while the dialog still lists its row, so every later access to that row
  // must fail inside the model.
  doors.openAs<OdDbLayerTableRecord>(OdDb::kForWrite)->erase(true);  // gone under the open dialog
  CLayerListModel* m = dlg->layerModel();
  EXPECT_EQ(m->data(m->index(r, CLayerListModel::kName), Qt::DisplayRole).toString(), "?");
  EXPECT_FALSE(m->data(m->index(r, CLayerListModel::kOn), Qt::DecorationRole).isValid());
  EXPECT_FALSE(m->Toggle(r, CLayerListModel::kOn));
  dlg->layerList()->viewport()->repaint();
  // Only a lower bound is checked, because painting may ask for the broken cells more than once.
  EXPECT_GE(said.size(), 2);
}

TEST(LayerDialogOnAFixture, SwitchingALayerOffHidesExactlyItsEntities) {
  const auto path = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dxf" / "example_2000.dxf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fixture " << path;
  // The static modules must be registered before the file can be read.
  odrxInitStaticModuleMap(ZarvikStaticModules());
  ExHostAppServices host;
  // The same file is read twice: shown has the layer switched off through the dialog; expected has
  // that layer's entities erased and serves as the reference image.
  OdDbDatabasePtr shown = host.readDrawingFile(OdString(path.string()));
  OdDbDatabasePtr expected = host.readDrawingFile(OdString(path.string()));
  // Every entity of the drawing (in any block) by layer; a switched-off layer hides its own
  // entities, so the layer chosen holds no block references (whose contents keep their own layers)
  // and is not "0" (whose entities in blocks take the reference's layer).
  auto forEachEntity = [](OdDbDatabase& db, const std::function<void(const OdDbObjectId&)>& f) {
    auto blocks = db.queryBlockTableId().openAs<OdDbBlockTable>();
    for (const OdDbObjectId& b : blocks->queryRecordIds())
      if (auto btr = OdSmartPtr<OdDbBlockTableRecord>::cast(b.tryOpenObject()))
        for (const OdDbObjectId& e : btr->queryEntityIds()) f(e);
  };
  std::map<OdString, int> counts;
  std::set<OdString> holdsInserts;
  forEachEntity(*shown, [&](const OdDbObjectId& e) {
    auto ent = OdDbEntityPtr::cast(e.tryOpenObject());
    if (!ent) return;
    const OdString n = layer(ent->queryLayerId())->queryName();
    ++counts[n];
    if (ent->isKindOf<OdDbBlockReference>()) holdsInserts.insert(n);
  });
  OdString name;
  int most = 0;
  for (const auto& [n, c] : counts)
    if (!holdsInserts.count(n) && n != OdString(u"0") && n.iCompare(u"Defpoints") != 0 && c > most) most = c, name = n;
  // Fails when the drawing has no layer that meets the rules.
  ASSERT_GT(most, 0);
  const OdDbObjectId layerId = shown->queryLayerTableId().openAs<OdDbLayerTable>()->queryRecordId(name);
  OdGsOffscreenOptions opt;
  opt.width = 800;
  opt.height = 600;
  OdGsOffscreenRenderer renderer;
  const QImage before = renderer.render(shown.get(), opt);
  {
    CLayerManagerDlg dlg(shown.get());
    dlg.show();
    int row = 0;
    while (dlg.layerModel()->layerAt(row) != layerId) ++row;
    // Toggling the On cell switches the layer off, and accept keeps that change in shown.
    ASSERT_TRUE(dlg.layerModel()->Toggle(row, CLayerListModel::kOn));
    dlg.accept();
  }
  OdGsOffscreenRenderer again;
  const QImage after = again.render(shown.get(), opt);
  // The same drawing with that layer's entities erased instead.
  forEachEntity(*expected, [&](const OdDbObjectId& e) {
    auto ent = OdDbEntityPtr::cast(e.tryOpenObject(OdDb::kForWrite));
    if (ent && layer(ent->queryLayerId())->queryName() == name) ent->erase(true);
  });
  OdGsOffscreenRenderer third;
  const QImage erased = third.render(expected.get(), opt);
  // A change between before and after shows that the layer drew something; equality between after
  // and erased shows that only its own entities vanished.
  EXPECT_NE(before, after) << name.toUtf8();
  EXPECT_EQ(after, erased) << name.toUtf8();
}
