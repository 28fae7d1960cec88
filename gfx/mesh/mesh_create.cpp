// Making meshes: the two creation entry points and the object of the right width.
#include <new>

#include "gfx/mesh/mesh_object.h"
#include "gfx/mesh/vertex_layout.h"

namespace {

// A vertex format the mesh can hold: a position that is not pre-transformed,
// no reserved bits, at most eight texture sets.
bool MeshFvfValid(DWORD fvf) {
  // Zero is refused, as are the reserved bits. XYZRHW positions are already transformed, so they
  // are refused too.
  if (fvf == 0 || (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2))) return false;
  if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) return false;
  // The count field can hold up to 15 sets; more than eight are refused.
  return ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) <= 8;
}

template <typename Index>
HRESULT MakeMesh(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device, IGxMesh** mesh) {
  auto* made = new (std::nothrow) MeshObject<Index>(device, options, fvf);
  if (made == nullptr) return E_OUTOFMEMORY;
  // Reserve makes the index and vertex buffers. On failure the half-made object is released and
  // *mesh is not written.
  const HRESULT hr = made->Reserve(faces, vertices);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *mesh = made;
  return S_OK;
}

}  // namespace

bool MeshVertexFormatValid(DWORD fvf) { return MeshFvfValid(fvf); }

HRESULT CreateMeshObject(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                         IGxMesh** mesh) {
  return (options & GX_MESH_32BIT) ? MakeMesh<DWORD>(faces, vertices, options, fvf, device, mesh)
                                   : MakeMesh<WORD>(faces, vertices, options, fvf, device, mesh);
}

HRESULT GxCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                        IGxMesh** mesh) {
  // The mask refuses GX_MESH_VB_SHARE, bit 0x2000 and every bit from 0x20000 up, which includes
  // the optimisation flags. A mesh must also have at least one face and one vertex.
  if ((options & 0xFFFE3000u) || device == nullptr || mesh == nullptr || !MeshFvfValid(fvf) || faces == 0 ||
      vertices == 0)
    return D3DERR_INVALIDCALL;
  if (!(options & GX_MESH_32BIT) && (faces > 0xFFFF || vertices > 0xFFFF)) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  return CreateMeshObject(faces, vertices, options, fvf, device, mesh);
}

HRESULT GxCreateMesh(DWORD faces, DWORD vertices, DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                     IGxMesh** mesh) {
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  // The declaration is reduced to an FVF code, and one with no FVF equivalent is refused.
  const DWORD fvf = DeclarationToFvf(declaration);
  if (fvf == kInvalidDeclaration) return D3DERR_INVALIDCALL;
  return GxCreateMeshFVF(faces, vertices, options, fvf, device, mesh);
}
