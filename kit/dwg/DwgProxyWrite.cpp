#include "DwgProxyWrite.h"

#include "OdDbEntity.h"
#include "OdDbObjectTypes.h"

namespace zdwg {
namespace {

// The class a proxy stands for: DXF and C++ names; empty when not known.
std::pair<std::string, std::string> classOf(const OdDbEntity& e) {
  if (auto* u = dynamic_cast<const OdDbUnknownEntity*>(&e)) return {u->queryDxfName().toUtf8(), u->queryClassName().toUtf8()};
  if (dynamic_cast<const OdDbProxyEntity*>(&e)) return {};  // its class is the source file's
  const std::string dxf = e.queryDxfName().toUtf8();
  // A class of the database's declares the class record its row gives.
  const OdDbObjectType* t = odDbObjectTypeOf(e);
  if (t && t->record) return {dxf, t->record};
  return {dxf, dxf};
}

}  // namespace

bool DwgProxyPlan::plan(const OdDbObject& obj, const OdDwgWriteOptions& opt, const Declare& declare) {
  const auto* e = dynamic_cast<const OdDbEntity*>(&obj);
  if (!e) return false;
  // Entities of classes the kit does not know draw with the graphics they carry; those it
  // draws itself are recorded as it draws them (graphics stored by another program may
  // differ), with the stored graphics as the fallback.
  Planned p;
  const bool opaque = dynamic_cast<const OdDbUnknownEntity*>(e) || dynamic_cast<const OdDbProxyEntity*>(e);
  if (!opaque && opt.proxyGraphics) p.recorded = opt.proxyGraphics(*e);
  // Graphics of no command (the 8 bytes of their head) draw nothing: such entities are left out.
  if (p.recorded.empty() && e->queryProxyGraphics().size() <= 8) return false;
  auto [dxf, cpp] = classOf(*e);
  if (!dxf.empty() && dxf.find_first_of(" \t\r\n") == std::string::npos) {
    if (cpp.empty()) cpp = dxf;
    p.write.classId = static_cast<int>(declare(dxf, cpp, "ObjectDBX Classes"));
  }
  auto& at = m_proxies[obj.queryHandle().value()] = std::move(p);
  at.write.graphics = at.recorded.empty() ? &e->queryProxyGraphics() : &at.recorded;
  return true;
}

}  // namespace zdwg
