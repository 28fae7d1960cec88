// GxComputeNormals: area-weighted vertex normals through the mesh interface.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "com_ptr.h"
#include "gfx/math/gx_math.h"
#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/vertex_layout.h"

namespace {

template <typename Buffer>
class Locked {
 public:
  HRESULT Lock(Buffer* buffer) {
    const HRESULT hr = buffer->Lock(0, 0, &data_, D3DLOCK_NOSYSLOCK);
    if (SUCCEEDED(hr)) buffer_ = buffer;
    return hr;
  }
  ~Locked() {
    if (buffer_) buffer_->Unlock();
  }
  BYTE* Data() const { return data_; }

 private:
  Buffer* buffer_ = nullptr;
  BYTE* data_ = nullptr;
};

GxVector3 Load(const BYTE* p) {
  GxVector3 v;
  std::memcpy(&v.x, p, 12);
  return v;
}

void Store(BYTE* p, const GxVector3& v) { std::memcpy(p, &v.x, 12); }

template <typename Index>
HRESULT Accumulate(const Index* indices, DWORD faces, DWORD vertices, BYTE* data, const VertexLayout& layout,
                   const DWORD* reps) {
  constexpr Index kRemoved = static_cast<Index>(~Index{0});
  for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
    if (indices[i] == kRemoved) continue;
    if (indices[i] >= vertices || indices[i + 1] >= vertices || indices[i + 2] >= vertices) return GXERR_INVALID_MESH;
  }
  const size_t stride = layout.vertexSize;
  for (size_t v = 0; v < vertices; ++v) Store(data + v * stride + layout.normalOffset, GxVector3(0, 0, 0));
  for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
    if (indices[i] == kRemoved) continue;
    const GxVector3 p0 = Load(data + indices[i] * stride);
    const GxVector3 p1 = Load(data + indices[i + 1] * stride);
    const GxVector3 p2 = Load(data + indices[i + 2] * stride);
    const GxVector3 u = p0 - p1, w = p0 - p2;
    // Unnormalised: twice the triangle's area, so large faces weigh more.
    const GxVector3 n(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
    for (size_t k = 0; k < 3; ++k) {
      const size_t target = reps ? reps[indices[i + k]] : indices[i + k];
      BYTE* normal = data + target * stride + layout.normalOffset;
      Store(normal, Load(normal) + n);
    }
  }
  for (size_t v = 0; v < vertices; ++v) {
    BYTE* normal = data + v * stride + layout.normalOffset;
    if (reps && reps[v] != v) {
      Store(normal, Load(data + size_t{reps[v]} * stride + layout.normalOffset));
    }
  }
  for (size_t v = 0; v < vertices; ++v) {
    BYTE* normal = data + v * stride + layout.normalOffset;
    GxVector3 n = Load(normal);
    GxVec3Normalize(&n, &n);
    Store(normal, n);
  }
  return S_OK;
}

}  // namespace

HRESULT GxComputeNormals(IGxMesh* mesh, const DWORD* adjacency) {
  if (mesh == nullptr) return D3DERR_INVALIDCALL;
  const DWORD fvf = mesh->GetVertexFormat();
  const DWORD options = mesh->GetCreationOptions();
  if (!(fvf & D3DFVF_NORMAL) || (fvf & D3DFVF_POSITION_MASK) == 0 ||
      (options & (GX_MESH_VB_WRITEONLY | GX_MESH_IB_WRITEONLY)))
    return D3DERR_INVALIDCALL;
  const DWORD faces = mesh->GetFaceCount();
  const DWORD vertices = mesh->GetVertexCount();
  try {
    std::vector<DWORD> reps;
    if (adjacency) {
      reps.resize(vertices);
      const HRESULT hr = mesh->AdjacencyToPointReps(adjacency, reps.data());
      if (FAILED(hr)) return hr;
    }
    ComPtr<IDirect3DIndexBuffer8> indexBuffer;
    ComPtr<IDirect3DVertexBuffer8> vertexBuffer;
    mesh->GetIndexBuffer(indexBuffer.ReleaseAndGetAddressOf());
    mesh->GetVertexBuffer(vertexBuffer.ReleaseAndGetAddressOf());
    if (!indexBuffer || !vertexBuffer) return faces == 0 && vertices == 0 ? S_OK : D3DERR_INVALIDCALL;
    Locked<IDirect3DIndexBuffer8> indices;
    Locked<IDirect3DVertexBuffer8> data;
    HRESULT hr = indices.Lock(indexBuffer.Get());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = data.Lock(vertexBuffer.Get()))) return hr;
    const VertexLayout layout = DecodeVertexLayout(fvf);
    const DWORD* repsData = adjacency ? reps.data() : nullptr;
    if (options & GX_MESH_32BIT)
      return Accumulate(reinterpret_cast<const DWORD*>(indices.Data()), faces, vertices, data.Data(), layout,
                        repsData);
    return Accumulate(reinterpret_cast<const WORD*>(indices.Data()), faces, vertices, data.Data(), layout, repsData);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT GxComputeBoundingSphere(const GxVector3* firstPosition, DWORD vertexCount, DWORD fvf, GxVector3* center,
                                float* radius) {
  if (firstPosition == nullptr || center == nullptr || radius == nullptr) return D3DERR_INVALIDCALL;
  // Without a position there is nothing to measure, and the stride may be shorter than one.
  if ((fvf & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
  if (vertexCount == 0) {
    *center = GxVector3(0, 0, 0);
    *radius = 1.0f;
    return S_OK;
  }
  const size_t stride = DecodeVertexLayout(fvf).vertexSize;
  const auto* bytes = reinterpret_cast<const BYTE*>(firstPosition);
  GxVector3 sum(0, 0, 0);
  for (size_t v = 0; v < vertexCount; ++v) sum += Load(bytes + v * stride);
  const GxVector3 mid = sum * (1.0f / static_cast<float>(vertexCount));
  float largest = 0.0f;
  for (size_t v = 0; v < vertexCount; ++v) {
    const GxVector3 d = Load(bytes + v * stride) - mid;
    largest = std::max(largest, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  *center = mid;
  *radius = std::sqrt(largest);
  return S_OK;
}
