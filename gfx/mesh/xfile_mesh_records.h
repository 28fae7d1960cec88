// Working records of one Mesh data object while it is read and built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "gfx/math/gx_math_types.h"
#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/gx_xfile_mesh.h"

struct IDirectXFileData;

namespace xfile_mesh {

constexpr DWORD kNoIndex = 0xFFFFFFFFu;

struct VertexRecord {
  GxVector3 position{0, 0, 0};
  float color[4] = {1, 1, 1, 0};  // r, g, b, a
  float u = 0, v = 0;
  GxVector3 normal{0, 0, 0};
  DWORD representative = 0;  // first vertex of its duplicate ring
  DWORD ringNext = 0;        // next vertex of the ring
  bool assigned = false;     // has received a corner normal
  uint16_t smoothing = 0;
  uint16_t normalUses = 0;
  DWORD fileIndex = 0;  // the vertex of the file it comes from (its FVFData block)
};

struct TriangleRecord {
  DWORD v[3] = {kNoIndex, kNoIndex, kNoIndex};
  bool hasAttribute = false;
  bool needsNormal = false;
  DWORD material = 0;
  DWORD attribute = 0;
  uint16_t smoothing = 0;
};

// The normals MeshNormals gives the corners: per triangle corner an index
// into the file's normals (kept compact: a record per corner would be three
// times the size of the triangles themselves).
struct CornerNormals {
  std::vector<GxVector3> normals;
  std::vector<DWORD> index;  // three per triangle, corner by corner
};

struct MaterialRecord {
  D3DMATERIAL8 material{};
  bool hasTexture = false;
  std::string texture;
};

struct MeshRecords {
  std::vector<VertexRecord> vertices;
  std::vector<TriangleRecord> triangles;
  CornerNormals corners;
  bool hasTexCoords = false;
  bool hasColors = false;
  bool hasNormals = false;
  bool hasDuplicates = false;
  bool hasAdjacency = false;
  std::vector<DWORD> adjacency;  // FaceAdjacency: three entries per triangle
  std::vector<MaterialRecord> materials;
  bool hasFvfData = false;
  DWORD fvfDataFvf = 0;
  std::vector<uint8_t> fvfData;
  DWORD fvfBlockSize = 0;
  DWORD fvf = 0;  // the mesh's vertex format, worked out at the end of reading
};

// A loaded mesh with what belongs to it.
struct LoadedMesh {
  ComPtr<IGxMesh> mesh;
  ComPtr<IGxBuffer> adjacency;
  ComPtr<IGxBuffer> materials;  // null when there are none
  DWORD materialCount = 0;
};

// Reads a Mesh data object into records (GXERR_EMPTY_MESH for a mesh without
// vertices or faces).
HRESULT ReadMeshObject(IDirectXFileData* data, MeshRecords* records);
// Builds the mesh, its adjacency and materials from the records.
HRESULT BuildMesh(MeshRecords& records, DWORD options, IDirect3DDevice8* device, LoadedMesh* out);
// Merges `b` into `a`, leaving the result in `a`.
HRESULT MergeMeshes(LoadedMesh& a, LoadedMesh& b, IDirect3DDevice8* device);

// The materials buffer: the records, then their texture names.
HRESULT MakeMaterialsBuffer(const GxMaterial* records, DWORD count, ComPtr<IGxBuffer>* out);
HRESULT MaterialsFromRecords(const std::vector<MaterialRecord>& materials, ComPtr<IGxBuffer>* out);
HRESULT ConcatenateMaterials(IGxBuffer* a, DWORD countA, IGxBuffer* b, DWORD countB, ComPtr<IGxBuffer>* out);

}  // namespace xfile_mesh
