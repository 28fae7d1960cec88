// GxCreateSphere: a UV sphere around the origin with its poles on the z axis.
#include <algorithm>
#include <cmath>
#include <vector>

#include "com_ptr.h"
#include "gfx/mesh/gx_mesh.h"

namespace {

// Clamp for slices and stacks: at 240 each the sphere has 240·239 + 2 = 57362 vertices, which the
// 16-bit indices from FillFaces can still address.
constexpr UINT kMaxSegments = 240;

struct SphereVertex {
  float px, py, pz;
  float nx, ny, nz;
};
static_assert(sizeof(SphereVertex) == 24);

// cos and sin of `count` angles step·i/count, each angle rounded to float first.
void AngleTable(UINT count, float step, std::vector<float>* cosines, std::vector<float>* sines) {
  cosines->resize(count);
  sines->resize(count);
  for (UINT i = 0; i < count; ++i) {
    // For slices the step is 2π, so angles stop one step short of 2π and the seam closes by index
    // wrap rather than by a repeated vertex; for stacks the step is π, and entry 0 is never read.
    const float angle = (static_cast<float>(i) * step) / static_cast<float>(count);
    (*cosines)[i] = std::cos(angle);
    (*sines)[i] = std::sin(angle);
  }
}

void FillVertices(float radius, UINT slices, UINT stacks, SphereVertex* v) {
  std::vector<float> cosPhi, sinPhi, cosTheta, sinTheta;
  AngleTable(slices, 6.2831855f, &cosPhi, &sinPhi);
  AngleTable(stacks, 3.1415927f, &cosTheta, &sinTheta);
  *v++ = {0.0f, 0.0f, radius, 0.0f, 0.0f, 1.0f};
  for (UINT i = 1; i < stacks; ++i) {
    for (UINT j = 0; j < slices; ++j) {
      const float nx = sinTheta[i] * sinPhi[j];
      const float ny = sinTheta[i] * cosPhi[j];
      const float nz = cosTheta[i];
      *v++ = {nx * radius, ny * radius, radius * cosTheta[i], nx, ny, nz};
    }
  }
  *v = {0.0f, 0.0f, -radius, 0.0f, 0.0f, -1.0f};
}

void FillFaces(UINT slices, UINT stacks, WORD* f) {
  const auto face = [&f](UINT a, UINT b, UINT c) {
    *f++ = static_cast<WORD>(a);
    *f++ = static_cast<WORD>(b);
    *f++ = static_cast<WORD>(c);
  };
  const UINT s = slices;
  // Top cap: a fan around vertex 0 over the first ring, closed by the face that wraps from vertex
  // s back to 1.
  for (UINT j = 0; j + 1 < s; ++j) face(0, j + 2, j + 1);
  face(0, 1, s);
  for (UINT k = 0; k + 2 < stacks; ++k) {
    // g starts ring k and h the ring below it; each quad gives two faces, and the pair after the
    // loop joins the last column to the first.
    const UINT g = 1 + k * s;
    const UINT h = g + s;
    for (UINT j = 0; j + 1 < s; ++j) {
      face(g + j, g + j + 1, h + j);
      face(g + j + 1, h + j + 1, h + j);
    }
    face(g + s - 1, g, h + s - 1);
    face(g, h, h + s - 1);
  }
  // e is the first vertex of the last ring and p the −z pole, so the count is s + 2s(stacks − 2) +
  // s = 2s(stacks − 1), as allocated.
  const UINT e = s * (stacks - 2) + 1;
  const UINT p = e + s;
  for (UINT j = 0; j + 1 < s; ++j) face(e + j, e + j + 1, p);
  face(e + s - 1, e, p);
}

}  // namespace

HRESULT GxCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, IGxMesh** mesh,
                       IGxBuffer** adjacency) {
  if (radius == GX_DEFAULT_FLOAT) radius = 1.0f;
  if (slices == GX_DEFAULT) slices = 8;
  if (stacks == GX_DEFAULT) stacks = 8;
  // `!(radius >= 0)` also refuses NaN.
  if (device == nullptr || mesh == nullptr || !(radius >= 0.0f) || slices < 2 || stacks < 2)
    return D3DERR_INVALIDCALL;
  slices = std::min(slices, kMaxSegments);
  stacks = std::min(stacks, kMaxSegments);

  const DWORD faces = 2 * slices * (stacks - 1);
  const DWORD vertices = slices * (stacks - 1) + 2;
  ComPtr<IGxMesh> made;
  HRESULT hr = GxCreateMeshFVF(faces, vertices, GX_MESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device,
                               made.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;

  BYTE* vertexData = nullptr;
  BYTE* indexData = nullptr;
  if (FAILED(hr = made->LockVertexBuffer(0, &vertexData))) return hr;
  // *mesh and *adjacency are written only after every step has succeeded, and each lock taken is
  // released on the way out.
  if (FAILED(hr = made->LockIndexBuffer(0, &indexData))) {
    made->UnlockVertexBuffer();
    return hr;
  }
  FillVertices(radius, slices, stacks, reinterpret_cast<SphereVertex*>(vertexData));
  FillFaces(slices, stacks, reinterpret_cast<WORD*>(indexData));
  made->UnlockVertexBuffer();
  made->UnlockIndexBuffer();

  ComPtr<IGxBuffer> neighbours;
  if (adjacency) {
    if (FAILED(hr = GxCreateBuffer(faces * 3 * sizeof(DWORD), neighbours.ReleaseAndGetAddressOf()))) return hr;
    // No vertex is repeated along the seam, so neighbouring faces already share vertex indices.
    hr = made->PointRepsToAdjacency(nullptr, static_cast<DWORD*>(neighbours->GetData()));
    if (FAILED(hr)) return hr;
    *adjacency = neighbours.Detach();
  }
  *mesh = made.Detach();
  return S_OK;
}
