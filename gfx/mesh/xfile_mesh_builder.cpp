// Building the mesh from the working records: computed and per-corner normals
// (splitting vertices whose corners disagree), the vertex and index buffers,
// the attribute ids, the adjacency and the materials.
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

void ComputeFaceNormals(MeshRecords& r) {
  for (const TriangleRecord& t : r.triangles) {
    if (!t.needsNormal || t.v[0] == kNoIndex) continue;
    const GxVector3& p0 = r.vertices[t.v[0]].position;
    GxVector3 n = Cross(p0 - r.vertices[t.v[1]].position, p0 - r.vertices[t.v[2]].position);
    GxVec3Normalize(&n, &n);
    for (DWORD c : t.v) {
      VertexRecord& v = r.vertices[c];
      if (v.normalUses == 0) {
        v.normal = n;
      } else {
        v.normal += n;
      }
      if (v.normalUses != 0xFFFF) ++v.normalUses;
    }
  }
  for (VertexRecord& v : r.vertices) {
    if (v.normalUses > 1) GxVec3Normalize(&v.normal, &v.normal);
  }
}

// Gives each corner its normal; a vertex whose corners disagree is split, one
// copy per distinct normal, the copies kept in the vertex's duplicate ring.
void AssignCornerNormals(MeshRecords& r) {
  for (VertexRecord& v : r.vertices) v.assigned = false;
  for (size_t corner = 0; corner < r.corners.index.size(); ++corner) {
    TriangleRecord& t = r.triangles[corner / 3];
    if (t.v[0] == kNoIndex) continue;
    const GxVector3& normal = r.corners.normals[r.corners.index[corner]];
    // The corner's slot: the first whose vertex shares the corner vertex's
    // representative (a split vertex keeps the representative of the one it came from).
    const DWORD rep = r.vertices[t.v[corner % 3]].representative;
    int slot = 0;
    while (r.vertices[t.v[slot]].representative != rep) ++slot;
    const DWORD index = t.v[slot];
    VertexRecord& v = r.vertices[index];
    if (!v.assigned) {
      v.normal = normal;
      v.assigned = true;
      continue;
    }
    if (SameVector(v.normal, normal)) continue;
    // Another vertex of the ring that already looks exactly like this corner?
    DWORD found = kNoIndex;
    DWORD w = v.ringNext;
    for (size_t steps = 0; steps < r.vertices.size() && w != index; ++steps, w = r.vertices[w].ringNext) {
      const VertexRecord& o = r.vertices[w];
      if (o.assigned && SameVector(o.normal, normal) && std::memcmp(o.color, v.color, sizeof(v.color)) == 0 &&
          o.u == v.u && o.v == v.v) {
        found = w;
        break;
      }
    }
    if (found == kNoIndex) {
      VertexRecord copy = v;
      copy.normal = normal;
      copy.assigned = true;
      found = static_cast<DWORD>(r.vertices.size());
      VertexRecord& repRecord = r.vertices[copy.representative];
      copy.ringNext = repRecord.ringNext;
      repRecord.ringNext = found;
      r.vertices.push_back(copy);
    }
    t.v[slot] = found;
  }
}

