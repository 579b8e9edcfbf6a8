#pragma once
// The frame's visual themes (commands 210-218), made of Qt styles and palettes of our own:
// a light blue, a dark, a silver and an aqua variant of Fusion, and plainer looks for the
// older themes.
#include <QColor>
#include <QPalette>
#include <QString>

struct CTheme {
  QString style;   // Qt style name
  QPalette palette;
  QColor ribbonBar, ribbonPanels, ribbonText;
};

// The theme of a command id; an id outside 210-218 gives the blue one.
CTheme ThemeFor(int id);
// Applies a theme to the application (style and palette).
void ApplyTheme(const CTheme& theme);

// A window that switches the application's look and redraws itself in it (the main frame).
class CThemedWindow {
 public:
  // Applies a theme (210-218), redraws and remembers it.
  virtual void OnApplicationLook(int id) = 0;

 protected:
  ~CThemedWindow() = default;
};
