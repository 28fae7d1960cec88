// Working records of one Mesh data object while it is read and built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "dxfile.h"
#include "gfx/math/gx_math_types.h"
#include "gfx/mesh/gx_mesh.h"
#include "gfx/mesh/gx_xfile_mesh.h"

namespace xfile_mesh {

constexpr DWORD kNoIndex = 0xFFFFFFFFu;

// A vertex colour, r, g, b, a (quantised to bytes as they are read).
struct VertexColor {
  float rgba[4] = {1, 1, 1, 0};
};

struct MaterialRecord {
  D3DMATERIAL8 material{};
  bool hasTexture = false;
  std::string texture;
};

// What one Mesh object and its children give. The bulk (positions, texture
// coordinates, normals and the faces of the normals) is read where the
// parser laid it out, not copied: `held` keeps those objects, and so their
// data, alive until the mesh is built. Per-vertex arrays are indexed by the
// file's vertices; vertices that corner normals split off are added only
// when the mesh is built.
struct MeshRecords {
  std::vector<ComPtr<IDirectXFileData>> held;
  DWORD fileVertices = 0;
  const uint8_t* positions = nullptr;  // three floats per vertex
  const uint8_t* texCoords = nullptr;  // u, v per vertex, with hasTexCoords
  std::vector<VertexColor> colors;     // with hasColors
  std::vector<DWORD> representatives;  // with hasDuplicates: first vertex of each vertex's duplicate ring
  std::vector<DWORD> ringNext;         // with hasDuplicates: next vertex of the ring
  std::vector<DWORD> triangles;        // three vertex indices per triangle, fan order; kNoIndex once removed
  std::vector<DWORD> attributes;       // per triangle, with a material list
  // MeshNormals: the normals, then one face of normal indices per face of the
  // Mesh, each as long as its Mesh face (checked when read).
  const uint8_t* normals = nullptr;
  const uint8_t* normalFaces = nullptr;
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

  size_t TriangleCount() const { return triangles.size() / 3; }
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