DWORD ColorValue(const float rgba[4]) {
  auto byte = [](float c) -> DWORD {
    if (c < 0.0f) return 0;
    if (c > 1.0f) return 255;
    return static_cast<DWORD>(c * 255.0f + 0.5f);
  };
  return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

// Copies the FVFData block of one vertex into its place in the target vertex.
void CopyFvfBlock(const MeshRecords& r, const VertexRecord& v, const VertexLayout& source, const VertexLayout& target,
                  BYTE* out) {
  const uint8_t* block = r.fvfData.data() + size_t{v.fileIndex} * r.fvfBlockSize;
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

HRESULT WriteVertices(const MeshRecords& r, IGxMesh* mesh) {
  BYTE* out = nullptr;
  if (HRESULT hr = mesh->LockVertexBuffer(0, &out); FAILED(hr)) return hr;
  const VertexLayout layout = DecodeVertexLayout(r.fvf);
  const VertexLayout source = r.hasFvfData ? DecodeVertexLayout(r.fvfDataFvf) : VertexLayout{};
  for (const VertexRecord& v : r.vertices) {
    std::memcpy(out, &v.position, 12);
    if (r.fvf & D3DFVF_NORMAL) std::memcpy(out + layout.normalOffset, &v.normal, 12);
    if (r.fvf & D3DFVF_DIFFUSE) {
      const DWORD color = ColorValue(v.color);
      std::memcpy(out + layout.diffuseOffset, &color, 4);
    }
    if (layout.texCoordCount > 0) {
      // Set 0 is two floats unless FVFData made it another size; never write past it.
      const float uv[2] = {v.u, v.v};
      const DWORD size = TexCoordSetSize(r.fvf, 0);
      std::memcpy(out + layout.texCoordOffset[0], uv, size < 8 ? size : 8);
    }
    if (r.hasFvfData) CopyFvfBlock(r, v, source, layout, out);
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
  for (const TriangleRecord& t : r.triangles) {
    if (t.v[0] == kNoIndex) continue;
    for (int k = 0; k < 3; ++k) {
      if (wide) {
        reinterpret_cast<DWORD*>(indices)[face * 3 + k] = t.v[k];
      } else {
        reinterpret_cast<WORD*>(indices)[face * 3 + k] = static_cast<WORD>(t.v[k]);
      }
    }
    attributes[face] = t.hasAttribute ? t.attribute : 0;
    ++face;
  }
  mesh->UnlockAttributeBuffer();
  return mesh->UnlockIndexBuffer();
}

HRESULT MakeAdjacency(const MeshRecords& r, IGxMesh* mesh, DWORD kept, ComPtr<IGxBuffer>* out) {
  ComPtr<IGxBuffer> buffer;
  if (HRESULT hr = GxCreateBuffer(kept * 12, buffer.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  DWORD* adjacency = static_cast<DWORD*>(buffer->GetData());
  if (r.hasAdjacency) {
    if (kept == r.triangles.size()) {
      std::memcpy(adjacency, r.adjacency.data(), size_t{kept} * 12);
    } else {
      std::vector<DWORD> renumbered(r.triangles.size(), kNoIndex);
      DWORD next = 0;
      for (size_t t = 0; t < r.triangles.size(); ++t) {
        if (r.triangles[t].v[0] != kNoIndex) renumbered[t] = next++;
      }
      DWORD* at = adjacency;
      for (size_t t = 0; t < r.triangles.size(); ++t) {
        if (r.triangles[t].v[0] == kNoIndex) continue;
        for (int k = 0; k < 3; ++k) {
          const DWORD n = r.adjacency[t * 3 + k];
          *at++ = n == kNoIndex ? kNoIndex : renumbered[n];
        }
      }
    }
  } else if (r.hasDuplicates) {
    std::vector<DWORD> reps(r.vertices.size());
    for (size_t i = 0; i < reps.size(); ++i) reps[i] = r.vertices[i].representative;
    if (HRESULT hr = mesh->PointRepsToAdjacency(reps.data(), adjacency); FAILED(hr)) return hr;
  } else {
    if (HRESULT hr = mesh->BuildAdjacency(0.0f, adjacency); FAILED(hr)) return hr;
  }
  *out = std::move(buffer);
  return S_OK;
}

HRESULT Build(MeshRecords& r, DWORD options, IDirect3DDevice8* device, LoadedMesh* out) {
  if (r.fvf & D3DFVF_NORMAL) {
    bool anyNeeds = false;
    for (const TriangleRecord& t : r.triangles) anyNeeds = anyNeeds || t.needsNormal;
    if (anyNeeds) ComputeFaceNormals(r);
    if (!r.corners.index.empty()) AssignCornerNormals(r);
  }
  if (r.triangles.size() > 0xFFFE || r.vertices.size() > 0xFFFE) options |= GX_MESH_32BIT;
  DWORD kept = 0;
  for (TriangleRecord& t : r.triangles) {
    if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) {
      t.v[0] = t.v[1] = t.v[2] = kNoIndex;
    } else {
      ++kept;
    }
  }
  if (kept == 0 || r.vertices.empty()) return GXERR_EMPTY_MESH;
  if (r.vertices.size() >= 0xFFFFFFFFu) return E_OUTOFMEMORY;
  LoadedMesh result;
  if (HRESULT hr = GxCreateMeshFVF(kept, static_cast<DWORD>(r.vertices.size()), options, r.fvf, device,
                                   result.mesh.ReleaseAndGetAddressOf());
      FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = WriteVertices(r, result.mesh.Get()); FAILED(hr)) return hr;
  if (HRESULT hr = WriteFaces(r, result.mesh.Get(), (result.mesh->GetCreationOptions() & GX_MESH_32BIT) != 0); FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = MakeAdjacency(r, result.mesh.Get(), kept, &result.adjacency); FAILED(hr)) return hr;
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
