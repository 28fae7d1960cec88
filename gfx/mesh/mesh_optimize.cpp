// Optimize and OptimizeInPlace: the mesh's buffers go through the optimizer's
// core (optimize_core.h) and the result is written back.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "gfx/mesh/buffer_object.h"
#include "gfx/mesh/mesh_object.h"
#include "gfx/mesh/optimize_core.h"
#include "gfx/mesh/working_memory.h"

namespace {

// Unlocks a buffer when it goes.
template <typename Buffer>
struct Unlocker {
  // Null until a lock has succeeded, so the destructor unlocks only a buffer this code locked;
  // each user sets it right after its Lock call returns success.
  Buffer* buffer = nullptr;
  ~Unlocker() {
    if (buffer) buffer->Unlock();
  }
};

// Puts element from[i] at position i for every i, in place, following the
// cycles of the permutation with one byte per element to mark finished
// positions. `copy(to, from)` moves one element's bytes.
template <typename Copy>
void FollowCycles(BYTE* data, size_t elementSize, const DWORD* from, size_t count, Copy copy) {
  // `done` marks positions already written and `held` keeps the bytes of each cycle's first
  // position, which are overwritten first. `from` must be a permutation of 0..count-1. For
  // example, from = {1,2,0} gives data[0]=old[1], data[1]=old[2], data[2]=held, which is old[0].
  WorkingVector<BYTE> done(count, 0);
  std::vector<BYTE> held(elementSize);
  for (size_t start = 0; start < count; ++start) {
    // Fixed points and positions already filled by an earlier cycle are skipped, so each element
    // moves once.
    if (done[start] || from[start] == start) continue;
    copy(held.data(), data + start * elementSize);
    size_t at = start;
    for (;;) {
      done[at] = 1;
      const size_t source = from[at];
      // The walk has come back to the cycle's first position, whose original bytes now exist only
      // in `held`.
      if (source == start) {
        copy(data + at * elementSize, held.data());
        break;
      }
      copy(data + at * elementSize, data + source * elementSize);
      at = source;
    }
  }
}

// Moves element remap[i] to position i for i < newCount, in place; elements
// no one asks for end up beyond newCount.
void PermuteInPlace(BYTE* data, size_t elementSize, size_t count, const DWORD* remap, size_t newCount) {
  // A full permutation: the wanted elements first, then the rest in order.
  // When every element is wanted the remap is one already.
  WorkingVector<DWORD> completed;
  // When every element is wanted, `remap` is used directly and must already be a full permutation.
  const DWORD* from = remap;
  if (newCount < count) {
    completed.resize(count);
    WorkingVector<BYTE> taken(count, 0);
    // The first `newCount` remap entries must be distinct. Example: count 4, remap {3,1}: taken is
    // {0,1,0,1}, so completed is {3,1,0,2}.
    for (size_t i = 0; i < newCount; ++i) {
      completed[i] = remap[i];
      taken[remap[i]] = 1;
    }
    size_t next = newCount;
    for (size_t v = 0; v < count; ++v)
      if (!taken[v]) completed[next++] = static_cast<DWORD>(v);
    from = completed.data();
  }
  if (elementSize % 4 == 0) {
    // Vertices are whole 32-bit words (every FVF component is): a short word
    // loop instead of a call to memcpy per vertex.
    const size_t words = elementSize / 4;
    FollowCycles(data, elementSize, from, count, [words](BYTE* to, const BYTE* source) {
      for (size_t w = 0; w < words; ++w) std::memcpy(to + w * 4, source + w * 4, 4);
    });
  } else {
    FollowCycles(data, elementSize, from, count,
                 [elementSize](BYTE* to, const BYTE* source) { std::memcpy(to, source, elementSize); });
  }
}

}  // namespace

