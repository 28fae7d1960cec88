// Models from X files: loaded with their materials and textures, drawn one
// attribute group per material.
#include "app/xfile_model.h"

#include "app/model_mesh.h"
#include "app/scene_texture.h"
#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/gx_xfile_mesh.h"

namespace {
constexpr DWORD kModelMeshOptions = GX_MESH_VB_MANAGED | GX_MESH_IB_MANAGED;
constexpr const char* kCaption = "Varnok";
}  // namespace

int XFileModel::Load(const char* path, IDirect3DDevice8* device) {
  IGxBuffer* materialBuffer = nullptr;
  DWORD count = 0;
  IGxMesh* loaded = nullptr;
  if (FAILED(GxLoadMeshFromX(path, kModelMeshOptions, device, &adjacency, &materialBuffer, &count, &loaded))) {
    // What the loader handed out before it failed is not used.
    ReleaseAndClear(adjacency);
    ReleaseAndClear(materialBuffer);
    ReleaseAndClear(loaded);
    return 0;
  }
  if (!loaded || !materialBuffer) {
    ReleaseAndClear(adjacency);
    ReleaseAndClear(materialBuffer);
    ReleaseAndClear(loaded);
    return 0;
  }
  mesh = loaded;

  // The records' texture names are used as the file writes them; a texture
  // that cannot be loaded leaves its material untextured.
  const auto* records = static_cast<const GxMaterial*>(materialBuffer->GetData());
  materials.resize(count);
  textures.assign(count, nullptr);
  materialCount = count;
  for (DWORD i = 0; i < count; ++i) {
    materials[i] = records[i].MatD3D;
    materials[i].Ambient = materials[i].Diffuse;
    if (records[i].pTextureFilename) LoadSceneTexture(device, records[i].pTextureFilename, &textures[i]);
  }
  materialBuffer->Release();

  MeshBoundingSphere(mesh, &boundCenter, &boundRadius);
  EnsureModelFormat(mesh, device, adjacency ? static_cast<const DWORD*>(adjacency->GetData()) : nullptr);
  return 1;
}

void XFileModel::Draw(IDirect3DDevice8* device, const GxMatrix& transform) {
  const GxMatrix placed = world;
  GxMatrixMultiply(&world, &placed, &transform);
  device->SetTransform(D3DTS_WORLD, &world);
  for (DWORD i = 0; i < materialCount; ++i) {
    if (FAILED(device->SetMaterial(&materials[i])))
      MessageBoxA(nullptr, "マテリアル色の参照に失敗しました。", kCaption, MB_ICONERROR);
    if (FAILED(device->SetTexture(0, textures[i])))
      MessageBoxA(nullptr, "テクスチャを貼ることに失敗しました。", kCaption, MB_ICONERROR);
    if (FAILED(mesh->DrawGroup(i))) MessageBoxA(nullptr, "描画に失敗しました。", kCaption, MB_ICONERROR);
    device->SetTexture(0, nullptr);
  }
}

void XFileModel::Destroy() {
  for (IDirect3DTexture8*& texture : textures) ReleaseAndClear(texture);
  textures.clear();
  materials.clear();
  materialCount = 0;
  ReleaseAndClear(adjacency);
  ReleaseAndClear(mesh);
}
