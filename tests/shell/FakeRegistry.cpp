/*
 * Keeps one map of keys per root, each key holding its named values and the names of its direct
 * subkeys. AddKey walks up the backslash path recursively so every parent exists and lists each
 * child once; SetValue creates through AddKey, while the three readers only look up and never
 * create.
 */
#include "FakeRegistry.h"

void CFakeRegistry::AddKey(RegistryRoot root, const OdString& key) {
  Keys& k = keys(root);
  // Because an existing key returns here, a child's name is never appended twice to its parent's
  // list.
  if (k.count(key)) return;
  k[key];
  const std::size_t cut = key.reverseFind(u'\\');
  if (cut == OdString::npos) return;
  const OdString parent = key.left(cut);
  AddKey(root, parent);
  // For "A\B\C", "A\B" (and before it "A") is made first, then "C" is appended to the subkeys of
  // "A\B".
  k[parent].subkeys.push_back(key.mid(cut + 1));
}

void CFakeRegistry::SetValue(RegistryRoot root, const OdString& key, const OdString& name, const OdString& value) {
  AddKey(root, key);
  keys(root)[key].values[name] = value;
}

bool CFakeRegistry::KeyExists(RegistryRoot root, const OdString& key) { return keys(root).count(key) != 0; }

bool CFakeRegistry::ReadValue(RegistryRoot root, const OdString& key, const OdString& name, OdString& value) {
  auto it = keys(root).find(key);
  if (it == keys(root).end()) return false;
  auto v = it->second.values.find(name);
  if (v == it->second.values.end()) return false;
  value = v->second;
  return true;
}

bool CFakeRegistry::FirstSubkeyName(RegistryRoot root, const OdString& key, OdString& name) {
  auto it = keys(root).find(key);
  if (it == keys(root).end() || it->second.subkeys.empty()) return false;
  name = it->second.subkeys.front();
  return true;
}
