/*
 * Finds a file a drawing names by trying, in order, the stored path (absolute, or relative to the
 * drawing's folder), the bare name beside the drawing, and then the host's findFile. Backslashes
 * become slashes before any test.
 */
#include "OdGiFileSearch.h"

#include <algorithm>

#include "OdDbDatabase.h"
#include "OdModules.h"

namespace {

std::u16string slashed(const OdString& s) {
  std::u16string p = s.str();
  std::replace(p.begin(), p.end(), u'\\', u'/');
  return p;
}

bool readable(const std::u16string& path) {
  if (path.empty()) return false;
  // When no system services are installed, a local fallback answers instead. A file counts only if
  // it exists and can be read.
  ExSystemServices fallback;
  ExSystemServices* sys = odrxSystemServices() ? odrxSystemServices() : &fallback;
  return sys->fileExists(OdString(path)) && sys->testFileAccess(OdString(path), Oda::kFileRead);
}

}  // namespace

std::u16string odgiFileNameOf(const OdString& stored) {
  std::u16string p = slashed(stored);
  // Cuts after the last slash or colon, so "img\a.png" and "C:a.png" both give "a.png".
  std::size_t cut = p.find_last_of(u"/:");
  return cut == std::u16string::npos ? p : p.substr(cut + 1);
}

std::u16string odgiFindReferencedFile(OdDbDatabase* db, const OdString& stored, OdDb::FindFileHint hint) {
  const std::u16string path = slashed(stored);
  const std::u16string name = odgiFileNameOf(stored);
  if (path.empty() || name.empty()) return {};
  std::u16string dir;
  if (db) {
    dir = slashed(db->queryFilename());
    std::size_t slash = dir.rfind(u'/');
    dir = slash == std::u16string::npos ? std::u16string() : dir.substr(0, slash + 1);
  }
  if (path[0] == u'/') {
    if (readable(path)) return path;
  } else if (!dir.empty() ? readable(dir + path) : readable(path)) {
    return dir + path;
  }
  if (!dir.empty() && readable(dir + name)) return dir + name;
  ExHostAppServices* host = db && db->queryHostServices() ? db->queryHostServices() : odHostAppServices();
  if (!host) return {};
  OdString found = host->findFile(OdString(name), db, hint);
  return found.isEmpty() ? std::u16string() : found.str();
}
