#pragma once
// A registry in memory for the hosting tests; key and value names compare without regard to
// case, as the real one.
#include <map>
#include <vector>

#include "AcadRegistry.h"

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
