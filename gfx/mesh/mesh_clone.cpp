// Cloning a mesh into another vertex format, index width or device.
#include <cstring>
#include <new>

#include "gfx/mesh/mesh_object.h"
#include "gfx/mesh/vertex_layout.h"

namespace {

// Copies faces between index widths: the removal marker becomes the target's
// marker, other indices are checked against the vertex count first.
template <typename From, typename To>
void CopyFaces(const From* from, To* to, DWORD faces) {
  // The loop steps one face, three indices, at a time. Only the first index is compared with the
  // marker, so a face counts as removed by its first index alone.
  for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
    if (from[i] == IndexTraits<From>::kRemoved) {
      // For example, a removed 16-bit face 0xFFFF, 0xFFFF, 0xFFFF copied into a 32-bit mesh
      // becomes three 0xFFFFFFFF, not three 0x0000FFFF that would look like real indices.
      to[i] = to[i + 1] = to[i + 2] = static_cast<To>(IndexTraits<To>::kRemoved);
    } else {
      for (size_t k = 0; k < 3; ++k) to[i + k] = static_cast<To>(from[i + k]);
    }
  }
}

// Locks one buffer read-only and another for writing; unlocks both when it goes.
template <typename Buffer>
class LockedPair {
 public:
  // If the second lock fails, from_ is already set, so the destructor still unlocks the source;
  // to_ stays null, so the target is not unlocked.
  HRESULT Lock(Buffer* from, Buffer* to) {
    HRESULT hr = from->Lock(0, 0, &source_, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) return hr;
    from_ = from;
    hr = to->Lock(0, 0, &target_, D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) return hr;
    to_ = to;
    return S_OK;
  }
  ~LockedPair() {
    if (to_) to_->Unlock();
    if (from_) from_->Unlock();
  }
  const BYTE* Source() const { return source_; }
  BYTE* Target() const { return target_; }

 private:
  Buffer* from_ = nullptr;
  Buffer* to_ = nullptr;
  BYTE* source_ = nullptr;
  BYTE* target_ = nullptr;
};

template <typename From, typename To>
HRESULT CloneInto(MeshObject<From>& source, MeshObject<To>& clone) {
  // Reserve sizes the clone's index buffer and attribute array to the source's counts. On a clone
  // marked as sharing, it leaves the vertex buffer alone.
  HRESULT hr = clone.Reserve(source.GetFaceCount(), source.GetVertexCount());
  if (FAILED(hr)) return hr;
  const DWORD faces = source.GetFaceCount();
  const DWORD vertices = source.GetVertexCount();
  if (faces > 0) {
    ComPtr<IDirect3DIndexBuffer8> from, to;
    source.GetIndexBuffer(from.ReleaseAndGetAddressOf());
    clone.GetIndexBuffer(to.ReleaseAndGetAddressOf());
    LockedPair<IDirect3DIndexBuffer8> locks;
    if (FAILED(hr = locks.Lock(from.Get(), to.Get()))) return hr;
    const auto* in = reinterpret_cast<const From*>(locks.Source());
    // An index past the vertices would turn into another, valid-looking one in the new width.
    for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
      // Removed faces, known by their first index, are skipped. Any other face with an index at or
      // past the vertex count fails the whole clone before anything is written.
      if (in[i] == IndexTraits<From>::kRemoved) continue;
      if (in[i] >= vertices || in[i + 1] >= vertices || in[i + 2] >= vertices) return GXERR_INVALID_MESH;
    }
    CopyFaces(in, reinterpret_cast<To*>(locks.Target()), faces);
  }
  std::memcpy(clone.Attributes(), source.Attributes(), size_t{faces} * sizeof(DWORD));
  // The table is copied only while it is valid, so a source with no sort leaves the clone without
  // one.
  if (source.AttributeTableValid()) {
    const auto& table = source.AttributeTable();
    if (FAILED(hr = clone.SetAttributeTable(table.data(), static_cast<DWORD>(table.size())))) return hr;
  }
  ComPtr<IDirect3DVertexBuffer8> from;
  source.GetVertexBuffer(from.ReleaseAndGetAddressOf());
  // A sharing clone takes the source's vertex buffer itself. Both meshes are then marked shared,
  // so neither one's Reserve will replace that buffer with a grown copy.
  if (clone.VertexBufferShared()) {
    clone.ShareVertexBuffer(from.Get(), vertices);
    source.MarkVertexBufferShared();
    return S_OK;
  }
  if (vertices == 0) return S_OK;
  ComPtr<IDirect3DVertexBuffer8> to;
  clone.GetVertexBuffer(to.ReleaseAndGetAddressOf());
  LockedPair<IDirect3DVertexBuffer8> locks;
  if (FAILED(hr = locks.Lock(from.Get(), to.Get()))) return hr;
  // Equal formats copy the bytes in one go; otherwise the converter rebuilds each vertex, stepping
  // by each format's own stride.
  if (source.GetVertexFormat() == clone.GetVertexFormat()) {
    std::memcpy(locks.Target(), locks.Source(), size_t{vertices} * source.VertexSize());
  } else {
    const VertexConverter converter(source.GetVertexFormat(), clone.GetVertexFormat());
    for (size_t v = 0; v < vertices; ++v)
      converter.Convert(locks.Source() + v * source.VertexSize(), locks.Target() + v * clone.VertexSize());
  }
  return S_OK;
}

