// The drawing parts of the host services and the registration points of the
// drawing libraries (declared with ExHostAppServices).
#include <cstring>

#include "ExHostAppServices.h"
#include "OdDbDatabase.h"
#include "OdDbPlotSettingsValidator.h"

namespace {
OdDbDwgReaderFn g_dwgReader = nullptr;
OdDbDwgWriterFn g_dwgWriter = nullptr;
OdDbPlotSettingsValidatorPtr& validatorSlot() {
  static OdDbPlotSettingsValidatorPtr v;
  return v;
}
}  // namespace

void odDbSetDwgReader(OdDbDwgReaderFn fn) { g_dwgReader = fn; }
OdDbDwgReaderFn odDbDwgReader() { return g_dwgReader; }
void odDbSetDwgWriter(OdDbDwgWriterFn fn) { g_dwgWriter = fn; }
OdDbDwgWriterFn odDbDwgWriter() { return g_dwgWriter; }
void odDbSetPlotSettingsValidator(const OdDbPlotSettingsValidatorPtr& validator) { validatorSlot() = validator; }

OdDbPlotSettingsValidatorPtr odDbPlotSettingsValidator() { return validatorSlot(); }
OdDbPlotSettingsValidatorPtr ExHostAppServices::getPlotSettingsValidator() { return validatorSlot(); }

OdDbDatabasePtr ExHostAppServices::createNewDatabase(bool defaultContent, int measurement) {
  OdDbDatabasePtr db = OdDbDatabase::create(defaultContent, measurement);
  db->setHostServices(this);
  return db;
}

OdDbFileKind odDbSniffFileKind(const std::uint8_t* data, std::size_t size) {
  static const char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  if (size >= sizeof kBinarySentinel - 1 && std::memcmp(data, kBinarySentinel, sizeof kBinarySentinel - 1) == 0)
    return OdDbFileKind::kDxfBinary;
  // DWG: "AC" and four digits (or an early "AC1.x"/"AC2.x" signature), binary after.
  if (size >= 6 && data[0] == 'A' && data[1] == 'C' &&
      ((data[2] >= '0' && data[2] <= '9' && data[3] >= '0' && data[3] <= '9' && data[4] >= '0' && data[4] <= '9' &&
        data[5] >= '0' && data[5] <= '9') ||
       ((data[2] == '1' || data[2] == '2') && data[3] == '.')))
    return OdDbFileKind::kDwg;
  // Text DXF: after an optional BOM and blank lines, a line holding a group code.
  std::size_t i = 0;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
  std::size_t digits = 0;
  while (i < size && data[i] >= '0' && data[i] <= '9' && digits < 6) ++i, ++digits;
  if (digits == 0) return OdDbFileKind::kUnknown;
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r')) ++i;
  if (i < size && data[i] == '\n') return OdDbFileKind::kDxfText;
  return OdDbFileKind::kUnknown;
}
