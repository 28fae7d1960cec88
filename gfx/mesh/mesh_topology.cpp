// The mesh's topology slots: they lock the buffers read-only, check what the
// caller and the buffers hand in, and run the passes of topology.h.
#include <new>
#include <vector>

#include "gfx/mesh/topology.h"

namespace {

// Unlocks a buffer when it goes.
template <typename Buffer>
struct Unlocker {
  // Null means there is nothing to unlock, as for a vertex lock that was never taken.
  Buffer* buffer = nullptr;
  ~Unlocker() {
    if (buffer) buffer->Unlock();
  }
};

}  // namespace

template <typename Index>
HRESULT MeshObject<Index>::PointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) {
  if (adjacency == nullptr || (options_ & GX_MESH_IB_WRITEONLY)) return D3DERR_INVALIDCALL;
  // A null `pointReps` is passed on as it is. Otherwise every representative must name a vertex
  // below the vertex count.
  if (pointReps) {
    for (DWORD v = 0; v < vertexCount_; ++v)
      if (pointReps[v] >= vertexCount_) return D3DERR_INVALIDCALL;
  }
  MeshFaces faces;
  HRESULT hr = LockCheckedFaces(&faces);
  if (FAILED(hr)) return hr;
  // LockCheckedFaces leaves the index buffer locked, and this releases it on every return.
  Unlocker<IDirect3DIndexBuffer8> indexLock{indexBuffer_.Get()};
  // Positions only choose among several faces on one edge; without them the first is taken.
  MeshPositions positions;
  Unlocker<IDirect3DVertexBuffer8> vertexLock;
  // A failed or refused position lock is not an error; `vertexLock` stays empty and nothing is
  // unlocked.
  if (!(options_ & GX_MESH_VB_WRITEONLY) && SUCCEEDED(LockPositions(&positions))) vertexLock.buffer = vertexBuffer_.Get();
  return AdjacencyFromPointReps(faces, positions, pointReps, adjacency);
}

template <typename Index>
HRESULT MeshObject<Index>::AdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) {
  if (adjacency == nullptr || pointReps == nullptr || (options_ & GX_MESH_IB_WRITEONLY)) return D3DERR_INVALIDCALL;
  // The adjacency is checked before any buffer is locked.
  if (!AdjacencyValid(adjacency, faceCount_)) return D3DERR_INVALIDCALL;
  MeshFaces faces;
  const HRESULT hr = LockCheckedFaces(&faces);
  if (FAILED(hr)) return hr;
  Unlocker<IDirect3DIndexBuffer8> indexLock{indexBuffer_.Get()};
  return PointRepsFromAdjacency(faces, adjacency, pointReps);
}

template <typename Index>
HRESULT MeshObject<Index>::BuildAdjacency(float epsilon, DWORD* adjacency) {
  if (adjacency == nullptr || (options_ & GX_MESH_IB_WRITEONLY)) return D3DERR_INVALIDCALL;
  MeshFaces faces;
  HRESULT hr = LockCheckedFaces(&faces);
  if (FAILED(hr)) return hr;
  Unlocker<IDirect3DIndexBuffer8> indexLock{indexBuffer_.Get()};
  MeshPositions positions;
  // Unlike PointRepsToAdjacency, this call cannot go on without positions: a failure is returned.
  if (FAILED(hr = LockPositions(&positions))) return hr;
  Unlocker<IDirect3DVertexBuffer8> vertexLock{vertexBuffer_.Get()};
  try {
    // This gives one representative per vertex, found by position within `epsilon`. The same pass
    // as PointRepsToAdjacency then builds the adjacency.
    std::vector<DWORD> reps(vertexCount_);
    if (FAILED(hr = PointRepsFromPositions(faces, positions, epsilon, reps.data()))) return hr;
    return AdjacencyFromPointReps(faces, positions, reps.data(), adjacency);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// These explicit instantiations give both index widths these methods' code.
template HRESULT MeshObject<WORD>::PointRepsToAdjacency(const DWORD*, DWORD*);
template HRESULT MeshObject<DWORD>::PointRepsToAdjacency(const DWORD*, DWORD*);
template HRESULT MeshObject<WORD>::AdjacencyToPointReps(const DWORD*, DWORD*);
template HRESULT MeshObject<DWORD>::AdjacencyToPointReps(const DWORD*, DWORD*);
template HRESULT MeshObject<WORD>::BuildAdjacency(float, DWORD*);
template HRESULT MeshObject<DWORD>::BuildAdjacency(float, DWORD*);
