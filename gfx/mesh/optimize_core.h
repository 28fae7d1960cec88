// The optimizer's core on plain arrays: vertex split for the attribute sort,
// compaction, attribute sort, face reordering, and the maps that say what
// moved. The mesh object copies its buffers in and applies the result.
#pragma once

#include <vector>

#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/working_memory.h"

struct OptimizeInput {
  DWORD flags = 0;  // GX_MESHOPT_ bits
  DWORD vertexCount = 0;
  WorkingVector<DWORD> indices;       // three per face; a removed face holds 0xFFFFFFFF first
  const DWORD* attributes = nullptr;  // one per face
  const std::vector<GxAttributeRange>* table = nullptr;  // the valid attribute table, or null
  const DWORD* adjacencyIn = nullptr;
  bool adjacencyOut = false;
  DWORD cacheSize = 0;
  DWORD cacheMagic = 0;
};

struct OptimizeResult {
  WorkingVector<DWORD> indices;      // the new faces
  WorkingVector<DWORD> attributes;   // per new face; empty when they all have `sharedAttribute`
  DWORD sharedAttribute = 0;
  WorkingVector<DWORD> faceRemap;    // per new face, its index before
  WorkingVector<DWORD> vertexRemap;  // per vertex slot (old vertices and duplicates): the source, 0xFFFFFFFF beyond
  DWORD vertexCount = 0;             // vertices after the operation
  bool duplicated = false;
  bool ignoreVerts = false;
  bool sorted = false;
  std::vector<GxAttributeRange> table;
  WorkingVector<DWORD> adjacency;    // when asked for
};

// Runs the whole core; `in.indices` is used as working space. On failure
// nothing has been applied to the mesh the input came from.
HRESULT OptimizeCore(OptimizeInput& in, OptimizeResult* out);
