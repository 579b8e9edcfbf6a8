#pragma once
// Display devices, their property dictionaries, the graphics cache and the
// display modules that create devices.
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "OdGiDisplayList.h"
#include "OdGiPalette.h"
#include "OdGsView.h"
#include "OdModules.h"
#include "OdRxObject.h"

// A value stored in a property dictionary: a flag, a number or a handle.
class OdRxVariantValue : public OdRxObject {
 public:
  enum Type { kBool, kInt, kPointer };
  explicit OdRxVariantValue(bool b) : m_type(kBool), m_int(b) {}
  explicit OdRxVariantValue(std::int64_t i) : m_type(kInt), m_int(i) {}
  explicit OdRxVariantValue(int i) : m_type(kInt), m_int(i) {}
  explicit OdRxVariantValue(void* p) : m_type(kPointer), m_ptr(p) {}
  Type type() const { return m_type; }
  bool getBool() const { return m_type == kPointer ? m_ptr != nullptr : m_int != 0; }
  std::int64_t getInt() const { return m_int; }
  void* getPointer() const { return m_ptr; }

 private:
  Type m_type;
  std::int64_t m_int = 0;
  void* m_ptr = nullptr;
};
using OdRxVariantValuePtr = OdSmartPtr<OdRxVariantValue>;

// Named properties of a device. Only names the device knows are present; storing
// a value under a name it does not know raises eKeyNotFound.
class OdRxDictionary : public OdRxObject {
 public:
  using Setter = std::function<void(const OdRxObjectPtr&)>;
  using Getter = std::function<OdRxObjectPtr()>;
  void define(const OdString& name, Setter set, Getter get);
  bool containsKey(const OdString& name) const { return m_props.count(name) != 0; }
  void storeAt(const OdString& name, const OdRxObjectPtr& value);
  OdRxObjectPtr getAt(const OdString& name) const;
  std::vector<OdString> keys() const;

 private:
  struct Prop {
    Setter set;
    Getter get;
  };
  std::map<OdString, Prop, OdStringLessNoCase> m_props;
};
using OdRxDictionaryPtr = OdSmartPtr<OdRxDictionary>;

// The graphics cache: display lists of the roots the views show, made on demand
// by a generator and kept until invalidated.
class OdGsModel : public OdRxObject {
 public:
  using Generator = std::function<OdGiDisplayListPtr(std::uint64_t rootKey)>;
  // Layer state: bit 1 off, bit 2 frozen.
  using LayerState = std::function<std::uint8_t(std::uint64_t layerKey)>;

  void setGenerator(Generator g) { m_generator = std::move(g); }
  void setLayerState(LayerState s) { m_layerState = std::move(s); }
  std::uint8_t layerState(std::uint64_t key) const { return m_layerState ? m_layerState(key) : 0; }

  // The display list of a root, generated when not cached.
  OdGiDisplayListPtr displayList(std::uint64_t rootKey);
  // Drops the cached lists shown by the view (all lists: views share roots).
  void invalidateView(OdGsView* view = nullptr) { invalidate(); }
  void invalidate();
  std::size_t memoryUsage() const;
  std::size_t generations() const { return m_generations; }
  // What the last list generated for a root held (empty before the first): the room the
  // next generation of it makes before it starts.
  OdGiListSizes lastSizes(std::uint64_t rootKey) const {
    auto it = m_sizes.find(rootKey);
    return it == m_sizes.end() ? OdGiListSizes{} : it->second;
  }
  // The list last dropped for a root when nothing else held it, handed over once: the next
  // generation of the root fills its arrays again.
  OdGiDisplayListPtr takeDropped(std::uint64_t rootKey);
  // Why a list generated since the last call stopped before its end (a cancel wins over
  // the bound; kNone when every one was complete).
  OdGiDisplayList::Stop takeStop() {
    const OdGiDisplayList::Stop s = m_stop;
    m_stop = OdGiDisplayList::Stop::kNone;
    return s;
  }

 private:
  Generator m_generator;
  LayerState m_layerState;
  std::unordered_map<std::uint64_t, OdGiDisplayListPtr> m_lists;
  std::unordered_map<std::uint64_t, OdGiListSizes> m_sizes;
  std::unordered_map<std::uint64_t, OdGiDisplayListPtr> m_dropped;
  std::size_t m_generations = 0;
  OdGiDisplayList::Stop m_stop = OdGiDisplayList::Stop::kNone;
};
using OdGsModelPtr = OdSmartPtr<OdGsModel>;

class OdGsDevice : public OdRxObject {
 public:
  OdGsDevice();
  ~OdGsDevice() override;

  virtual OdRxDictionaryPtr propertyDictionary() { return m_props; }

  // Views, in drawing order.
  virtual OdGsViewPtr createView();
  virtual void addView(const OdGsViewPtr& view);
  virtual void insertView(int index, const OdGsViewPtr& view);
  virtual bool eraseView(const OdGsViewPtr& view);
  virtual void eraseAllViews() { m_views.clear(); }
  virtual int countViews() const { return int(m_views.size()); }
  // Raises OdError_InvalidIndex out of range.
  virtual OdGsViewPtr viewAtIndex(int index) const;

  // Colours: background (COLORREF) and the 256-entry palette.
  virtual void changeBackgroundColor(ODCOLORREF color) { m_background = color; invalidate(); }
  virtual ODCOLORREF queryBackgroundColor() const { return m_background; }
  virtual void changePalette(const ODCOLORREF* palette, int count);
  virtual const ODCOLORREF* queryPalette() const { return m_palette.data(); }

  // Output rectangle in window pixels.
  virtual void resizeOutput(const OdGsDCRect& rect) { m_output = rect; invalidate(); }
  virtual OdGsDCRect queryOutputRect() const { return m_output; }
  long outputWidth() const { return std::labs(m_output.m_max.x - m_output.m_min.x); }
  long outputHeight() const { return std::labs(m_output.m_min.y - m_output.m_max.y); }

  // Paints every view.
  virtual void redrawViews() = 0;
  void update() { redrawViews(); }
  virtual void invalidate() { m_valid = false; }
  virtual void invalidateAll() { invalidate(); }
  bool isValid() const { return m_valid; }

  // The graphics cache the device's views draw through (set by the layout helper).
  // Fonts for drawings whose context names none (null: the vectorizer's outline boxes).
  virtual OdGiFontResolver* defaultFontResolver() { return nullptr; }
  virtual OdGsModelPtr queryGsModel() const { return m_model; }
  virtual void setGsModel(const OdGsModelPtr& m) { m_model = m; }

 protected:
  OdRxDictionaryPtr m_props;
  std::vector<OdGsViewPtr> m_views;
  ODCOLORREF m_background = 0;
  std::vector<ODCOLORREF> m_palette;
  OdGsDCRect m_output;
  OdGsModelPtr m_model;
  bool m_valid = false;
};
using OdGsDevicePtr = OdSmartPtr<OdGsDevice>;

// A display module: makes devices.
class OdGsModule : public OdRxModule {
 public:
  using OdRxModule::OdRxModule;
  // A device that paints onto a window (a QPainter given as "WindowHDC") or into its own image.
  virtual OdGsDevicePtr createScreenDevice() = 0;
  // An off-screen device whose picture is read back ("RasterImage"); null when the module has none.
  virtual OdGsDevicePtr createBitmapDevice() { return {}; }
};
using OdGsModulePtr = OdSmartPtr<OdGsModule>;
