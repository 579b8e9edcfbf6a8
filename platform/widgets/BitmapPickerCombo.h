#pragma once
// A drop-down list whose items carry a bitmap (owned by the caller) and a text; every
// item, and the selection field, is as tall as the tallest bitmap + 6.
#include <QComboBox>
#include <QStyledItemDelegate>

class QPixmap;

class CBitmapPickerCombo : public QComboBox {
  Q_OBJECT
 public:
  // Item data that marks an item which is never drawn.
  static constexpr quintptr kNoDraw = quintptr(-1);

  explicit CBitmapPickerCombo(QWidget* parent = nullptr);

  // Plain strings are refused: items enter only with a bitmap.
  virtual int AddString(const QString& text);
  virtual int InsertString(int index, const QString& text);
  // Inserts at index (-1 or the count append); returns the new index or -1.
  int InsertBitmap(int index, const QPixmap* bitmap, const QString* text = nullptr);

  // Item data as the list keeps it: the bitmap pointer, or kNoDraw.
  quintptr GetItemData(int index) const;
  void SetItemData(int index, quintptr data);
  // Height of an item; index -1: the selection field. 0 when never set.
  int GetItemHeight(int index) const;
  int maxBitmapWidth() const { return m_nMaxWidth; }

  // Paints one item as the list does (also used for the selection field).
  void DrawItem(QPainter& p, const QRect& rect, int index, bool selected, bool focusChange) const;
  QSize MeasureItem(int index) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int m_nMaxWidth = 0;
  int m_nMaxHeight = 0;
  int m_fieldHeight = 0;
};
