#pragma once
// The command line being typed: characters arrive one by one; space and tab end the line
// unless inside double quotes or parentheses, CR and LF always end it.
#include <QString>

class CommandBuffer {
 public:
  // Adds one character; false when it ended the line (the character is then not kept).
  bool AddChar(QChar c);
  // Removes the last character and undoes its effect; false when no text remains.
  bool RemoveChar();
  void Reset();

  const QString& Text() const { return m_strText; }
  int Depth() const { return m_nDepth; }
  bool InQuotes() const { return m_bInQuotes; }

 private:
  QString m_strText;
  int m_nDepth = 0;  // may go negative: a stray ')' is kept as typed
  bool m_bInQuotes = false;
};