// This rewrites the vertices so that new vertex i holds old vertex remap[i]. It uses an in-place
// permutation when it can, and otherwise copies the source out, calls Reserve and gathers into
// this mesh's buffer.
template <typename Index>
HRESULT MeshObject<Index>::ApplyVertexData(const DWORD* remap, DWORD newCount, bool duplicated,
                                           IDirect3DVertexBuffer8* source) {
  // No vertices are kept, so only the count changes and the buffer's bytes stay as they were.
  if (newCount == 0) {
    vertexCount_ = 0;
    return S_OK;
  }
  // Duplicates need more vertices than the old ones, which a permutation cannot make. Only a
  // duplicate-free remap over this mesh's own buffer is permuted in place.
  if (!duplicated && vertexBuffer_ && source == vertexBuffer_.Get()) {
    BYTE* data = nullptr;
    const HRESULT hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) return hr;
    // This permutes across the old count, so the vertices no one asks for end up beyond
    // `newCount`.
    PermuteInPlace(data, vertexSize_, vertexCount_, remap, newCount);
    vertexBuffer_->Unlock();
    vertexCount_ = newCount;
    return S_OK;
  }
  if (source == nullptr) return D3DERR_INVALIDCALL;
  // The source may be this mesh's own buffer: read it out before writing.
  WorkingVector<BYTE> old;
  {
    BYTE* data = nullptr;
    const HRESULT hr = source->Lock(0, 0, &data, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) return hr;
    Unlocker<IDirect3DVertexBuffer8> unlock{source};
    D3DVERTEXBUFFER_DESC desc{};
    source->GetDesc(&desc);
    // This copies the whole buffer as its description sizes it, not just the used vertices.
    old.assign(data, data + desc.Size);
  }
  // Reserve sets the vertex count to `newCount` and may put a larger buffer in place of
  // `vertexBuffer_`.
  HRESULT hr = Reserve(faceCount_, newCount);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  if (FAILED(hr = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK))) return hr;
  for (size_t i = 0; i < newCount; ++i) {
    const size_t from = size_t{remap[i]} * vertexSize_;
    // A remap entry that points past the copied bytes is skipped, and that slot keeps whatever
    // bytes it had.
    if (from + vertexSize_ <= old.size()) std::memcpy(data + i * vertexSize_, old.data() + from, vertexSize_);
  }
  vertexBuffer_->Unlock();
  return S_OK;
}

