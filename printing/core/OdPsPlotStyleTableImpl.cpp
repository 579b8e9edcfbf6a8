/*
 * Implements a plot-style table that holds its styles three ways: a name map for lookup, an index
 * list that sets the order and count callers see, and a file list in insertion order.
 * insertPlotStyle adds a style to all three, and removePlotStyle takes it out of all three.
 * orderByAciNames rebuilds the index list from the name map and falls back to the file list. clone
 * and copyFrom copy the settings, lineweights, name map, index list and source text; neither
 * copies the file list.
 */
#include "OdPsPlotStyleTableImpl.h"

#include <algorithm>
#include <string>

#include "OdPsPlotStyleImpl.h"

// The file list grows only through insertPlotStyle, so its capacity is reserved once here.
OdPsPlotStyleTableImpl::OdPsPlotStyleTableImpl(OdRxObjectPtr module) : m_module(std::move(module)) {
  m_fileList.reserve(256);
}

// The clone's map and index list point at the same style objects as this table, and it shares the
// same source text; its own file list starts empty.
OdPsPlotStyleTablePtr OdPsPlotStyleTableImpl::clone() const {
  auto t = odrxCreate<OdPsPlotStyleTableImpl>(m_module);
  t->m_description = m_description;
  t->m_scaleFactor = m_scaleFactor;
  t->m_flags = m_flags;
  t->m_lineweights = m_lineweights;
  t->m_nameMap = m_nameMap;
  t->m_indexList = m_indexList;
  t->m_source = m_source;
  return t;
}

// Reads everything through the public getters, so any OdPsPlotStyleTable can be the source; the
// source text is taken only when the source is this implementation as well.
void OdPsPlotStyleTableImpl::copyFrom(const OdRxObject* source) {
  auto* src = dynamic_cast<const OdPsPlotStyleTable*>(source);
  if (!src)
    throw OdError_NotThatKindOfClass(source ? typeid(*source).name() : "null", typeid(OdPsPlotStyleTable).name());
  if (src == this) return;
  m_description = src->getDescription();
  m_scaleFactor = src->getScaleFactor();
  // The flags go through the setters because another implementation exposes them only as booleans.
  setApplyFactor(src->isApplyFactor());
  setCustomLineweightDisplayUnits(src->isCustomLineweightDisplayUnits());
  setAciTableAvailable(src->isAciTableAvailable());
  // The interface has no vector getter, so the lineweights are read one index at a time.
  std::vector<double> lw(src->lineweightCount());
  for (unsigned i = 0; i < lw.size(); ++i) lw[i] = src->getLineweightAt(i);
  m_lineweights = std::move(lw);
  m_nameMap = src->getNameMap();
  m_indexList = src->getPlotStyleList();
  if (auto* impl = dynamic_cast<const OdPsPlotStyleTableImpl*>(src)) m_source = impl->m_source;
}

// Indexes past the end throw; with 3 lineweights, index 3 throws.
double OdPsPlotStyleTableImpl::getLineweightAt(unsigned index) const {
  if (index >= m_lineweights.size()) throw OdError_InvalidIndex("lineweight " + std::to_string(index));
  return m_lineweights[index];
}

void OdPsPlotStyleTableImpl::setLineweightAt(double valueMm, unsigned index) {
  if (index >= m_lineweights.size()) throw OdError_InvalidIndex("lineweight " + std::to_string(index));
  m_lineweights[index] = valueMm;
}

OdPsPlotStylePtr OdPsPlotStyleTableImpl::plotStyleByIndex(unsigned index) const {
  if (index >= m_indexList.size()) throw OdError_InvalidIndex("plot style " + std::to_string(index));
  return m_indexList[index];
}

OdPsPlotStylePtr OdPsPlotStyleTableImpl::findPlotStyleByName(const OdString& name) const {
  auto it = m_nameMap.find(name);
  return it == m_nameMap.end() ? OdPsPlotStylePtr() : it->second;
}

// An empty name becomes "Style N", where N is the current count; a table of 3 styles gets "Style
// 3". If that name is already mapped, the new style still joins both lists, but the map keeps the
// older style.
OdPsPlotStylePtr OdPsPlotStyleTableImpl::createNamedPlotStyle(const OdString& name) {
  OdString n = name.isEmpty() ? OdString::format("Style %u", plotStyleCount()) : name;
  auto style = odrxCreate<OdPsPlotStyleImpl>();
  style->setName(n);
  style->setLocalizedName(n);
  insertPlotStyle(style.get());
  return style;
}

// The table takes its own reference to the style and appends it at the end of both the file order
// and the index order.
void OdPsPlotStyleTableImpl::insertPlotStyle(OdPsPlotStyle* style) {
  if (!style) throw OdError(eNullPtr, "insertPlotStyle");
  OdPsPlotStylePtr p(style);
  m_nameMap.emplace(style->getName(), p);  // an existing entry of that name stays
  m_fileList.push_back(p);
  m_indexList.push_back(p);
}

// Finds the style by identity in the index list. A null style, or one not in the list, returns
// null and changes nothing. Otherwise the answer is the style now just before it in index order,
// so removing index 4 answers the style at index 3.
OdPsPlotStylePtr OdPsPlotStyleTableImpl::removePlotStyle(OdPsPlotStyle* style) {
  auto pos = std::find_if(m_indexList.begin(), m_indexList.end(), [&](const auto& s) { return s.get() == style; });
  if (!style || pos == m_indexList.end()) return {};  // not in this table: nothing to do
  // Files may hold two styles of one name: keep the entry unless it is this style's.
  auto named = m_nameMap.find(style->getName());
  if (named != m_nameMap.end() && named->second.get() == style) m_nameMap.erase(named);
  auto inFile = std::find_if(m_fileList.begin(), m_fileList.end(), [&](const auto& s) { return s.get() == style; });
  if (inFile != m_fileList.end()) m_fileList.erase(inFile);
  // The position is taken as a number before erase, because erase invalidates pos.
  std::size_t at = std::size_t(pos - m_indexList.begin());
  OdPsPlotStylePtr keep(style);  // the caller's pointer may be the list's only reference
  m_indexList.erase(pos);
  if (at == 0) throw OdError_InvalidIndex("no style before the first");
  return m_indexList[at - 1];
}

// Only the index order is replaced; the name map and the file list stay as they were.
void OdPsPlotStyleTableImpl::setPlotStyleList(const OdPsPlotStyleArray& styles) {
  m_indexList.clear();
  for (const auto& s : styles)
    if (s) m_indexList.push_back(s);  // the writer and the editor expect no gaps
}

// Sets the index order to one style per name, looked up in the name map. An empty list, or any
// name that has no style, restores insertion order from the file list instead: names {"A","X"}
// with no X give the file order.
void OdPsPlotStyleTableImpl::orderByAciNames(const std::vector<OdString>& names) {
  if (names.empty()) {
    m_indexList = m_fileList;
    return;
  }
  OdPsPlotStyleArray ordered;
  ordered.reserve(names.size());
  for (const auto& n : names) {
    auto it = m_nameMap.find(n);
    if (it == m_nameMap.end()) {
      m_indexList = m_fileList;
      return;
    }
    ordered.push_back(it->second);
  }
  m_indexList = std::move(ordered);
}
