#pragma once
// Positions in an ordered list of named things (dictionary entries, table records), by
// name with case folded as OdString::iCompare folds it. Drawings hold tens of thousands
// of names; a lookup must not walk the list.
#include <cstdint>
#include <vector>

#include "OdString.h"

class OdDbNameIndex {
 public:
  OdDbNameIndex() = default;
  // A copy starts empty and stale: the list it was copied with may change under it
  // (snapshots for undo copy whole objects).
  OdDbNameIndex(const OdDbNameIndex&) {}
  OdDbNameIndex& operator=(const OdDbNameIndex&) {
    invalidate();
    return *this;
  }

  // Whether the index describes the list: when not, the owner rebuilds it with reset() and add().
  bool isValid() const { return m_valid; }
  void invalidate() {
    m_slots.clear();
    m_pending.clear();
    m_used = m_covered = 0;
    m_valid = false;
  }
  void reset() {
    invalidate();
    m_valid = true;
  }
  // How many positions from the front of the list have been looked at.
  std::size_t covered() const { return m_covered; }
  void setCovered(std::size_t n) { m_covered = n; }

  void add(const OdString& name, std::size_t pos) { insert(name.iHash(), pos); }
  // Moves the position under the old name for which isIt holds to the new name; false
  // when there is none.
  template <class Pred>
  bool rename(const OdString& from, const OdString& to, Pred&& isIt) {
    Slot* s = findSlot(from.iHash(), isIt);
    if (!s) return false;
    std::size_t pos = s->pos;
    s->pos = kGone;
    insert(to.iHash(), pos);
    return true;
  }
  // Calls fn for each position indexed under the name. Names are kept by their folded
  // hash only, so other names of the same hash come too: fn compares.
  template <class Fn>
  void forEach(const OdString& name, Fn&& fn) const {
    findSlot(name.iHash(), [&](std::size_t pos) {
      fn(pos);
      return false;
    });
  }

  // Positions whose name was not known when they were looked at (a record not read yet).
  std::vector<std::size_t>& pending() { return m_pending; }

 private:
  // Open addressing with linear probing: one probe usually ends a lookup, where a
  // node-based map would chase pointers.
  static constexpr std::size_t kEmpty = ~std::size_t(0), kGone = kEmpty - 1;
  struct Slot {
    std::size_t hash;
    std::size_t pos;
  };
  template <class Pred>
  Slot* findSlot(std::size_t hash, Pred&& stopAt) const {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = const_cast<Slot&>(m_slots[i]);
      if (s.pos == kEmpty) return nullptr;
      if (s.pos != kGone && s.hash == hash && stopAt(s.pos)) return &s;
    }
  }
  void insert(std::size_t hash, std::size_t pos) {
    if ((m_used + 1) * 2 > m_slots.size()) grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].pos != kEmpty) i = (i + 1) & mask;
    m_slots[i] = {hash, pos};
    ++m_used;
  }
  void grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, kEmpty});
    m_used = 0;
    for (const Slot& s : old)
      if (s.pos != kEmpty && s.pos != kGone) insert(s.hash, s.pos);
  }

  std::vector<Slot> m_slots;
  std::size_t m_used = 0;  // slots taken, those of renamed names included
  std::vector<std::size_t> m_pending;
  std::size_t m_covered = 0;
  bool m_valid = false;
};
