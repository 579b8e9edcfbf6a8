#pragma once
// Kit modules, the static module table, kit start and end, and the system services.
#include <functional>
#include <map>
#include <vector>

#include "OdRxObject.h"
#include "OdStreamBuf.h"
#include "OdString.h"

class OdRxModule : public OdRxObject {
 public:
  explicit OdRxModule(OdString name) : m_name(std::move(name)) {}
  const OdString& moduleName() const { return m_name; }
  virtual void initApp() {}
  virtual void uninitApp() {}

 private:
  OdString m_name;
};
using OdRxModulePtr = OdSmartPtr<OdRxModule>;

// Entry function of a statically linked module: creates the module object.
using OdRxModuleEntry = std::function<OdRxModulePtr(const OdString& name)>;

struct OdStaticModuleEntry {
  OdString name;
  OdRxModuleEntry entry;
};

// The table of statically linked modules the host hands to the kit before initialisation.
void odrxInitStaticModuleMap(const std::vector<OdStaticModuleEntry>& table);
// Names in the order the host registered them.
std::vector<OdString> odrxStaticModuleNames();

class OdRxDynamicLinker {
 public:
  // Loads (once) the module of that name from the static table. A name the table
  // lacks gives null when silent, else raises OdError(eModuleNotFound).
  OdRxModulePtr loadModuleByName(const OdString& name, bool silent = true);
  bool isModuleLoaded(const OdString& name) const;
  void unloadAll();

 private:
  std::map<OdString, OdRxModulePtr, OdStringLessNoCase> m_loaded;
};
OdRxDynamicLinker& odrxDynamicLinker();

// System services the kit needs of its host: files and streams.
class ExSystemServices : public OdRxObject {
 public:
  // Opens a file as a stream; access is Oda::kFileRead and/or kFileWrite, creation an
  // Oda::FileCreationDisposition. Raises OdError on failure.
  virtual OdStreamBufPtr openFileStream(const OdString& path, unsigned access, unsigned shareMode = Oda::kShareDenyNo,
                                        unsigned creation = Oda::kOpenExisting);
  // Whether the file exists and allows the access asked for.
  virtual bool testFileAccess(const OdString& path, unsigned access);
  // Whether a regular file of that exact name exists (no pattern matching).
  virtual bool fileExists(const OdString& path);
};

// Starts the kit with the host's system services; raises OdError (or anything the
// modules' initialisation raises). Calling twice raises eAlreadyInitialized.
void odInitializeKit(ExSystemServices* services);
void odUninitializeKit();
bool odKitInitialized();
ExSystemServices* odrxSystemServices();

// The names used by the host (kept as functions for the call sites that name them so).
inline void initializeKit(ExSystemServices* s) { odInitializeKit(s); }
inline void uninitializeKit() { odUninitializeKit(); }
