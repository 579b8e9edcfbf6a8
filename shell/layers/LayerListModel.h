#pragma once
// The rows of the layer manager: one per layer record of the drawing, in table order,
// read from the database each time a cell is shown (a model, not a widget per cell).
#include <QAbstractTableModel>
#include <vector>

#include "OdDbObjectId.h"

class OdDbDatabase;

class CLayerListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kStatus, kName, kOn, kFreeze, kLock, kColor, kLinetype, kLineweight, kPlotStyle, kPlot, kDescription, kColumnCount
  };

  CLayerListModel(OdDbDatabase* db, QObject* parent = nullptr);

  // Fills the rows from the layer table (computing which layers are in use).
  void Reload();
  OdDbObjectId layerAt(int row) const;
  // Inverts on, freeze, lock or plot of a row; false when refused (the current layer is
  // never frozen) or when the kit fails, with the reason sent as a status message.
  bool Toggle(int row, int column);
  // Every cell is shown again (after the current layer changed).
  void RefreshAll();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // "Layer", "Block", "Default", or "%1.2f mm" of a lineweight in 1/100 mm.
  static QString FormatLineweight(int lineweight);

 signals:
  void statusMessage(const QString& text);

 private:
  QVariant cell(const OdDbObjectId& id, int column, int role) const;

  OdDbDatabase* m_db;
  std::vector<OdDbObjectId> m_layers;
  mutable bool m_reportedReadError = false;
};
