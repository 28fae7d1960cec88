// Merging a later mesh of the file into the result so far: one vertex format
// for both, B's indices after A's vertices, B's attribute ids after A's
// materials, both adjacencies and both material lists.
#include <cstring>
#include <new>
#include <vector>

#include "gfx/mesh/vertex_layout.h"
#include "gfx/mesh/xfile_mesh_records.h"

namespace xfile_mesh {
namespace {

// Blend weights of a position type: XYZB1 (6) has one, each step of 2 one more.
DWORD BlendWeights(DWORD fvf) {
  // Position types below XYZB1, such as XYZ and XYZRHW, give 0 weights here.
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  return position >= D3DFVF_XYZB1 ? (position - D3DFVF_XYZB1) / 2 + 1 : 0;
}

// The smallest format that holds what either format holds.
DWORD CommonFormat(DWORD a, DWORD b) {
  // Identical formats need no decoding and come back as they are, bit for bit.
  if (a == b) return a;
  const VertexLayout la = DecodeVertexLayout(a), lb = DecodeVertexLayout(b);
  const DWORD weights = BlendWeights(a) > BlendWeights(b) ? BlendWeights(a) : BlendWeights(b);
  // With no weights on either side the position is plain XYZ; two weights give XYZB1 + 2 * 1 =
  // XYZB2.
  DWORD fvf = weights == 0 ? D3DFVF_XYZ : D3DFVF_XYZB1 + 2 * (weights - 1);
  fvf |= (a | b) & (D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  const DWORD sets = la.texCoordCount > lb.texCoordCount ? la.texCoordCount : lb.texCoordCount;
  fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;  // every set two floats
  return fvf;
}

// Replaces `mesh` with a clone only when its options or format differ from the wanted ones, so a
// matching mesh is used as is; on failure `mesh` keeps what it held.
HRESULT CloneIfNeeded(ComPtr<IGxMesh>& mesh, DWORD options, DWORD fvf, IDirect3DDevice8* device) {
  if (mesh->GetCreationOptions() == options && mesh->GetVertexFormat() == fvf) return S_OK;
  ComPtr<IGxMesh> clone;
  if (HRESULT hr = mesh->CloneWithFormat(options, fvf, device, clone.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  mesh = std::move(clone);
  return S_OK;
}

// Sixteen-bit buffers use 0xFFFF as the empty index, widened here to kNoIndex so callers compare
// against one value at either width.
DWORD ReadIndex(const BYTE* indices, bool wide, size_t i) {
  if (wide) return reinterpret_cast<const DWORD*>(indices)[i];
  const WORD v = reinterpret_cast<const WORD*>(indices)[i];
  return v == 0xFFFF ? kNoIndex : v;
}

// Narrowing kNoIndex for a 16-bit target gives 0xFFFF, the 16-bit empty index, so the marker
// survives either width; MergeMeshes switches to 32-bit above 0xFFFE vertices, so other values
// fit.
void WriteIndex(BYTE* indices, bool wide, size_t i, DWORD v) {
  if (wide) {
    reinterpret_cast<DWORD*>(indices)[i] = v;
  } else {
    reinterpret_cast<WORD*>(indices)[i] = static_cast<WORD>(v);
  }
}

// Copies one source mesh into the merged one at the given face and vertex start.
HRESULT CopyInto(IGxMesh* source, IGxMesh* target, DWORD firstFace, DWORD firstVertex, DWORD attributeOffset,
                 DWORD vertexSize) {
  // Each side's index width is read from its own options, so source and target may differ.
  const bool sourceWide = (source->GetCreationOptions() & GX_MESH_32BIT) != 0;
  const bool targetWide = (target->GetCreationOptions() & GX_MESH_32BIT) != 0;
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  // Each stage locks source then target and unlocks both before checking the result, so a failed
  // target lock still leaves the source unlocked.
  if (HRESULT hr = source->LockVertexBuffer(D3DLOCK_READONLY, &from); FAILED(hr)) return hr;
  HRESULT hr = target->LockVertexBuffer(0, &to);
  if (SUCCEEDED(hr)) {
    // Vertices are copied as raw bytes, so both meshes must share `vertexSize`; MergeMeshes clones
    // both to the common format first. With firstVertex 100 and 32-byte vertices, B's vertices
    // start at byte 3200.
    std::memcpy(to + size_t{firstVertex} * vertexSize, from, size_t{source->GetVertexCount()} * vertexSize);
    target->UnlockVertexBuffer();
  }
  source->UnlockVertexBuffer();
  if (FAILED(hr)) return hr;

  if (FAILED(hr = source->LockIndexBuffer(D3DLOCK_READONLY, &from))) return hr;
  hr = target->LockIndexBuffer(0, &to);
  if (SUCCEEDED(hr)) {
    const size_t count = size_t{source->GetFaceCount()} * 3;
    for (size_t i = 0; i < count; ++i) {
      const DWORD v = ReadIndex(from, sourceWide, i);
      // Each index is shifted by firstVertex so it still names the same vertex in the merged
      // buffer, and empty indices stay empty: B's index 5 with A holding 100 vertices becomes 105.
      WriteIndex(to, targetWide, size_t{firstFace} * 3 + i, v == kNoIndex ? kNoIndex : v + firstVertex);
    }
    target->UnlockIndexBuffer();
  }
  source->UnlockIndexBuffer();
  if (FAILED(hr)) return hr;

  DWORD* fromIds = nullptr;
  DWORD* toIds = nullptr;
  if (FAILED(hr = source->LockAttributeBuffer(D3DLOCK_READONLY, &fromIds))) return hr;
  hr = target->LockAttributeBuffer(0, &toIds);
  if (SUCCEEDED(hr)) {
    // Attribute ids are offset by A's material count, matching a material list in which B's
    // materials follow A's.
    for (DWORD f = 0; f < source->GetFaceCount(); ++f) toIds[firstFace + f] = fromIds[f] + attributeOffset;
    target->UnlockAttributeBuffer();
  }
  source->UnlockAttributeBuffer();
  return hr;
}

// A mesh without an adjacency buffer gets kNoIndex for every edge; neighbour face numbers are
// shifted by firstFace just as vertex indices are shifted in CopyInto.
void CopyAdjacency(IGxBuffer* adjacency, DWORD faces, DWORD firstFace, DWORD* out) {
  const DWORD* from = adjacency != nullptr ? static_cast<const DWORD*>(adjacency->GetData()) : nullptr;
  for (size_t i = 0; i < size_t{faces} * 3; ++i) {
    const DWORD n = from != nullptr ? from[i] : kNoIndex;
    out[size_t{firstFace} * 3 + i] = n == kNoIndex ? kNoIndex : n + firstFace;
  }
}

}  // namespace

HRESULT MergeMeshes(LoadedMesh& a, LoadedMesh& b, IDirect3DDevice8* device) {
  // Counts are summed in 64 bits so the limit check below cannot itself overflow.
  const uint64_t faces = uint64_t{a.mesh->GetFaceCount()} + b.mesh->GetFaceCount();
  const uint64_t vertices = uint64_t{a.mesh->GetVertexCount()} + b.mesh->GetVertexCount();
  // 0xFFFFFFFF is kNoIndex, so neither count may reach it.
  if (faces >= 0xFFFFFFFFu || vertices >= 0xFFFFFFFFu) return E_OUTOFMEMORY;
  DWORD options = a.mesh->GetCreationOptions();
  // A's options are kept, and 32-bit indices are switched on when either count exceeds 0xFFFE,
  // which keeps 0xFFFF free as the 16-bit empty index, or when B already uses them.
  if (faces > 0xFFFE || vertices > 0xFFFE || (b.mesh->GetCreationOptions() & GX_MESH_32BIT)) options |= GX_MESH_32BIT;
  const DWORD fvf = CommonFormat(a.mesh->GetVertexFormat(), b.mesh->GetVertexFormat());
  // Local references are cloned rather than a and b themselves, so on any failure below both
  // inputs are left as they were.
  ComPtr<IGxMesh> meshA = a.mesh, meshB = b.mesh;
  if (HRESULT hr = CloneIfNeeded(meshA, options, fvf, device); FAILED(hr)) return hr;
  if (HRESULT hr = CloneIfNeeded(meshB, options, fvf, device); FAILED(hr)) return hr;

  LoadedMesh merged;
  if (HRESULT hr = GxCreateMeshFVF(static_cast<DWORD>(faces), static_cast<DWORD>(vertices), options, fvf, device,
                                   merged.mesh.ReleaseAndGetAddressOf());
      FAILED(hr)) {
    return hr;
  }
  const DWORD vertexSize = DecodeVertexLayout(fvf).vertexSize;
  const DWORD facesA = meshA->GetFaceCount(), facesB = meshB->GetFaceCount();
  // A fills faces and vertices from 0 with its attribute ids unchanged; B follows at A's face and
  // vertex counts.
  if (HRESULT hr = CopyInto(meshA.Get(), merged.mesh.Get(), 0, 0, 0, vertexSize); FAILED(hr)) return hr;
  if (HRESULT hr = CopyInto(meshB.Get(), merged.mesh.Get(), facesA, meshA->GetVertexCount(), a.materialCount, vertexSize);
      FAILED(hr)) {
    return hr;
  }
  // Twelve bytes per face: three DWORD neighbours.
  if (HRESULT hr = GxCreateBuffer(static_cast<DWORD>(faces * 12), merged.adjacency.ReleaseAndGetAddressOf()); FAILED(hr)) {
    return hr;
  }
  auto* adjacency = static_cast<DWORD*>(merged.adjacency->GetData());
  CopyAdjacency(a.adjacency.Get(), facesA, 0, adjacency);
  CopyAdjacency(b.adjacency.Get(), facesB, facesA, adjacency);

  // When one side has no materials, the other side's buffer is shared rather than copied; a new
  // concatenated buffer is made only when both have some.
  if (a.materialCount == 0) {
    merged.materials = b.materials;
  } else if (b.materialCount == 0) {
    merged.materials = a.materials;
  } else if (HRESULT hr = ConcatenateMaterials(a.materials.Get(), a.materialCount, b.materials.Get(), b.materialCount,
                                               &merged.materials);
             FAILED(hr)) {
    return hr;
  }
  merged.materialCount = a.materialCount + b.materialCount;
  // `a` is overwritten only here, so a failed merge leaves it intact; `b` is left as passed.
  a = std::move(merged);
  return S_OK;
}

}  // namespace xfile_mesh
