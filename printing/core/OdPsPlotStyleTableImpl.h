/*
 * Declares the plot-style table: a description, a scale factor, three flag bits, a lineweight
 * vector in millimetres, and its styles held in a name map, an index list and a file list. Simple
 * getters and setters are inline; index checks, insertion, removal and reordering are in the .cpp.
 * The table keeps a shared read-only source text, so a table read from a file can be written back
 * as it was. It also holds the module pointer, so the module outlives the table.
 */
#pragma once
// A plot-style table: settings, lineweights, and styles by name, by index order
// and by insertion order.
#include <cstdint>

#include <memory>

#include "OdPsPlotStyles.h"
#include "PsTextFormat.h"

class OdPsPlotStyleTableImpl : public OdPsPlotStyleTable {
 public:
  // module: the plot-style module, kept alive while the table lives.
  explicit OdPsPlotStyleTableImpl(OdRxObjectPtr module);

  OdPsPlotStyleTablePtr clone() const override;
  void copyFrom(const OdRxObject* source) override;

  // Each flag getter tests one bit of m_flags, and any set bit converts to true.
  bool isApplyFactor() const override { return m_flags & kApplyFactor; }
  OdString getDescription() const override { return m_description; }
  double getScaleFactor() const override { return m_scaleFactor; }
  bool isCustomLineweightDisplayUnits() const override { return m_flags & kCustomLineweightDisplayUnits; }
  double getLineweightAt(unsigned index) const override;
  OdPsPlotStylePtr plotStyleByIndex(unsigned index) const override;
  OdPsPlotStylePtr findPlotStyleByName(const OdString& name) const override;
  // The count follows the index list, not the file list, so after setPlotStyleList or
  // orderByAciNames it can differ from the number of styles inserted.
  unsigned plotStyleCount() const override { return unsigned(m_indexList.size()); }
  unsigned lineweightCount() const override { return unsigned(m_lineweights.size()); }
  bool isAciTableAvailable() const override { return m_flags & kAciTableAvailable; }
  OdPsPlotStylePtr createNamedPlotStyle(const OdString& name) override;
  OdPsPlotStylePtr removePlotStyle(OdPsPlotStyle* style) override;
  void setDescription(const OdString& text) override { m_description = text; }
  void setScaleFactor(double factor) override { m_scaleFactor = factor; }
  void setApplyFactor(bool on) override { setFlag(kApplyFactor, on); }
  void setCustomLineweightDisplayUnits(bool inches) override { setFlag(kCustomLineweightDisplayUnits, inches); }
  void setLineweightAt(double valueMm, unsigned index) override;
  // Replaces the whole vector and so changes lineweightCount; setLineweightAt only overwrites
  // existing entries.
  void setLineweights(const std::vector<double>& valuesMm) override { m_lineweights = valuesMm; }
  void setAciTableAvailable(bool on) override { setFlag(kAciTableAvailable, on); }
  void setPlotStyleList(const OdPsPlotStyleArray& styles) override;
  // Replaces the map without touching either list, so names may then point at styles that are in
  // neither list.
  void setNameMap(const OdPsPlotStyleMap& map) override { m_nameMap = map; }
  void insertPlotStyle(OdPsPlotStyle* style) override;
  void orderByAciNames(const std::vector<OdString>& names) override;
  // Both getters return copies of the containers; changing a copy leaves the table as it was.
  OdPsPlotStyleMap getNameMap() const override { return m_nameMap; }
  OdPsPlotStyleArray getPlotStyleList() const override { return m_indexList; }

  // Every style in the order it was inserted into this table object.
  const OdPsPlotStyleArray& fileList() const { return m_fileList; }
  // The file the table was read from (null for a table made new); clones and copies keep it.
  const PsTextSource* source() const { return m_source.get(); }
  // The pointer is shared, so clones and copies see the same source object.
  void setSource(std::shared_ptr<const PsTextSource> source) { m_source = std::move(source); }

 private:
  // Bit values of m_flags. Each setter sets or clears its own bit and leaves the others: flags 5
  // with setApplyFactor(false) give 4.
  enum Flag : std::uint8_t { kApplyFactor = 1, kCustomLineweightDisplayUnits = 2, kAciTableAvailable = 4 };
  void setFlag(Flag f, bool on) { m_flags = on ? (m_flags | f) : (m_flags & ~f); }

  OdString m_description;
  // A new table starts with scale factor 0, no flags set and no lineweights.
  double m_scaleFactor = 0.0;
  std::uint8_t m_flags = 0;
  std::vector<double> m_lineweights;
  OdPsPlotStyleMap m_nameMap;
  // Index order, read by plotStyleByIndex, plotStyleCount and getPlotStyleList.
  OdPsPlotStyleArray m_indexList;
  // Insertion order; orderByAciNames falls back to it, and removePlotStyle removes from it.
  OdPsPlotStyleArray m_fileList;
  // Held only to keep the module alive while the table lives.
  OdRxObjectPtr m_module;
  std::shared_ptr<const PsTextSource> m_source;
};
using OdPsPlotStyleTableImplPtr = OdSmartPtr<OdPsPlotStyleTableImpl>;
