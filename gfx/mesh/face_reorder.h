// Face reordering inside attribute ranges: the strip and vertex-cache walks
// over the face nodes (face_nodes.h) with the degree queue.
#pragma once

#include <vector>

#include "gfx/mesh/face_nodes.h"

// Where the walks put the faces they place, position by position (range
// start + i is the i-th face the walk placed in that range): the sorted face
// into `order` and its three vertices into `vertices`, renumbered in order of
// first use through `firstUse` (a slot per vertex, 0xFFFFFFFF until used)
// unless that is null. `order` holds a slot per node, `vertices` three.
struct PlacedFaces {
  DWORD* order;
  DWORD* vertices;
  DWORD* firstUse;
  DWORD usedVertices = 0;

  void Place(DWORD position, DWORD face, const FaceNode& node) {
    order[position] = face;
    DWORD* out = vertices + size_t{position} * 3;
    if (!firstUse) {
      for (DWORD k = 0; k < 3; ++k) out[k] = node.vertex[k];
      return;
    }
    for (DWORD k = 0; k < 3; ++k) {
      DWORD& number = firstUse[node.vertex[k]];
      if (number == 0xFFFFFFFFu) number = usedVertices++;
      out[k] = number;
    }
  }
};

void StripOrder(const FaceNodes& nodes, const std::vector<FaceRange>& ranges, PlacedFaces& placed);
// `vertexCount` bounds the vertex numbers of the nodes.
void VertexCacheOrder(const FaceNodes& nodes, DWORD vertexCount, const std::vector<FaceRange>& ranges,
                      DWORD cacheSize, DWORD magic, PlacedFaces& placed);
