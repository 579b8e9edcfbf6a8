/*
 * Tests two parts of the command UI layer. The first is parseLabel, which splits a resource label
 * into plain text, mnemonic, keytip and accelerator. The second is CommandBinder, which mirrors a
 * CommandTarget's answers onto actions and buttons. The label test walks a table of inputs and
 * compares every parsed field. The binder test drives a fake target through update() and run() and
 * watches enabled and checked states follow it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>

#include "CommandUi.h"
#include "test_app.h"

using zw::parseLabel;

namespace {

// One row of expectations: the resource string and what parseLabel must give for each field, where
// an empty string means the field is absent.
struct LabelCase {
  const char16_t* label;
  const char16_t* plain;
  char16_t mnemonic;  // 0: none
  const char16_t* keytip;
  const char16_t* accelerator;
};

TEST(LabelParsing, ResourceLabels) {
  // The rows cover '&' before a letter (mnemonic kept, '&' dropped), '&&' as a literal ampersand,
  // a trailing '&' that is dropped with no mnemonic, and '\n' starting a keytip that comes back
  // upper-cased ('f' gives "F"). They also cover '\t' starting an accelerator, and a bracketed
  // letter with no '&' that stays plain text with no mnemonic.
  const LabelCase cases[] = {
      {u"打开(&O)...\tCtrl+O", u"打开(O)...", u'O', u"", u"Ctrl+O"},
      {u"粘贴\nV", u"粘贴", 0, u"V", u""},
      {u"\nf", u"", 0, u"F", u""},
      {u"操作\nD", u"操作", 0, u"D", u""},
      {u"主页(&H)", u"主页(H)", u'H', u"", u""},
      {u"Goto &Home Page...", u"Goto Home Page...", u'H', u"", u""},
      {u"Tom && Jerry", u"Tom & Jerry", 0, u"", u""},
      {u"删除(&D)\tDel", u"删除(D)", u'D', u"", u"Del"},
      {u"关联打开(N)...", u"关联打开(N)...", 0, u"", u""},
      {u"trailing&", u"trailing", 0, u"", u""},
  };
  for (const LabelCase& c : cases) {
    const zw::ParsedLabel p = parseLabel(QString::fromUtf16(c.label));
    // Puts the label being checked into the output of any failing assertion below.
    SCOPED_TRACE(QString::fromUtf16(c.label).toStdString());
    EXPECT_EQ(p.plainText, QString::fromUtf16(c.plain));
    EXPECT_EQ(p.mnemonic, c.mnemonic ? QChar(c.mnemonic) : QChar());
    EXPECT_EQ(p.keytip, QString::fromUtf16(c.keytip));
    EXPECT_EQ(p.accelerator, QString::fromUtf16(c.accelerator));
  }
  EXPECT_EQ(parseLabel(QStringLiteral("打开(&O)...\tCtrl+O")).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  // the keytip of an element: explicit keys win over the mnemonic
  EXPECT_EQ(parseLabel(QStringLiteral("窗口(&W)\nI")).effectiveKeytip(), QStringLiteral("I"));
  // With no explicit keytip, the mnemonic W serves as one.
  EXPECT_EQ(parseLabel(QStringLiteral("窗口(&W)")).effectiveKeytip(), QStringLiteral("W"));
}

// A target that knows a few commands and records what runs.
class FakeTarget : public zw::CommandTarget {
 public:
  QList<int> ran;
  bool checked = false;
  // Ids 1 to 3 are handled: 2 reports the stored check state and 3 reports itself disabled, while
  // any other id is unhandled.
  bool queryCommand(int id, zw::CommandUiState& st) override {
    if (id == 1) return true;
    if (id == 2) {
      st.checked = checked;
      return true;
    }
    if (id == 3) {
      st.enabled = false;
      return true;
    }
    return false;
  }
  // Id 2 toggles the stored state, so a click on its check box flips what the next query reports.
  bool runCommand(int id) override {
    ran << id;
    if (id == 2) checked = !checked;
    return true;
  }
};

TEST(CommandBinder, UnhandledDisabledAndCheckStateFollowsTheRule) {
  testApp();
  FakeTarget target;
  zw::CommandBinder binder(&target);
  QAction known(QStringLiteral("known")), unknown(QStringLiteral("unknown")), disabled(QStringLiteral("off"));
  QCheckBox box;
  binder.bindAction(&known, 1);
  binder.bindAction(&unknown, 99);
  binder.bindAction(&disabled, 3);
  binder.bindButton(&box, 2);
  // This first update must disable unhandled id 99 as well as id 3, and leave the box unchecked
  // because the target reports false.
  binder.update();
  EXPECT_TRUE(known.isEnabled());
  EXPECT_FALSE(unknown.isEnabled());
  EXPECT_FALSE(disabled.isEnabled());
  EXPECT_FALSE(box.isChecked());

  box.click();  // runs the command; the rule then decides the mark
  EXPECT_EQ(target.ran, QList<int>{2});
  EXPECT_TRUE(box.isChecked());
  target.checked = false;  // the state changed elsewhere
  binder.update();
  // update() takes the check mark from the target again, overriding what the click left on the
  // widget.
  EXPECT_FALSE(box.isChecked());

  // a disabled command does not run even when triggered directly
  EXPECT_FALSE(binder.run(3));
  EXPECT_FALSE(binder.run(99));
  // Neither refused run reached runCommand, so the record still holds only the click.
  EXPECT_EQ(target.ran, QList<int>{2});
}

}  // namespace
