/*
 * Paints both the popup rows and the closed field through DrawItem. The delegate forwards painting
 * to DrawItem and sizing to MeasureItem. Each item keeps the caller's QPixmap pointer as an
 * integer under kDataRole (0 when there is none, or kNoDraw) and a row height under kHeightRole.
 * The widest and tallest bitmap sizes only grow, and they align every row.
 */
#include "BitmapPickerCombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// These roles sit above Qt::UserRole, so they stay apart from the text that insertItem stores.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kHeightRole = Qt::UserRole + 2;

class PickerDelegate : public QStyledItemDelegate {
 public:
  explicit PickerDelegate(CBitmapPickerCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    // Hovering counts as selected, so the row under the mouse is highlighted too.
    const bool selected = opt.state & QStyle::State_Selected || opt.state & QStyle::State_MouseOver;
    m_combo->DrawItem(*p, opt.rect, index.row(), selected, opt.state & QStyle::State_HasFocus);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return m_combo->MeasureItem(index.row());
  }

 private:
  CBitmapPickerCombo* m_combo;
};

}  // namespace

CBitmapPickerCombo::CBitmapPickerCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setItemDelegate(new PickerDelegate(this));
}

// Both add nothing and report -1.
int CBitmapPickerCombo::AddString(const QString&) { return -1; }
int CBitmapPickerCombo::InsertString(int, const QString&) { return -1; }

int CBitmapPickerCombo::InsertBitmap(int index, const QPixmap* bitmap, const QString* text) {
  // Example: with three items, -1 becomes 3 and appends, while 4 is refused.
  if (index == -1) index = count();
  if (index < 0 || index > count()) return -1;
  insertItem(index, text ? *text : QString());
  // An item inserted without a bitmap reads 0 as its data.
  setItemData(index, QVariant::fromValue<quintptr>(0), kDataRole);
  if (bitmap) {
    setItemData(index, QVariant::fromValue(reinterpret_cast<quintptr>(bitmap)), kDataRole);
    m_nMaxWidth = std::max(m_nMaxWidth, bitmap->width());
    m_nMaxHeight = std::max(m_nMaxHeight, bitmap->height());
    const int h = m_nMaxHeight + 6;
    // Every existing item gets the new height. Example: bitmaps 16 and then 24 high leave all rows
    // at 30. Items added later without a bitmap have no height stored, so MeasureItem gives them
    // the tallest height + 2.
    for (int i = 0; i < count(); ++i) setItemData(i, h, kHeightRole);
    m_fieldHeight = h;
    updateGeometry();
    setMinimumHeight(h);
  }
  return index;
}

quintptr CBitmapPickerCombo::GetItemData(int index) const { return itemData(index, kDataRole).value<quintptr>(); }

void CBitmapPickerCombo::SetItemData(int index, quintptr data) {
  setItemData(index, QVariant::fromValue(data), kDataRole);
}

int CBitmapPickerCombo::GetItemHeight(int index) const {
  if (index == -1) return m_fieldHeight;
  // An item with no stored height reads 0 here.
  return itemData(index, kHeightRole).toInt();
}

QSize CBitmapPickerCombo::MeasureItem(int index) const {
  const int explicitHeight = GetItemHeight(index);
  return {m_nMaxWidth + 2, explicitHeight > 0 ? explicitHeight : m_nMaxHeight + 2};
}

void CBitmapPickerCombo::DrawItem(QPainter& p, const QRect& rect, int index, bool selected, bool focusChange) const {
  p.save();
  QColor textColour = palette().color(QPalette::Text);
  if (!isEnabled()) {
    // light grey is chosen but the rectangle is not filled
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    textColour = palette().color(QPalette::Disabled, QPalette::Text);
  } else {
    const QColor back = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    textColour = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    p.fillRect(rect, back);
  }
  // Index -1 (no current item) paints only the background and the focus frame.
  const quintptr data = index >= 0 ? GetItemData(index) : 0;
  if (index >= 0 && data != kNoDraw) {
    const auto* bitmap = reinterpret_cast<const QPixmap*>(data);
    const QString text = itemText(index);
    p.setPen(textColour);
    if (bitmap && !text.isEmpty()) {
      const int itemHeight = rect.height();
      // The bitmap is placed by the tallest height, and the text starts after the widest bitmap +
      // 4, so texts line up across rows.
      p.drawPixmap(rect.left() + 2, rect.top() + (itemHeight - m_nMaxHeight) / 2, *bitmap);
      QRect tr = rect;
      tr.setLeft(rect.left() + m_nMaxWidth + 4);
      p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    } else if (bitmap) {
      // A bitmap with no text is centred, shifted one pixel right and down.
      p.drawPixmap(rect.center().x() - bitmap->width() / 2 + 1, rect.center().y() - bitmap->height() / 2 + 1, *bitmap);
    } else {
      p.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
  }
  if (isEnabled() && focusChange) {
    QStyleOptionFocusRect fr;
    fr.rect = rect;
    fr.palette = palette();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
  }
  p.restore();
}

void CBitmapPickerCombo::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // Text and icon are cleared so the style draws only the frame and arrow. DrawItem then paints
  // the current item into the edit field, showing focus as the selection highlight.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  DrawItem(p, field, currentIndex(), hasFocus(), false);
}

QSize CBitmapPickerCombo::sizeHint() const {
  QSize s = QComboBox::sizeHint();
  // The field height can only raise the height Qt suggests, never lower it.
  if (m_fieldHeight > 0) s.setHeight(std::max(s.height(), m_fieldHeight));
  return s;
}

QSize CBitmapPickerCombo::minimumSizeHint() const {
  QSize s = QComboBox::minimumSizeHint();
  if (m_fieldHeight > 0) s.setHeight(std::max(s.height(), m_fieldHeight));
  return s;
}
