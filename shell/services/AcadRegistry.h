#pragma once
// Read-only look-ups of an installed AutoCAD's registry entries. On Linux there is no
// such registry: the platform reader finds nothing. Tests install one of their own.
#include "OdString.h"

enum class RegistryRoot { LocalMachine, CurrentUser };

class CRegistryReader {
 public:
  virtual ~CRegistryReader() = default;
  virtual bool KeyExists(RegistryRoot root, const OdString& key) = 0;
  // A text value of a key; the empty name reads the key's default value.
  virtual bool ReadValue(RegistryRoot root, const OdString& key, const OdString& name, OdString& value) = 0;
  // The name of the key's first subkey.
  virtual bool FirstSubkeyName(RegistryRoot root, const OdString& key, OdString& name) = 0;
};

// The platform's reader: finds nothing.
class CNoRegistry : public CRegistryReader {
 public:
  bool KeyExists(RegistryRoot, const OdString&) override { return false; }
  bool ReadValue(RegistryRoot, const OdString&, const OdString&, OdString&) override { return false; }
  bool FirstSubkeyName(RegistryRoot, const OdString&, OdString&) override { return false; }
};

// The reader in use (the platform's unless a test installed another).
CRegistryReader& AcadRegistry();
// Installs a reader (null restores the platform's); returns the previous one.
CRegistryReader* SetAcadRegistry(CRegistryReader* reader);
