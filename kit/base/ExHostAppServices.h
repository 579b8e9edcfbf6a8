#pragma once
// What the kit asks of its host beyond files: support-file search, warnings, font
// choices and progress. The host derives from ExHostAppServices and overrides.
#include <cstddef>
#include <cstdint>

#include "OdError.h"
#include "OdRxObject.h"
#include "OdStreamBuf.h"
#include "OdString.h"

class OdDbDatabase;
class OdDbEntity;
using OdDbDatabasePtr = OdSmartPtr<OdDbDatabase>;
class OdDbPlotSettingsValidator;  // OdDbPlotSettingsValidator.h (zk_db)

namespace OdDb {
// Kind of support file the kit is looking for (the codes hosts rely on).
enum FindFileHint : int {
  kDefault = 0,
  kFontFile = 1,
  kCompiledShapeFile = 2,
  kTrueTypeFontFile = 3,
  kEmbeddedImageFile = 4,
  kXRefDrawing = 5,
  kPatternFile = 6,
  kARXApplication = 7,
  kFontMapFile = 8,
  kUnderlayFile = 9,
  kTextureMapFile = 10
};
}  // namespace OdDb

// Progress of long kit work (reading, writing, regenerating).
class OdDbHostAppProgressMeter {
 public:
  virtual ~OdDbHostAppProgressMeter() = default;
  virtual void start(const OdString& displayString = OdString()) = 0;
  virtual void stop() = 0;
  virtual void meterProgress() = 0;
  virtual void setLimit(int max) = 0;
};

class ExHostAppServices : public OdRxObject, public OdDbHostAppProgressMeter {
 public:
  // The kit's entry for support files: full path, or empty when not found.
  virtual OdString findFile(const OdString& fileName, OdDbDatabase* pDb = nullptr,
                            OdDb::FindFileHint hint = OdDb::kDefault);
  // The kit's own search: the name as given when it names a readable file, else empty.
  OdString findFileInSearchPath(const OdString& fileName, OdDbDatabase* pDb = nullptr,
                                OdDb::FindFileHint hint = OdDb::kDefault);
  // The text of a result code.
  OdString describeResult(OdResult res) const;

  virtual void warning(OdResult code) { warning(describeResult(code)); }
  virtual void warning(const OdString& text) {}
  virtual void warning(const OdError& err) { warning(err.descriptionText()); }

  // Font substitution through a font map: the replacement file name, empty when the map
  // has none (no map is configured by default).
  virtual OdString substituteFontByMap(const OdString& fontName) { return OdString(); }
  // Alternate font for a font file that cannot be found.
  virtual OdString chooseAlternateFont(const OdString& missingFont) { return OdString("simplex.shx"); }

  // The preview stored in a DWG file being written: a packed device-independent bitmap
  // (information header, colours, rows) drawn from the drawing, or empty when the host
  // draws none (the writer keeps the preview the drawing was read with).
  virtual std::vector<std::uint8_t> renderPreviewBitmap(OdDbDatabase& db) { return {}; }
  // Proxy graphics that draw an entity of the drawing, for a DWG version being written
  // that cannot hold the entity as itself; empty when the host draws none (the writer
  // then leaves the entity out).
  virtual std::vector<std::uint8_t> recordProxyGraphics(OdDbDatabase& db, const OdDbEntity& entity) { return {}; }

  // Progress meter: does nothing unless the host overrides.
  void start(const OdString& = OdString()) override {}
  void stop() override {}
  void meterProgress() override {}
  void setLimit(int) override {}

  // Drawings. These live in the drawing libraries: createNewDatabase in zk_db,
  // readDrawingFile and readDrawingBytes in zk_dxf (a program that reads drawings
  // links zk_dxf). A file is recognised by its content: DXF (text or binary) is read
  // here, DWG by the reader installed with odDbSetDwgReader (without one a DWG gives
  // eNotImplemented). Errors raise OdError.
  OdDbDatabasePtr createNewDatabase(bool defaultContent = true, int measurement = 0);
  OdDbDatabasePtr readDrawingFile(const OdString& path, bool allowCPConversion = true, bool partialLoad = false,
                                  unsigned shareMode = Oda::kShareDenyNo, const OdString& password = OdString());
  OdDbDatabasePtr readDrawingBytes(const std::uint8_t* data, std::size_t size, const OdString& name = OdString());
  // The plot settings validator installed with odDbSetPlotSettingsValidator (zk_db), or null.
  OdSmartPtr<OdDbPlotSettingsValidator> getPlotSettingsValidator();
};

// Registration points of the drawing libraries (defined in zk_db).
// What a file's first bytes say it is.
enum class OdDbFileKind { kUnknown, kDwg, kDxfText, kDxfBinary };
OdDbFileKind odDbSniffFileKind(const std::uint8_t* data, std::size_t size);
// The DWG reader behind readDrawingFile: the DWG library installs it.
using OdDbDwgReaderFn = OdDbDatabasePtr (*)(const std::uint8_t* data, std::size_t size, const OdString& path,
                                           ExHostAppServices* host, const OdString& password);
void odDbSetDwgReader(OdDbDwgReaderFn fn);
OdDbDwgReaderFn odDbDwgReader();
// The DWG writer behind OdDbDatabase::writeToStream (type and version are OdDb::SaveType
// and OdDb::DwgVersion values).
using OdDbDwgWriterFn = void (*)(OdDbDatabase& db, OdStreamBuf& stream, int type, int version, bool savePreview,
                                 int dxfPrecision);
void odDbSetDwgWriter(OdDbDwgWriterFn fn);
OdDbDwgWriterFn odDbDwgWriter();
void odDbSetPlotSettingsValidator(const OdSmartPtr<OdDbPlotSettingsValidator>& validator);
OdSmartPtr<OdDbPlotSettingsValidator> odDbPlotSettingsValidator();

// The host services the kit reaches (null until the host registers them).
void odSetHostAppServices(ExHostAppServices* services);
ExHostAppServices* odHostAppServices();
