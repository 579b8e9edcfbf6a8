#pragma once
// Values kept by handle while a file is written, looked up for every object. Drawings
// number their objects from 1 up with few gaps: the handles below a bound the writer sets
// are kept in an array, found without hashing; those above it in a hash map.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zdwg {

template <class T>
class DwgHandleTable {
 public:
  // Array room for handles below `bound`; called before any value is entered.
  void setDenseBound(std::uint64_t bound) {
    m_dense.assign(static_cast<std::size_t>(bound), T{});
    m_present.assign(static_cast<std::size_t>(bound), 0);
  }
  // The value of h, made (T{}) when absent.
  T& operator[](std::uint64_t h) {
    if (h < m_dense.size()) {
      m_count += !m_present[static_cast<std::size_t>(h)];
      m_present[static_cast<std::size_t>(h)] = 1;
      return m_dense[static_cast<std::size_t>(h)];
    }
    return m_sparse[h];
  }
  // The value of h, or null when absent.
  const T* find(std::uint64_t h) const {
    if (h < m_dense.size()) return m_present[static_cast<std::size_t>(h)] ? &m_dense[static_cast<std::size_t>(h)] : nullptr;
    if (m_sparse.empty()) return nullptr;
    auto it = m_sparse.find(h);
    return it == m_sparse.end() ? nullptr : &it->second;
  }
  bool contains(std::uint64_t h) const { return find(h) != nullptr; }
  bool empty() const { return m_count == 0 && m_sparse.empty(); }

 private:
  std::vector<T> m_dense;
  std::vector<std::uint8_t> m_present;
  std::size_t m_count = 0;  // present in the array
  std::unordered_map<std::uint64_t, T> m_sparse;
};

}  // namespace zdwg
