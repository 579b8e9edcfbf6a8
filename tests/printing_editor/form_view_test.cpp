// The form-view page: the style list, every value of the selected style, adding and
// deleting named styles.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "BitmapPickerCombo.h"
#include "PsAddStyleDlg.h"
#include "PsSpinEdit.h"
#include "PsTbEditFormViewPage.h"
#include "editor_env.h"

namespace {

// Read-modify-write of one style, so a fixture changes only the fields its lambda sets.
void setValues(OdPsPlotStyleTable& t, unsigned i, const std::function<void(OdPsPlotStyleValues&)>& f) {
  OdPsPlotStyleValues v = valuesOf(t, i);
  f(v);
  t.plotStyleByIndex(i)->setValues(v);
}

struct Page {
  OdPsPlotStyleTablePtr table;
  CPsTbEditFormViewPage page;
  // The page is given only a raw pointer, so the smart pointer keeps the table alive. SetTable and
  // SetFileName come before OnInitDialog, which must succeed.
  explicit Page(OdPsPlotStyleTablePtr t) : table(std::move(t)) {
    page.SetTable(table.get());
    page.SetFileName("/tmp/x.ctb");
    EXPECT_TRUE(page.OnInitDialog());
  }
  void select(int row) { page.styleList()->setCurrentRow(row); }
  // Reads through the table, not the page, to see what an edit actually stored.
  OdPsPlotStyleValues values(int row) const { return valuesOf(*table, unsigned(row)); }
};

}  // namespace

TEST(FormView, ColourDependentTableListsEveryStyleWithItsIconAndNeverAddsOrDeletes) {
  Page p(colorTable());
  EXPECT_EQ(p.page.styleList()->count(), 255);
  // Style icons are counted separately from rows; here there is one icon for each of the 255 rows.
  EXPECT_EQ(p.page.styleIconCount(), 255);
  EXPECT_EQ(p.page.styleList()->currentRow(), 0);
  EXPECT_EQ(p.page.currentStyle(), p.table->plotStyleByIndex(0).get());
  p.select(200);
  EXPECT_FALSE(p.page.addButton()->isEnabled());
  EXPECT_FALSE(p.page.deleteButton()->isEnabled());
  EXPECT_TRUE(p.page.colorList()->isEnabled());
}

TEST(FormView, StyleIconsNeverRunPastThePalette) {
  auto named = namedTable({});
  for (int i = 0; i < 300; ++i) named->createNamedPlotStyle(OdString::format("S%d", i));
  Page n(named);
  EXPECT_EQ(n.page.styleList()->count(), 301);
  // A named table gets no icons even with 301 rows, and an ACI table of 300 rows gets only 255,
  // one per palette entry.
  EXPECT_EQ(n.page.styleIconCount(), 0);
  auto aci = colorTable();
  for (int i = 0; i < 45; ++i) aci->createNamedPlotStyle(OdString::format("Extra%d", i));
  Page a(aci);
  EXPECT_EQ(a.page.styleList()->count(), 300);
  EXPECT_EQ(a.page.styleIconCount(), 255);
}

TEST(FormView, NamedTableGuardsItsFirstStyle) {
  Page p(namedTable({"Thin", "Thick"}));
  // "Normal": only the list and three buttons.
  EXPECT_TRUE(p.page.styleList()->isEnabled());
  // With "Normal" (row 0) selected, its value fields are disabled; selecting row 1 enables them
  // and the delete button, and going back to row 0 disables delete again.
  EXPECT_FALSE(p.page.colorList()->isEnabled());
  EXPECT_FALSE(p.page.descriptionEdit()->isEnabled());
  EXPECT_FALSE(p.page.penEdit()->isEnabled());
  EXPECT_FALSE(p.page.deleteButton()->isEnabled());
  EXPECT_TRUE(p.page.addButton()->isEnabled());
  EXPECT_TRUE(p.page.lineweightsButton()->isEnabled());
  EXPECT_TRUE(p.page.saveAsButton()->isEnabled());
  p.select(1);
  EXPECT_TRUE(p.page.deleteButton()->isEnabled());
  EXPECT_TRUE(p.page.colorList()->isEnabled());
  EXPECT_TRUE(p.page.penEdit()->isEnabled());
  p.select(0);
  EXPECT_FALSE(p.page.deleteButton()->isEnabled());
}

