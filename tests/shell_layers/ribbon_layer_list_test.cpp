// The ribbon's layer list: filled from a drawing view when it changed, toggling layers,
// following changes made elsewhere, and letting go of a closed drawing.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "DwgDoc.h"
#include "DwgViewer.h"
#include "LayerListModel.h"
#include "LayerManagerDlg.h"
#include "OdDbSymbolTable.h"
#include "QtTestEnv.h"
#include "RibbonLayerComboBox.h"
#include "StaticModules.h"
#include "ZarvikApp.h"

namespace {

class LayerDoc : public CDwgDoc {
 public:
  explicit LayerDoc(std::initializer_list<std::pair<const char16_t*, int>> layers) {
    m_pDatabase = OdDbDatabase::create();
    auto table = m_pDatabase->queryLayerTableId().openAs<OdDbLayerTable>(OdDb::kForWrite);
    for (auto [name, aci] : layers) {
      auto rec = OdDbLayerTableRecord::createObject();
      rec->changeName(name);
      if (aci >= 0) rec->changeColor(OdCmColor::fromIndex(aci));
      else rec->changeColor(OdCmColor::fromRgb(10, 20, 30));
      ids.push_back(table->add(rec));
    }
  }
  std::vector<OdDbObjectId> ids;
};

class RibbonLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    odrxInitStaticModuleMap(ZarvikStaticModules());
    app = std::make_unique<CZarvikApp>();
  }
  void TearDown() override {
    views.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
  }
  CDwgViewer* viewOf(LayerDoc* doc) {
    views.push_back(std::make_unique<CDwgViewer>());
    doc->AddView(views.back().get());
    views.back()->resize(320, 240);
    views.back()->show();
    views.back()->OnInitialUpdate();
    return views.back().get();
  }
  std::unique_ptr<CZarvikApp> app;
  std::vector<std::unique_ptr<CDwgViewer>> views;
};

bool offFlag(const OdDbObjectId& id) { return id.openAs<OdDbLayerTableRecord>()->testOff(); }

}  // namespace

TEST_F(RibbonLayers, FillsOncePerViewAndTogglesTheChosenLayer) {
  auto* a = new LayerDoc({{u"墙体", 1}, {u"轴线", 7}, {u"True", -1}, {u"Odd", 256}});
  CDwgViewer* va = viewOf(a);
  CMFCRibbonLayerComboBox list;
  ASSERT_TRUE(list.FillLayerListFrom(va));
  ASSERT_EQ(list.count(), 5);
  EXPECT_EQ(list.itemText(1), QString::fromUtf8("墙体"));
  EXPECT_EQ(list.itemData(1, CMFCRibbonLayerComboBox::kColorRole).value<QRgb>(), qRgb(255, 0, 0));
  EXPECT_EQ(list.itemData(3, CMFCRibbonLayerComboBox::kColorRole).value<QRgb>(), qRgb(10, 20, 30));
  EXPECT_TRUE(list.itemData(4, CMFCRibbonLayerComboBox::kColorRole).isValid());  // no read past a swatch table
  EXPECT_TRUE(list.FillLayerListFrom(va));
  EXPECT_EQ(list.fillCount(), 1);

  // Choosing switches off, then on again; the lamp follows the record.
  list.OnSelectEntry(1);
  EXPECT_TRUE(offFlag(a->ids[0]));
  EXPECT_TRUE(list.itemData(1, CMFCRibbonLayerComboBox::kOffRole).toBool());
  list.OnSelectEntry(1);
  EXPECT_FALSE(offFlag(a->ids[0]));
  EXPECT_FALSE(list.itemData(1, CMFCRibbonLayerComboBox::kOffRole).toBool());
  EXPECT_TRUE(list.FillLayerListFrom(va));
  EXPECT_EQ(list.fillCount(), 1);  // its own toggles need no refill
}

TEST_F(RibbonLayers, FollowsTheDialogOtherDrawingsAndClosedOnes) {
  auto* a = new LayerDoc({{u"A1", 1}, {u"A2", 2}});
  auto* b = new LayerDoc({{u"B1", 3}});
  CDwgViewer* va = viewOf(a);
  CDwgViewer* vb = viewOf(b);
  CMFCRibbonLayerComboBox list;
  list.FillLayerListFrom(va);
  ASSERT_EQ(list.count(), 3);

  // The layer manager switched A2 off: the next drop-down shows it.
  {
    CLayerManagerDlg dlg(a->ViewDatabase());
    ASSERT_TRUE(dlg.layerModel()->Toggle(2, CLayerListModel::kOn));
    dlg.accept();
  }
  list.FillLayerListFrom(va);
  EXPECT_EQ(list.fillCount(), 2);
  EXPECT_TRUE(list.itemData(2, CMFCRibbonLayerComboBox::kOffRole).toBool());

  list.FillLayerListFrom(vb);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.itemText(1), "B1");
  EXPECT_EQ(list.listedDocument(), b);

  // B closes: the list lets go of it and of its layers.
  views.pop_back();  // the view goes, and with it its document
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(list.listedDocument(), nullptr);
  EXPECT_EQ(list.count(), 0);
  list.OnSelectEntry(0);  // nothing to reach
  list.FillLayerListFrom(va);
  EXPECT_EQ(list.count(), 3);
}
