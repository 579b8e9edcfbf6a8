/*
 * Checks the static module table: names are matched ignoring case, each module is created once
 * however often it is loaded, a second kit initialisation throws, and uninitialising unloads the
 * modules.
 */
#include <gtest/gtest.h>

#include "OdModules.h"

TEST(OdModules, StaticTableLoadsByNameOnce) {
  int created = 0;
  odrxInitStaticModuleMap({{"WinGDI.gs", [&](const OdString& n) { ++created; return odrxCreate<OdRxModule>(n); }},
                           {"PlotStyleServices", [](const OdString& n) { return odrxCreate<OdRxModule>(n); }}});
  ExSystemServices sys;
  odInitializeKit(&sys);
  EXPECT_THROW(odInitializeKit(&sys), OdError);
  EXPECT_TRUE(odrxDynamicLinker().loadModuleByName("wingdi.gs"));
  EXPECT_TRUE(odrxDynamicLinker().loadModuleByName("WinGDI.gs"));
  EXPECT_EQ(created, 1);
  // A name the table lacks gives false by default, and throws when the second argument is false.
  EXPECT_FALSE(odrxDynamicLinker().loadModuleByName("WinOpenGL.gs"));
  EXPECT_THROW(odrxDynamicLinker().loadModuleByName("WinOpenGL.gs", false), OdError);
  odUninitializeKit();
  EXPECT_FALSE(odKitInitialized());
  EXPECT_FALSE(odrxDynamicLinker().isModuleLoaded("WinGDI.gs"));
}