TEST(FormView, ColoursStandardCustomAndChosen) {
  auto t = colorTable();
  // 0xFF0000 is shown as the standard "Red". 0x0A141E is not a standard colour, so selecting that
  // style grows the list to 10, with "Custom Color" at 8 and the chooser entry at 9. Going back to
  // a standard colour shrinks the list to 9 again.
  setValues(*t, 0, [](OdPsPlotStyleValues& v) { v.m_color = OdCmPackedColor::byColor(0xFF0000); });
  setValues(*t, 1, [](OdPsPlotStyleValues& v) { v.m_color = OdCmPackedColor::byColor(0x0A141E); });
  Page p(t);
  EXPECT_EQ(p.page.colorList()->currentText(), "Red");
  EXPECT_EQ(p.page.colorList()->count(), 9);
  p.select(1);
  EXPECT_EQ(p.page.colorList()->count(), 10);
  EXPECT_EQ(p.page.colorList()->currentIndex(), 8);
  EXPECT_EQ(p.page.colorList()->currentText(), "Custom Color");
  EXPECT_EQ(p.page.colorList()->itemText(9), "Select true color...");
  p.select(0);
  EXPECT_EQ(p.page.colorList()->count(), 9);

  // The true-colour chooser: a standard colour selects its entry, white is the object's own.
  std::optional<QColor> answer;
  // Replaces the chooser with one that returns answer; an empty answer acts as Cancel. The
  // previous chooser is restored at the end.
  auto previous = CPsTbEditFormViewPage::SetColorChooser([&](const QColor&) { return answer; });
  p.select(3);
  answer = QColor(0, 0, 255);
  // With 9 entries, entry 8 opens the chooser. Pure blue selects the standard "Blue" entry and
  // sets kOwnColor, white goes to entry 0 and clears kOwnColor, and (10,20,30) becomes the custom
  // entry at 8.
  choose(p.page.colorList(), 8);
  EXPECT_EQ(p.page.colorList()->currentText(), "Blue");
  EXPECT_EQ(p.values(3).m_color.rgb(), 0x0000FFu);
  EXPECT_TRUE(p.values(3).m_colorPolicy & OdPs::kOwnColor);
  answer = QColor(255, 255, 255);
  choose(p.page.colorList(), 8);
  EXPECT_EQ(p.page.colorList()->currentIndex(), 0);
  EXPECT_FALSE(p.values(3).m_colorPolicy & OdPs::kOwnColor);
  answer = QColor(10, 20, 30);
  choose(p.page.colorList(), 8);
  EXPECT_EQ(p.page.colorList()->currentIndex(), 8);
  EXPECT_EQ(p.values(3).m_color.rgb(), 0x0A141Eu);
  answer.reset();  // Cancel changes nothing
  // The list now has 10 entries, so the chooser is entry 9; cancelling it keeps the custom entry
  // and the stored colour.
  choose(p.page.colorList(), 9);
  EXPECT_EQ(p.page.colorList()->currentIndex(), 8);
  EXPECT_EQ(p.values(3).m_color.rgb(), 0x0A141Eu);
  // Entry 7 stores colour value 0.
  choose(p.page.colorList(), 7);
  EXPECT_EQ(p.values(3).m_color.rgb(), 0u);
  CPsTbEditFormViewPage::SetColorChooser(previous);
}

TEST(FormView, PenEditsKeepTheirRanges) {
  Page p(colorTable());
  p.select(4);
  // Each case types into one edit of style 4, then checks the text shown and the value stored.
  // Rejected input shows "Automatic" and stores 0: physical pen 40, virtual pen -3, screening 120
  // and non-numeric text. Accepted input: physical pen 7, virtual pen 200, screening 40.
  const struct {
    CPsSpinEdit* edit;
    std::int16_t OdPsPlotStyleValues::*field;
    const char *typed, *shown;
    int stored;
  } cases[] = {
      {p.page.penEdit(), &OdPsPlotStyleValues::m_nPhysicalPenNumber, "40", "Automatic", 0},
      {p.page.penEdit(), &OdPsPlotStyleValues::m_nPhysicalPenNumber, "7", "7", 7},
      {p.page.penEdit(), &OdPsPlotStyleValues::m_nPhysicalPenNumber, "pen", "Automatic", 0},
      {p.page.virtualPenEdit(), &OdPsPlotStyleValues::m_nVirtualPenNumber, "200", "200", 200},
      {p.page.virtualPenEdit(), &OdPsPlotStyleValues::m_nVirtualPenNumber, "-3", "Automatic", 0},
      {p.page.screeningEdit(), &OdPsPlotStyleValues::m_nScreening, "40", "40", 40},
      {p.page.screeningEdit(), &OdPsPlotStyleValues::m_nScreening, "120", "Automatic", 0},
  };
  for (const auto& c : cases) {
    c.edit->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.shown)) << c.typed;
    EXPECT_EQ(p.values(4).*c.field, c.stored) << c.typed;
  }
}

