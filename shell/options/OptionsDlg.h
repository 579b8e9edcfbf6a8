#pragma once
// The options sheet (command 220): the general page (theme, interface mode, display
// device) and, with the ribbon, the page that customises the ribbon's quick access
// toolbar. Each page shows a header with its icon and title over the theme's picture.
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>

class CDlgBanner;
class CRibbonCustomizePage;
class QPainter;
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
  CRibbonCustomizePage* customizePage() const { return m_customize; }
  QListWidget* pageList() const { return m_pages; }
  QWidget* header() const { return m_header; }
  int pageCount() const;
  void accept() override;
  // The header of a page, in the theme's picture (or a gradient for the older themes),
  // with the page's icon and title.
  void DrawPageHeader(QPainter& p, int page, const QRect& rect) const;

 private:
  QList<QPixmap> m_imgPageIcons;  // strip 367
  QList<QImage> m_rendHeaders;    // bitmaps 361-364
  COptionsPage* m_general;
  CRibbonCustomizePage* m_customize = nullptr;
  QListWidget* m_pages;
  QStackedWidget* m_stack;
  QWidget* m_header = nullptr;
};
