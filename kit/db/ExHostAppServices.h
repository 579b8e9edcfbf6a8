#pragma once
// The host services the kit asks for files, fonts, progress and warnings, and
// through which drawings are created and read. The host (the application)
// derives from it and overrides what it answers itself.
//
// readDrawingFile lives in the DXF library (zk_dxf): a program that reads
// drawings links zk_dxf. It recognises the file by its content; DWG files go to
// the reader installed with odDbSetDwgReader (the DWG library installs its own;
// without one a DWG gives eNotImplemented).
#include <cstdint>

#include "OdDbDatabase.h"
#include "OdError.h"
#include "OdStreamBuf.h"

class OdDbHostAppProgressMeter {
 public:
  virtual ~OdDbHostAppProgressMeter() = default;
  virtual void start(const OdString& displayString = OdString()) {}
  virtual void stop() {}
  virtual void meterProgress() {}
  virtual void setLimit(int max) {}
};

class ExHostAppServices : public OdRxObject, public OdDbHostAppProgressMeter {
 public:
  enum FindFileHint {
    kDefault = 0, kFontFile = 1, kCompiledShapeFile = 2, kTrueTypeFontFile = 3, kEmbeddedImageFile = 4,
    kXRefDrawing = 5, kPatternFile = 6, kARXApplication = 7, kFontMapFile = 8, kUnderlayFile = 9
  };

  // The file search the kit uses: the host's answer, by default the kit's own search.
  virtual OdString findFile(const OdString& fileName, OdDbDatabase* db = nullptr, FindFileHint hint = kDefault) {
    return findFileInSearchPath(fileName, db, hint);
  }
  // The kit's own search: the name as given when it is a file, then the drawing's
  // folder; fonts without an extension are tried with ".shx". "" when not found.
  OdString findFileInSearchPath(const OdString& fileName, OdDbDatabase* db = nullptr, FindFileHint hint = kDefault);

  virtual void warning(OdResult code) { warning(describeResult(code)); }
  virtual void warning(const OdString& text) {}
  virtual void warning(const OdError& e) { warning(e.descriptionText()); }
  virtual OdString describeResult(OdResult code) { return OdString(odResultText(code)); }
  // Font substitution: the map's replacement for a font name, "" when none.
  virtual OdString substituteFontByMap(const OdString& fontName) { return OdString(); }
  // The font used when a font file cannot be found: "simplex.shx" (none for big fonts).
  virtual OdString chooseAlternateFont(const OdString& fontName, bool bigFont) {
    return bigFont ? OdString() : OdString(u"simplex.shx");
  }
  // Progress: the host's meter (this object's own face by default).
  virtual OdDbHostAppProgressMeter* newProgressMeter() { return this; }
  // The plot settings validator (kit/plot installs it with odDbSetPlotSettingsValidator).
  virtual OdRxObjectPtr getPlotSettingsValidator();

  OdDbDatabasePtr createNewDatabase(bool defaultContent = true, int measurement = OdDb::kEnglish);
  // Reads a DWG or DXF file (see above). Errors raise OdError.
  OdDbDatabasePtr readDrawingFile(const OdString& path, bool allowCPConversion = true, bool partialLoad = false,
                                  unsigned shareMode = Oda::kShareDenyNo, const OdString& password = OdString());
  // The same on bytes in memory (name for messages only).
  OdDbDatabasePtr readDrawingBytes(const std::uint8_t* data, std::size_t size, const OdString& name = OdString());
};

// What a file's first bytes say it is.
enum class OdDbFileKind { kUnknown, kDwg, kDxfText, kDxfBinary };
OdDbFileKind odDbSniffFileKind(const std::uint8_t* data, std::size_t size);

// The DWG reader registration point: the DWG library sets it; null until then.
using OdDbDwgReaderFn = OdDbDatabasePtr (*)(const std::uint8_t* data, std::size_t size, const OdString& path,
                                           ExHostAppServices* host, const OdString& password);
void odDbSetDwgReader(OdDbDwgReaderFn fn);
OdDbDwgReaderFn odDbDwgReader();
// The DWG writer registration point, used by OdDbDatabase::writeToStream.
using OdDbDwgWriterFn = void (*)(OdDbDatabase& db, OdStreamBuf& stream, OdDb::SaveType type, OdDb::DwgVersion version,
                                 bool savePreview, int dxfPrecision);
void odDbSetDwgWriter(OdDbDwgWriterFn fn);
OdDbDwgWriterFn odDbDwgWriter();

void odDbSetPlotSettingsValidator(const OdRxObjectPtr& validator);
