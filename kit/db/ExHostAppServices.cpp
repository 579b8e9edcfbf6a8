/*
 * Implements the kit's registration slots and host service defaults. The DWG reader and writer and
 * the plot settings validator are process-wide slots, set by the libraries that provide them and
 * read back through getters or the host services. findFileInSearchPath checks candidate paths in a
 * fixed order with stat. odDbSniffFileKind tells DWG, binary DXF and text DXF apart from leading
 * bytes alone.
 */
#include "ExHostAppServices.h"

#include <cstring>
#include <sys/stat.h>

namespace {
OdDbDwgReaderFn g_dwgReader = nullptr;
OdDbDwgWriterFn g_dwgWriter = nullptr;
// A function-local static, created on first use, so it exists whenever the setter or getter runs.
OdRxObjectPtr& validatorSlot() {
  static OdRxObjectPtr v;
  return v;
}

// stat follows symbolic links. Folders, FIFOs, devices and missing paths all answer false.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void odDbSetDwgReader(OdDbDwgReaderFn fn) { g_dwgReader = fn; }
OdDbDwgReaderFn odDbDwgReader() { return g_dwgReader; }
void odDbSetDwgWriter(OdDbDwgWriterFn fn) { g_dwgWriter = fn; }
OdDbDwgWriterFn odDbDwgWriter() { return g_dwgWriter; }
void odDbSetPlotSettingsValidator(const OdRxObjectPtr& validator) { validatorSlot() = validator; }

OdRxObjectPtr ExHostAppServices::getPlotSettingsValidator() { return validatorSlot(); }

OdString ExHostAppServices::findFileInSearchPath(const OdString& fileName, OdDbDatabase* db, FindFileHint hint) {
  if (fileName.isEmpty()) return {};
  std::string name = fileName.toUtf8();
  // Backslash separators are turned into '/' before any path is built.
  for (char& c : name)
    if (c == '\\') c = '/';
  std::vector<std::string> names{name};
  bool fontHint = hint == kFontFile || hint == kCompiledShapeFile || hint == kTrueTypeFontFile;
  // A font name gets ".shx" only when no dot follows its last '/'. For example, "fonts/romans"
  // also tries "fonts/romans.shx".
  if (fontHint && name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
    names.push_back(name + ".shx");
  // The empty folder means the name as given. The drawing's folder follows only when the drawing's
  // filename contains '/'.
  std::vector<std::string> folders{""};
  if (db && !db->queryFilename().isEmpty()) {
    std::string dwg = db->queryFilename().toUtf8();
    auto slash = dwg.rfind('/');
    if (slash != std::string::npos) folders.push_back(dwg.substr(0, slash + 1));
  }
  // Every name is tried in one folder before the next folder. For example, with the drawing
  // "/d/plan.dwg", "fonts/romans.shx" is tried as given, then as "/d/romans.shx".
  for (const std::string& folder : folders) {
    for (const std::string& n : names) {
      // In the drawing's folder only the file's base name is used. Its own folder part is dropped.
      std::string candidate = folder.empty() ? n : folder + n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
      if (isRegularFile(candidate)) return OdString::fromUtf8(candidate);
    }
  }
  return {};
}

OdDbDatabasePtr ExHostAppServices::createNewDatabase(bool defaultContent, int measurement) {
  // The new database is linked to these services before it is returned.
  OdDbDatabasePtr db = OdDbDatabase::create(defaultContent, measurement);
  db->setHostServices(this);
  return db;
}

OdDbFileKind odDbSniffFileKind(const std::uint8_t* data, std::size_t size) {
  static const char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  // The sentinel is compared without its trailing NUL.
  if (size >= sizeof kBinarySentinel - 1 && std::memcmp(data, kBinarySentinel, sizeof kBinarySentinel - 1) == 0)
    return OdDbFileKind::kDxfBinary;
  // DWG: "AC" and four digits (or an early "AC1.x"/"AC2.x" signature), binary after.
  if (size >= 6 && data[0] == 'A' && data[1] == 'C' &&
      ((data[2] >= '0' && data[2] <= '9' && data[3] >= '0' && data[3] <= '9' && data[4] >= '0' && data[4] <= '9' &&
        data[5] >= '0' && data[5] <= '9') ||
       ((data[2] == '1' || data[2] == '2') && data[3] == '.')))
    return OdDbFileKind::kDwg;
  // Text DXF: after optional BOM, blank lines and 999 comments, a group code 0 then "SECTION"
  // (or another group code line followed by a value: old files start with other codes too).
  std::size_t i = 0;
  // A UTF-8 byte order mark is skipped.
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
  auto skipSpace = [&] {
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
  };
  skipSpace();
  std::size_t digits = 0;
  while (i < size && data[i] >= '0' && data[i] <= '9' && digits < 6) ++i, ++digits;
  // The first non-blank line must begin with 1 to 6 digits. For example, "  0\r\nSECTION" passes.
  // Empty input, or a line with 7 digits, gives kUnknown.
  if (digits == 0) return OdDbFileKind::kUnknown;
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r')) ++i;
  if (i < size && data[i] == '\n') return OdDbFileKind::kDxfText;
  return OdDbFileKind::kUnknown;
}
