// The benchmark meshes as plain arrays: a square grid and a UV sphere, both
// too large for 16-bit indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PlainMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<uint32_t> indices;  // three per face
  size_t FaceCount() const { return indices.size() / 3; }
};

// n x n cells of two triangles over (n + 1)^2 vertices in z = 0.
PlainMesh MakeGrid(uint32_t n);
// A closed UV sphere of `slices` x `stacks` with the sphere builder's vertex
// and face order (poles on z).
PlainMesh MakeSphere(uint32_t slices, uint32_t stacks);
