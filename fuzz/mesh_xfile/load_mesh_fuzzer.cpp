// Fuzz target for GxLoadMeshFromX over a whole X file in memory (text, binary
// or compressed, as its header says). A loaded mesh is checked: every index
// below the vertex count, every attribute id below the material count, every
// texture name inside the materials buffer.
#include <cstdint>
#include <cstring>

#include "d3d8.h"
#include "gfx/mesh/gx_xfile_mesh.h"

namespace {

IDirect3DDevice8* Device() {
  static IDirect3DDevice8* device = [] {
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice8* made = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
    d3d->Release();  // the device keeps it alive
    return made;
  }();
  return device;
}

void Check(IGxMesh* mesh, IGxBuffer* adjacency, IGxBuffer* materials, DWORD materialCount) {
  const DWORD faces = mesh->GetFaceCount(), vertices = mesh->GetVertexCount();
  const bool wide = (mesh->GetCreationOptions() & GX_MESH_32BIT) != 0;
  BYTE* indices = nullptr;
  if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
    for (size_t i = 0; i < size_t{faces} * 3; ++i) {
      const DWORD v = wide ? reinterpret_cast<DWORD*>(indices)[i] : reinterpret_cast<WORD*>(indices)[i];
      if (v >= vertices) __builtin_trap();
    }
    mesh->UnlockIndexBuffer();
  }
  DWORD* ids = nullptr;
  if (SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids))) {
    for (DWORD f = 0; f < faces; ++f) {
      if (ids[f] >= materialCount) __builtin_trap();
    }
    mesh->UnlockAttributeBuffer();
  }
  if (adjacency->GetSize() != faces * 12) __builtin_trap();
  const auto* records = static_cast<const GxMaterial*>(materials->GetData());
  const char* begin = static_cast<const char*>(materials->GetData());
  const char* end = begin + materials->GetSize();
  for (DWORD m = 0; m < materialCount; ++m) {
    const char* name = records[m].pTextureFilename;
    if (name == nullptr) continue;
    if (name < begin || name >= end || std::memchr(name, 0, static_cast<size_t>(end - name)) == nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice8* device = Device();
  if (device == nullptr) return 0;
  IGxMesh* mesh = nullptr;
  IGxBuffer* adjacency = nullptr;
  IGxBuffer* materials = nullptr;
  DWORD count = 0;
  if (SUCCEEDED(GxLoadMeshFromXInMemory(data, static_cast<DWORD>(size), GX_MESH_MANAGED, device, &adjacency, &materials,
                                        &count, &mesh))) {
    Check(mesh, adjacency, materials, count);
    mesh->Release();
    adjacency->Release();
    materials->Release();
  } else if (mesh != nullptr || adjacency != nullptr || materials != nullptr) {
    __builtin_trap();  // a failed load hands out nothing
  }
  return 0;
}
