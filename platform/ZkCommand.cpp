#include "ZkCommand.h"

bool ZkCommandTarget::OnCmdMsg(unsigned id) {
  for (const Entry& e : m_commands)
    if (id >= e.first && id <= e.last) {
      // A copy: the handler may change this target's map or destroy the target.
      RangeHandler h = e.handler;
      h(id);
      return true;
    }
  return false;
}

bool ZkCommandTarget::OnUpdateCmdMsg(ZkCmdUI* pCmdUI) {
  for (const Entry& e : m_updates)
    if (pCmdUI->m_nID >= e.first && pCmdUI->m_nID <= e.last) {
      // A handler that leaves the enabled state alone leaves the command enabled.
      pCmdUI->m_bEnabled = true;
      UpdateHandler u = e.update;
      u(pCmdUI);
      return true;
    }
  return false;
}

bool ZkCommandTarget::HasCommandHandler(unsigned id) const {
  for (const Entry& e : m_commands)
    if (id >= e.first && id <= e.last) return true;
  return false;
}

void ZkCommandTarget::MapCommand(unsigned id, Handler handler) {
  m_commands.push_back({id, id, [h = std::move(handler)](unsigned) { h(); }, {}});
}
void ZkCommandTarget::MapCommandRange(unsigned first, unsigned last, RangeHandler handler) {
  m_commands.push_back({first, last, std::move(handler), {}});
}
void ZkCommandTarget::MapUpdate(unsigned id, UpdateHandler handler) { m_updates.push_back({id, id, {}, std::move(handler)}); }
void ZkCommandTarget::MapUpdateRange(unsigned first, unsigned last, UpdateHandler handler) {
  m_updates.push_back({first, last, {}, std::move(handler)});
}

bool ZkRouteCommand(const std::vector<ZkCommandTarget*>& route, unsigned id) {
  for (ZkCommandTarget* t : route)
    if (t && t->OnCmdMsg(id)) return true;
  return false;
}

ZkCmdUI ZkRouteUpdate(const std::vector<ZkCommandTarget*>& route, unsigned id) {
  ZkCmdUI ui(id);
  bool updated = false;
  for (ZkCommandTarget* t : route)
    if (t && t->OnUpdateCmdMsg(&ui)) {
      updated = true;
      break;
    }
  // An update rule that left the enabled state alone (only a check mark or a text) keeps
  // the command enabled while some target handles it.
  if (updated && ui.m_bEnableSet) return ui;
  for (ZkCommandTarget* t : route)
    if (t && t->HasCommandHandler(id)) {
      ui.m_bEnabled = true;
      return ui;
    }
  ui.m_bEnabled = false;
  return ui;
}
