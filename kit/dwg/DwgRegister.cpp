// Installs the DWG reader behind readDrawingFile and the writer behind writeToStream as
// soon as zk_dwg is linked.
#include "OdDwgReader.h"
#include "OdDwgWriter.h"

namespace {
OdDbDatabasePtr readForHost(const std::uint8_t* data, std::size_t size, const OdString& path, ExHostAppServices* host,
                            const OdString& password) {
  (void)password;  // password-protected drawings are refused by the reader
  OdDbDatabasePtr db = odDwgReadDatabase(data, size, host);
  db->setFilename(path);
  return db;
}

void writeForHost(OdDbDatabase& db, OdStreamBuf& stream, int type, int version, bool savePreview, int dxfPrecision) {
  (void)dxfPrecision;  // DXF is not written
  if (type != OdDb::kDwg) throw OdError(eNotImplemented, "writing DXF");
  OdDwgWriteOptions options;
  options.savePreview = savePreview;
  // The host draws the preview; without one the drawing's own preview is kept.
  ExHostAppServices* host = db.queryHostServices() ? db.queryHostServices() : odHostAppServices();
  if (savePreview && host) options.previewBitmap = host->renderPreviewBitmap(db);
  // The host also draws entities the version cannot hold, as proxy graphics.
  if (host) options.proxyGraphics = [host, &db](const OdDbEntity& e) { return host->recordProxyGraphics(db, e); };
  OdDwgWriteReport report;
  odDwgWriteDatabase(db, stream, static_cast<OdDb::DwgVersion>(version), options, &report);
  db.setWriteReport(report);
}

const bool kRegistered = [] {
  odDbSetDwgReader(&readForHost);
  odDbSetDwgWriter(&writeForHost);
  return true;
}();
}  // namespace

void odDwgRegisterReader() { odDbSetDwgReader(&readForHost); }
void odDwgRegisterWriter() { odDbSetDwgWriter(&writeForHost); }
