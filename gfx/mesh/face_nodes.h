// The faces as the reorder walks read them: each face's vertices beside its
// local neighbours, built in one pass from the sorted faces and the caller's
// adjacency.
#pragma once

#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/working_memory.h"

// The faces of one attribute range, [first, first + count), in sorted order.
struct FaceRange {
  DWORD first;
  DWORD count;
};

// What the walks read of one face, side by side: they jump between faces in
// whatever order the input holds them, so one face should cost one trip to
// memory, not one per array.
struct FaceNode {
  DWORD vertex[3];
  DWORD neighbour[3];  // local adjacency, 0xFFFFFFFF for none
};

// One node per sorted face. The storage is left uninitialised until built:
// every node is written once, and untouched memory costs nothing.
struct FaceNodes {
  WorkingArray<FaceNode> node;
  DWORD count = 0;

  const FaceNode& operator[](DWORD face) const { return node[face]; }
};

// The caller's adjacency (indexed by face before sorting) seen in the sorted
// order and restricted to each range: a neighbour counts only inside the same
// range, only once per face, and only where it holds the same edge under the
// same two vertex indices, reversed. `sortedToOriginal` and
// `originalToSorted` are both null when sorting moved no face.
struct FaceNodeSource {
  const DWORD* indices;           // three per sorted face
  DWORD faceCount;                // sorted faces
  const DWORD* sortedToOriginal;  // or null
  const DWORD* originalToSorted;  // or null
  const DWORD* adjacency;         // three per face before sorting
};
FaceNodes BuildFaceNodes(const FaceNodeSource& source, const FaceRange* ranges, size_t rangeCount);
