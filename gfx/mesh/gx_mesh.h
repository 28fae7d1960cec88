// Meshes: the reference-counted byte buffer, the mesh interface, and the
// functions that make and work on meshes.
#pragma once

#include "d3d8.h"
#include "gfx/gx_common.h"
#include "gfx/math/gx_math_types.h"

// ---- mesh option bits ----------------------------------------------------------
constexpr DWORD GX_MESH_32BIT = 0x1;
constexpr DWORD GX_MESH_DONOTCLIP = 0x2;
constexpr DWORD GX_MESH_POINTS = 0x4;
constexpr DWORD GX_MESH_RTPATCHES = 0x8;
constexpr DWORD GX_MESH_VB_SYSTEMMEM = 0x10;
constexpr DWORD GX_MESH_VB_MANAGED = 0x20;
constexpr DWORD GX_MESH_VB_WRITEONLY = 0x40;
constexpr DWORD GX_MESH_VB_DYNAMIC = 0x80;
constexpr DWORD GX_MESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD GX_MESH_IB_MANAGED = 0x200;
constexpr DWORD GX_MESH_IB_WRITEONLY = 0x400;
constexpr DWORD GX_MESH_IB_DYNAMIC = 0x800;
constexpr DWORD GX_MESH_VB_SHARE = 0x1000;
constexpr DWORD GX_MESH_NPATCHES = 0x4000;
constexpr DWORD GX_MESH_VB_SOFTWAREPROCESSING = 0x8000;
constexpr DWORD GX_MESH_IB_SOFTWAREPROCESSING = 0x10000;
constexpr DWORD GX_MESH_MANAGED = GX_MESH_VB_MANAGED | GX_MESH_IB_MANAGED;

// ---- optimisation flags (Optimize, OptimizeInPlace) -----------------------------
constexpr DWORD GX_MESHOPT_COMPACT = 0x01000000;
constexpr DWORD GX_MESHOPT_ATTRIBUTESORT = 0x02000000;
constexpr DWORD GX_MESHOPT_VERTEXCACHE = 0x04000000;
constexpr DWORD GX_MESHOPT_STRIPREORDER = 0x08000000;
constexpr DWORD GX_MESHOPT_IGNOREVERTS = 0x10000000;
constexpr DWORD GX_MESHOPT_SHAREVB = 0x1000;

// The index that marks a removed face in a 32-bit mesh (0xFFFF in a 16-bit one),
// and "no neighbour" in adjacency.
constexpr DWORD GX_UNUSED32 = 0xFFFFFFFFu;
constexpr WORD GX_UNUSED16 = 0xFFFFu;

// One group of an attribute-sorted mesh: contiguous faces and vertices.
struct GxAttributeRange {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};
static_assert(sizeof(GxAttributeRange) == 20);

// {932E6A7E-C68E-45DD-A7BF-53D19C86DB1F}
inline constexpr IID IID_IGxBuffer = {0x932E6A7E, 0xC68E, 0x45DD, {0xA7, 0xBF, 0x53, 0xD1, 0x9C, 0x86, 0xDB, 0x1F}};
// {2A835771-BF4D-43F4-8E14-82A809F17D8A}
inline constexpr IID IID_IGxBaseMesh = {0x2A835771, 0xBF4D, 0x43F4, {0x8E, 0x14, 0x82, 0xA8, 0x09, 0xF1, 0x7D, 0x8A}};
// {CCAE5C3B-4DD1-4D0F-997E-4684CA64557F}
inline constexpr IID IID_IGxMesh = {0xCCAE5C3B, 0x4DD1, 0x4D0F, {0x99, 0x7E, 0x46, 0x84, 0xCA, 0x64, 0x55, 0x7F}};

// A reference-counted block of bytes: adjacency, materials, remap tables.
struct IGxBuffer : IUnknown {
  virtual void* GetData() = 0;
  virtual DWORD GetSize() = 0;
};

// An indexed triangle list in a vertex buffer and a 16- or 32-bit index
// buffer, with one attribute id per face and, after an attribute sort, a
// table of the contiguous face and vertex range of each id.
struct IGxMesh : IUnknown {
  virtual HRESULT DrawGroup(DWORD attribId) = 0;
  virtual DWORD GetFaceCount() = 0;
  virtual DWORD GetVertexCount() = 0;
  virtual DWORD GetVertexFormat() = 0;
  // `declaration` needs room for 17 tokens.
  virtual HRESULT GetVertexDeclaration(DWORD* declaration) = 0;
  virtual DWORD GetCreationOptions() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT CloneWithFormat(DWORD options, DWORD fvf, IDirect3DDevice8* device, IGxMesh** cloneMesh) = 0;
  virtual HRESULT CloneWithDeclaration(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                                       IGxMesh** cloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT GetAttributeTable(GxAttributeRange* table, DWORD* tableSize) = 0;
  virtual HRESULT PointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
  virtual HRESULT AdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
  virtual HRESULT BuildAdjacency(float epsilon, DWORD* adjacency) = 0;
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                           IGxBuffer** vertexRemap, IGxMesh** optMesh) = 0;
  virtual HRESULT OptimizeInPlace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                  IGxBuffer** vertexRemap) = 0;
};

using LPGXBUFFER = IGxBuffer*;
using LPGXMESH = IGxMesh*;

// A buffer of `size` bytes (zero-filled).
HRESULT GxCreateBuffer(DWORD size, IGxBuffer** buffer);

// A mesh of `faces` faces and `vertices` vertices in vertex format `fvf`, all
// indices and attribute ids 0.
HRESULT GxCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                        IGxMesh** mesh);
// The same with the vertex format given as a stream-0 vertex shader declaration.
HRESULT GxCreateMesh(DWORD faces, DWORD vertices, DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                     IGxMesh** mesh);

// A UV sphere around the origin, poles on z, positions and unit normals
// (D3DFVF_XYZ | D3DFVF_NORMAL, 16-bit, managed). `adjacency` may be null.
HRESULT GxCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, IGxMesh** mesh,
                       IGxBuffer** adjacency);

// Area-weighted vertex normals; with adjacency, vertices at one position share
// one normal. The mesh must have D3DFVF_NORMAL.
HRESULT GxComputeNormals(IGxMesh* mesh, const DWORD* adjacency);
// Centre (mean of the positions) and radius (largest distance from it).
HRESULT GxComputeBoundingSphere(const GxVector3* firstPosition, DWORD vertexCount, DWORD fvf, GxVector3* center,
                                float* radius);
