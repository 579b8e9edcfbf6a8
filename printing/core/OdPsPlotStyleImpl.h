#pragma once
// One plot style: its texts and its value record.
#include "OdPsPlotStyles.h"

class OdPsPlotStyleImpl : public OdPsPlotStyle {
 public:
  OdString getName() const override { return m_name; }
  OdString getDescription() const override { return m_description; }
  void getValues(OdPsPlotStyleValues& values) const override { values = m_values; }
  OdString getLocalizedName() const override { return m_localizedName; }
  void setValues(const OdPsPlotStyleValues& values) override { m_values = values; }
  void setDescription(const OdString& text) override { m_description = text; }
  // A style already in a table stays filed under its old name there.
  void setName(const OdString& text) override { m_name = text; }
  void setLocalizedName(const OdString& text) override { m_localizedName = text; }

 private:
  OdString m_description;
  OdString m_name;
  OdString m_localizedName;
  OdPsPlotStyleValues m_values;
};
using OdPsPlotStyleImplPtr = OdSmartPtr<OdPsPlotStyleImpl>;
