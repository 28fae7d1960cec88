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

// `buffer_` is set only when Lock succeeds, so the destructor never unlocks a buffer that failed
// to lock.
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

// This copies three floats from a position that may not be float-aligned.
GxVector3 Load(const BYTE* p) {
  GxVector3 v;
  std::memcpy(&v.x, p, 12);
  return v;
}


// Positions and normals as floats: the vertex size is a multiple of four bytes.
struct VertexFloats {
  float* first;
  size_t stride;  // in floats
  size_t normal;  // offset of the normal, in floats
  float* Position(size_t v) const { return first + v * stride; }
  float* Normal(size_t v) const { return first + v * stride + normal; }
};

// Only the first corner is tested for the removed marker. A kept face needs all three corners
// below `vertices`.
template <typename Index>
bool IndicesValid(const Index* indices, DWORD faces, DWORD vertices) {
  constexpr Index kRemoved = static_cast<Index>(~Index{0});
  for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
    if (indices[i] == kRemoved) continue;
    if (indices[i] >= vertices || indices[i + 1] >= vertices || indices[i + 2] >= vertices) return false;
  }
  return true;
}

// Adds each face's unnormalised normal, twice its area, to its corners'
// vertices (or their representatives), so that large faces weigh more.
template <typename Index, bool kWithReps>
void SumFaceNormals(const Index* indices, DWORD faces, const VertexFloats& v, const DWORD* reps) {
  constexpr Index kRemoved = static_cast<Index>(~Index{0});
  for (size_t i = 0; i < size_t{faces} * 3; i += 3) {
    if (indices[i] == kRemoved) continue;
    const float* p0 = v.Position(indices[i]);
    const float* p1 = v.Position(indices[i + 1]);
    const float* p2 = v.Position(indices[i + 2]);
    const float u0 = p0[0] - p1[0], u1 = p0[1] - p1[1], u2 = p0[2] - p1[2];
    const float w0 = p0[0] - p2[0], w1 = p0[1] - p2[1], w2 = p0[2] - p2[2];
    const float n0 = u1 * w2 - u2 * w1, n1 = u2 * w0 - u0 * w2, n2 = u0 * w1 - u1 * w0;
    for (size_t k = 0; k < 3; ++k) {
      // With representatives, all the sums for one position gather on a single vertex.
      float* n = v.Normal(kWithReps ? reps[indices[i + k]] : indices[i + k]);
      n[0] += n0;
      n[1] += n1;
      n[2] += n2;
    }
  }
}

template <typename Index>
HRESULT Accumulate(const Index* indices, DWORD faces, DWORD vertices, BYTE* data, const VertexLayout& layout,
                   const DWORD* reps) {
  // Validation comes before the normals are zeroed, so a bad mesh leaves the vertex data
  // unchanged.
  if (!IndicesValid(indices, faces, vertices)) return GXERR_INVALID_MESH;
  // The stride and the normal offset become float counts by dividing by 4.
  const VertexFloats v{reinterpret_cast<float*>(data), layout.vertexSize / 4, layout.normalOffset / 4};
  // Every normal is zeroed first, so a vertex no face uses keeps a zero sum.
  for (size_t i = 0; i < vertices; ++i) std::fill_n(v.Normal(i), 3, 0.0f);
  if (reps) {
    SumFaceNormals<Index, true>(indices, faces, v, reps);
    // Vertices at one position share their representative's normal.
    for (size_t i = 0; i < vertices; ++i)
      if (reps[i] != i) std::copy_n(v.Normal(reps[i]), 3, v.Normal(i));
  } else {
    SumFaceNormals<Index, false>(indices, faces, v, nullptr);
  }
  for (size_t i = 0; i < vertices; ++i) {
    auto* normal = reinterpret_cast<GxVector3*>(v.Normal(i));
    GxVec3Normalize(normal, normal);
  }
  return S_OK;
}

}  // namespace

HRESULT GxComputeNormals(IGxMesh* mesh, const DWORD* adjacency) {
  if (mesh == nullptr) return D3DERR_INVALIDCALL;
  const DWORD fvf = mesh->GetVertexFormat();
  const DWORD options = mesh->GetCreationOptions();
  // The call is refused without normals or positions to read, or with a write-only buffer, which
  // cannot be read back.
  if (!(fvf & D3DFVF_NORMAL) || (fvf & D3DFVF_POSITION_MASK) == 0 ||
      (options & (GX_MESH_VB_WRITEONLY | GX_MESH_IB_WRITEONLY)))
    return D3DERR_INVALIDCALL;
  const DWORD faces = mesh->GetFaceCount();
  const DWORD vertices = mesh->GetVertexCount();
  try {
    std::vector<DWORD> reps;
    if (adjacency) {
      reps.resize(vertices);
      // The representatives come from the mesh's own AdjacencyToPointReps, which also checks the
      // adjacency.
      const HRESULT hr = mesh->AdjacencyToPointReps(adjacency, reps.data());
      if (FAILED(hr)) return hr;
    }
    ComPtr<IDirect3DIndexBuffer8> indexBuffer;
    ComPtr<IDirect3DVertexBuffer8> vertexBuffer;
    mesh->GetIndexBuffer(indexBuffer.ReleaseAndGetAddressOf());
    mesh->GetVertexBuffer(vertexBuffer.ReleaseAndGetAddressOf());
    // A mesh with no buffers succeeds only when it has neither faces nor vertices.
    if (!indexBuffer || !vertexBuffer) return faces == 0 && vertices == 0 ? S_OK : D3DERR_INVALIDCALL;
    Locked<IDirect3DIndexBuffer8> indices;
    Locked<IDirect3DVertexBuffer8> data;
    HRESULT hr = indices.Lock(indexBuffer.Get());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = data.Lock(vertexBuffer.Get()))) return hr;
    const VertexLayout layout = DecodeVertexLayout(fvf);
    const DWORD* repsData = adjacency ? reps.data() : nullptr;
    // The index width follows the 32-bit creation option.
    if (options & GX_MESH_32BIT)
      return Accumulate(reinterpret_cast<const DWORD*>(indices.Data()), faces, vertices, data.Data(), layout,
                        repsData);
    return Accumulate(reinterpret_cast<const WORD*>(indices.Data()), faces, vertices, data.Data(), layout, repsData);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The center is the mean of the positions and the radius is the largest distance from it. For
// (0,0,0) and (2,0,0) the center is (1,0,0) and the radius is 1.
HRESULT GxComputeBoundingSphere(const GxVector3* firstPosition, DWORD vertexCount, DWORD fvf, GxVector3* center,
                                float* radius) {
  if (firstPosition == nullptr || center == nullptr || radius == nullptr) return D3DERR_INVALIDCALL;
  // Without a position there is nothing to measure, and the stride may be shorter than one.
  if ((fvf & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
  // No vertices gives a unit sphere at the origin.
  if (vertexCount == 0) {
    *center = GxVector3(0, 0, 0);
    *radius = 1.0f;
    return S_OK;
  }
  // The stride between positions is the whole vertex size that the FVF gives.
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
