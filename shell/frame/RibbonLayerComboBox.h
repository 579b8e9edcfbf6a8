#pragma once
// The ribbon's layer list: a lamp, the colour swatch and the name of every layer of the
// active drawing; choosing one switches it on or off and regenerates the view. It fills
// itself when dropped down, from the active drawing view, when that view or the layers
// changed since the last fill.
#include <QComboBox>
#include <QPointer>
#include <cstdint>

#include "DwgDoc.h"

class CDwgViewer;

class CMFCRibbonLayerComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CMFCRibbonLayerComboBox(QWidget* parent = nullptr);

  // Fills the entries from the active drawing view; false when there is none.
  bool FillLayerList();
  // The same from a given drawing view.
  bool FillLayerListFrom(CDwgViewer* view);
  // Switches the layer of an entry on or off (what choosing it does).
  void OnSelectEntry(int index);
  // The document the entries come from (null after it closed).
  CDwgDoc* listedDocument() const { return m_doc; }
  int fillCount() const { return m_fills; }

  void showPopup() override;
  // As wide as the ribbon gives it room for (its maximum width), narrower only when the
  // window is.
  QSize sizeHint() const override;
  // When the active drawing view is no longer the one listed, the closed list shows no
  // layer (it would be another drawing's); the entries are filled again when dropped down.
  void FollowActiveView();

  // Item data of an entry.
  enum Role { kOffRole = Qt::UserRole + 1, kColorRole, kLayerIdRole };

 private:
  QPointer<CDwgDoc> m_doc;
  QPointer<QObject> m_lastView;  // the drawing view last listed
  std::uint64_t m_seenChanges = 0;
  int m_fills = 0;
};
