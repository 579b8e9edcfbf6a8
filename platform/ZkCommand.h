#pragma once
// Commands by numeric id: each command target keeps a map of handlers and update
// handlers; the frame sends a command along view, document, child frame, main frame and
// application until a target handles it.
#include <QString>
#include <functional>
#include <vector>

// The state an update handler gives a command's menu items and buttons.
class ZkCmdUI {
 public:
  explicit ZkCmdUI(unsigned id = 0) : m_nID(id) {}
  void Enable(bool on = true) { m_bEnabled = on; m_bEnableSet = true; }
  void SetCheck(int check = 1) { m_nCheck = check; m_bCheckSet = true; }
  void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); m_bRadio = true; }

  unsigned m_nID;
  bool m_bEnabled = false;
  bool m_bEnableSet = false;
  int m_nCheck = 0;  // 0 clear, 1 checked, 2 indeterminate
  bool m_bCheckSet = false;
  bool m_bRadio = false;
  QString m_strText;
  bool m_bTextSet = false;
};

class ZkCommandTarget {
 public:
  using Handler = std::function<void()>;
  using RangeHandler = std::function<void(unsigned id)>;
  using UpdateHandler = std::function<void(ZkCmdUI*)>;

  virtual ~ZkCommandTarget() = default;

  // Runs this target's handler of id; true when it has one. Derived targets that pass
  // commands on (a view to its document) override and call the base first.
  virtual bool OnCmdMsg(unsigned id);
  // Runs this target's update handler of the command; true when it has one.
  virtual bool OnUpdateCmdMsg(ZkCmdUI* pCmdUI);
  bool HasCommandHandler(unsigned id) const;

 protected:
  // The message map: handlers and update handlers by id or id range.
  void MapCommand(unsigned id, Handler handler);
  void MapCommandRange(unsigned first, unsigned last, RangeHandler handler);
  void MapUpdate(unsigned id, UpdateHandler handler);
  void MapUpdateRange(unsigned first, unsigned last, UpdateHandler handler);

 private:
  struct Entry {
    unsigned first, last;
    RangeHandler handler;
    UpdateHandler update;
  };
  std::vector<Entry> m_commands;
  std::vector<Entry> m_updates;
};

// Routes along a chain of targets (null entries are skipped).
// Execute: the first target with a handler runs it; false when none has one.
bool ZkRouteCommand(const std::vector<ZkCommandTarget*>& route, unsigned id);
// Update: the first target with an update handler decides; without one the command is
// enabled exactly when some target has a handler for it.
ZkCmdUI ZkRouteUpdate(const std::vector<ZkCommandTarget*>& route, unsigned id);
