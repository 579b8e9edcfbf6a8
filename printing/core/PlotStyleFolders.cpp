/*
 * Finds the folders searched for plot-style files: first those listed in DDPLOTSTYLEPATHS, then
 * the user's own folder under the XDG data directory. The own folder is added only when it exists
 * and is not already in the list; odMakeOwnPlotStyleFolder can create it first.
 */
#include "PlotStyleFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

std::vector<OdString> odPlotStyleFolders() {
  std::vector<OdString> out;
  const char* v = std::getenv("DDPLOTSTYLEPATHS");
  if (!v) return out;
  const std::string all(v);
  std::size_t start = 0;
  // Splits on ';' or ':' and skips empty pieces: "/a;;/b:" gives /a and /b. The <= lets the piece
  // after the last separator be read.
  while (start <= all.size()) {
    std::size_t end = all.find_first_of(";:", start);
    if (end == std::string::npos) end = all.size();
    if (end > start) out.push_back(OdString::fromUtf8(all.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

OdString odOwnPlotStyleFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // XDG_DATA_HOME is used only when it is an absolute path; otherwise HOME/.local/share is used,
  // and an unset or empty HOME gives an empty folder.
  if (data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return OdString();
    base = fs::path(home) / ".local" / "share";
  }
  return OdString::fromUtf8((base / "Quorlan" / "Zarvik Plus" / "PlotStyles").string());
}

// True when the folder exists afterwards, including when it already existed; errors land in ec
// instead of throwing.
bool odMakeOwnPlotStyleFolder() {
  const OdString folder = odOwnPlotStyleFolder();
  if (folder.isEmpty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(folder.toUtf8()), ec);
  return fs::is_directory(fs::path(folder.toUtf8()), ec);
}

std::vector<OdString> odPlotStyleSearchFolders() {
  std::vector<OdString> out = odPlotStyleFolders();
  const OdString own = odOwnPlotStyleFolder();
  std::error_code ec;
  // The duplicate check is exact string equality, so the same folder written another way is added
  // again.
  if (!own.isEmpty() && fs::is_directory(fs::path(own.toUtf8()), ec) &&
      std::none_of(out.begin(), out.end(), [&](const OdString& f) { return f == own; }))
    out.push_back(own);
  return out;
}
