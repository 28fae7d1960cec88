// Building the mesh from the working records: computed and per-corner normals
// (splitting vertices whose corners disagree), the vertex and index buffers,
// the attribute ids, the adjacency and the materials.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "gfx/math/gx_math.h"
#include "gfx/mesh/vertex_layout.h"
#include "gfx/mesh/xfile_mesh_records.h"

namespace xfile_mesh {
namespace {

GxVector3 Cross(const GxVector3& a, const GxVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool SameVector(const GxVector3& a, const GxVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

DWORD DwordAt(const uint8_t* at) {
  DWORD v;
  std::memcpy(&v, at, 4);
  return v;
}

GxVector3 VectorAt(const uint8_t* base, size_t index) {
  GxVector3 v;
  std::memcpy(&v, base + 12 * index, 12);
  return v;
}

// The mesh's vertices: the file's, then those that corner normals split off.
// A split vertex is a copy of a file vertex with a normal of its own: its
// position, colour, texture coordinates, FVFData block and representative
// are those of the file vertex.
class Vertices {
 public:
  explicit Vertices(MeshRecords& r) : r_(r) {}

  size_t Count() const { return r_.fileVertices + splitFrom_.size(); }
  DWORD FileVertex(DWORD v) const { return v < r_.fileVertices ? v : splitFrom_[v - r_.fileVertices]; }
  DWORD Representative(DWORD v) const {
    const DWORD f = FileVertex(v);
    return r_.hasDuplicates ? r_.representatives[f] : f;
  }
  // The vertex's normal; zero when the format has none.
  const GxVector3& Normal(DWORD v) const {
    static constexpr GxVector3 kNone{0, 0, 0};
    return normals_.empty() ? kNone : normals_[v].normal;
  }

  void ComputeFaceNormals();
  void AssignCornerNormals();
  // Frees what writing the vertices needed.
  void ReleaseNormals() {
    std::vector<VertexNormal>().swap(normals_);
  }

 private:
  void CornerNormal(DWORD* triangle, int corner, const GxVector3& normal);
  void SplitCorner(DWORD* triangle, int slot, const GxVector3& normal);
  // Whether two vertices have the same colour and texture coordinates.
  bool SameLook(DWORD a, DWORD b) const;
  DWORD RingNext(DWORD v) const { return r_.ringNext.empty() ? v : r_.ringNext[v]; }

  MeshRecords& r_;
  std::vector<DWORD> splitFrom_;  // the file vertex of each split vertex
  struct VertexNormal {
    GxVector3 normal;
    uint32_t assigned;  // has received a corner normal
  };
  std::vector<VertexNormal> normals_;
};

void Vertices::ComputeFaceNormals() {
  const size_t count = Count();
  normals_.assign(count, VertexNormal{{0, 0, 0}, 0});
  std::vector<uint16_t> uses(count, 0);
  for (size_t t = 0; t < r_.TriangleCount(); ++t) {
    const DWORD* v = &r_.triangles[t * 3];
    if (v[0] == kNoIndex) continue;
    const GxVector3 p0 = VectorAt(r_.positions, FileVertex(v[0]));
    GxVector3 n = Cross(p0 - VectorAt(r_.positions, FileVertex(v[1])), p0 - VectorAt(r_.positions, FileVertex(v[2])));
    GxVec3Normalize(&n, &n);
    for (int k = 0; k < 3; ++k) {
      const DWORD c = v[k];
      if (uses[c] == 0) {
        normals_[c].normal = n;
      } else {
        normals_[c].normal += n;
      }
      if (uses[c] != 0xFFFF) ++uses[c];
    }
  }
  for (size_t v = 0; v < count; ++v) {
    if (uses[v] > 1) GxVec3Normalize(&normals_[v].normal, &normals_[v].normal);
  }
}

bool Vertices::SameLook(DWORD a, DWORD b) const {
  const DWORD fa = FileVertex(a), fb = FileVertex(b);
  if (r_.hasColors && std::memcmp(r_.colors[fa].rgba, r_.colors[fb].rgba, sizeof(VertexColor::rgba)) != 0) return false;
  if (!r_.hasTexCoords) return true;
  float ua[2], ub[2];
  std::memcpy(ua, r_.texCoords + 8 * size_t{fa}, 8);
  std::memcpy(ub, r_.texCoords + 8 * size_t{fb}, 8);
  return ua[0] == ub[0] && ua[1] == ub[1];
}

// Gives each corner its normal; a vertex whose corners disagree is split, one
// copy per distinct normal, the copies kept in the vertex's duplicate ring.
// The corners are visited triangle by triangle, the normal faces fanned like
// the Mesh's faces.
void Vertices::AssignCornerNormals() {
  normals_.assign(Count(), VertexNormal{{0, 0, 0}, 0});
  const uint8_t* face = r_.normalFaces;
  size_t t = 0;
  while (t < r_.TriangleCount()) {
    const DWORD n = DwordAt(face);
    const uint8_t* indices = face + 4;
    const GxVector3 first = VectorAt(r_.normals, DwordAt(indices));
    for (DWORD j = 0; j + 2 < n; ++j, ++t) {
      DWORD* triangle = &r_.triangles[t * 3];
      if (triangle[0] == kNoIndex) continue;
      CornerNormal(triangle, 0, first);
      CornerNormal(triangle, 1, VectorAt(r_.normals, DwordAt(indices + 4 * (j + 1))));
      CornerNormal(triangle, 2, VectorAt(r_.normals, DwordAt(indices + 4 * (j + 2))));
    }
    face = indices + 4 * size_t{n};
  }
}

inline void Vertices::CornerNormal(DWORD* triangle, int corner, const GxVector3& normal) {
  // The corner's slot: the first whose vertex shares the corner vertex's
  // representative (a split vertex keeps the representative of the one it came from).
  const DWORD rep = Representative(triangle[corner]);
  int slot = 0;
  while (Representative(triangle[slot]) != rep) ++slot;
  VertexNormal& v = normals_[triangle[slot]];
  if (!v.assigned) {
    v.normal = normal;
    v.assigned = 1;
    return;
  }
  if (!SameVector(v.normal, normal)) SplitCorner(triangle, slot, normal);
}

// A corner whose vertex already has another normal: another vertex of the
// ring that looks exactly like this corner, or a new copy of the vertex.
void Vertices::SplitCorner(DWORD* triangle, int slot, const GxVector3& normal) {
  const DWORD index = triangle[slot];
  DWORD found = kNoIndex;
  DWORD w = RingNext(index);
  for (size_t steps = 0; steps < Count() && w != index; ++steps, w = RingNext(w)) {
    if (normals_[w].assigned && SameVector(normals_[w].normal, normal) && SameLook(w, index)) {
      found = w;
      break;
    }
  }
  if (found == kNoIndex) {
    found = static_cast<DWORD>(Count());
    if (r_.ringNext.empty()) {
      r_.ringNext.resize(Count());
      for (DWORD v = 0; v < Count(); ++v) r_.ringNext[v] = v;
    }
    // Into the ring right after the representative.
    const DWORD ringRep = Representative(index);
    r_.ringNext.push_back(r_.ringNext[ringRep]);
    r_.ringNext[ringRep] = found;
    splitFrom_.push_back(FileVertex(index));
    normals_.push_back({normal, 1});
  }
  triangle[slot] = found;
}

DWORD ColorValue(const float rgba[4]) {
  auto byte = [](float c) -> DWORD {
    if (!(c >= 0.0f)) return 0;  // below 0, or not a number
    if (c > 1.0f) return 255;
    return static_cast<DWORD>(c * 255.0f + 0.5f);
  };
  return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

// Copies the FVFData block of one file vertex into its place in the target vertex.
void CopyFvfBlock(const MeshRecords& r, DWORD fileVertex, const VertexLayout& source, const VertexLayout& target,
                  BYTE* out) {
  const uint8_t* block = r.fvfData.data() + size_t{fileVertex} * r.fvfBlockSize;
  // The block is the FVFData format's vertex without its 12-byte position.
  auto from = [&](DWORD offset) { return block + offset - 12; };
  const DWORD sourceWeights = source.blendWeightCount, targetWeights = target.blendWeightCount;
  const DWORD weights = sourceWeights < targetWeights ? sourceWeights : targetWeights;
  std::memcpy(out + 12, from(12), weights * 4);
  const DWORD fvf = r.fvfDataFvf;
  if ((fvf & D3DFVF_NORMAL) && (target.fvf & D3DFVF_NORMAL)) std::memcpy(out + target.normalOffset, from(source.normalOffset), 12);
  if ((fvf & D3DFVF_PSIZE) && (target.fvf & D3DFVF_PSIZE)) std::memcpy(out + target.pointSizeOffset, from(source.pointSizeOffset), 4);
  if ((fvf & D3DFVF_DIFFUSE) && (target.fvf & D3DFVF_DIFFUSE)) std::memcpy(out + target.diffuseOffset, from(source.diffuseOffset), 4);
  if ((fvf & D3DFVF_SPECULAR) && (target.fvf & D3DFVF_SPECULAR)) {
    std::memcpy(out + target.specularOffset, from(source.specularOffset), 4);
  }
  const DWORD first = r.hasTexCoords ? 1 : 0;
  for (DWORD s = 0; s < source.texCoordCount && s + first < target.texCoordCount; ++s) {
    std::memcpy(out + target.texCoordOffset[s + first], from(source.texCoordOffset[s]), TexCoordSetSize(fvf, s));
  }
}

HRESULT WriteVertices(const MeshRecords& r, const Vertices& vertices, IGxMesh* mesh) {
  BYTE* out = nullptr;
  if (HRESULT hr = mesh->LockVertexBuffer(0, &out); FAILED(hr)) return hr;
  const VertexLayout layout = DecodeVertexLayout(r.fvf);
  const VertexLayout source = r.hasFvfData ? DecodeVertexLayout(r.fvfDataFvf) : VertexLayout{};
  const bool normal = (r.fvf & D3DFVF_NORMAL) != 0;
  const bool diffuse = (r.fvf & D3DFVF_DIFFUSE) != 0;
  // Set 0 is two floats unless FVFData made it another size; never write past it.
  const DWORD uvSize = layout.texCoordCount > 0 ? std::min<DWORD>(TexCoordSetSize(r.fvf, 0), 8) : 0;
  const VertexColor noColor;
  for (DWORD i = 0; i < vertices.Count(); ++i) {
    const DWORD f = vertices.FileVertex(i);
    std::memcpy(out, r.positions + 12 * size_t{f}, 12);
    if (normal) std::memcpy(out + layout.normalOffset, &vertices.Normal(i), 12);
    if (diffuse) {
      const DWORD color = ColorValue((r.hasColors ? r.colors[f] : noColor).rgba);
      std::memcpy(out + layout.diffuseOffset, &color, 4);
    }
    if (uvSize != 0) {
      float uv[2] = {0, 0};
      if (r.hasTexCoords) std::memcpy(uv, r.texCoords + 8 * size_t{f}, 8);
      std::memcpy(out + layout.texCoordOffset[0], uv, uvSize);
    }
    if (r.hasFvfData) CopyFvfBlock(r, f, source, layout, out);
    out += layout.vertexSize;
  }
  return mesh->UnlockVertexBuffer();
}

HRESULT WriteFaces(const MeshRecords& r, IGxMesh* mesh, bool wide) {
  BYTE* indices = nullptr;
  DWORD* attributes = nullptr;
  if (HRESULT hr = mesh->LockIndexBuffer(0, &indices); FAILED(hr)) return hr;
  if (HRESULT hr = mesh->LockAttributeBuffer(0, &attributes); FAILED(hr)) {
    mesh->UnlockIndexBuffer();
    return hr;
  }
  size_t face = 0;
  for (size_t t = 0; t < r.TriangleCount(); ++t) {
    const DWORD* v = &r.triangles[t * 3];
    if (v[0] == kNoIndex) continue;
    if (wide) {
      std::memcpy(indices + face * 12, v, 12);
    } else {
      WORD* out = reinterpret_cast<WORD*>(indices) + face * 3;
      for (int k = 0; k < 3; ++k) out[k] = static_cast<WORD>(v[k]);
    }
    attributes[face] = r.attributes.empty() ? 0 : r.attributes[t];
    ++face;
  }
  mesh->UnlockAttributeBuffer();
  return mesh->UnlockIndexBuffer();
}

HRESULT MakeAdjacency(const MeshRecords& r, const Vertices& vertices, IGxMesh* mesh, DWORD kept, ComPtr<IGxBuffer>* out) {
  ComPtr<IGxBuffer> buffer;
  if (HRESULT hr = GxCreateBuffer(kept * 12, buffer.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  DWORD* adjacency = static_cast<DWORD*>(buffer->GetData());
  const size_t triangles = r.TriangleCount();
  if (r.hasAdjacency) {
    if (kept == triangles) {
      std::memcpy(adjacency, r.adjacency.data(), size_t{kept} * 12);
    } else {
      std::vector<DWORD> renumbered(triangles, kNoIndex);
      DWORD next = 0;
      for (size_t t = 0; t < triangles; ++t) {
        if (r.triangles[t * 3] != kNoIndex) renumbered[t] = next++;
      }
      DWORD* at = adjacency;
      for (size_t t = 0; t < triangles; ++t) {
        if (r.triangles[t * 3] == kNoIndex) continue;
        for (int k = 0; k < 3; ++k) {
          const DWORD n = r.adjacency[t * 3 + k];
          *at++ = n == kNoIndex ? kNoIndex : renumbered[n];
        }
      }
    }
  } else if (r.hasDuplicates) {
    std::vector<DWORD> reps(vertices.Count());
    for (size_t i = 0; i < reps.size(); ++i) reps[i] = vertices.Representative(static_cast<DWORD>(i));
    if (HRESULT hr = mesh->PointRepsToAdjacency(reps.data(), adjacency); FAILED(hr)) return hr;
  } else {
    if (HRESULT hr = mesh->BuildAdjacency(0.0f, adjacency); FAILED(hr)) return hr;
  }
  *out = std::move(buffer);
  return S_OK;
}

HRESULT Build(MeshRecords& r, DWORD options, IDirect3DDevice8* device, LoadedMesh* out) {
  Vertices vertices(r);
  if (r.fvf & D3DFVF_NORMAL) {
    if (r.hasNormals) {
      vertices.AssignCornerNormals();
    } else {
      vertices.ComputeFaceNormals();
    }
  }
  const size_t triangles = r.TriangleCount();
  if (triangles > 0xFFFE || vertices.Count() > 0xFFFE) options |= GX_MESH_32BIT;
  DWORD kept = 0;
  for (size_t t = 0; t < triangles; ++t) {
    DWORD* v = &r.triangles[t * 3];
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      v[0] = v[1] = v[2] = kNoIndex;
    } else {
      ++kept;
    }
  }
  if (kept == 0 || vertices.Count() == 0) return GXERR_EMPTY_MESH;
  if (vertices.Count() >= 0xFFFFFFFFu) return E_OUTOFMEMORY;
  LoadedMesh result;
  if (HRESULT hr = GxCreateMeshFVF(kept, static_cast<DWORD>(vertices.Count()), options, r.fvf, device,
                                   result.mesh.ReleaseAndGetAddressOf());
      FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = WriteVertices(r, vertices, result.mesh.Get()); FAILED(hr)) return hr;
  vertices.ReleaseNormals();
  if (HRESULT hr = WriteFaces(r, result.mesh.Get(), (result.mesh->GetCreationOptions() & GX_MESH_32BIT) != 0); FAILED(hr)) {
    return hr;
  }
  // What only the buffers needed goes before the adjacency's working memory is taken.
  std::vector<DWORD>().swap(r.attributes);
  if (!r.hasAdjacency) std::vector<DWORD>().swap(r.triangles);
  if (HRESULT hr = MakeAdjacency(r, vertices, result.mesh.Get(), kept, &result.adjacency); FAILED(hr)) return hr;
  if (!r.materials.empty()) {
    if (HRESULT hr = MaterialsFromRecords(r.materials, &result.materials); FAILED(hr)) return hr;
    result.materialCount = static_cast<DWORD>(r.materials.size());
  }
  *out = std::move(result);
  return S_OK;
}

}  // namespace

HRESULT BuildMesh(MeshRecords& records, DWORD options, IDirect3DDevice8* device, LoadedMesh* out) {
  try {
    return Build(records, options, device, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace xfile_mesh
