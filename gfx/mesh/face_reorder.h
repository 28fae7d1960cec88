// Face reordering inside attribute ranges: the local adjacency, the queue of
// faces by degree, and the strip and vertex-cache orders built on them.
#pragma once

#include <vector>

#include "gfx/mesh/gx_mesh.h"

// The faces of one attribute range, [first, first + count), in sorted order.
struct FaceRange {
  DWORD first;
  DWORD count;
};

// The caller's adjacency (indexed by original face) seen in the sorted order
// and restricted to each range: a neighbour counts only inside the same
// range, only once per face, and only where it holds the same edge under the
// same two vertex indices, reversed.
std::vector<DWORD> LocalAdjacency(const std::vector<DWORD>& indices, const std::vector<DWORD>& sortedToOriginal,
                                  const std::vector<DWORD>& originalToSorted, const DWORD* adjacency,
                                  const std::vector<FaceRange>& ranges);

// The sorted faces in their new order: entry range start + i is the i-th face
// the walk placed in that range.
std::vector<DWORD> StripOrder(const std::vector<DWORD>& local, const std::vector<FaceRange>& ranges);
// `vertexCount` bounds the vertex numbers in `indices`; `placedIndices`
// receives the faces' vertices in the new order.
std::vector<DWORD> VertexCacheOrder(const std::vector<DWORD>& indices, DWORD vertexCount,
                                    const std::vector<DWORD>& local, const std::vector<FaceRange>& ranges,
                                    DWORD cacheSize, DWORD magic, std::vector<DWORD>* placedIndices);
