/*
 * Builds the benchmark meshes into plain position arrays and 32-bit index arrays. MakeGrid lays
 * out a flat lattice; MakeSphere lays out rings of a UV sphere between two pole vertices. Both
 * emit vertices and faces in a fixed order, so every run gets the same mesh.
 */
#include "test_meshes.h"

#include <cmath>

PlainMesh MakeGrid(uint32_t n) {
  PlainMesh mesh;
  for (uint32_t y = 0; y <= n; ++y)
    for (uint32_t x = 0; x <= n; ++x) mesh.positions.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      // Take n = 2 and the cell at x = 1, y = 0: a = 1, b = 2, c = 4 and d = 5, giving faces
      // (1,2,4) and (2,5,4).
      const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
    }
  }
  return mesh;
}

PlainMesh MakeSphere(uint32_t slices, uint32_t stacks) {
  PlainMesh mesh;
  const uint32_t s = slices;
  // Vertex 0 is the pole at z = 1. Rings of s vertices follow for i = 1 … stacks−1, and the
  // opposite pole comes last.
  mesh.positions.push_back({0, 0, 1});
  for (uint32_t i = 1; i < stacks; ++i) {
    const float theta = static_cast<float>(i) * 3.1415927f / static_cast<float>(stacks);
    for (uint32_t j = 0; j < s; ++j) {
      const float phi = static_cast<float>(j) * 6.2831855f / static_cast<float>(s);
      mesh.positions.push_back({std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta)});
    }
  }
  mesh.positions.push_back({0, 0, -1});
  auto face = [&](uint32_t a, uint32_t b, uint32_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); };
  for (uint32_t j = 0; j + 1 < s; ++j) face(0, j + 2, j + 1);
  // This closes the cap fan across the ring's seam, from its last vertex back to its first.
  face(0, 1, s);
  // Each band joins ring g to the next ring h with two triangles per slice; the last pair wraps to
  // j = 0.
  for (uint32_t k = 0; k + 2 < stacks; ++k) {
    const uint32_t g = 1 + k * s, h = g + s;
    for (uint32_t j = 0; j + 1 < s; ++j) {
      face(g + j, g + j + 1, h + j);
      face(g + j + 1, h + j + 1, h + j);
    }
    face(g + s - 1, g, h + s - 1);
    face(g, h, h + s - 1);
  }
  // e is the first vertex of the last ring and p is the pole at z = −1. For 240×240, e = 57121 and
  // p = 57361.
  const uint32_t e = s * (stacks - 2) + 1, p = e + s;
  for (uint32_t j = 0; j + 1 < s; ++j) face(e + j, e + j + 1, p);
  face(e + s - 1, e, p);
  return mesh;
}
