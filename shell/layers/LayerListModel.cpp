/*
 * Presents the drawing's layer records as a flat table model that holds only object ids. data()
 * opens the record for each requested cell and maps the column and role to text, icons, a swatch
 * or a grey foreground. Reload must run before any rows appear, and it computes layer usage so the
 * status column can show layers in use. Toggle writes the on, freeze, lock or plot flag and
 * signals that the whole row changed. Failures and refusals go out through statusMessage.
 */
#include "LayerListModel.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include "LayerIcons.h"
#include "OdDbDatabase.h"
#include "OdDbSymbolTable.h"
#include "ResStrings.h"
#include "ZkString.h"

namespace {

// The headings' string ids, by column.
constexpr unsigned kHeadings[CLayerListModel::kColumnCount] = {375, 374, 373, 372, 371, 370, 369, 368, 367, 366, 365};

// Wraps the cached pixmap in a QVariant so the decoration role can return it.
QVariant icon(layericons::Cell c) { return layericons::cell(c); }

}  // namespace

CLayerListModel::CLayerListModel(OdDbDatabase* db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void CLayerListModel::Reload() {
  // The reset bracket tells attached views to drop every row before the id list is replaced.
  beginResetModel();
  m_layers.clear();
  if (m_db) {
    auto table = OdDbLayerTablePtr::cast(m_db->queryLayerTableId().openObjectOrThrow());
    // Needed before testInUse can give meaningful answers in the status column.
    table->computeLayerUsage();
    for (auto it = table->createRecordIterator(true, true); !it->isAtEnd(); it->advance())
      m_layers.push_back(it->currentRecordId());
  }
  endResetModel();
}

OdDbObjectId CLayerListModel::layerAt(int row) const {
  // Rows out of range give a null id, which Toggle treats as nothing to do.
  return row >= 0 && row < int(m_layers.size()) ? m_layers[std::size_t(row)] : OdDbObjectId();
}

// A valid parent has no children, because the model is a flat table.
int CLayerListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_layers.size()); }
int CLayerListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QString CLayerListModel::FormatLineweight(int lineweight) {
  switch (lineweight) {
    case -1: return QStringLiteral("Layer");
    case -2: return QStringLiteral("Block");
    case -3: return QStringLiteral("Default");
    // Any other value is in hundredths of a millimetre, so 25 gives "0.25 mm".
    default: return QString::asprintf("%1.2f mm", lineweight / 100.0);
  }
}

QVariant CLayerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
  return LoadResString(kHeadings[section]);
}

QVariant CLayerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_layers.size())) return {};
  // Only these four roles are served; any other role returns an empty value without opening the
  // record.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
    return {};
  try {
    return cell(m_layers[std::size_t(index.row())], index.column(), role);
  } catch (const OdError& e) {
    // A record the kit cannot read shows "?" and is reported once, never thrown into Qt.
    if (!m_reportedReadError) {
      // The flag is never reset in this model, so only the first failing record over the model's
      // life is reported.
      m_reportedReadError = true;
      // The const_cast is needed because data() is const while emitting a signal is not.
      emit const_cast<CLayerListModel*>(this)->statusMessage(LoadResString(42001).arg(toQString(e.description())));
    }
    // The status column shows only icons, so it gets nothing rather than "?".
    return role == Qt::DisplayRole && index.column() != kStatus ? QVariant(QStringLiteral("?")) : QVariant();
  }
}

QVariant CLayerListModel::cell(const OdDbObjectId& id, int column, int role) const {
  auto layer = OdDbLayerTableRecordPtr::cast(id.openObjectOrThrow());
  const bool text = role == Qt::DisplayRole || role == Qt::ToolTipRole;
  switch (column) {
    case kStatus:
      if (role != Qt::DecorationRole) return {};
      // The current layer's check mark takes precedence over the in-use mark.
      if (id == m_db->queryCurrentLayerId()) return icon(layericons::kCurrent);
      if (layer->testInUse()) return icon(layericons::kInUse);
      return {};
    case kName:
      return text ? QVariant(toQString(layer->queryName())) : QVariant();
    case kOn:
      return role == Qt::DecorationRole ? icon(layer->testOff() ? layericons::kOff : layericons::kOn) : QVariant();
    case kFreeze:
      return role == Qt::DecorationRole ? icon(layer->testFrozen() ? layericons::kFrozen : layericons::kThawed) : QVariant();
    case kLock:
      return role == Qt::DecorationRole ? icon(layer->testLocked() ? layericons::kLocked : layericons::kUnlocked) : QVariant();
    case kColor: {
      const OdCmColor c = layer->queryColor();
      // The swatch is built from the red, green and blue values that the record's colour reports.
      if (role == Qt::DecorationRole) return layericons::swatch(qRgb(c.queryRed(), c.queryGreen(), c.queryBlue()), 12);
      return text ? QVariant(toQString(c.queryDisplayName())) : QVariant();
    }
    case kLinetype: {
      if (!text) return {};
      // tryOpenObject gives null instead of throwing, which leaves the cell empty when the
      // linetype cannot be opened.
      auto lt = OdDbSymbolTableRecordPtr::cast(layer->queryLinetypeId().tryOpenObject());
      return lt ? toQString(lt->queryName()) : QString();
    }
    case kLineweight:
      return text ? QVariant(FormatLineweight(layer->queryLineweight())) : QVariant();
    case kPlotStyle:
      // Grey where colour-dependent plot styles make the name meaningless.
      if (role == Qt::ForegroundRole)
        return m_db->queryPlotStyleMode() ? QVariant(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text))
                                          : QVariant();
      return text ? QVariant(toQString(layer->queryPlotStyleName())) : QVariant();
    case kPlot:
      return role == Qt::DecorationRole ? icon(layer->testPlottable() ? layericons::kPlotted : layericons::kNotPlotted)
                                        : QVariant();
    case kDescription:
      return text ? QVariant(toQString(layer->queryDescription())) : QVariant();
    default:
      return {};
  }
}

bool CLayerListModel::Toggle(int row, int column) {
  const OdDbObjectId id = layerAt(row);
  if (id.isNull()) return false;
  try {
    // Freezing the current layer is refused, but a frozen current layer can still be thawed,
    // because the check stops only the not-frozen case.
    if (column == kFreeze && id == m_db->queryCurrentLayerId()) {
      auto layer = OdDbLayerTableRecordPtr::cast(id.openObjectOrThrow());
      if (!layer->testFrozen()) {
        emit statusMessage(LoadResString(42000));
        return false;
      }
    }
    // The record was opened read-only for the check above; it is opened for write only after that
    // check passes.
    auto layer = OdDbLayerTableRecordPtr::cast(id.openObjectOrThrow(OdDb::kForWrite));
    switch (column) {
      case kOn: layer->changeOff(!layer->testOff()); break;
      case kFreeze: layer->changeFrozen(!layer->testFrozen()); break;
      case kLock: layer->changeLocked(!layer->testLocked()); break;
      case kPlot: layer->changePlottable(!layer->testPlottable()); break;
      default: return false;
    }
  } catch (const OdError& e) {
    emit statusMessage(LoadResString(42002).arg(toQString(e.description())));
    return false;
  }
  // The whole row is announced as changed, so the view repaints the flipped icon whichever column
  // it is in.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
  return true;
}

void CLayerListModel::RefreshAll() {
  // Skipped when empty, since index(-1, ...) would give an invalid bottom-right index.
  if (!m_layers.empty()) emit dataChanged(index(0, 0), index(int(m_layers.size()) - 1, kColumnCount - 1));
}
