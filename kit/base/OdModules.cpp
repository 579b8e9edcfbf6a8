/*
 * Kit-wide state lives in one function-local static: the host's static module table, its system
 * services and a started flag. The linker matches a name against the table, creates the module
 * through its entry, runs initApp and caches it, so a later load returns the same object. Starting
 * the kit refuses a second start or null services; ending it unloads every cached module and
 * clears the services.
 */
#include "OdModules.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
struct KitState {
  std::vector<OdStaticModuleEntry> table;
  ExSystemServices* services = nullptr;
  bool initialized = false;
};
// A function-local static is built on first use, which avoids depending on the order in which
// translation units initialise their globals.
KitState& state() {
  static KitState s;
  return s;
}
}  // namespace

void odrxInitStaticModuleMap(const std::vector<OdStaticModuleEntry>& table) { state().table = table; }

std::vector<OdString> odrxStaticModuleNames() {
  std::vector<OdString> names;
  for (const auto& e : state().table) names.push_back(e.name);
  return names;
}

OdRxDynamicLinker& odrxDynamicLinker() {
  static OdRxDynamicLinker linker;
  return linker;
}

OdRxModulePtr OdRxDynamicLinker::loadModuleByName(const OdString& name, bool silent) {
  auto it = m_loaded.find(name);
  if (it != m_loaded.end()) return it->second;
  for (const auto& e : state().table) {
    // Entries without an entry function are skipped; an entry that returns null ends the search
    // and leads to the not-found path.
    if (e.name.iCompare(name) == 0 && e.entry) {
      OdRxModulePtr m = e.entry(e.name);
      if (!m) break;
      m->initApp();
      // Keyed by the table's own spelling; the case-insensitive map makes any other spelling of
      // the name hit this entry later.
      m_loaded[e.name] = m;
      return m;
    }
  }
  if (silent) return {};
  throw OdError(eModuleNotFound, name.toUtf8());
}

bool OdRxDynamicLinker::isModuleLoaded(const OdString& name) const { return m_loaded.count(name) != 0; }

void OdRxDynamicLinker::unloadAll() {
  for (auto& [name, m] : m_loaded)
    if (m) m->uninitApp();
  m_loaded.clear();
}

OdStreamBufPtr ExSystemServices::openFileStream(const OdString& path, unsigned access, unsigned, unsigned creation) {
  return OdFileStream::open(path, access, creation);
}

bool ExSystemServices::testFileAccess(const OdString& path, unsigned access) {
  std::string p = path.toUtf8();
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;  // folders, FIFOs, devices
  int mode = 0;
  if (access & Oda::kFileRead) mode |= R_OK;
  if (access & Oda::kFileWrite) mode |= W_OK;
  // With neither bit set, F_OK checks only that the file exists.
  return ::access(p.c_str(), mode ? mode : F_OK) == 0;
}

bool ExSystemServices::fileExists(const OdString& path) {
  struct stat st;
  return ::stat(path.toUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void odInitializeKit(ExSystemServices* services) {
  KitState& s = state();
  if (s.initialized) throw OdError(eAlreadyInitialized);
  if (!services) throw OdError(eNullPtr, "no system services");
  s.services = services;
  s.initialized = true;
}

void odUninitializeKit() {
  KitState& s = state();
  if (!s.initialized) return;
  odrxDynamicLinker().unloadAll();
  s.services = nullptr;
  s.initialized = false;
}

bool odKitInitialized() { return state().initialized; }

ExSystemServices* odrxSystemServices() { return state().services; }
