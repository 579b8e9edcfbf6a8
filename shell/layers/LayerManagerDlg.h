#pragma once
// The layer manager: every layer of the drawing with its states, toggled by a click; the
// current layer; the layer filters, which can be deleted. OK keeps every change; Cancel
// undoes them back to the mark the dialog set when it opened.
#include <QDialog>

#include "OdLyLayerFilter.h"

class CLayerListModel;
class OdDbDatabase;
class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class CLayerManagerDlg : public QDialog {
  Q_OBJECT
 public:
  CLayerManagerDlg(OdDbDatabase* db, QWidget* parent = nullptr);
  // Closed any other way than OK, it undoes like Cancel.
  ~CLayerManagerDlg() override;

  QTreeWidget* filterTree() const { return m_wndFilterTree; }
  QTableView* layerList() const { return m_wndLayerList; }
  CLayerListModel* layerModel() const { return m_model; }
  QLabel* currentLayerLabel() const { return m_current; }
  QLabel* layerCountLabel() const { return m_count; }
  QPushButton* setCurrentButton() const { return m_setCurrent; }

  // Makes the layer of the selected row current.
  void OnSetCurrent();
  // Delete on the filter tree: asks, then removes the selected filter from its parent.
  void DeleteSelectedFilter();

  void accept() override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillFilterTree();
  void AddFilterItem(QTreeWidgetItem* parent, OdLyLayerFilter* filter, OdLyLayerFilter* current);
  void ShowCurrentLayer();
  void OnCellClicked(int row, int column);
  void OnCellDoubleClicked();
  void EndRecording(bool keep);

  OdDbDatabase* m_pDb;
  bool m_bNameClicked = false;
  bool m_recording = false;
  OdLyLayerFilterPtr m_pRootFilter;
  CLayerListModel* m_model;
  QTreeWidget* m_wndFilterTree;
  QTableView* m_wndLayerList;
  QLabel* m_current;
  QLabel* m_count;
  QPushButton* m_setCurrent;
};
