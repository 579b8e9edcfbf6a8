/*
 * Tracks quote and bracket nesting while characters are typed, and RemoveChar reverses what
 * AddChar did.
 */
#include "CommandBuffer.h"

bool CommandBuffer::AddChar(QChar c) {
  switch (c.unicode()) {
    case ' ':
    case '\t':
      // For "(a b" the space is kept because the depth is 1; for "a b" it ends the line.
      if (!m_bInQuotes && m_nDepth == 0) return false;
      break;
    case '\r':
    case '\n':
      return false;
    case '"':
      m_bInQuotes = !m_bInQuotes;
      break;
    case '(':
      // Brackets inside quotes do not count, while a quote toggles at any depth.
      if (!m_bInQuotes) ++m_nDepth;
      break;
    case ')':
      if (!m_bInQuotes) --m_nDepth;
      break;
    default:
      break;
  }
  m_strText += c;
  return true;
}

bool CommandBuffer::RemoveChar() {
  if (m_strText.isEmpty()) return false;
  QChar c = m_strText.back();
  m_strText.chop(1);
  if (c == u'"') m_bInQuotes = !m_bInQuotes;
  else if (c == u'(' && !m_bInQuotes) --m_nDepth;
  else if (c == u')' && !m_bInQuotes) ++m_nDepth;
  return !m_strText.isEmpty();
}

void CommandBuffer::Reset() {
  m_strText.clear();
  m_nDepth = 0;
  m_bInQuotes = false;
}
