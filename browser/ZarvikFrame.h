#pragma once
// The folder list's frame: an address toolbar (label, path box with the recent folders,
// go button) above the view. The folder shown is the folder tree's selection; a folder
// typed or picked here is selected in the tree, whose notification comes back to list it.
#include <QPointer>

#include "ZkChildFrame.h"

class QComboBox;
class QToolBar;
class CLocalResView;
class CZarvikView;

class CZarvikFrame : public ZkChildFrame {
  Q_OBJECT
 public:
  explicit CZarvikFrame(QWidget* parent = nullptr);
  ~CZarvikFrame() override;

  bool IsFolderListFrame() const override { return true; }
  void SetView(ZkView* view) override;
  // The tree picked a folder: show its path and list it.
  void OnAfterShellCommand() override;

  QComboBox* GetPathComboButton() const { return m_pPathCombo; }
  // The folder selected in the folder tree; empty without one.
  QString GetCurrentFolder() const;
  void LoadRecentPaths();
  void SaveRecentPaths();

  // The address commands: Enter in the path box, a pick from its list, the go button.
  void OnAddressTyped();
  void OnAddressPicked(int index);
  void OnAddressGo();

  QPointer<CLocalResView> m_pLocalRes;
  QToolBar* m_wndAddressBar = nullptr;
  QComboBox* m_pPathCombo = nullptr;

 private:
  static bool FolderExists(const QString& text);
  // Inserts text at the top unless an entry already begins with it (case ignored).
  void RememberTyped(const QString& text);
  void SelectInTree(const QString& path);
  CZarvikView* ActiveListView() const;
};
