// MeshObject: the implementation of IGxMesh, built once per index width
// (WORD for 16-bit meshes, DWORD for 32-bit ones).
#pragma once

#include <vector>

#include "com_ptr.h"
#include "gfx/mesh/gx_mesh.h"


template <typename Index>
struct IndexTraits;
template <>
struct IndexTraits<WORD> {
  static constexpr DWORD kRemoved = 0xFFFFu;
  static constexpr DWORD kMaxCount = 0xFFFEu;  // most faces or vertices a 16-bit mesh holds
  static constexpr D3DFORMAT kFormat = D3DFMT_INDEX16;
};
template <>
struct IndexTraits<DWORD> {
  static constexpr DWORD kRemoved = 0xFFFFFFFFu;
  static constexpr DWORD kMaxCount = 0xFFFFFFFEu;
  static constexpr D3DFORMAT kFormat = D3DFMT_INDEX32;
};

// A read-only view of a mesh's faces for the topology passes: the indices as
// 32-bit values, the order in which faces are visited (attribute ranges
// first, when there are any) and the vertex positions.
struct MeshFaces {
  DWORD faceCount = 0;
  DWORD vertexCount = 0;
  const void* indices = nullptr;
  bool is32 = false;
  const std::vector<GxAttributeRange>* ranges = nullptr;  // null or empty: faces in order

  DWORD Index(DWORD face, DWORD corner) const {
    const size_t i = size_t{face} * 3 + corner;
    return is32 ? static_cast<const DWORD*>(indices)[i] : static_cast<const WORD*>(indices)[i];
  }
  bool Removed(DWORD face) const { return Index(face, 0) == (is32 ? 0xFFFFFFFFu : 0xFFFFu); }
};

// Vertex positions: the first vertex and the stride between vertices.
struct MeshPositions {
  const BYTE* first = nullptr;
  DWORD stride = 0;
  const float* At(DWORD vertex) const { return reinterpret_cast<const float*>(first + size_t{vertex} * stride); }
};

