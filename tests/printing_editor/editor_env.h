#pragma once
// Tables for the editor tests, made through the plot-style module as the program makes them.
#include <QComboBox>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "OdModules.h"
#include "OdPsPlotStyleServicesImpl.h"
#include "QtTestEnv.h"

// The program's module table, as far as the editor needs it, before the first test.
class EditorModulesEnv : public ::testing::Environment {
 public:
  void SetUp() override { odrxInitStaticModuleMap({{u"PlotStyleServices", odPsPlotStyleServicesEntry}}); }
};
inline ::testing::Environment* const g_editorModulesEnv = ::testing::AddGlobalTestEnvironment(new EditorModulesEnv);

inline OdPsPlotStyleServicesPtr editorServices() {
  return OdPsPlotStyleServicesPtr::cast(odrxDynamicLinker().loadModuleByName(u"PlotStyleServices", false));
}

// The 24 lineweights every table file holds at least.
inline std::vector<double> defaultWeights() {
  std::vector<double> w;
  for (int i = 0; i < 24; ++i) w.push_back(defaultLineweight(i));
  return w;
}

// A colour-dependent table of 255 styles ("Color_1" ...), as the ACI table holds them.
inline OdPsPlotStyleTablePtr colorTable() {
  OdPsPlotStyleTablePtr t = editorServices()->createEmptyTable();
  t->setAciTableAvailable(true);
  for (int i = 1; i <= 255; ++i) t->createNamedPlotStyle(OdString::format("Color_%d", i));
  t->setLineweights(defaultWeights());
  return t;
}

// A named table: "Normal" and the given styles.
inline OdPsPlotStyleTablePtr namedTable(std::initializer_list<const char*> names) {
  OdPsPlotStyleTablePtr t = editorServices()->createEmptyTable();
  t->createNamedPlotStyle("Normal");
  for (const char* n : names) t->createNamedPlotStyle(n);
  t->setLineweights(defaultWeights());
  return t;
}

inline OdPsPlotStyleValues valuesOf(const OdPsPlotStyleTable& t, unsigned i) {
  OdPsPlotStyleValues v;
  t.plotStyleByIndex(i)->getValues(v);
  return v;
}

// Compares two tables by their file text, showing only where they first differ.
inline ::testing::AssertionResult sameText(const OdPsPlotStyleTable& a, const OdPsPlotStyleTable& b) {
  const std::string ta = OdPsPlotStyleServicesImpl::plotStyleText(a), tb = OdPsPlotStyleServicesImpl::plotStyleText(b);
  if (ta == tb) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < ta.size() && at < tb.size() && ta[at] == tb[at]) ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return ::testing::AssertionFailure() << "texts differ at byte " << at << ":\n" << ta.substr(from, 160) << "\n---\n"
                                       << tb.substr(from, 160);
}

// What a user's choice in a drop-down list does: the entry selected and the list told.
inline void choose(QComboBox* list, int entry) {
  list->setCurrentIndex(entry);
  emit list->activated(entry);
}
