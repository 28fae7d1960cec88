// The globe's sphere: built, given texture coordinates, drawn and freed.
#include <cstring>

#include "app/globe_model.h"
#include "app/model_mesh.h"
#include "gfx/mesh/gx_mesh.h"

namespace {

struct ModelVertex {  // the model vertex format
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(ModelVertex) == 32);

}  // namespace

void GlobeModel::Build(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks) {
  if (FAILED(GxCreateSphere(device, radius, slices, stacks, &mesh, nullptr))) {
    mesh = nullptr;
    return;
  }
  EnsureModelFormat(mesh, device, nullptr);
  if (mesh->GetVertexFormat() != kModelVertexFormat) {
    // Without texture coordinates the globe cannot be drawn as the frame
    // expects; it stays out of the picture like a failed sphere.
    ReleaseAndClear(mesh);
    return;
  }
  MeshBoundingSphere(mesh, &boundCenter, &boundRadius);

  // u runs around the z axis from +y, v from the +z pole to the -z pole.
  BYTE* data = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, &data))) return;
  const DWORD count = mesh->GetVertexCount();
  for (DWORD i = 0; i < count; ++i) {
    ModelVertex vertex;
    std::memcpy(&vertex, data + i * sizeof(ModelVertex), sizeof vertex);
    GlobeTextureCoordinates(radius, pi, vertex.x, vertex.y, vertex.z, &vertex.u, &vertex.v);
    std::memcpy(data + i * sizeof(ModelVertex), &vertex, sizeof vertex);
  }
  mesh->UnlockVertexBuffer();
}

void GlobeModel::Draw(IDirect3DDevice8* device, const GxMatrix& transform) {
  const GxMatrix placed = world;
  GxMatrixMultiply(&world, &placed, &transform);
  device->SetTransform(D3DTS_WORLD, &world);
  if (texture) device->SetTexture(0, texture);
  device->SetMaterial(&material);
  if (mesh) mesh->DrawGroup(0);
  device->SetTexture(0, nullptr);
}

// The texture goes whether or not the sphere was built, so that a globe
// without a mesh does not keep its texture alive.
void GlobeModel::Destroy() {
  ReleaseAndClear(texture);
  ReleaseAndClear(mesh);
  ReleaseAndClear(adjacency);
}
