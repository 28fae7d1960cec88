// Meshes from X files: every Mesh of the file, placed by the frames around
// it, merged into one mesh with one material list and face adjacency.
#pragma once

#include "d3d8.h"
#include "gfx/gx_common.h"
#include "gfx/mesh/gx_mesh.h"

// One material of a loaded mesh. In the materials buffer the records come
// first, then the texture names they point to.
struct GxMaterial {
  D3DMATERIAL8 MatD3D;
  char* pTextureFilename;  // null when the material has no texture
};

// Loads the X file `filename` (text, binary or compressed). `adjacency`,
// `materials` and `materialCount` may be null. `options` are mesh creation
// options; GX_MESH_32BIT is added where the mesh needs it.
HRESULT GxLoadMeshFromX(const char* filename, DWORD options, IDirect3DDevice8* device, IGxBuffer** adjacency,
                        IGxBuffer** materials, DWORD* materialCount, IGxMesh** mesh);

// The same from an X file held in memory.
HRESULT GxLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice8* device,
                                IGxBuffer** adjacency, IGxBuffer** materials, DWORD* materialCount, IGxMesh** mesh);
