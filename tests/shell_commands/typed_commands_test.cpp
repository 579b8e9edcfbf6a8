// The typed-command dispatcher and the zoom prompt, against a frame that records what it is asked.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>

#include "QtTestEnv.h"
#include "ResStrings.h"
#include "TypedCommands.h"
#include "ZkFrameWnd.h"

namespace {

class RecordingFrame : public ZkFrameWnd {
 public:
  RecordingFrame() {
    // Each id in this list gets a handler that appends that id to sent, so a test sees which
    // command the dispatcher sent and how many times.
    for (unsigned id : {32781u, 57664u, 220u, 32804u, 57602u, 57604u, 57601u, 32799u, 32780u, 32802u, 32800u,
                        32801u, 32798u, 32813u})
      MapCommand(id, [this, id] { sent.push_back(id); });
  }
  void OutputCommandText(const QString& text) override { history.push_back(text); }
  void SetCommandPrompt(const QString& prompt) override { prompts.push_back(prompt); }
  // The close is ignored, so the window stays open and a test can count close requests without
  // losing the frame.
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    e->ignore();
  }
  std::vector<unsigned> sent;
  std::vector<QString> history;
  std::vector<QString> prompts;
  int closes = 0;
};

// Owns the command table and the two values ExecuteCommandLine reads and changes, last and
// pending; a fresh one per case keeps a waiting zoom prompt from reaching the next case.
struct Dispatcher {
  CommandTable table;
  int last = 0;
  bool pending = false;
  Dispatcher() { FillCommandTable(table); }
  // The tests read last and pending back from this object after each call and expect
  // ExecuteCommandLine to have changed them.
  TypedCommandState state() { return {table, last, pending}; }
};

}  // namespace

// Names match in any case, and a known name sends exactly one command, sets the prompt once (back
// to empty) and writes nothing to the history.
TEST(TypedCommands, EveryNameInAnyCaseSendsItsCommand) {
  struct Case { const char* name; unsigned id; };
  // "?" and "help" give the same id, as do "p" and "PaN", so an alias or abbreviation reaches the
  // same command as the full name.
  const Case cases[] = {{"?", 32781}, {"help", 32781}, {"About", 57664}, {"OPTIONS", 220}, {"layer", 32804},
                        {"Close", 57602}, {"saveas", 57604}, {"open", 57601}, {"p", 32799}, {"PaN", 32799},
                        {"view", 32780}};
  for (const auto& c : cases) {
    RecordingFrame frame;
    Dispatcher d;
    ExecuteCommandLine(d.state(), &frame, c.name);
    EXPECT_EQ(frame.sent, std::vector<unsigned>{c.id}) << c.name;
    ASSERT_EQ(frame.prompts.size(), 1u) << c.name;
    EXPECT_TRUE(frame.prompts[0].isEmpty()) << "the normal prompt returns";
    EXPECT_TRUE(frame.history.empty()) << c.name;
  }
}

// An unknown name sets last to -1 and writes resource string 391; "cancel" writes its own line and
// sends nothing; "quit" reaches the frame only once the event loop runs.
TEST(TypedCommands, UnknownCancelAndQuit) {
  RecordingFrame frame;
  Dispatcher d;
  // "zoomx" is refused although "zoom" is a command, so a name must match whole.
  ExecuteCommandLine(d.state(), &frame, "zoomx");
  EXPECT_EQ(d.last, -1);
  EXPECT_EQ(frame.history, std::vector<QString>{LoadResString(391)});
  EXPECT_EQ(LoadResString(391), QString::fromUtf8("*无效的命令*"));
  ExecuteCommandLine(d.state(), &frame, "cancel");
  EXPECT_EQ(frame.history.back(), QString::fromUtf8("*取消*"));
  EXPECT_TRUE(frame.sent.empty());

  ExecuteCommandLine(d.state(), &frame, "quit");
  EXPECT_EQ(frame.closes, 0) << "the close request is posted, not run inside the dispatcher";
  // A local loop runs for 20 ms so the posted close request reaches closeEvent; the timer's quit
  // ends the loop.
  QEventLoop loop;
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(frame.closes, 1);

  // Without a main frame nothing happens.
  ExecuteCommandLine(d.state(), nullptr, "open");
  // last still changes, to 4 here, even though no frame receives anything.
  EXPECT_EQ(d.last, 4);
}

// Each spelling of zoom sets pending and shows the option prompt; the next line is then read as an
// option letter, which sends its command, clears pending and brings back the empty prompt.
TEST(TypedCommands, ZoomPromptAnswers) {
  struct Case { const char* answer; unsigned id; };
  // Answers match in either case: "I" and "W" are upper case, the rest lower case.
  const Case cases[] = {{"a", 32802}, {"I", 32800}, {"o", 32801}, {"W", 32798}, {"p", 32813}};
  for (const char* zoom : {"zoom", "Zoom", "z"}) {
    for (const auto& c : cases) {
      RecordingFrame frame;
      Dispatcher d;
      ExecuteCommandLine(d.state(), &frame, zoom);
      EXPECT_TRUE(d.pending);
      EXPECT_EQ(frame.prompts.back(), QString::fromUtf8("[全部(A)]/放大(I)/缩小(O)/窗口(W)/原始大小(P)]"));
      ExecuteCommandLine(d.state(), &frame, c.answer);
      EXPECT_FALSE(d.pending);
      EXPECT_EQ(frame.sent, std::vector<unsigned>{c.id}) << zoom << " " << c.answer;
      EXPECT_TRUE(frame.prompts.back().isEmpty());
    }
  }
}

// While the zoom prompt waits, "pan" is not run: pending stays set, nothing is sent and the prompt
// is shown again as resource string 393.
TEST(TypedCommands, ZoomPromptKeepsWaitingUntilAnAnswerOrCancel) {
  RecordingFrame frame;
  Dispatcher d;
  ExecuteCommandLine(d.state(), &frame, "z");
  ExecuteCommandLine(d.state(), &frame, "pan");  // not a pan command here
  EXPECT_TRUE(d.pending);
  EXPECT_TRUE(frame.sent.empty());
  EXPECT_EQ(frame.prompts.back(), LoadResString(393));
  // Cancel ends the prompt, writes resource string 392 and restores the empty prompt.
  ExecuteCommandLine(d.state(), &frame, "Cancel");  // what Esc sends
  EXPECT_FALSE(d.pending);
  EXPECT_EQ(frame.history.back(), LoadResString(392));
  EXPECT_TRUE(frame.prompts.back().isEmpty());
  // Once the prompt has ended, "w" is read as a command name again; no command has that name, so
  // resource string 391 is written.
  ExecuteCommandLine(d.state(), &frame, "w");  // back to normal: W is no command
  EXPECT_EQ(frame.history.back(), LoadResString(391));
  EXPECT_TRUE(frame.sent.empty());
}
