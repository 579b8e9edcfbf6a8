#pragma once
// The folder list's list control: the records of one folder shown as thumbnails (icon mode)
// or as four columns (details), one order and one selection for both, sorted by a column
// header click, ascending then descending.
#include <QAbstractTableModel>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <unordered_map>
#include <vector>

#include "FileItem.h"

class QAbstractItemView;
class QListView;
class QTreeView;
class QStackedLayout;
class QItemSelectionModel;

class CFilesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Stable sort of the records by column; records keep their thumbnails and selection.
  void sort(int column, Qt::SortOrder order) override;

  void SetRecords(std::vector<FileItemPtr> records, const QPixmap& blank);
  void Clear();
  const std::vector<FileItemPtr>& Records() const { return m_records; }
  FileItemPtr Record(int row) const;
  int RowOf(const FileItem* item) const;
  void SetCell(const FileItem* item, const QPixmap& cell);
  bool HasCell(int row) const;
  void SetIconMode(bool icons);

 private:
  void Reindex();
  std::vector<FileItemPtr> m_records;
  std::vector<QPixmap> m_cells;
  std::vector<bool> m_hasCell;
  std::unordered_map<const FileItem*, int> m_rows;
  QPixmap m_blank;
  bool m_bIconMode = true;
};

class CFilesListCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CFilesListCtrl(QWidget* parent = nullptr);
  CFilesModel* Model() const { return m_model; }
  QItemSelectionModel* Selection() const;
  // Icon mode (thumbnails) or report mode (details).
  void SetIconMode(bool icons);
  bool IsIconMode() const { return m_bIconMode; }
  void SetCellSize(QSize cell);
  // The thumbnail view's grid: a cell with its name and spacing.
  QSize GridSize() const;
  // The column the records are sorted by (-1 none) and whether descending.
  int SortColumn() const { return m_nSortColumn; }
  bool SortDescending() const { return m_bDescending; }
  // A header click: the same column again reverses, a new one starts ascending.
  void SortByColumn(int column);
  // Rows selected, in row order.
  std::vector<int> SelectedRows() const;
  void SelectOnly(int row);
  // Rows shown now in the visible part of the active view, top first (the first screen).
  std::vector<int> VisibleRows() const;
  QAbstractItemView* ActiveView() const;
  QListView* IconView() const { return m_icons; }

 signals:
  void itemClicked(int row);  // -1: a click on no item
  void itemDoubleClicked(int row);
  void contextMenuAt(QPoint globalPos);
  // A key pressed in the list; a receiver that acts on it sets handled.
  void keyPressed(int key, Qt::KeyboardModifiers modifiers, bool* handled);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CFilesModel* m_model;
  QListView* m_icons;
  QTreeView* m_details;
  QStackedLayout* m_stack;
  QSize m_cell{188, 120};
  bool m_bIconMode = true;
  int m_nSortColumn = -1;
  bool m_bDescending = false;
};
