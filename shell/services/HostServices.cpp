/*
 * Finds the CAD product's folders and profile values through the registry reader, resolves paths
 * without regard to case on a case-sensitive file system, and sets the plot style folder variable
 * for the process. productKey walks to the product key, GetAcadProfileKey adds the current
 * profile, and GetAcadProfileGeneralValue reads that profile's General values; the support,
 * texture, plotter and plot style look-ups rest on it. The look-ups give an empty string when a
 * step finds nothing.
 */
#include "HostServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "PlotStyleFolders.h"
#include "OdModules.h"
#include "OdStreamBuf.h"
#include "PlotStyleFolders.h"
#include "ZkString.h"

OdString g_strAcadInstallFolder;
OdString g_strProgramFontsFolder;

namespace {
const OdString kAcadKey(u"SOFTWARE\\Autodesk\\AutoCAD");

// Asks the installed system services about read access, or a local default instance when none is
// installed.
bool testRead(const OdString& path) {
  ExSystemServices* sys = odrxSystemServices();
  ExSystemServices fallback;
  return (sys ? sys : &fallback)->testFileAccess(path, Oda::kFileRead);
}

bool isFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The release and product keys: two "CurVer" steps under root.
bool productKey(RegistryRoot root, OdString& key) {
  key = kAcadKey;
  for (int step = 0; step < 2; ++step) {
    OdString ver;
    // With the subkey fallback, a key that lacks CurVer continues into its first subkey. Two steps
    // give base\V1\V2, each name cut to 31 characters.
    if (!ReadRegistryString(root, key, u"CurVer", ver, 32, true)) return false;
    key += OdString(u"\\") + ver;
  }
  return true;
}
}  // namespace

OdString GetProgramFolder() {
  // Without a Qt application, the folder comes from the link /proc/self/exe, cut at its last
  // slash: /opt/z/bin/prog gives /opt/z/bin.
  if (QCoreApplication::instance()) return toOdString(QCoreApplication::applicationDirPath());
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return OdString();
  std::string p(buf, size_t(n));
  const auto cut = p.rfind('/');
  return cut == std::string::npos ? OdString() : OdString(p.substr(0, cut));
}

bool ReadRegistryString(RegistryRoot root, const OdString& key, const OdString& name, OdString& value, int bufferLength,
                        bool subkeyFallback) {
  CRegistryReader& reg = AcadRegistry();
  if (!reg.KeyExists(root, key)) return false;
  OdString text;
  bool ok = reg.ReadValue(root, key, name, text);
  if (!ok) {
    text.clear();
    if (subkeyFallback) ok = reg.FirstSubkeyName(root, key, text);
  }
  if (!ok) text.clear();
  // Mirrors a character buffer that keeps room for a terminator: bufferLength 32 keeps at most 31
  // characters, 0 or less keeps none, and a value that was cut still counts as read.
  const int keep = bufferLength > 0 ? bufferLength - 1 : 0;
  value = text.length() > std::size_t(keep) ? text.left(std::size_t(keep)) : text;
  return ok;
}

OdString GetAcadInstallFolder() {
  OdString key;
  if (!productKey(RegistryRoot::LocalMachine, key)) return OdString();
  OdString folder;
  if (!ReadRegistryString(RegistryRoot::LocalMachine, key, u"AcadLocation", folder, 1024)) return OdString();
  return folder;
}

OdString GetAcadProfileKey() {
  OdString key;
  if (!productKey(RegistryRoot::CurrentUser, key)) return OdString();
  key += u"\\Profiles";
  OdString profile;
  // The empty name reads the default value of Profiles, which is used as the profile's name;
  // without one, the first subkey is used.
  if (!ReadRegistryString(RegistryRoot::CurrentUser, key, OdString(), profile, 1024, true)) return OdString();
  return key + u"\\" + profile;
}

OdString GetAcadProfileGeneralValue(const OdString& name) {
  const OdString profile = GetAcadProfileKey();
  if (profile.isEmpty()) return OdString();
  OdString value;
  if (!ReadRegistryString(RegistryRoot::CurrentUser, profile + u"\\General", name, value, 1024)) return OdString();
  return value;
}

OdString GetAcadSupportPath() { return GetAcadProfileGeneralValue(u"ACAD"); }
OdString GetAcadTextureMapPath() { return GetAcadProfileGeneralValue(u"AVEMAPS"); }

