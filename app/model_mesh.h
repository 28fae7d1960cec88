// What both mesh wrappers do with their mesh once it exists.
#pragma once

#include "app/platform_api.h"
#include "gfx/math/gx_math.h"

struct IGxMesh;

// Makes sure `mesh` has the model vertex format: otherwise it is replaced by
// a clone in that format with normals computed over `adjacency` (may be
// null). On failure the mesh is left as it was.
void EnsureModelFormat(IGxMesh*& mesh, IDirect3DDevice8* device, const DWORD* adjacency);

// The bounding sphere of the mesh's vertices; false when the vertices
// cannot be read.
bool MeshBoundingSphere(IGxMesh* mesh, GxVector3* centre, float* radius);

// Releases a COM object if it is set, and clears the pointer.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}
