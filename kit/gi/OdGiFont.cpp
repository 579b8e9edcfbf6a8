/*
 * Builds the box font's glyphs on first use: a rectangle for most characters, and an empty advance
 * for blanks.
 */
#include "OdGiFont.h"

const OdGiGlyph* OdGiBoxFont::glyph(char32_t ch) {
  if (!m_init) {
    m_box.contours = {{{0.1, 0}, {0.7, 0}, {0.7, 1}, {0.1, 1}, {0.1, 0}}};
    m_box.advance = 0.8;
    m_space.advance = 0.8;
    m_init = true;
  }
  return (ch == U' ' || ch == 0xA0 || ch == U'\t') ? &m_space : &m_box;
}
