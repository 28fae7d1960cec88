/*
 * Brings a mesh to the model vertex format and measures its bounding sphere, both once the mesh
 * exists.
 */
#include "app/model_mesh.h"

#include "app/placed_model.h"
#include "gfx/mesh/gx_mesh.h"

void EnsureModelFormat(IGxMesh*& mesh, IDirect3DDevice8* device, const DWORD* adjacency) {
  if (mesh->GetVertexFormat() == kModelVertexFormat) return;
  IGxMesh* clone = nullptr;
  if (FAILED(mesh->CloneWithFormat(mesh->GetCreationOptions(), kModelVertexFormat, device, &clone))) return;
  // The old mesh is released only after the clone exists, so a failed clone leaves the original in
  // place.
  mesh->Release();
  mesh = clone;
  // The clone's normals are computed because the source format need not have carried any.
  GxComputeNormals(mesh, adjacency);
}

bool MeshBoundingSphere(IGxMesh* mesh, GxVector3* centre, float* radius) {
  BYTE* vertices = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
  // Positions lead each vertex, so the buffer is read as vectors, and the format gives the library
  // the stride.
  const HRESULT hr = GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(vertices), mesh->GetVertexCount(),
                                             mesh->GetVertexFormat(), centre, radius);
  // Unlocked whatever the computation returned.
  mesh->UnlockVertexBuffer();
  return SUCCEEDED(hr);
}
