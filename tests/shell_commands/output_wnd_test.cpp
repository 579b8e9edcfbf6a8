// The command window as a user meets it: prompt echo, history, keys in the history and input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "OutputWnd.h"
#include "QtTestEnv.h"
#include "ResStrings.h"

namespace {
// Delivers the key synchronously, so its effect can be checked on the next line.
void key(QWidget* w, int k, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}
void typeText(QWidget* w, const QString& s) {
  // Every character except a space is sent as Key_A with the real character as its text, so the
  // widgets must act on the text.
  for (QChar c : s) key(w, c == u' ' ? Qt::Key_Space : Qt::Key_A, QString(c));
}
}  // namespace

// SetPrompt writes the old prompt plus the typed line into the history and clears the input. An
// empty prompt restores the normal one, resource 389.
TEST(OutputWnd, PromptEchoesTheLineAndAnEmptyPromptIsTheNormalOne) {
  COutputWnd wnd;
  wnd.resize(600, 120);
  EXPECT_EQ(wnd.PromptText(), QString::fromUtf8("命令："));
  wnd.Input()->setText("zoom");
  wnd.SetPrompt(LoadResString(393));
  EXPECT_EQ(wnd.HistoryLines(), QStringList{QString::fromUtf8("命令：zoom")});
  EXPECT_TRUE(wnd.Input()->text().isEmpty());
  EXPECT_EQ(wnd.PromptText(), LoadResString(393));
  wnd.AppendText("line 2");
  wnd.SetPrompt(QString());
  EXPECT_EQ(wnd.PromptText(), LoadResString(389));
  EXPECT_EQ(wnd.HistoryLines().size(), 3);
  // The prompt sits at the bottom, the input right of it, the history above.
  EXPECT_EQ(wnd.History()->geometry().bottom(), 120 - 17 - 2);
  EXPECT_GT(wnd.Input()->geometry().left(), 0);
}

TEST(OutputWnd, KeysInTheHistoryGoToTheInputAndEscIsIgnored) {
  COutputWnd wnd;
  wnd.resize(600, 120);
  key(wnd.History(), Qt::Key_Escape);
  typeText(wnd.History(), "ab");
  EXPECT_EQ(wnd.Input()->text(), "ab");
  EXPECT_EQ(wnd.Input()->Buffer().Text(), "ab");
}

// Text inserted straight into the field is shown but stays out of the command buffer. Backspace
// takes back only the typed "x" and leaves "pasted" on screen.
TEST(OutputWnd, PastedTextIsShownButNotPartOfTheLine) {
  COutputWnd wnd;
  wnd.Input()->insert("pasted");
  typeText(wnd.Input(), "x");
  EXPECT_EQ(wnd.Input()->text(), "pastedx");
  EXPECT_EQ(wnd.Input()->Buffer().Text(), "x");
  key(wnd.Input(), Qt::Key_Backspace);
  EXPECT_EQ(wnd.Input()->Buffer().Text(), "");
  EXPECT_EQ(wnd.Input()->text(), "pasted");
}

// Copy takes every history line, joined by newlines, even with nothing selected.
TEST(OutputWnd, CopyTakesTheWholeHistoryAndLeavesNothingSelected) {
  COutputWnd wnd;
  wnd.AppendText("one");
  wnd.AppendText("two");
  wnd.History()->OnEditCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo");
  EXPECT_FALSE(wnd.History()->textCursor().hasSelection());
}
