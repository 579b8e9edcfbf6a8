// Any bytes: read as DXF; what reads is drawn in every layout, as the viewer draws it,
// sharp and smooth by turns, through the lists' spatial indexes, panned by shifts, and
// regenerated.
#include <cstddef>
#include <cstdint>

#include "DxfReader.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr db;
  try {
    db = odDxfReadDatabase(data, size, OdString("fuzz.dxf"));
  } catch (const OdError&) {
    return 0;
  }
  if (!db) return 0;
  std::vector<OdString> layouts;
  for (const OdDbObjectId& id : db->queryLayoutIds())
    if (const auto* l = dynamic_cast<const OdDbLayout*>(id.isValid() ? id.stub()->object.get() : nullptr))
      layouts.push_back(l->queryLayoutName());
  if (layouts.size() > 4) layouts.resize(4);
  layouts.insert(layouts.begin(), OdString());
  // Sharp or smooth (the screen's path) by the input's length, then by turns.
  bool smooth = size % 2 == 0;
  for (const OdString& name : layouts) {
    smooth = !smooth;
    try {
      if (!name.isEmpty()) db->switchCurrentLayout(name);
      OdGiContextForDbDatabase ctx;
      ctx.addRef();
      ctx.attachDatabase(db.get());
      OdSmartPtr<OdGsQtDevice> dev(new OdGsQtDevice(true));
      dev->propertyDictionary()->storeAt(OdString("Antialiasing"), OdRxObjectPtr(new OdRxVariantValue(smooth)));
      OdGsLayoutHelperPtr helper = OdGsLayoutHelper::createForActiveLayout(dev, &ctx);
      helper->resizeOutput(OdGsDCRect(0, 96, 64, 0));
      helper->redrawViews();
      helper->zoomExtents();
      helper->redrawViews();
      OdGsViewPtr v = helper->viewAtIndex(0);
      v->zoomByFactor(7.3);
      // Every list with a spatial index, however small, and pans by whole pixels.
      for (int k = 0; k < helper->countViews(); ++k)
        for (auto& r : helper->viewAtIndex(k)->roots())
          if (r.model) {
            OdGiDisplayListPtr dl = r.model->displayList(r.key);
            dl->index.build(*dl, 0);
          }
      dev->setPanning(true);
      helper->redrawViews();
      v->moveCamera({v->queryPixelSize() * 5, -v->queryPixelSize() * 3, 0});
      helper->redrawViews();
      dev->setPanning(false);
      v->orbitCamera(0.4, 0.2);
      helper->redrawViews();
      // Regenerated: the new lists are made in the room of the dropped ones.
      helper->invalidateAll();
      helper->redrawViews();
      ctx.attachDatabase(nullptr);
    } catch (const OdError&) {
    }
  }
  return 0;
}