template <typename From, typename To>
HRESULT MakeClone(MeshObject<From>& source, DWORD options, DWORD fvf, IDirect3DDevice8* device, IGxMesh** out) {
  auto* clone = new (std::nothrow) MeshObject<To>(device, options, fvf);
  if (clone == nullptr) return E_OUTOFMEMORY;
  // The mark must be set before CloneInto, because the Reserve inside it reads the mark to skip
  // making a vertex buffer of its own.
  if (options & GX_MESH_VB_SHARE) clone->MarkVertexBufferShared();
  const HRESULT hr = CloneInto(source, *clone);
  if (FAILED(hr)) {
    // Release frees the unfinished clone, and *out is left untouched on failure.
    clone->Release();
    return hr;
  }
  *out = clone;
  return S_OK;
}

}  // namespace

template <typename Index>
HRESULT MeshObject<Index>::CloneWithFormat(DWORD options, DWORD fvf, IDirect3DDevice8* device, IGxMesh** cloneMesh) {
  // Option bits in 0xFFFE2000 are refused; unlike in mesh creation, GX_MESH_VB_SHARE (0x1000) is
  // let through here.
  if (device == nullptr || cloneMesh == nullptr || !MeshVertexFormatValid(fvf) || (options & 0xFFFE2000u))
    return D3DERR_INVALIDCALL;
  // Sharing needs the same format and device, since the clone then uses the source's vertex bytes
  // as they are.
  if ((options & GX_MESH_VB_SHARE) && (fvf != fvf_ || device != device_.Get())) return D3DERR_INVALIDCALL;
  // The source's buffers must be readable.
  if (options_ & (GX_MESH_IB_WRITEONLY | GX_MESH_VB_WRITEONLY)) return D3DERR_INVALIDCALL;
  // A 16-bit clone can address at most 0xFFFF faces and vertices, whatever the width of the
  // source.
  if (!(options & GX_MESH_32BIT) && (faceCount_ > 0xFFFF || vertexCount_ > 0xFFFF)) return D3DERR_INVALIDCALL;
  if (!vertexBuffer_ || !indexBuffer_) return D3DERR_INVALIDCALL;
  // The clone's index width follows GX_MESH_32BIT in the new options, not the width of this mesh.
  return (options & GX_MESH_32BIT) ? MakeClone<Index, DWORD>(*this, options, fvf, device, cloneMesh)
                                   : MakeClone<Index, WORD>(*this, options, fvf, device, cloneMesh);
}

template <typename Index>
HRESULT MeshObject<Index>::CloneWithDeclaration(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                                                IGxMesh** cloneMesh) {
  // A null declaration keeps this mesh's format, so the call becomes a plain clone into new
  // options or a new device.
  DWORD fvf = fvf_;
  if (declaration) {
    fvf = DeclarationToFvf(declaration);
    if (fvf == kInvalidDeclaration) return D3DERR_INVALIDCALL;
  }
  return CloneWithFormat(options, fvf, device, cloneMesh);
}

template HRESULT MeshObject<WORD>::CloneWithFormat(DWORD, DWORD, IDirect3DDevice8*, IGxMesh**);
template HRESULT MeshObject<DWORD>::CloneWithFormat(DWORD, DWORD, IDirect3DDevice8*, IGxMesh**);
template HRESULT MeshObject<WORD>::CloneWithDeclaration(DWORD, const DWORD*, IDirect3DDevice8*, IGxMesh**);
template HRESULT MeshObject<DWORD>::CloneWithDeclaration(DWORD, const DWORD*, IDirect3DDevice8*, IGxMesh**);
