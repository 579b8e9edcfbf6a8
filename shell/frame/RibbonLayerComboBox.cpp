/*
 * Keeps a ribbon combo box listing the active drawing's layers, each entry drawn by
 * LayerEntryDelegate as a lamp, a colour swatch and the name, all taken from item data. showPopup
 * refreshes the list through FillLayerListFrom, which reads the layer table again only when the
 * view, the document or the database's modification count differs from what it last saw. Choosing
 * an entry goes through the activated signal to OnSelectEntry. OnSelectEntry flips the layer's off
 * flag through the stored record stub, updates m_seenChanges so its own edit does not force a
 * refill, and regenerates the matching view.
 */
#include "RibbonLayerComboBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include "DwgDoc.h"
#include "DwgViewer.h"
#include "LayerIcons.h"
#include "OdDbSymbolTable.h"
#include "OdGiPalette.h"
#include "ZkApplication.h"
#include "ZkFrameWnd.h"
#include "ZkString.h"

namespace {

// The swatch of a layer's colour: ACI colours from the kit's table (any index), true
// colours as themselves.
QRgb swatchColour(const OdCmColor& c) {
  // ACI colours come back packed with red in bits 16 to 23, so 0xFF8000 splits into 255, 128 and
  // 0.
  if (c.isByACI()) {
    const std::uint32_t rgb = odgiAciToRgb(c.queryColorIndex());
    return qRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
  }
  return qRgb(c.queryRed(), c.queryGreen(), c.queryBlue());
}

// Lamp at 2, swatch at 22, text from 38.
class LayerEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant off = index.data(CMFCRibbonLayerComboBox::kOffRole);
    // Entries without the off flag or with an empty name are drawn the default way, so only filled
    // layer rows get the lamp and swatch.
    if (!off.isValid() || index.data().toString().isEmpty()) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, o.widget);  // background and selection
    const QRect r = option.rect;
    // Each picture is centred vertically: in a 20-pixel row the 16-pixel lamp starts 2 pixels
    // down. The lamp is lit when the layer is not off.
    p->drawPixmap(r.left() + 2, r.top() + (r.height() - 16) / 2, layericons::lamp(!off.toBool()));
    p->drawPixmap(r.left() + 22, r.top() + (r.height() - 10) / 2,
                  layericons::swatch(index.data(CMFCRibbonLayerComboBox::kColorRole).value<QRgb>(), 10));
    p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(r.adjusted(38, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, index.data().toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The 38 extra pixels leave room for the lamp and swatch before the text, and the height of 18
    // keeps the 16-pixel lamp inside the row.
    return {s.width() + 38, std::max(s.height(), 18)};
  }
};

// Null when there is no application or main window, or when the active view is not a drawing view.
CDwgViewer* activeDrawingView() {
  ZkApplication* app = ZkGetApp();
  ZkFrameWnd* main = app ? app->GetMainWnd() : nullptr;
  return main ? qobject_cast<CDwgViewer*>(main->GetActiveView()) : nullptr;
}

}  // namespace

CMFCRibbonLayerComboBox::CMFCRibbonLayerComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new LayerEntryDelegate(this));
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  // activated fires only for a user's choice, so the programmatic setCurrentIndex(-1) after a fill
  // never toggles a layer.
  connect(this, &QComboBox::activated, this, [this](int i) { OnSelectEntry(i); });
}

void CMFCRibbonLayerComboBox::showPopup() {
  // Refilling first means the drop-down shows layer states that changed since it was last opened.
  FillLayerList();
  QComboBox::showPopup();
}

QSize CMFCRibbonLayerComboBox::sizeHint() const {
  QSize s = QComboBox::sizeHint();
  if (maximumWidth() < QWIDGETSIZE_MAX) s.setWidth(maximumWidth());
  return s;
}

void CMFCRibbonLayerComboBox::FollowActiveView() {
  // When nothing is chosen nothing happens, so repeated calls cost only a pointer comparison.
  if (currentIndex() >= 0 && activeDrawingView() != m_lastView.data()) setCurrentIndex(-1);
}

bool CMFCRibbonLayerComboBox::FillLayerList() { return FillLayerListFrom(activeDrawingView()); }

bool CMFCRibbonLayerComboBox::FillLayerListFrom(CDwgViewer* view) {
  auto* doc = view ? qobject_cast<CDwgDoc*>(view->GetDocument()) : nullptr;
  OdDbDatabase* db = doc ? doc->ViewDatabase() : nullptr;
  if (!db) return false;
  // Current: the same view, and no layer changed elsewhere (the layer manager, a command).
  if (m_lastView && view == m_lastView.data() && doc == m_doc && db->queryModificationCount() == m_seenChanges) return true;
  // From here the entries are rebuilt; remembering the view is what lets the next call with the
  // same view return early.
  m_lastView = view;
  // Only a new document needs a destroyed connection. Disconnecting the old one stops its
  // destruction from clearing a list that now shows another drawing.
  if (m_doc != doc) {
    if (m_doc) disconnect(m_doc, nullptr, this, nullptr);
    // The list never outlives its drawing.
    connect(doc, &QObject::destroyed, this, [this] { clear(); });
  }
  m_doc = doc;
  clear();
  try {
    auto table = OdDbLayerTablePtr::cast(db->queryLayerTableId().openObjectOrThrow());
    for (auto it = table->createRecordIterator(true, true); !it->isAtEnd(); it->advance()) {
      auto layer = OdDbLayerTableRecordPtr::cast(it->currentRecordId().openObjectOrThrow());
      addItem(toQString(layer->queryName()));
      const int i = count() - 1;
      setItemData(i, layer->testOff(), kOffRole);
      setItemData(i, QVariant::fromValue(swatchColour(layer->queryColor())), kColorRole);
      // The record's stub pointer is stored as an integer, so OnSelectEntry can rebuild the object
      // id without searching by name.
      setItemData(i, QVariant::fromValue(reinterpret_cast<quintptr>(it->currentRecordId().stub())), kLayerIdRole);
    }
  } catch (const OdError&) {
    // What could be read is listed.
  }
  // Nothing is chosen until the user picks a layer.
  setCurrentIndex(-1);
  // Taken after the rebuild, so later calls with the same view return early until the database
  // changes. m_fills counts only real rebuilds, not early returns.
  m_seenChanges = db->queryModificationCount();
  ++m_fills;
  return true;
}

void CMFCRibbonLayerComboBox::OnSelectEntry(int index) {
  // -1 falls back to the shown choice, which stays -1 after a fill; in that case nothing happens.
  if (index < 0) index = currentIndex();
  if (index < 0 || !m_doc || !m_doc->ViewDatabase()) return;
  auto* stub = reinterpret_cast<OdDbStub*>(itemData(index, kLayerIdRole).value<quintptr>());
  if (!stub) return;
  OdDbDatabase* db = m_doc->ViewDatabase();
  try {
    auto layer = OdDbLayerTableRecordPtr::cast(OdDbObjectId(stub).openObjectOrThrow(OdDb::kForWrite));
    layer->changeOff(!layer->testOff());
    // The lamp shows what the record now says.
    setItemData(index, layer->testOff(), kOffRole);
  } catch (const OdError&) {
    return;
  }
  // Recording the count after the write keeps this combo's own toggle from counting as an outside
  // change at the next drop-down.
  m_seenChanges = db->queryModificationCount();
  // Only a view of the same document is regenerated; another drawing's view is left alone.
  if (CDwgViewer* view = activeDrawingView(); view && view->GetDocument() == m_doc) view->RegenerateView();
}
