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
    for (DWORD k = 0; k < 3; ++k) {
      DWORD v = node.vertex[k];
      if (firstUse) {
        if (firstUse[v] == 0xFFFFFFFFu) firstUse[v] = usedVertices++;
        v = firstUse[v];
      }
      out[k] = v;
    }
  }
};

void StripOrder(const FaceNodes& nodes, const std::vector<FaceRange>& ranges, PlacedFaces& placed);
// `vertexCount` bounds the vertex numbers of the nodes.
void VertexCacheOrder(const FaceNodes& nodes, DWORD vertexCount, const std::vector<FaceRange>& ranges,
                      DWORD cacheSize, DWORD magic, PlacedFaces& placed);
