// Face reordering inside attribute ranges: the strip and vertex-cache walks
// over the face nodes (face_nodes.h) with the degree queue.
#pragma once

#include <vector>

#include "gfx/mesh/face_nodes.h"

// Both walks write, per new position, the sorted face placed there into
// `order` and its three vertices into `placed` (range start + i is the i-th
// face the walk placed in that range); both arrays hold a slot per node.
void StripOrder(const FaceNodes& nodes, const std::vector<FaceRange>& ranges, DWORD* order, DWORD* placed);
// `vertexCount` bounds the vertex numbers of the nodes.
void VertexCacheOrder(const FaceNodes& nodes, DWORD vertexCount, const std::vector<FaceRange>& ranges,
                      DWORD cacheSize, DWORD magic, DWORD* order, DWORD* placed);
