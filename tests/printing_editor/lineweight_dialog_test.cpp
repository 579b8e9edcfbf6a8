// The lineweight table dialog: units, editing, sorting, and the style references moved
// with their lineweights on OK.
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "PsEditLineweightDlg.h"
#include "editor_env.h"

namespace {

// 0.50, 0.25, 0.13 with styles referring to each (references are 1-based) and one to none.
OdPsPlotStyleTablePtr threeWeights() {
  auto t = namedTable({"a", "b", "c", "own"});
  t->setLineweights({0.50, 0.25, 0.13});
  const double refs[] = {0, 1, 2, 3, 0};
  for (unsigned i = 0; i < 5; ++i) {
    OdPsPlotStyleValues v = valuesOf(*t, i);
    v.m_dLineweight = refs[i];
    t->plotStyleByIndex(i)->setValues(v);
  }
  return t;
}

std::vector<double> weights(const OdPsPlotStyleTable& t) {
  std::vector<double> w;
  for (unsigned i = 0; i < t.lineweightCount(); ++i) w.push_back(t.getLineweightAt(i));
  return w;
}

}  // namespace

TEST(LineweightDialog, OkSortsAndMovesEachReferenceWithItsLineweight) {
  auto t = threeWeights();
  // A weight no style refers to.
  t->setLineweights({0.50, 0.25, 0.13, 2.0});
  CPsEditLineweightDlg dlg(t.get(), 0);
  EXPECT_EQ(dlg.list()->item(0, 0)->text(), "0.5000");
  EXPECT_TRUE(dlg.rowInUse(0));
  EXPECT_TRUE(dlg.rowInUse(2));
  EXPECT_FALSE(dlg.rowInUse(3));
  dlg.accept();
  EXPECT_EQ(weights(*t), (std::vector<double>{0.13, 0.25, 0.50, 2.0}));
  EXPECT_EQ(valuesOf(*t, 1).m_dLineweight, 3);  // was 1 (0.50)
  EXPECT_EQ(valuesOf(*t, 2).m_dLineweight, 2);  // 0.25 stays
  EXPECT_EQ(valuesOf(*t, 3).m_dLineweight, 1);  // was 3 (0.13)
  EXPECT_EQ(valuesOf(*t, 0).m_dLineweight, 0);  // the object's own stays
  EXPECT_FALSE(t->isCustomLineweightDisplayUnits());
}

TEST(LineweightDialog, InchesEditingAndCancel) {
  auto t = threeWeights();
  CPsEditLineweightDlg dlg(t.get(), 1);
  EXPECT_EQ(dlg.list()->currentRow(), 1);
  dlg.inchButton()->click();
  EXPECT_EQ(dlg.list()->item(1, 0)->text(), "0.0098");
  dlg.TakeEditedValue(1, "0.01");
  EXPECT_DOUBLE_EQ(dlg.entryAt(1).mm, 0.254);
  EXPECT_EQ(dlg.list()->item(1, 0)->text(), "0.0100");
  dlg.TakeEditedValue(0, "thick");
  EXPECT_DOUBLE_EQ(dlg.entryAt(0).mm, 0.0);
  EXPECT_EQ(dlg.list()->item(0, 0)->text(), "0.0000");
  dlg.TakeEditedValue(2, "");  // a cancelled edit
  EXPECT_DOUBLE_EQ(dlg.entryAt(2).mm, 0.13);
  dlg.mmButton()->click();
  EXPECT_EQ(dlg.list()->item(1, 0)->text(), "0.2540");
  dlg.reject();
  EXPECT_EQ(weights(*t), (std::vector<double>{0.50, 0.25, 0.13}));
  EXPECT_EQ(valuesOf(*t, 1).m_dLineweight, 1);

  // The same edits kept: the table shows inches from then on, in ascending order.
  CPsEditLineweightDlg again(t.get(), 0);
  again.inchButton()->click();
  again.TakeEditedValue(0, "0.1");  // 2.54 mm
  again.accept();
  EXPECT_TRUE(t->isCustomLineweightDisplayUnits());
  EXPECT_EQ(weights(*t), (std::vector<double>{0.13, 0.25, 2.54}));
  EXPECT_EQ(valuesOf(*t, 1).m_dLineweight, 3);
}

TEST(LineweightDialog, SortButtonOrdersTheRows) {
  auto t = threeWeights();
  CPsEditLineweightDlg dlg(t.get(), 0);
  dlg.OnSortLineweight();
  EXPECT_EQ(dlg.list()->item(0, 0)->text(), "0.1300");
  EXPECT_EQ(dlg.list()->item(2, 0)->text(), "0.5000");
  EXPECT_EQ(dlg.entryAt(2).startIndex, 0);
  EXPECT_EQ(dlg.list()->currentRow(), 2);  // the selection follows its value
}
