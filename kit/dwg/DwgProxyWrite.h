#pragma once
// Entities a version cannot hold as themselves (classes it does not know, objects of
// another version kept as read) are written as proxy entities that draw them: with the
// graphics they carry, or with graphics recorded from drawing them.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "DwgObjectWriter.h"
#include "OdDwgWriter.h"

namespace zdwg {

class DwgProxyPlan {
 public:
  // Declares a class (DXF, C++ and application name) and gives its number.
  using Declare = std::function<unsigned(const std::string&, const std::string&, const std::string&)>;
  // Whether the entity, which the version cannot hold, is written as a proxy; if so its
  // graphics are kept and the class it stands for declared.
  bool plan(const OdDbObject& obj, const OdDwgWriteOptions& opt, const Declare& declare);
  // The proxy an object is written as, or null. Safe from several threads once planned.
  const DwgProxyWrite* find(std::uint64_t handle) const {
    if (m_proxies.empty()) return nullptr;
    auto it = m_proxies.find(handle);
    return it == m_proxies.end() ? nullptr : &it->second.write;
  }

 private:
  struct Planned {
    std::vector<std::uint8_t> recorded;
    DwgProxyWrite write;
  };
  std::unordered_map<std::uint64_t, Planned> m_proxies;
};

}  // namespace zdwg
