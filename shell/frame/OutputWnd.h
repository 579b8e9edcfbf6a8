#pragma once
// The command window: a read-only history, a prompt and a one-line input that collects
// typed commands and hands every completed line to the dispatcher.
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include "ColorEdit.h"
#include "ColorStatic.h"
#include "CommandBuffer.h"

// The history: read-only, a shade off the input's background. Characters typed into it go
// to the input.
class COutputList : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit COutputList(QWidget* parent = nullptr);
  void OnEditCopy();
  void OnEditClear();

 signals:
  void hideRequested();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// The input line. The line that runs is the buffer built from the characters typed one
// by one; text pasted into the control is shown but not run.
class CInputEdit : public CColorEdit {
  Q_OBJECT
 public:
  using CommandBuffer = ::CommandBuffer;
  explicit CInputEdit(QWidget* parent = nullptr);

  // One character with its repeat count, as typed (13 Enter, 27 Esc, 8 Backspace).
  void HandleChar(QChar c, int repeat = 1);
  const CommandBuffer& Buffer() const { return m_cmdBuffer; }
  void OnEditCopy();
  void OnEditClear();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CommandBuffer m_cmdBuffer;
  QString m_strLastLine;
};

class COutputWnd : public QWidget {
  Q_OBJECT
 public:
  explicit COutputWnd(QWidget* parent = nullptr);

  // Echoes the prompt and the input into the history, empties the input and shows the new
  // prompt (an empty text gives the normal prompt).
  void SetPrompt(const QString& text);
  // Appends one line to the history and scrolls to it.
  void AppendText(const QString& text);

  CInputEdit* Input() const { return m_wndInput; }
  COutputList* History() const { return m_wndHistory; }
  QString PromptText() const;
  QStringList HistoryLines() const;

 signals:
  void hideRequested();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void LayoutControls();
  // The history, prompt and input in the colours of the frame's theme: its edit background
  // and text.
  void ApplyThemeColours();

  CColorStatic* m_wndPrompt = nullptr;
  CColorStatic* m_wndStrip = nullptr;
  CInputEdit* m_wndInput = nullptr;
  COutputList* m_wndHistory = nullptr;
};

// Puts a character typed in a drawing or image view into the command input, which takes
// the focus. Nothing happens without a main window or command window.
void ForwardCharToCommandLine(QChar c);
// The key handler views share: a key that stands for a command-line character (printable,
// Enter, Esc, Backspace, Tab; no Ctrl or Alt) goes to the command line. True when it went.
bool ForwardKeyToCommandLine(const QKeyEvent* e);