TEST(FormView, EveryValueListWritesItsField) {
  auto t = colorTable();
  // These values fall outside what the lists offer. Join 5 and fill 73 show "Use object …",
  // lineweight 0 shows entry 0, and kDithering shows dither entry 0 and grayscale entry 1.
  setValues(*t, 6, [](OdPsPlotStyleValues& v) {
    v.m_nJoinStyle = 5;
    v.m_nFillStyle = 73;
    v.m_dLineweight = 0;
    v.m_colorPolicy = OdPs::kDithering;
  });
  Page p(t);
  p.select(6);
  EXPECT_EQ(p.page.joinStyleList()->currentText(), "Use object join style");
  EXPECT_EQ(p.page.fillStyleList()->currentText(), "Use object fill style");
  EXPECT_EQ(p.page.lineweightList()->currentIndex(), 0);
  EXPECT_EQ(p.page.ditherList()->currentIndex(), 0);
  EXPECT_EQ(p.page.grayscaleList()->currentIndex(), 1);
  // Snapshot used to prove the edits below landed and survive a reselect.
  const OdPsPlotStyleValues before = p.values(6);

  choose(p.page.joinStyleList(), 2);
  EXPECT_EQ(p.values(6).m_nJoinStyle, 2);
  // List entries map to stored codes, not to their index: join entry 4 stores 5, and fill entry 0
  // stores 64.
  choose(p.page.joinStyleList(), 4);
  EXPECT_EQ(p.values(6).m_nJoinStyle, 5);
  choose(p.page.fillStyleList(), 0);
  EXPECT_EQ(p.values(6).m_nFillStyle, 64);
  choose(p.page.endStyleList(), 3);
  EXPECT_EQ(p.values(6).m_nEndStyle, 3);
  choose(p.page.linetypeList(), 5);
  EXPECT_EQ(p.values(6).m_nLinetype, 5);
  choose(p.page.lineweightList(), 2);
  EXPECT_EQ(p.values(6).m_dLineweight, 2.0);
  choose(p.page.ditherList(), 1);
  // After dither entry 1 and grayscale entry 0, the policy is exactly kGrayscale, so the dithering
  // bit was cleared.
  choose(p.page.grayscaleList(), 0);
  EXPECT_EQ(p.values(6).m_colorPolicy, OdPs::kGrayscale);
  choose(p.page.adaptiveList(), 1);
  EXPECT_FALSE(p.values(6).m_bAdaptiveLinetype);
  p.page.descriptionEdit()->setText("heavy");
  EXPECT_EQ(t->plotStyleByIndex(6)->getDescription(), OdString("heavy"));
  // Loading a style writes nothing.
  p.select(7);
  p.select(6);
  EXPECT_EQ(p.values(6).m_nEndStyle, 3);
  EXPECT_NE(p.values(6), before);
  EXPECT_EQ(p.values(7), OdPsPlotStyleValues());
}

TEST(FormView, AddStyleDialogRefusesEmptyAndDuplicateNames) {
  auto t = namedTable({"Thin"});
  CPsAddStyleDlg dlg(t.get());
  // With "Normal" and "Thin" in the table, the proposed name is "Style 2".
  EXPECT_EQ(dlg.nameEdit()->text(), "Style 2");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  // "thin" clashes with "Thin", so the duplicate check ignores case; the message quotes the name
  // as typed.
  dlg.nameEdit()->setText("thin");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  EXPECT_EQ(dlg.messageLabel()->text(), "A style named <thin> already exists.");
  dlg.nameEdit()->setText("");
  EXPECT_FALSE(dlg.okButton()->isEnabled());
  dlg.nameEdit()->setText("Wide");
  EXPECT_TRUE(dlg.okButton()->isEnabled());
  EXPECT_TRUE(dlg.messageLabel()->isHidden());
}

TEST(FormView, AddAndDeleteNamedStyles) {
  auto t = namedTable({"Thin", "Thick"});
  Page p(t);
  // The new style is appended as row 3 and becomes the current one.
  p.page.AddStyle("Wide");
  ASSERT_EQ(t->plotStyleCount(), 4u);
  EXPECT_EQ(p.page.styleList()->count(), 4);
  EXPECT_EQ(p.page.styleList()->currentRow(), 3);
  EXPECT_EQ(p.page.currentStyle(), t->plotStyleByIndex(3).get());
  EXPECT_TRUE(p.page.deleteButton()->isEnabled());

  p.select(2);
  // Deleting row 2 ("Thick") selects row 1, and "Wide" moves up to row 2.
  p.page.OnDeleteStyle();
  ASSERT_EQ(t->plotStyleCount(), 3u);
  EXPECT_EQ(p.page.styleList()->currentRow(), 1);
  EXPECT_EQ(p.page.styleList()->item(1)->text(), "Thin");
  EXPECT_EQ(p.page.styleList()->item(2)->text(), "Wide");
  EXPECT_EQ(p.page.currentStyle(), t->plotStyleByIndex(1).get());
  // Edits after a delete reach the style shown.
  choose(p.page.endStyleList(), 2);
  EXPECT_EQ(valuesOf(*t, 1).m_nEndStyle, 2);
  // The first style is never deleted.
  p.select(0);
  p.page.OnDeleteStyle();
  EXPECT_EQ(t->plotStyleCount(), 3u);
}