template <typename Index>
class MeshObject final : public IGxMesh {
 public:
  // Constructed with one reference; `device` is AddRef'd and its IDirect3D8 kept.
  MeshObject(IDirect3DDevice8* device, DWORD options, DWORD fvf);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IGxMesh, in slot order
  HRESULT DrawGroup(DWORD attribId) override;
  DWORD GetFaceCount() override { return faceCount_; }
  DWORD GetVertexCount() override { return vertexCount_; }
  DWORD GetVertexFormat() override { return fvf_; }
  HRESULT GetVertexDeclaration(DWORD* declaration) override;
  DWORD GetCreationOptions() override { return options_; }
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT CloneWithFormat(DWORD options, DWORD fvf, IDirect3DDevice8* device, IGxMesh** cloneMesh) override;
  HRESULT CloneWithDeclaration(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                               IGxMesh** cloneMesh) override;
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT GetAttributeTable(GxAttributeRange* table, DWORD* tableSize) override;
  HRESULT PointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override;
  HRESULT AdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override;
  HRESULT BuildAdjacency(float epsilon, DWORD* adjacency) override;
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
  HRESULT UnlockAttributeBuffer() override;
  HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                   IGxBuffer** vertexRemap, IGxMesh** optMesh) override;
  HRESULT OptimizeInPlace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          IGxBuffer** vertexRemap) override;
  // Slot 26, private: removed faces carry the marker in all three corners and
  // every table range holds only faces of its id. `indices` null: read them here.
  virtual BOOL CheckConsistency(const Index* indices);

  // Grows the buffers to hold at least `faces` and `vertices`, sets the counts
  // and refreshes what depends on the device.
  HRESULT Reserve(DWORD faces, DWORD vertices);
  // Uses `buffer` (AddRef'd) as the vertex buffer; both meshes count as sharing.
  void ShareVertexBuffer(IDirect3DVertexBuffer8* buffer, DWORD capacity);
  void MarkVertexBufferShared() { vertexBufferShared_ = true; }
  bool VertexBufferShared() const { return vertexBufferShared_; }
  // The attribute table as an attribute sort leaves it; empty clears it.
  HRESULT SetAttributeTable(const GxAttributeRange* table, DWORD count);
  const std::vector<GxAttributeRange>& AttributeTable() const { return attributeTable_; }
  bool AttributeTableValid() const { return attributeTableValid_; }
  DWORD* Attributes() { return attributes_.data(); }
  IDirect3DDevice8* Device() const { return device_.Get(); }
  DWORD VertexSize() const { return vertexSize_; }
  DWORD VertexCacheSize() const { return vertexCacheSize_; }
  DWORD VertexCacheMagic() const { return vertexCacheMagic_; }
  void SetCounts(DWORD faces, DWORD vertices) {
    faceCount_ = faces;
    vertexCount_ = vertices;
  }

 private:
  ~MeshObject();

  HRESULT GrowIndexBuffer(DWORD faces);
  HRESULT GrowVertexBuffer(DWORD vertices);
  HRESULT RefreshDeviceState();
  // Faces with `attribId` to draw, as runs of consecutive faces; checks that
  // every index lies in [minVertex, minVertex + vertexCount).
  HRESULT CollectRuns(const GxAttributeRange* entry, DWORD attribId, DWORD minVertex, DWORD vertexCount,
                      std::vector<std::pair<DWORD, DWORD>>* runs);
  HRESULT DrawFallback(const GxAttributeRange* entry, DWORD attribId);
  const GxAttributeRange* FindEntry(DWORD attribId) const;
  // Locks the indices read-only and checks that every face either is removed
  // or names vertices below the vertex count.
  HRESULT LockCheckedFaces(MeshFaces* faces);
  HRESULT LockPositions(MeshPositions* positions);
  // The optimizer on this mesh's faces, with the vertex data read from `source`
  // (this mesh's own buffer or, for Optimize, the source mesh's).
  HRESULT RunOptimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                      IGxBuffer** vertexRemap, IDirect3DVertexBuffer8* source);
  HRESULT ApplyVertexData(const DWORD* remap, DWORD newCount, bool duplicated,
                          IDirect3DVertexBuffer8* source);

  DWORD fvf_;
  DWORD options_;
  bool vertexBufferShared_ = false;
  bool exceedsDeviceLimits_ = false;
  bool noCacheInformation_ = false;
  bool attributeTableValid_ = false;
  D3DPOOL indexPool_;
  D3DPOOL vertexPool_;
  DWORD indexUsage_;
  DWORD vertexUsage_;
  ComPtr<IDirect3D8> d3d_;
  ComPtr<IDirect3DDevice8> device_;
  ComPtr<IDirect3DVertexBuffer8> vertexBuffer_;
  DWORD vertexSize_;
  DWORD vertexCount_ = 0;
  DWORD vertexCapacity_ = 0;
  ComPtr<IDirect3DIndexBuffer8> indexBuffer_;
  std::vector<DWORD> attributes_;
  std::vector<GxAttributeRange> attributeTable_;
  DWORD faceCount_ = 0;
  DWORD faceCapacity_ = 0;
  ULONG references_ = 1;
  DWORD vertexCacheSize_ = 0;
  DWORD vertexCacheMagic_ = 0;
};

// Makes an empty MeshObject of the width `options` asks for and reserves
// `faces` and `vertices`; the mesh is handed out only when that succeeds.
HRESULT CreateMeshObject(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                         IGxMesh** mesh);

// A vertex format a mesh can hold (no reserved bits, no pre-transformed
// position, at most eight texture sets, not 0).
bool MeshVertexFormatValid(DWORD fvf);

// Test hook: forgets which device the vertex-cache record belongs to, so the
// next mesh asks its device again. The program never calls it.
void MeshTestForgetVertexCacheRecord();
