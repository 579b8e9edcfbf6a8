// Any bytes: read as DXF; what reads is drawn in every layout, as the viewer draws it,
// sharp and smooth by turns, through the lists' spatial indexes, panned by shifts, and
// regenerated. Model space is also vectorized in parts on threads, which must make the list
// one thread makes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DxfReader.h"
#include "OdGsLayoutHelper.h"
#include "OdGsQtDevice.h"
#include "OdGiVectorizer.h"

namespace {

template <class V>
bool sameBits(const V& a, const V& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

void sameInParts(OdDbDatabase* db) {
  OdGiBoxFontResolver fonts;
  OdGiVectorizeOptions opt;
  opt.threadsFrom = 2;
  opt.threads = 1;
  OdGiDisplayListPtr one = OdGiVectorizer(db, &fonts, opt).vectorizeBlock(db->queryModelSpaceId());
  opt.threads = 3;
  OdGiDisplayListPtr parts = OdGiVectorizer(db, &fonts, opt).vectorizeBlock(db->queryModelSpaceId());
  bool same = one->prims.size() == parts->prims.size() && sameBits(one->points, parts->points) &&
              sameBits(one->doubles, parts->doubles) && one->ints == parts->ints && one->layerKeys == parts->layerKeys &&
              one->fonts == parts->fonts && one->linetypes.size() == parts->linetypes.size() &&
              one->texts.size() == parts->texts.size() && one->faces.size() == parts->faces.size() &&
              one->groups.size() == parts->groups.size() && one->stopped == parts->stopped;
  for (std::size_t i = 0; same && i < one->prims.size(); ++i) {
    const OdGiPrim &p = one->prims[i], &q = parts->prims[i];
    same = p.kind == q.kind && p.flags == q.flags && p.color == q.color && p.pts == q.pts && p.npts == q.npts &&
           p.aux == q.aux && p.layer == q.layer && p.layer2 == q.layer2 && p.linetype == q.linetype;
  }
  for (std::size_t i = 0; same && i < one->texts.size(); ++i)
    same = one->texts[i].font == parts->texts[i].font && one->texts[i].chars == parts->texts[i].chars;
  for (std::size_t i = 0; same && i < one->faces.size(); ++i)
    same = one->faces[i].pts == parts->faces[i].pts && one->faces[i].layer == parts->faces[i].layer &&
           one->faces[i].group == parts->faces[i].group;
  for (std::size_t i = 0; same && i < one->groups.size(); ++i)
    same = one->groups[i].first == parts->groups[i].first && one->groups[i].last == parts->groups[i].last &&
           std::memcmp(one->groups[i].box, parts->groups[i].box, sizeof one->groups[i].box) == 0;
  if (!same) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OdDbDatabasePtr db;
  try {
    db = odDxfReadDatabase(data, size, OdString("fuzz.dxf"));
  } catch (const OdError&) {
    return 0;
  }
  if (!db) return 0;
  try {
    sameInParts(db.get());
  } catch (const OdError&) {
  }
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
