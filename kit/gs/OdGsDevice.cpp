/*
 * Implements device property dictionaries, the display-list cache, and a device's views and
 * colours. Changing views, palette, background or output marks the device invalid. The cache
 * generates a root's list on first request and records its sizes and stop reason. On invalidation
 * it sets aside lists nobody else holds, so a later generation can reuse them.
 */
#include "OdGsDevice.h"

#include <algorithm>

void OdRxDictionary::define(const OdString& name, Setter set, Getter get) {
  // Defining a name again replaces its setter and getter.
  m_props[name] = Prop{std::move(set), std::move(get)};
}

void OdRxDictionary::storeAt(const OdString& name, const OdRxObjectPtr& value) {
  auto it = m_props.find(name);
  // Unknown names raise; a known name without a setter ignores the value.
  if (it == m_props.end()) throw OdError(eKeyNotFound, name.toUtf8());
  if (it->second.set) it->second.set(value);
}

OdRxObjectPtr OdRxDictionary::getAt(const OdString& name) const {
  auto it = m_props.find(name);
  // Unknown names and names without a getter both give a null result.
  if (it == m_props.end() || !it->second.get) return {};
  return it->second.get();
}

std::vector<OdString> OdRxDictionary::keys() const {
  std::vector<OdString> k;
  for (auto& [n, p] : m_props) k.push_back(n);
  return k;
}

OdGiDisplayListPtr OdGsModel::displayList(std::uint64_t rootKey) {
  auto it = m_lists.find(rootKey);
  if (it != m_lists.end()) return it->second;
  // A missing generator or a null result yields an empty list, so a list is always returned.
  OdGiDisplayListPtr list = m_generator ? m_generator(rootKey) : nullptr;
  if (!list) list = std::make_shared<OdGiDisplayList>();
  list->finish();
  ++m_generations;
  // Keeps the greatest stop reason, by the enum's order, until takeStop resets it.
  if (list->stopped > m_stop) m_stop = list->stopped;
  m_lists[rootKey] = list;
  m_sizes[rootKey] = list->sizes();
  return list;
}

void OdGsModel::invalidate() {
  m_dropped.clear();
  for (auto& [key, list] : m_lists)
    if (list && list.use_count() == 1) m_dropped[key] = std::move(list);
  m_lists.clear();
}

OdGiDisplayListPtr OdGsModel::takeDropped(std::uint64_t rootKey) {
  auto it = m_dropped.find(rootKey);
  if (it == m_dropped.end()) return nullptr;
  OdGiDisplayListPtr list = std::move(it->second);
  m_dropped.erase(it);
  return list;
}

std::size_t OdGsModel::memoryUsage() const {
  std::size_t n = sizeof(*this);
  for (auto& [k, l] : m_lists) n += l ? l->memoryUsage() : 0;
  for (auto& [k, l] : m_dropped) n += l ? l->memoryUsage() : 0;
  return n;
}

OdGsDevice::OdGsDevice() : m_props(new OdRxDictionary()) {
  const ODCOLORREF* p = odcmAcadDarkPalette();
  m_palette.assign(p, p + 256);
}

OdGsDevice::~OdGsDevice() {
  // Views that outlive the device are detached from it.
  for (auto& v : m_views) v->setDevice(nullptr);
}

OdGsViewPtr OdGsDevice::createView() { return OdGsViewPtr(new OdGsView(this)); }

void OdGsDevice::addView(const OdGsViewPtr& view) {
  if (!view) return;
  view->setDevice(this);
  m_views.push_back(view);
  invalidate();
}

void OdGsDevice::insertView(int index, const OdGsViewPtr& view) {
  if (!view) return;
  view->setDevice(this);
  // Out-of-range indexes clamp: 10 with three views appends at 3, and -1 inserts at 0.
  index = std::clamp(index, 0, int(m_views.size()));
  m_views.insert(m_views.begin() + index, view);
  invalidate();
}

bool OdGsDevice::eraseView(const OdGsViewPtr& view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return false;
  m_views.erase(it);
  invalidate();
  return true;
}

OdGsViewPtr OdGsDevice::viewAtIndex(int index) const {
  if (index < 0 || index >= int(m_views.size())) throw OdError_InvalidIndex("view index");
  return m_views[std::size_t(index)];
}

void OdGsDevice::changePalette(const ODCOLORREF* palette, int count) {
  if (!palette || count <= 0) return;
  // At most 256 entries are copied: a 16-entry palette replaces entries 0 to 15 and keeps the
  // rest.
  count = std::min(count, 256);
  std::copy(palette, palette + count, m_palette.begin());
  invalidate();
}
