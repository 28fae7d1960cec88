/*
 * Implements the mesh object for both 16- and 32-bit indices. The constructor turns option bits
 * into a pool and a usage for each of the two device buffers. Reserve grows those buffers when the
 * counts pass their capacity, copying the old contents and zeroing the rest, and then
 * RefreshDeviceState rereads the device limits and the vertex-cache answer. That answer is kept in
 * one record per process, for the last device asked. Vertex and index locks pass through to the
 * device buffers, while attribute ids live in an in-memory array; a writable lock on that array
 * drops the attribute table.
 */
#include "gfx/mesh/mesh_object.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/device/debug_mute.h"
#include "gfx/mesh/vertex_layout.h"

namespace {

// The one vertex-cache answer the library keeps: the device asked last and
// what it answered. Filled on first use, read and written without a lock
// (meshes are made on the application's one thread).
struct VertexCacheRecord {
  // Null until a device has been asked; RefreshDeviceState asks again whenever the current mesh's
  // device differs from this one.
  IDirect3DDevice8* device = nullptr;
  // Zero when the device reports no optimisation method.
  DWORD size = 0;
  DWORD magic = 0;
};
VertexCacheRecord g_vertexCache;

constexpr DWORD kCacheFourCC = 0x48434143u;  // "CACH"

// System memory wins when both pool bits are given; with neither, the buffer goes to the default
// pool.
D3DPOOL PoolOf(DWORD options, DWORD systemBit, DWORD managedBit) {
  if (options & systemBit) return D3DPOOL_SYSTEMMEM;
  if (options & managedBit) return D3DPOOL_MANAGED;
  return D3DPOOL_DEFAULT;
}

// These usage bits go to both the vertex and the index buffer; the write-only, dynamic and
// software-processing bits are chosen per buffer below.
DWORD SharedUsage(DWORD options) {
  DWORD usage = 0;
  if (options & GX_MESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
  if (options & GX_MESH_POINTS) usage |= D3DUSAGE_POINTS;
  if (options & GX_MESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
  if (options & GX_MESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
  return usage;
}

DWORD VertexUsage(DWORD options) {
  DWORD usage = SharedUsage(options);
  if (options & GX_MESH_VB_WRITEONLY) usage |= D3DUSAGE_WRITEONLY;
  if (options & GX_MESH_VB_DYNAMIC) usage |= D3DUSAGE_DYNAMIC;
  if (options & GX_MESH_VB_SOFTWAREPROCESSING) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

DWORD IndexUsage(DWORD options) {
  DWORD usage = SharedUsage(options);
  if (options & GX_MESH_IB_WRITEONLY) usage |= D3DUSAGE_WRITEONLY;
  if (options & GX_MESH_IB_DYNAMIC) usage |= D3DUSAGE_DYNAMIC;
  if (options & GX_MESH_IB_SOFTWAREPROCESSING) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

// Copies `oldBytes` from the old buffer into the new one (the rest of the
// new buffer is zeroed); both are unlocked on every path.
template <typename Buffer>
HRESULT CopyInto(Buffer* from, Buffer* to, size_t oldBytes, size_t newBytes) {
  // The memset length is newBytes minus oldBytes, so callers must pass newBytes at least as large;
  // both growth paths pass the grown size.
  BYTE* source = nullptr;
  HRESULT hr = from->Lock(0, 0, &source, D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  BYTE* target = nullptr;
  hr = to->Lock(0, 0, &target, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) {
    from->Unlock();
    return hr;
  }
  std::memcpy(target, source, oldBytes);
  std::memset(target + oldBytes, 0, newBytes - oldBytes);
  to->Unlock();
  from->Unlock();
  return S_OK;
}

}  // namespace

// Clears the record so the next RefreshDeviceState asks the device again, even when it is the same
// device.
void MeshTestForgetVertexCacheRecord() { g_vertexCache = {}; }

template <typename Index>
MeshObject<Index>::MeshObject(IDirect3DDevice8* device, DWORD options, DWORD fvf)
    : fvf_(fvf),
      options_(options),
      indexPool_(PoolOf(options, GX_MESH_IB_SYSTEMMEM, GX_MESH_IB_MANAGED)),
      vertexPool_(PoolOf(options, GX_MESH_VB_SYSTEMMEM, GX_MESH_VB_MANAGED)),
      indexUsage_(IndexUsage(options)),
      vertexUsage_(VertexUsage(options)),
      device_(ComPtr<IDirect3DDevice8>::Share(device)),
      vertexSize_(DecodeVertexLayout(fvf).vertexSize) {
  // The Direct3D object is kept so RefreshDeviceState can identify the adapter.
  device->GetDirect3D(d3d_.ReleaseAndGetAddressOf());
}

template <typename Index>
MeshObject<Index>::~MeshObject() {
  // The order of the releases: Direct3D, device, vertex buffer, index buffer.
  d3d_.Reset();
  device_.Reset();
  vertexBuffer_.Reset();
  indexBuffer_.Reset();
}

template <typename Index>
HRESULT MeshObject<Index>::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // All three interface ids yield the same IGxMesh pointer, with a reference added for the caller.
  if (riid == IID_IUnknown || riid == IID_IGxBaseMesh || riid == IID_IGxMesh) {
    AddRef();
    *object = static_cast<IGxMesh*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

template <typename Index>
ULONG MeshObject<Index>::AddRef() {
  return ++references_;
}

template <typename Index>
ULONG MeshObject<Index>::Release() {
  const ULONG left = --references_;
  // The count is read into a local before a possible delete, so the return never touches the freed
  // object.
  if (left == 0) delete this;
  return left;
}

template <typename Index>
HRESULT MeshObject<Index>::GrowIndexBuffer(DWORD faces) {
  // The size is formed in 64 bits. For example, 0x20000000 faces of 32-bit indices need 0x20000000
  // * 12 bytes, over 4 GiB, so they are refused instead of wrapping.
  const uint64_t bytes = uint64_t{faces} * 3 * sizeof(Index);
  if (bytes > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  try {
    // New attribute slots start at id 0.
    attributes_.resize(faces, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ComPtr<IDirect3DIndexBuffer8> grown;
  HRESULT hr = device_->CreateIndexBuffer(static_cast<UINT>(bytes), indexUsage_, IndexTraits<Index>::kFormat,
                                          indexPool_, grown.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  // Only the faceCount_ faces in use are copied; the rest of the new buffer is zeroed, so new
  // faces read as indices 0, 0, 0.
  if (indexBuffer_ && faceCount_ > 0) {
    hr = CopyInto(indexBuffer_.Get(), grown.Get(), size_t{faceCount_} * 3 * sizeof(Index), bytes);
    if (FAILED(hr)) return hr;
  }
  // The old buffer is replaced only after the copy succeeded; on any earlier failure the mesh
  // keeps its old buffer and capacity.
  indexBuffer_ = std::move(grown);
  faceCapacity_ = faces;
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::GrowVertexBuffer(DWORD vertices) {
  // The same 64-bit size check applies here; the stride is the one decoded from the format at
  // construction.
  const uint64_t bytes = uint64_t{vertices} * vertexSize_;
  if (bytes > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  ComPtr<IDirect3DVertexBuffer8> grown;
  HRESULT hr = device_->CreateVertexBuffer(static_cast<UINT>(bytes), vertexUsage_, fvf_, vertexPool_,
                                           grown.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (vertexBuffer_ && vertexCount_ > 0) {
    hr = CopyInto(vertexBuffer_.Get(), grown.Get(), size_t{vertexCount_} * vertexSize_, bytes);
    if (FAILED(hr)) return hr;
  }
  vertexBuffer_ = std::move(grown);
  vertexCapacity_ = vertices;
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::RefreshDeviceState() {
  D3DCAPS8 caps{};
  HRESULT hr = device_->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  // Without a Direct3D object the adapter check is skipped.
  if (d3d_) {
    D3DADAPTER_IDENTIFIER8 identifier{};
    hr = d3d_->GetAdapterIdentifier(caps.AdapterOrdinal, 2, &identifier);
    if (FAILED(hr)) return hr;
    // These adapters answer the vertex-cache query with nothing usable.
    if (identifier.VendorId == 0x1002 && identifier.DeviceId >= 0x5144 && identifier.DeviceId <= 0x5147)
      noCacheInformation_ = true;
  }
  // A 32-bit mesh avoids the indexed draw path in three cases: the device cannot index past
  // 0xFFFF, or its vertex or primitive limits are below this mesh's capacities. Nothing here
  // clears the flag once it is set.
  if constexpr (sizeof(Index) == 4) {
    if (caps.MaxVertexIndex < vertexCapacity_ || caps.MaxVertexIndex <= 0xFFFF ||
        caps.MaxPrimitiveCount < faceCapacity_)
      exceedsDeviceLimits_ = true;
  }
  // Flagged adapters get a cache size and magic of 0 and bypass the shared record.
  if (noCacheInformation_) {
    vertexCacheSize_ = 0;
    vertexCacheMagic_ = 0;
    return S_OK;
  }
  if (g_vertexCache.device != device_.Get()) {
    D3DDEVINFO_VCACHE answer{};
    // The debug runtime is muted only for the duration of the query.
    MuteDebugRuntime(TRUE);
    const HRESULT asked = device_->GetInfo(D3DDEVINFOID_VCACHE, &answer, sizeof(answer));
    MuteDebugRuntime(FALSE);
    // A failed query, S_FALSE or a wrong pattern falls back to a fixed answer, which in
    // D3DDEVINFO_VCACHE field order is method 1, cache size 12 and magic 7.
    if (FAILED(asked) || asked == S_FALSE || answer.Pattern != kCacheFourCC) answer = {kCacheFourCC, 1, 12, 7};
    g_vertexCache.device = device_.Get();
    // Method 0 means no cache optimisation, so size and magic are stored as 0.
    g_vertexCache.size = answer.OptMethod == 0 ? 0 : answer.CacheSize;
    g_vertexCache.magic = answer.OptMethod == 0 ? 0 : answer.MagicNumber;
  }
  vertexCacheSize_ = g_vertexCache.size;
  vertexCacheMagic_ = g_vertexCache.magic;
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::Reserve(DWORD faces, DWORD vertices) {
  // Counts beyond what the index width can hold are refused before anything is allocated.
  if (faces > IndexTraits<Index>::kMaxCount || vertices > IndexTraits<Index>::kMaxCount) return D3DERR_INVALIDCALL;
  HRESULT hr = S_OK;
  // Buffers only grow: a smaller count keeps the larger buffer and just lowers the count. A shared
  // vertex buffer is never regrown.
  if (faces > faceCapacity_ && FAILED(hr = GrowIndexBuffer(faces))) return hr;
  if (vertices > vertexCapacity_ && !vertexBufferShared_ && FAILED(hr = GrowVertexBuffer(vertices))) return hr;
  vertexCount_ = vertices;
  faceCount_ = faces;
  // Device state is refreshed after every reserve, since the capacities feed the 32-bit limit
  // test.
  return RefreshDeviceState();
}

template <typename Index>
void MeshObject<Index>::ShareVertexBuffer(IDirect3DVertexBuffer8* buffer, DWORD capacity) {
  // The capacity is taken as given, and the shared mark keeps Reserve from replacing this buffer
  // afterwards.
  vertexBuffer_ = ComPtr<IDirect3DVertexBuffer8>::Share(buffer);
  vertexCapacity_ = capacity;
  vertexBufferShared_ = true;
}

template <typename Index>
HRESULT MeshObject<Index>::GetVertexDeclaration(DWORD* declaration) {
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  return FvfToDeclaration(fvf_, declaration);
}

template <typename Index>
HRESULT MeshObject<Index>::GetDevice(IDirect3DDevice8** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = ComPtr<IDirect3DDevice8>::Share(device_.Get()).Detach();
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) {
  if (vertexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *vertexBuffer = ComPtr<IDirect3DVertexBuffer8>::Share(vertexBuffer_.Get()).Detach();
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) {
  if (indexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *indexBuffer = ComPtr<IDirect3DIndexBuffer8>::Share(indexBuffer_.Get()).Detach();
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::LockVertexBuffer(DWORD flags, BYTE** data) {
  if (data == nullptr || !vertexBuffer_) return D3DERR_INVALIDCALL;
  // The whole buffer is locked, and D3DLOCK_NOSYSLOCK is always added to the caller's flags.
  return vertexBuffer_->Lock(0, 0, data, flags | D3DLOCK_NOSYSLOCK);
}

template <typename Index>
HRESULT MeshObject<Index>::UnlockVertexBuffer() {
  if (!vertexBuffer_) return D3DERR_INVALIDCALL;
  return vertexBuffer_->Unlock();
}

template <typename Index>
HRESULT MeshObject<Index>::LockIndexBuffer(DWORD flags, BYTE** data) {
  if (data == nullptr || !indexBuffer_) return D3DERR_INVALIDCALL;
  return indexBuffer_->Lock(0, 0, data, flags | D3DLOCK_NOSYSLOCK);
}

template <typename Index>
HRESULT MeshObject<Index>::UnlockIndexBuffer() {
  if (!indexBuffer_) return D3DERR_INVALIDCALL;
  return indexBuffer_->Unlock();
}

template <typename Index>
HRESULT MeshObject<Index>::GetAttributeTable(GxAttributeRange* table, DWORD* tableSize) {
  // An invalid table reports zero entries. A caller can pass a null table first to learn the size;
  // a table passed in must hold that many entries.
  const DWORD count = attributeTableValid_ ? static_cast<DWORD>(attributeTable_.size()) : 0;
  if (tableSize) *tableSize = count;
  if (table && count) std::memcpy(table, attributeTable_.data(), count * sizeof(GxAttributeRange));
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::SetAttributeTable(const GxAttributeRange* table, DWORD count) {
  try {
    attributeTable_.assign(table, table + count);
  } catch (const std::bad_alloc&) {
    attributeTable_.clear();
    attributeTableValid_ = false;
    return E_OUTOFMEMORY;
  }
  // An empty table counts as no table.
  attributeTableValid_ = count > 0;
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::LockAttributeBuffer(DWORD flags, DWORD** data) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  // Writing may break the ranges, so the table goes.
  if (!(flags & D3DLOCK_READONLY)) {
    attributeTable_.clear();
    attributeTableValid_ = false;
  }
  *data = attributes_.data();
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::UnlockAttributeBuffer() {
  // Nothing to undo, since the attribute lock takes no device lock.
  return S_OK;
}

template <typename Index>
BOOL MeshObject<Index>::CheckConsistency(const Index* indices) {
  BYTE* locked = nullptr;
  // Indices passed in are used as they are; otherwise the mesh's own buffer is locked, and a
  // failed lock counts as inconsistent.
  if (indices == nullptr) {
    if (!indexBuffer_ || FAILED(indexBuffer_->Lock(0, 0, &locked, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK)))
      return FALSE;
    indices = reinterpret_cast<const Index*>(locked);
  }
  bool consistent = true;
  for (DWORD f = 0; f < faceCount_ && consistent; ++f) {
    const Index* face = indices + size_t{f} * 3;
    // A face removed at its first index must be removed at all three.
    if (face[0] == IndexTraits<Index>::kRemoved)
      consistent = face[1] == IndexTraits<Index>::kRemoved && face[2] == IndexTraits<Index>::kRemoved;
  }
  if (attributeTableValid_) {
    for (const GxAttributeRange& range : attributeTable_) {
      // Each range must lie inside the faces, and every face in it must carry the range's id.
      if (uint64_t{range.FaceStart} + range.FaceCount > faceCount_) {
        consistent = false;
        break;
      }
      for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount && consistent; ++f)
        consistent = attributes_[f] == range.AttribId;
    }
  }
  if (locked) indexBuffer_->Unlock();
  return consistent ? TRUE : FALSE;
}

template <typename Index>
HRESULT MeshObject<Index>::LockCheckedFaces(MeshFaces* faces) {
  // With no index buffer only an empty mesh succeeds, and then faces is left unfilled.
  if (!indexBuffer_) return faceCount_ == 0 ? S_OK : D3DERR_INVALIDCALL;
  BYTE* locked = nullptr;
  const HRESULT hr = indexBuffer_->Lock(0, 0, &locked, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr;
  const auto* indices = reinterpret_cast<const Index*>(locked);
  for (size_t f = 0; f < faceCount_; ++f) {
    const Index* face = indices + f * 3;
    if (face[0] == IndexTraits<Index>::kRemoved) continue;
    // Any index at or past the vertex count fails, and the buffer is unlocked first.
    if (face[0] >= vertexCount_ || face[1] >= vertexCount_ || face[2] >= vertexCount_) {
      indexBuffer_->Unlock();
      return GXERR_INVALID_MESH;
    }
  }
  faces->faceCount = faceCount_;
  faces->vertexCount = vertexCount_;
  // On success the index buffer stays locked. indices and ranges point into this mesh, and the
  // caller must unlock the index buffer when done.
  faces->indices = locked;
  faces->is32 = sizeof(Index) == 4;
  faces->ranges = attributeTableValid_ ? &attributeTable_ : nullptr;
  return S_OK;
}

template <typename Index>
HRESULT MeshObject<Index>::LockPositions(MeshPositions* positions) {
  // A format without a position has nothing to read as one.
  if (!vertexBuffer_ || (fvf_ & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
  BYTE* locked = nullptr;
  const HRESULT hr = vertexBuffer_->Lock(0, 0, &locked, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr;
  // first is the start of vertex 0, where the FVF layout places the position, so vertex i's
  // position lies at first + i * stride. The buffer stays locked for the caller to unlock.
  positions->first = locked;
  positions->stride = vertexSize_;
  return S_OK;
}

// Both widths are instantiated here because this file holds the definitions of these members.
template class MeshObject<WORD>;
template class MeshObject<DWORD>;