// This runs the core on a widened copy of the indices and then writes its result into this mesh.
// Every call that can fail runs before the first write.
template <typename Index>
HRESULT MeshObject<Index>::RunOptimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                       IGxBuffer** vertexRemap, IDirect3DVertexBuffer8* source) {
  // A mesh with no index buffer yields GXERR_EMPTY_MESH only when it has no faces.
  if (!indexBuffer_) return faceCount_ == 0 ? GXERR_EMPTY_MESH : D3DERR_INVALIDCALL;
  BYTE* locked = nullptr;
  HRESULT hr = indexBuffer_->Lock(0, 0, &locked, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr;
  // The index buffer stays locked until return, through every early return and the bad_alloc path
  // too.
  Unlocker<IDirect3DIndexBuffer8> unlock{indexBuffer_.Get()};
  auto* indices = reinterpret_cast<Index*>(locked);
  try {
    OptimizeInput in;
    in.flags = flags;
    in.vertexCount = vertexCount_;
    // 16-bit indices are widened, and their 0xFFFF removed marker becomes 0xFFFFFFFF, the marker
    // the core tests for.
    if constexpr (sizeof(Index) == 4) {
      in.indices.assign(indices, indices + size_t{faceCount_} * 3);
    } else {
      in.indices.resize(size_t{faceCount_} * 3);
      for (size_t i = 0; i < in.indices.size(); ++i)
        in.indices[i] = indices[i] == IndexTraits<Index>::kRemoved ? 0xFFFFFFFFu : indices[i];
    }
    in.attributes = attributes_.data();
    // The table goes to the core only while it is valid. With IGNOREVERTS the core keeps that
    // table's ids and vertex ranges.
    in.table = attributeTableValid_ ? &attributeTable_ : nullptr;
    in.adjacencyIn = adjacencyIn;
    in.adjacencyOut = adjacencyOut != nullptr;
    in.cacheSize = vertexCacheSize_;
    in.cacheMagic = vertexCacheMagic_;
    OptimizeResult out;
    // A failing core changes only `in`'s copy of the indices, so the mesh is untouched.
    if (FAILED(hr = OptimizeCore(in, &out))) return hr;

    const DWORD keptFaces = static_cast<DWORD>(out.faceRemap.size());
    // Every way to fail comes before the mesh changes.
    ComPtr<IGxBuffer> remapBuffer;
    if (vertexRemap) {
      if (FAILED(hr = GxCreateBuffer(static_cast<DWORD>(out.vertexRemap.size() * sizeof(DWORD)),
                                     remapBuffer.ReleaseAndGetAddressOf())))
        return hr;
      std::memcpy(remapBuffer->GetData(), out.vertexRemap.data(), out.vertexRemap.size() * sizeof(DWORD));
    }
    // Vertices stay where they are with IGNOREVERTS, but a new mesh that does
    // not share the source's buffer has none yet: it gets them as they are.
    const bool moveVertices = !out.ignoreVerts || !vertexBuffer_;
    // A buffer shared with another mesh is never rewritten, because that mesh's indices still name
    // its vertices.
    if (moveVertices && !vertexBufferShared_ &&
        FAILED(hr = ApplyVertexData(out.vertexRemap.data(), out.vertexCount, out.duplicated, source)))
      return hr;

    // Only the kept faces' indices are written; index slots beyond them keep their old values.
    if constexpr (sizeof(Index) == 4) {
      std::copy(out.indices.begin(), out.indices.end(), indices);
    } else {
      for (size_t i = 0; i < out.indices.size(); ++i) indices[i] = static_cast<Index>(out.indices[i]);
    }
    if (out.attributes.empty())
      std::fill_n(attributes_.begin(), keptFaces, out.sharedAttribute);
    else
      std::copy(out.attributes.begin(), out.attributes.end(), attributes_.begin());
    // This is any change in face count, vertex count or duplication. The old table is kept only
    // when none of these happened and no sort ran.
    const bool moved = keptFaces != faceCount_ || out.vertexCount != vertexCount_ || out.duplicated;
    faceCount_ = keptFaces;
    // With IGNOREVERTS the vertices keep their numbers, so the vertex count stays.
    if (!out.ignoreVerts) vertexCount_ = out.vertexCount;
    if (out.sorted) {
      attributeTable_ = std::move(out.table);
      attributeTableValid_ = true;
    } else if (moved) {
      // Faces moved without a sort: the old ranges no longer hold.
      attributeTable_.clear();
      attributeTableValid_ = false;
    }
    // The face remap has one entry per kept face, each naming that face's index before the call.
    if (faceRemap) std::copy(out.faceRemap.begin(), out.faceRemap.end(), faceRemap);
    if (adjacencyOut) std::copy(out.adjacency.begin(), out.adjacency.end(), adjacencyOut);
    // The remap buffer reaches the caller only once the call has succeeded; on any earlier return
    // the ComPtr releases it.
    if (vertexRemap) *vertexRemap = remapBuffer.Detach();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::OptimizeInPlace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                           DWORD* faceRemap, IGxBuffer** vertexRemap) {
  // Flags outside the accepted mask, or a mesh with a write-only buffer, are refused before
  // anything is locked.
  if ((flags & 0xE0FFEFFFu) || (options_ & (GX_MESH_IB_WRITEONLY | GX_MESH_VB_WRITEONLY))) return D3DERR_INVALIDCALL;
  // A shared vertex buffer must keep its vertex numbers for the other mesh, so the vertices are
  // not moved.
  if (vertexBufferShared_) flags |= GX_MESHOPT_IGNOREVERTS;
  return RunOptimize(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap, vertexBuffer_.Get());
}

template <typename Index>
HRESULT MeshObject<Index>::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    IGxBuffer** vertexRemap, IGxMesh** optMesh) {
  if (optMesh == nullptr || (flags & 0xE0FE2000u) || (flags & (GX_MESH_32BIT | GX_MESH_IB_WRITEONLY)) ||
      (options_ & (GX_MESH_IB_WRITEONLY | GX_MESH_VB_WRITEONLY)))
    return D3DERR_INVALIDCALL;
  DWORD options = 0;
  DWORD optimizeFlags = flags & 0xFFFE3000u;
  // When flags carry bits of this mask, they make the new mesh's options together with this mesh's
  // 32-bit bit. Otherwise this mesh's options are kept, with VB_SHARE following SHAREVB.
  if (flags & 0x1CFFFu) {
    options = (flags & 0x1DFFFu) | (options_ & GX_MESH_32BIT);
  } else {
    options = (flags & GX_MESHOPT_SHAREVB) ? (options_ | GX_MESH_VB_SHARE) : (options_ & ~GX_MESH_VB_SHARE);
  }
  const bool share = options & GX_MESH_VB_SHARE;
  // The clone has this mesh's index width. `result` takes the construction reference, so every
  // early return releases the clone.
  auto* made = new (std::nothrow) MeshObject<Index>(device_.Get(), options, fvf_);
  if (made == nullptr) return E_OUTOFMEMORY;
  ComPtr<IGxMesh> result(made);
  if (share) made->MarkVertexBufferShared();
  // A sharing clone reserves this mesh's vertex count; any other clone reserves no vertices and
  // gets them when RunOptimize calls ApplyVertexData.
  HRESULT hr = made->Reserve(faceCount_, share ? vertexCount_ : 0);
  if (FAILED(hr)) return hr;
  if (share) {
    made->ShareVertexBuffer(vertexBuffer_.Get(), vertexCapacity_);
    optimizeFlags |= GX_MESHOPT_IGNOREVERTS;
  }
  if (faceCount_ > 0) {
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    if (FAILED(hr = indexBuffer_->Lock(0, 0, &from, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK))) return hr;
    Unlocker<IDirect3DIndexBuffer8> unlockFrom{indexBuffer_.Get()};
    // If this lock fails, `unlockFrom` still unlocks the source.
    if (FAILED(hr = made->indexBuffer_->Lock(0, 0, &to, D3DLOCK_NOSYSLOCK))) return hr;
    std::memcpy(to, from, size_t{faceCount_} * 3 * sizeof(Index));
    made->indexBuffer_->Unlock();
  }
  // Reserve gave the clone room for at least `faceCount_` attributes.
  std::copy(attributes_.begin(), attributes_.begin() + faceCount_, made->attributes_.begin());
  if (attributeTableValid_ && FAILED(hr = made->SetAttributeTable(attributeTable_.data(),
                                                                  static_cast<DWORD>(attributeTable_.size()))))
    return hr;
  // The core must see this mesh's vertex count, which the Reserve above may have left at 0.
  made->vertexCount_ = vertexCount_;
  // The clone reads its vertex data from this mesh's buffer.
  if (FAILED(hr = made->RunOptimize(optimizeFlags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap,
                                    vertexBuffer_.Get())))
    return hr;
  // This mesh counts as sharing only once the clone has succeeded.
  if (share) vertexBufferShared_ = true;
  *optMesh = result.Detach();
  return S_OK;
}

// These explicit instantiations give both index widths these methods' code, since the definitions
// live only in this file.
template HRESULT MeshObject<WORD>::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, IGxBuffer**, IGxMesh**);
template HRESULT MeshObject<DWORD>::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, IGxBuffer**, IGxMesh**);
template HRESULT MeshObject<WORD>::OptimizeInPlace(DWORD, const DWORD*, DWORD*, DWORD*, IGxBuffer**);
template HRESULT MeshObject<DWORD>::OptimizeInPlace(DWORD, const DWORD*, DWORD*, DWORD*, IGxBuffer**);