OdString JoinPath(const OdString& folder, const OdString& name) {
  if (folder.isEmpty()) return name;
  // A trailing slash or backslash already serves as the separator: "a/" and "a" both join "b" as
  // "a/b".
  const char16_t last = folder[folder.length() - 1];
  return last == u'/' || last == u'\\' ? folder + name : folder + u"/" + name;
}

OdString ResolveFilePath(const OdString& path) {
  if (path.isEmpty()) return OdString();
  const std::string exact = path.toUtf8();
  // An exact hit is returned as given. Only otherwise are backslashes turned into slashes and each
  // component matched.
  if (exists(exact)) return path;
  OdString p = path;
  p.replace(u'\\', u'/');
  const QString q = toQString(p);
  const bool absolute = q.startsWith(u'/');
  const QStringList parts = q.split(u'/', Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QString();
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    QString next = current.isEmpty() ? part : (current.endsWith(u'/') ? current + part : current + u'/' + part);
    // A component that does not exist is matched without regard to case among its folder's
    // entries, the first listed match winning: "Fonts/TXT.SHX" resolves to "Fonts/txt.shx" when
    // only the lower-case file exists. A missing "." or ".." cannot be matched and ends the
    // search.
    if (!exists(next.toUtf8().toStdString())) {
      if (part == QLatin1String(".") || part == QLatin1String("..")) return OdString();
      QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
      const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      QString match;
      for (const QString& e : entries)
        if (e.compare(part, Qt::CaseInsensitive) == 0) {
          match = e;
          break;
        }
      if (match.isEmpty()) return OdString();
      next = current.isEmpty() ? match : (current.endsWith(u'/') ? current + match : current + u'/' + match);
    }
    current = next;
  }
  return toOdString(current);
}

OdString FindReadableFile(const OdString& path) {
  const OdString resolved = ResolveFilePath(path);
  // A path that resolves but cannot be read counts as not found.
  return !resolved.isEmpty() && testRead(resolved) ? resolved : OdString();
}

OdString FindPlotterFile(const OdString& valueName, const OdString& fileName) {
  const OdString folder = GetAcadProfileGeneralValue(valueName);
  if (folder.isEmpty()) return OdString();
  return FindReadableFile(JoinPath(folder, fileName));
}

bool FontFileExists(const OdString& name) {
  const OdString ext = name.right(4).upper();
  // Hatch patterns and TrueType files are not checked and always count as present. Any other name
  // is looked for as a shape file, so "txt" becomes "txt.shx".
  if (ext == u".PAT" || ext == u".TTF" || ext == u".TTC") return true;
  OdString file = name;
  if (ext != u".SHX") file += u".shx";
  auto found = [](const OdString& path) {
    const OdString r = ResolveFilePath(path);
    return !r.isEmpty() && isFile(r.toUtf8());
  };
  // The program's folder is searched first, and the install folder's Fonts and Support only when
  // that folder is known.
  if (found(g_strProgramFontsFolder + file)) return true;
  if (g_strAcadInstallFolder.isEmpty()) return false;
  return found(JoinPath(g_strAcadInstallFolder, u"Fonts/" + file)) || found(JoinPath(g_strAcadInstallFolder, u"Support/" + file));
}

void SetPlotStylePathEnv(const std::optional<std::string>& userValue) {
  // A user's own folders stay as they are.
  if (userValue) {
    ::setenv("DDPLOTSTYLEPATHS", userValue->c_str(), 1);
    return;
  }
  OdString value = GetAcadProfileGeneralValue(u"PrinterStyleSheetDir");
  // Without AutoCAD, the program's own folder, so that tables have a place to be found and saved.
  if (value.isEmpty() && odMakeOwnPlotStyleFolder()) value = odOwnPlotStyleFolder();
  // An empty assignment would leave the variable present but empty; remove it instead.
  if (value.isEmpty()) ::unsetenv("DDPLOTSTYLEPATHS");
  else ::setenv("DDPLOTSTYLEPATHS", value.toUtf8().c_str(), 1);
}

void SetPlotStylePathEnv() {
  // What the user exported before the program first set it.
  static const std::optional<std::string> user = [] {
    const char* v = std::getenv("DDPLOTSTYLEPATHS");
    return v ? std::optional<std::string>(v) : std::nullopt;
  }();
  // Every call passes the same captured value, so a variable the program set earlier never masks
  // the user's own.
  SetPlotStylePathEnv(user);
}
