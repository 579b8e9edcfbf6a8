#pragma once
// Where the entities of a display list lie: a packed tree of boxes over its units (an
// entity's group of primitives, or a primitive of its own), so that a redraw finds what
// a view shows without testing everything the list holds.
#include <cstdint>
#include <vector>

class OdGiDisplayList;

class OdGiSpatialIndex {
 public:
  static constexpr std::uint32_t kFanout = 16;
  // Lists smaller than this are not worth an index.
  static constexpr std::size_t kMinPrims = 4096;

  struct Node {
    float box[6];               // min x, y, z, max x, y, z, rounded outward
    std::uint32_t first = 0;    // leaves: into unitStarts; inner nodes: into nodes
    std::uint32_t count = 0;
    std::uint32_t prims = 0;    // primitives of the units below
  };

  // Builds the index of a finished list (the chunks and groups made). Each unit's box
  // holds everything a device may draw of it: arcs count by their whole ellipse, text
  // with room for glyphs standing out of their run.
  void build(const OdGiDisplayList& dl, std::size_t minPrims = kMinPrims);
  bool empty() const { return m_nodes.empty() && m_always.empty(); }
  void clear();

  const std::vector<Node>& nodes() const { return m_nodes; }
  const Node* root() const { return m_nodes.empty() ? nullptr : &m_nodes.back(); }
  bool isLeaf(const Node& n) const { return &n < m_nodes.data() + m_leaves; }
  // First primitive of each unit, in the order of the leaves.
  const std::vector<std::uint32_t>& unitStarts() const { return m_unitStarts; }
  // Units that are drawn whatever the view (endless lines, unbounded or empty boxes).
  const std::vector<std::uint32_t>& always() const { return m_always; }
  // The first unit that starts at or after chunk c (the list's size when none does).
  std::uint32_t firstUnitFromChunk(std::size_t c) const {
    return c < m_chunkUnit.size() ? m_chunkUnit[c] : m_size;
  }
  std::size_t memoryUsage() const;

 private:
  std::vector<Node> m_nodes;  // leaves first, the root last
  std::size_t m_leaves = 0;
  std::vector<std::uint32_t> m_unitStarts;
  std::vector<std::uint32_t> m_always;
  std::vector<std::uint32_t> m_chunkUnit;
  std::uint32_t m_size = 0;
};
