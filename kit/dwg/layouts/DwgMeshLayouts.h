#pragma once
// Stored layout of the subdivision mesh (class MESH): its settings, then the control
// mesh's vertices, face list, edges and creases, each after its count.
#include "DwgFiler.h"
#include "OdDbEntity.h"

namespace zdwg {

template <class F>
void layout(F& f, OdDbSubDMesh& m) {
  f.BS(DWG_P(m, MeshVersion));
  f.B(DWG_PB(m, BlendCrease));
  f.BL(DWG_P(m, SubDivisionLevel));
  std::vector<OdGePoint3d> vertices = m.queryVertices();
  layoutCountedList(f, vertices, 6, [&](OdGePoint3d& p) { f.P3BD(p); });
  std::vector<std::int32_t> faces = m.queryFaceList();
  layoutCountedList(f, faces, 2, [&](std::int32_t& i) { f.BL(i); });
  // Edges as pairs of vertex indices.
  std::vector<std::int32_t> pairs = m.queryEdgeList();
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) edges.emplace_back(pairs[i], pairs[i + 1]);
  layoutCountedList(f, edges, 4, [&](std::pair<std::int32_t, std::int32_t>& e) {
    f.BL(e.first);
    f.BL(e.second);
  });
  std::vector<double> creases = m.queryCreases();
  layoutCountedList(f, creases, 2, [&](double& c) { f.BD(c); });
  if constexpr (F::kReading) {
    pairs.clear();
    for (auto& [a, b] : edges) {
      pairs.push_back(a);
      pairs.push_back(b);
    }
    m.changeVertices(std::move(vertices));
    m.changeFaceList(std::move(faces));
    m.changeEdgeList(std::move(pairs));
    m.changeCreases(std::move(creases));
  }
}

}  // namespace zdwg
