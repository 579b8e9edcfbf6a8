/*
 * Backs the host services with minimal defaults: findFile only checks that the given name is
 * readable, result texts come from odResultText, and one process-wide pointer holds whichever host
 * was registered last.
 */
#include "ExHostAppServices.h"

#include "OdModules.h"
#include "OdStreamBuf.h"

namespace {
ExHostAppServices*& hostServices() {
  static ExHostAppServices* s = nullptr;
  return s;
}
}  // namespace

OdString ExHostAppServices::findFile(const OdString& fileName, OdDbDatabase* pDb, OdDb::FindFileHint hint) {
  return findFileInSearchPath(fileName, pDb, hint);
}

OdString ExHostAppServices::findFileInSearchPath(const OdString& fileName, OdDbDatabase*, OdDb::FindFileHint) {
  if (fileName.isEmpty()) return OdString();
  ExSystemServices* sys = odrxSystemServices();
  ExSystemServices fallback;
  // Without registered system services, a local default instance performs the access test.
  if (!sys) sys = &fallback;
  return sys->testFileAccess(fileName, Oda::kFileRead) ? fileName : OdString();
}

OdString ExHostAppServices::describeResult(OdResult res) const { return OdString(odResultText(res)); }

void odSetHostAppServices(ExHostAppServices* services) { hostServices() = services; }
ExHostAppServices* odHostAppServices() { return hostServices(); }
