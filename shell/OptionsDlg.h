#pragma once
// The options sheet (command 220): the general page (theme, interface mode, display
// device) and, with the ribbon, a page that lists the ribbon's commands (read only: the
// ribbon here is not customised).
#include <QDialog>

class CDlgBanner;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QStackedWidget;
namespace zw {
class RibbonBar;
}

class COptionsPage : public QWidget {
  Q_OBJECT
 public:
  explicit COptionsPage(QWidget* parent = nullptr);
  // What the page's OK does: the theme, the language, the note about the mode.
  void OnOK();

  QComboBox* themeCombo() const { return m_wndThemeCombo; }
  QComboBox* deviceCombo() const { return m_device; }
  QButtonGroup* toolModeGroup() const { return m_toolMode; }

  int m_nTheme;          // index in the theme list, -1 for none
  int m_nLanguage;       // index in the language list
  int m_nToolMode;       // 0 ribbon, 1 classic
  int m_nDisplayDevice;  // 0 "WinGDI.gs", 1 "WinDirectX.gs"

 private:
  void ReadControls();
  CDlgBanner* m_wndBanner;
  QComboBox* m_wndThemeCombo;
  QComboBox* m_language;
  QComboBox* m_device;
  QButtonGroup* m_toolMode;
};

class COptionsPropSheet : public QDialog {
  Q_OBJECT
 public:
  // ribbon: the ribbon whose commands the second page lists; null in classic mode.
  COptionsPropSheet(QWidget* parent, zw::RibbonBar* ribbon);
  COptionsPage* generalPage() const { return m_general; }
  int pageCount() const;
  void accept() override;

 private:
  COptionsPage* m_general;
  QListWidget* m_pages;
  QStackedWidget* m_stack;
};
