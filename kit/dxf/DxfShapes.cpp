/*
 * Gives shapes read with a name but no number the number their shape file assigns to that name.
 * Each text style flagged as a shape file is opened through the font services, in table order.
 * Then every object of the database is walked: a shape with number zero and a name takes its
 * number from the first file that knows the name, and takes that style too if it has none.
 */
#include "DxfShapes.h"

#include <utility>
#include <vector>

#include "OdFont.h"

void odDxfResolveShapeNumbers(OdDbDatabase& db) {
  OdFontServices* services = odFontServices();
  // Without font services nothing changes and shapes keep number zero.
  if (!services) return;
  auto object = [](const OdDbObjectId& id) { return id.isResident() ? id.stub()->object.get() : nullptr; };
  // The shape files of the drawing: text styles flagged as such, in table order.
  std::vector<std::pair<OdDbObjectId, OdFontPtr>> files;
  if (auto* styles = dynamic_cast<OdDbSymbolTable*>(object(db.queryTextStyleTableId()))) {
    for (const OdDbObjectId& id : styles->queryRecordIds()) {
      auto* style = dynamic_cast<OdDbTextStyleTableRecord*>(object(id));
      if (!style || style->isErased() || !style->isShapeFile()) continue;
      OdTextStyleFonts fonts = services->styleFonts(style->queryFontFileName(), OdString());
      if (fonts.fontFound && fonts.font) files.emplace_back(id, fonts.font);
    }
  }
  if (files.empty()) return;
  for (const OdDbObjectId& id : db.queryAllObjectIds()) {
    auto* shape = dynamic_cast<OdDbShape*>(object(id));
    if (!shape || shape->queryShapeNumber() != 0 || shape->queryName().isEmpty()) continue;
    for (const auto& [style, font] : files) {
      std::uint16_t number = font->shapeNumberByName(shape->queryName());
      // Zero here means this file has no shape of that name, so the next file is tried.
      if (!number) continue;
      shape->changeShapeNumber(number);
      if (shape->queryStyleId().isNull()) shape->changeStyleId(style);
      break;
    }
  }
}
