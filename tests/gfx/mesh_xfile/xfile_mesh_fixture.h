// Loading X files given as text, in any of the encodings, on a windowless device.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/mesh/gx_xfile_mesh.h"
#include "gfx/mesh/vertex_layout.h"
#include "mesh_fixture.h"
#include "xfile_encoding.h"

using xfile_test::XEncoding;

// Every output of one load; hr starts as E_FAIL, so a Loaded that was never filled counts as
// failed.
struct Loaded {
  HRESULT hr = E_FAIL;
  ComPtr<IGxMesh> mesh;
  ComPtr<IGxBuffer> adjacency;
  ComPtr<IGxBuffer> materials;
  DWORD materialCount = 0;

  // Treats the raw material buffer as an array of GxMaterial; materials must be set and i below
  // materialCount, since nothing here checks.
  const GxMaterial& Material(DWORD i) const { return static_cast<const GxMaterial*>(materials->GetData())[i]; }
};

// Zero-initialised, so an attribute that the mesh format lacks reads as 0.
struct Vertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};
  DWORD color = 0;
};

class XFileMeshTest : public MeshTest {
 protected:
  // Encodes the text in the chosen encoding and loads it from memory, asking for every output so
  // that tests can check each.
  Loaded Load(const std::string& text, XEncoding encoding, DWORD options = GX_MESH_MANAGED) {
    const std::vector<uint8_t> bytes = xfile_test::Encode(text, encoding);
    Loaded out;
    out.hr = GxLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), options, device_.Get(),
                                     out.adjacency.ReleaseAndGetAddressOf(), out.materials.ReleaseAndGetAddressOf(),
                                     &out.materialCount, out.mesh.ReleaseAndGetAddressOf());
    return out;
  }

  // Decodes the FVF to find each attribute's offset; position is always the first 12 bytes, the
  // rest are copied only when the format has them.
  static std::vector<Vertex> ReadVertices(IGxMesh* mesh) {
    const VertexLayout layout = DecodeVertexLayout(mesh->GetVertexFormat());
    std::vector<Vertex> out(mesh->GetVertexCount());
    BYTE* data = nullptr;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    for (size_t i = 0; i < out.size(); ++i) {
      const BYTE* v = data + i * layout.vertexSize;
      std::memcpy(out[i].position.data(), v, 12);
      if (layout.fvf & D3DFVF_NORMAL) std::memcpy(out[i].normal.data(), v + layout.normalOffset, 12);
      if (layout.fvf & D3DFVF_DIFFUSE) std::memcpy(&out[i].color, v + layout.diffuseOffset, 4);
      // Only the first texture set is read; further sets need their own offsets from the layout.
      if (layout.texCoordCount > 0) std::memcpy(out[i].uv.data(), v + layout.texCoordOffset[0], 8);
    }
    mesh->UnlockVertexBuffer();
    return out;
  }

  // One attribute (material index) per face, in face order.
  static std::vector<DWORD> ReadAttributes(IGxMesh* mesh) {
    DWORD* ids = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids), S_OK);
    std::vector<DWORD> out(ids, ids + mesh->GetFaceCount());
    mesh->UnlockAttributeBuffer();
    return out;
  }

  // Three DWORDs per face, one per edge, so the byte size divided by 4 gives 3 × face count
  // entries.
  static std::vector<DWORD> Adjacency(const Loaded& l) {
    const DWORD* a = static_cast<const DWORD*>(l.adjacency->GetData());
    return std::vector<DWORD>(a, a + l.adjacency->GetSize() / 4);
  }
};

// Every encoding the loader reads; the same text gives the same mesh in each.
inline const XEncoding kAllEncodings[] = {XEncoding::Text, XEncoding::Binary, XEncoding::Binary64, XEncoding::TextZip,
                                          XEncoding::BinaryZip};

// Run once for each of kAllEncodings by the instantiation in the test file.
class EveryXEncoding : public XFileMeshTest, public ::testing::WithParamInterface<XEncoding> {};
