/*
 * Turns a theme command id into a Qt style name, a palette and three ribbon colours, and applies
 * the style and palette to the whole application. ThemeFor picks each theme's base colours by id,
 * light fills in what the light themes share, and paletteOf derives the remaining shades.
 * ApplyTheme wraps the style in BandedPaintStyle before installing it.
 */
#include "Themes.h"

#include <QApplication>
#include <QStyleFactory>

#include "BandedPaintStyle.h"

namespace {

// Derives the 3D shades from button (Light and Midlight lighter by 130% and 110%, Mid and Dark
// darker by 130% and 160%) and the alternate rows from window at 104%, so a theme supplies only
// six colours.
QPalette paletteOf(QColor window, QColor button, QColor base, QColor text, QColor highlight, QColor highlightedText) {
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window.lighter(104));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, highlightedText);
  p.setColor(QPalette::Light, button.lighter(130));
  p.setColor(QPalette::Midlight, button.lighter(110));
  p.setColor(QPalette::Mid, button.darker(130));
  p.setColor(QPalette::Dark, button.darker(160));
  // Disabled text contrasts with the theme: light text such as 0xEEEEEE (lightness above 128) gets
  // the darker 0x80 grey, and dark text such as 0x1E1E1E gets 0xA0.
  const QColor grey = text.lightness() > 128 ? QColor(0x80, 0x80, 0x80) : QColor(0xA0, 0xA0, 0xA0);
  p.setColor(QPalette::Disabled, QPalette::Text, grey);
  p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
  return p;
}

// Light themes share a white base, near-black text, white highlighted text and one ribbon text
// colour; only the 210 theme passes a style other than Fusion.
CTheme light(QColor window, QColor button, QColor highlight, QColor bar, QColor panels, QString style = "Fusion") {
  return {std::move(style), paletteOf(window, button, Qt::white, QColor(0x1E, 0x1E, 0x1E), highlight, Qt::white), bar,
          panels, QColor(0x20, 0x30, 0x50)};
}

}  // namespace

CTheme ThemeFor(int id) {
  switch (id) {
    case 210:  // Windows 2000: the plain grey look
      return light(QColor(0xD4, 0xD0, 0xC8), QColor(0xD4, 0xD0, 0xC8), QColor(0x0A, 0x24, 0x6A), QColor(0xD4, 0xD0, 0xC8),
                   QColor(0xE0, 0xDD, 0xD6), QStringLiteral("Windows"));
    case 211:  // Office XP
      return light(QColor(0xF0, 0xF0, 0xF0), QColor(0xF4, 0xF4, 0xF4), QColor(0x31, 0x6A, 0xC5), QColor(0xEC, 0xEC, 0xEC),
                   QColor(0xF7, 0xF7, 0xF7));
    case 212:  // Windows XP
      return light(QColor(0xEC, 0xE9, 0xD8), QColor(0xF1, 0xEF, 0xE2), QColor(0x31, 0x6A, 0xC5), QColor(0xEC, 0xE9, 0xD8),
                   QColor(0xF5, 0xF3, 0xE8));
    case 213:  // Office 2003
      return light(QColor(0xD6, 0xE5, 0xF8), QColor(0xE3, 0xEE, 0xFB), QColor(0x31, 0x6A, 0xC5), QColor(0xC3, 0xDA, 0xF9),
                   QColor(0xE3, 0xEF, 0xFF));
    case 214:  // Visual Studio 2005
      return light(QColor(0xEE, 0xED, 0xE5), QColor(0xF5, 0xF4, 0xEE), QColor(0x31, 0x6A, 0xC5), QColor(0xE5, 0xE3, 0xD6),
                   QColor(0xF7, 0xF6, 0xF0));
    // The dark theme bypasses light because it needs a dark base, light text and a light ribbon
    // text colour.
    case 216: {  // black
      CTheme t{QStringLiteral("Fusion"),
               paletteOf(QColor(0x35, 0x35, 0x35), QColor(0x45, 0x45, 0x45), QColor(0x2A, 0x2A, 0x2A),
                         QColor(0xEE, 0xEE, 0xEE), QColor(0x2A, 0x82, 0xDA), Qt::white),
               QColor(0x2B, 0x2B, 0x2B), QColor(0x44, 0x44, 0x44), QColor(0xEE, 0xEE, 0xEE)};
      return t;
    }
    case 217:  // silver
      return light(QColor(0xE6, 0xE8, 0xEC), QColor(0xEF, 0xF0, 0xF3), QColor(0x6B, 0x7B, 0x93), QColor(0xD9, 0xDC, 0xE2),
                   QColor(0xF2, 0xF3, 0xF5));
    case 218:  // aqua
      return light(QColor(0xD9, 0xF0, 0xEE), QColor(0xE4, 0xF6, 0xF4), QColor(0x1F, 0x9E, 0x94), QColor(0xC6, 0xE9, 0xE5),
                   QColor(0xE6, 0xF7, 0xF5));
    // Any id without a case falls through to the blue theme, as 215 does.
    case 215:
    default:  // blue
      return light(QColor(0xDF, 0xE9, 0xF5), QColor(0xE8, 0xF0, 0xFA), QColor(0x33, 0x99, 0xFF), QColor(0xDF, 0xE9, 0xF5),
                   QColor(0xEC, 0xF2, 0xFA));
  }
}

void ApplyTheme(const CTheme& theme) {
  // When the named style cannot be created the current style stays, but the palette is still
  // applied.
  if (QStyle* s = QStyleFactory::create(theme.style)) QApplication::setStyle(new zw::BandedPaintStyle(s));
  QApplication::setPalette(theme.palette);
}
