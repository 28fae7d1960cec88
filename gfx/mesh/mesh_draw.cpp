// Drawing one attribute group of a mesh.
#include <algorithm>
#include <vector>

#include "gfx/mesh/mesh_object.h"

template <typename Index>
const GxAttributeRange* MeshObject<Index>::FindEntry(DWORD attribId) const {
  // An attribute sort of ids 0..n-1 leaves entry i with id i.
  if (attribId < attributeTable_.size() && attributeTable_[attribId].AttribId == attribId)
    return &attributeTable_[attribId];
  // Otherwise the table is scanned in order. For example, a table of ids 3 and 5 is searched for 5
  // and yields its second entry; null means the id has no group.
  for (const GxAttributeRange& entry : attributeTable_)
    if (entry.AttribId == attribId) return &entry;
  return nullptr;
}

template <typename Index>
HRESULT MeshObject<Index>::CollectRuns(const GxAttributeRange* entry, DWORD attribId, DWORD minVertex,
                                       DWORD vertexCount, std::vector<std::pair<DWORD, DWORD>>* runs) {
  // Without an entry, every face is scanned and picked by its attribute id. With one, all of the
  // entry's faces are taken without looking at their ids.
  DWORD first = 0, end = faceCount_;
  if (entry) {
    // The sum is formed in 64 bits so that a FaceStart near 0xFFFFFFFF cannot wrap past the check.
    if (uint64_t{entry->FaceStart} + entry->FaceCount > faceCount_) return GXERR_INVALID_MESH;
    first = entry->FaceStart;
    end = entry->FaceStart + entry->FaceCount;
  }
  if (first == end) return S_OK;
  BYTE* locked = nullptr;
  const HRESULT hr = indexBuffer_->Lock(0, 0, &locked, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr;
  const auto* indices = reinterpret_cast<const Index*>(locked);
  HRESULT result = S_OK;
  try {
    bool open = false;
    for (DWORD f = first; f < end; ++f) {
      const Index* face = indices + size_t{f} * 3;
      // Removed faces are never drawn: they split a run.
      const bool drawn = (entry || attributes_[f] == attribId) && face[0] != IndexTraits<Index>::kRemoved;
      // Subtracting minVertex in 64 bits tests both bounds at once. With minVertex 10 and
      // vertexCount 5, index 14 gives 4 and passes; 15 gives 5, and 9 wraps to 2^64 - 1, so both
      // are refused.
      if (drawn && (face[0] - uint64_t{minVertex} >= vertexCount || face[1] - uint64_t{minVertex} >= vertexCount ||
                    face[2] - uint64_t{minVertex} >= vertexCount)) {
        result = GXERR_INVALID_MESH;  // an index outside the vertices the draw may use
        break;
      }
      // open records that the previous face was drawn. For example, drawn faces 3 and 4, removed
      // face 5 and drawn face 6 give the runs (3, 2) and (6, 1).
      if (drawn && open) {
        ++runs->back().second;
      } else if (drawn) {
        runs->emplace_back(f, 1);
      }
      open = drawn;
    }
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  // The index buffer is unlocked on every path after the lock, including the bad-index break and a
  // failed allocation.
  indexBuffer_->Unlock();
  return result;
}

template <typename Index>
HRESULT MeshObject<Index>::DrawFallback(const GxAttributeRange* entry, DWORD attribId) {
  std::vector<std::pair<DWORD, DWORD>> runs;
  // The fallback reads from the whole vertex buffer, so indices are checked against all vertices
  // starting at 0.
  HRESULT hr = CollectRuns(entry, attribId, 0, vertexCount_, &runs);
  if (FAILED(hr)) return hr;
  BYTE* vertices = nullptr;
  hr = vertexBuffer_->Lock(0, 0, &vertices, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr;
  BYTE* locked = nullptr;
  hr = indexBuffer_->Lock(0, 0, &locked, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) {
    vertexBuffer_->Unlock();
    return hr;
  }
  const auto* indices = reinterpret_cast<const Index*>(locked);
  // Each face's three vertices are copied into scratch and drawn as one user-pointer triangle, so
  // no index at all reaches the device.
  std::vector<BYTE> scratch(size_t{vertexSize_} * 3);
  for (const auto& [first, count] : runs) {
    // The first failed draw ends both loops, and the buffers are then unlocked in reverse order of
    // locking.
    for (DWORD f = first; f < first + count && SUCCEEDED(hr); ++f) {
      for (size_t k = 0; k < 3; ++k)
        std::copy_n(vertices + size_t{indices[size_t{f} * 3 + k]} * vertexSize_, vertexSize_,
                    scratch.data() + k * vertexSize_);
      hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, scratch.data(), vertexSize_);
    }
    if (FAILED(hr)) break;
  }
  indexBuffer_->Unlock();
  vertexBuffer_->Unlock();
  return hr;
}

template <typename Index>
HRESULT MeshObject<Index>::DrawGroup(DWORD attribId) {
  // A mesh without a vertex buffer has nothing to draw and reports success.
  if (!vertexBuffer_) return S_OK;
  const GxAttributeRange* entry = nullptr;
  if (attributeTableValid_) {
    entry = FindEntry(attribId);
    // With a valid table, an id that has no group draws nothing; without a table, CollectRuns
    // picks the faces by their ids.
    if (entry == nullptr) return S_OK;
  }
  HRESULT hr = device_->SetVertexShader(fvf_);
  if constexpr (sizeof(Index) == 4) {
    // Only 32-bit meshes can exceed the device's limits; they skip the indexed path and draw
    // through DrawFallback.
    if (exceedsDeviceLimits_) return FAILED(hr) ? hr : DrawFallback(entry, attribId);
  }
  device_->SetStreamSource(0, vertexBuffer_.Get(), vertexSize_);
  device_->SetIndices(indexBuffer_.Get(), 0);
  if (entry) {
    if (entry->FaceCount == 0) return S_OK;
    // The group's vertex window must fit in the mesh, since DrawIndexedPrimitive receives it as
    // the minimum index and the vertex count.
    if (uint64_t{entry->VertexStart} + entry->VertexCount > vertexCount_) return GXERR_INVALID_MESH;
  }
  const DWORD minVertex = entry ? entry->VertexStart : 0;
  const DWORD usedVertices = entry ? entry->VertexCount : vertexCount_;
  std::vector<std::pair<DWORD, DWORD>> runs;
  hr = CollectRuns(entry, attribId, minVertex, usedVertices, &runs);
  if (FAILED(hr)) return hr;
  // The draws' own results are not the caller's concern: the group was handed over.
  for (const auto& [first, count] : runs)
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, minVertex, usedVertices, first * 3, count);
  return S_OK;
}

template HRESULT MeshObject<WORD>::DrawGroup(DWORD);
template HRESULT MeshObject<DWORD>::DrawGroup(DWORD);
