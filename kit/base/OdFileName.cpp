/*
 * Maps between a file name's raw bytes and the UTF-8 text shown for it. odFileNameText reads bytes
 * as UTF-8, then as GBK, then as UTF-8 with replacement characters. odNativePath walks a shown
 * path component by component, and replaces each component that does not exist as written with the
 * folder entry whose bytes read as that text. utf8Length is the single validator both rely on.
 */
#include "OdFileName.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "OdCodePage.h"

namespace {

// Length of the UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  // Lead bytes C2 to DF start two-byte sequences, E0 to EF three and F0 to F4 four. C0, C1, F5 and
  // above, and continuation bytes used as leads, give 0. For "é" (C3 A9) n is 2.
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  // s[i + 1] is in range here because n is at least 2 and i + n fits in s.
  const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
  // overlong forms, surrogates and code points past U+10FFFF
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
    return 0;
  return n;
}

bool exists(const std::string& path) {
  struct stat st;
  // This uses lstat, so a dangling symbolic link still counts as an existing entry.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + '/' + std::string(name);
}

}  // namespace

bool odIsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8Length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string odFileNameText(std::string_view bytes) {
  if (odIsUtf8(bytes)) return std::string(bytes);
  const OdString gbk = odDecodeCodePage(bytes, CP_ANSI_936);
  // A U+FFFD in the GBK reading marks bytes that are not GBK, so that reading is dropped for the
  // byte-by-byte fallback.
  if (gbk.str().find(u'\uFFFD') == std::u16string::npos) return gbk.toUtf8();
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8Length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string odNativePath(const std::string& shownPath) {
  if (shownPath.empty() || exists(shownPath)) return shownPath;
  bool ascii = true;
  for (unsigned char c : shownPath) ascii = ascii && c < 0x80;
  if (ascii) return shownPath;  // a decoded name always holds characters past ASCII
  std::string resolved = shownPath.front() == '/' ? "/" : "";
  bool found = false;
  std::size_t pos = 0;
  while (pos < shownPath.size()) {
    std::size_t slash = shownPath.find('/', pos);
    if (slash == std::string::npos) slash = shownPath.size();
    const std::string_view part(shownPath.data() + pos, slash - pos);
    pos = slash + 1;
    // Empty parts from doubled or trailing slashes are skipped; the trailing slash is restored at
    // the end.
    if (part.empty()) continue;
    std::string candidate = join(resolved, part);
    if (!exists(candidate) && odIsUtf8(part)) {
      // Once a component is missing on disk its folder cannot be opened, so every later component
      // stays as written.
      if (DIR* d = ::opendir(resolved.empty() ? "." : resolved.c_str())) {
        while (const dirent* e = ::readdir(d)) {
          const std::string_view name(e->d_name);
          // Only entries whose bytes are not UTF-8 are compared, because a UTF-8 entry equal to
          // the part would already have existed as written.
          if (!odIsUtf8(name) && odFileNameText(name) == part) {
            candidate = join(resolved, name);
            found = true;
            break;
          }
        }
        ::closedir(d);
      }
    }
    resolved = std::move(candidate);
  }
  if (!found) return shownPath;  // nothing on disk by another name: the path as written
  if (shownPath.back() == '/' && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}
