#pragma once
// What the kit asks of its host beyond files: support-file search, warnings, font
// choices and progress. The host derives from ExHostAppServices and overrides.
#include "OdError.h"
#include "OdRxObject.h"
#include "OdString.h"

class OdDbDatabase;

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

  // Progress meter: does nothing unless the host overrides.
  void start(const OdString& = OdString()) override {}
  void stop() override {}
  void meterProgress() override {}
  void setLimit(int) override {}
};

// The host services the kit reaches (null until the host registers them).
void odSetHostAppServices(ExHostAppServices* services);
ExHostAppServices* odHostAppServices();
