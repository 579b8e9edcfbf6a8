#pragma once
// Read-only look-ups of an installed AutoCAD's registry entries. On Linux there is no
// such registry: the platform reader finds nothing. Tests install a fake.
#include <map>
#include <vector>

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

// A registry in memory; key and value names compare without regard to case, as the real one.
class CFakeRegistry : public CRegistryReader {
 public:
  void SetValue(RegistryRoot root, const OdString& key, const OdString& name, const OdString& value);
  void AddKey(RegistryRoot root, const OdString& key);  // parents are added too, as subkeys

  bool KeyExists(RegistryRoot root, const OdString& key) override;
  bool ReadValue(RegistryRoot root, const OdString& key, const OdString& name, OdString& value) override;
  bool FirstSubkeyName(RegistryRoot root, const OdString& key, OdString& name) override;

 private:
  struct Key {
    std::map<OdString, OdString, OdStringLessNoCase> values;
    std::vector<OdString> subkeys;  // in creation order
  };
  using Keys = std::map<OdString, Key, OdStringLessNoCase>;
  Keys& keys(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? m_machine : m_user; }
  Keys m_machine, m_user;
};

// The reader in use (the platform's unless a test installed another).
CRegistryReader& AcadRegistry();
// Installs a reader (null restores the platform's); returns the previous one.
CRegistryReader* SetAcadRegistry(CRegistryReader* reader);
