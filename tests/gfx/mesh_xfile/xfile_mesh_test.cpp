// GxLoadMeshFromX over well-formed files: each case runs in every encoding
// (text, binary with 32- and 64-bit floats, compressed text and binary) and
// must give the same mesh.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <map>

#include "comma_locale.h"
#include "xfile_mesh_fixture.h"

namespace {

// Positions pass through the frame transform (divided by w, which the
// processor-specific routines may do through a reciprocal estimate).
void ExpectPosition(const Vertex& v, std::array<float, 3> expected) {
  // Relative tolerance: for an expected 22 the allowed error is 1e-5 × 23, about 2.3e-4.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.position[k], expected[k], 1e-5f * (1 + std::fabs(expected[k])));
}

// Named Red so that meshes can refer to it by name; three-component specular (power 5) and
// emissive values, whose alpha the loader fills in.
const char kMaterialRed[] = "Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.25;0.5;0.75;; 0.0;0.0;0.125;; }";

// Quad 0,1,2,3 fans from its first corner into (0,1,2) and (0,2,3); both take the quad's material
// 1 from the list "1, 0".
TEST_P(EveryXEncoding, QuadsAreFannedIntoTrianglesWithTheirFacesMaterial) {
  const std::string text = std::string(R"(xof 0303txt 0032
Mesh Quad {
  5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;;
  2; 4; 0,1,2,3;, 3; 1,4,2;;
  MeshMaterialList { 2; 2; 1, 0;;
    )") + kMaterialRed + R"(
    Material { 0.0;1.0;0.0;0.5;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "grid.png"; } }
  }
})";
  const Loaded l = Load(text, GetParam());
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.mesh->GetFaceCount(), 3u);
  const std::vector<std::array<DWORD, 3>> expected = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}};
  EXPECT_EQ(ReadFaces(l.mesh.Get()), expected);
  EXPECT_EQ(ReadAttributes(l.mesh.Get()), (std::vector<DWORD>{1, 1, 0}));
  EXPECT_EQ(l.mesh->GetVertexFormat(), D3DFVF_XYZ);
  EXPECT_EQ(l.mesh->GetCreationOptions(), GX_MESH_MANAGED);
  // Adjacency from the positions: the fan's inner edge, and the quad's edge (1,2) shared with the triangle.
  EXPECT_EQ(Adjacency(l), (std::vector<DWORD>{0xFFFFFFFF, 2, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0}));

  ASSERT_EQ(l.materialCount, 2u);
  // Two materials, then the texture name with its terminator (sizeof of the literal counts it),
  // all in one buffer.
  ASSERT_EQ(l.materials->GetSize(), 2 * sizeof(GxMaterial) + sizeof("grid.png"));
  const D3DMATERIAL8& red = l.Material(0).MatD3D;
  EXPECT_EQ(red.Diffuse.r, 1.0f);
  EXPECT_EQ(red.Power, 5.0f);
  EXPECT_EQ(red.Specular.g, 0.5f);
  // The file gives three specular components; the loader sets alpha to 1, as for emissive and
  // ambient.
  EXPECT_EQ(red.Specular.a, 1.0f);
  EXPECT_EQ(red.Emissive.b, 0.125f);
  EXPECT_EQ(red.Emissive.a, 1.0f);
  EXPECT_EQ(red.Ambient.a, 1.0f);
  EXPECT_EQ(l.Material(0).pTextureFilename, nullptr);
  // Diffuse alpha 0.5 comes from the file's fourth component.
  EXPECT_EQ(l.Material(1).MatD3D.Diffuse.a, 0.5f);
  ASSERT_NE(l.Material(1).pTextureFilename, nullptr);
  EXPECT_STREQ(l.Material(1).pTextureFilename, "grid.png");
  // The name lives inside the buffer itself.
  const char* begin = static_cast<const char*>(l.materials->GetData());
  EXPECT_GE(l.Material(1).pTextureFilename, begin + 2 * sizeof(GxMaterial));
  EXPECT_LT(l.Material(1).pTextureFilename, begin + l.materials->GetSize());
}

// Eight corners, six quads: 12 triangles, and each corner splits into three vertices, one per face
// normal, giving 24.
TEST_P(EveryXEncoding, CubeWithFaceNormalsSplitsIntoTwentyFourVerticesAndKeepsTextureCoordinates) {
  const std::string text = R"(xof 0303txt 0032
Mesh Cube {
  8; -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,
     -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;
  6; 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;
  MeshNormals { 6; 0.0;0.0;-1.0;, 0.0;0.0;1.0;, 0.0;-1.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, -1.0;0.0;0.0;;
    6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }
  MeshTextureCoords { 8; 0.0;0.0;, 0.125;0.0;, 0.25;0.0;, 0.375;0.0;, 0.5;0.0;, 0.625;0.0;, 0.75;0.0;, 0.875;0.0;; }
})";
  const Loaded l = Load(text, GetParam());
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->GetVertexFormat(), 0x112u);  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
  ASSERT_EQ(l.mesh->GetFaceCount(), 12u);
  ASSERT_EQ(l.mesh->GetVertexCount(), 24u);
  const std::vector<Vertex> vertices = ReadVertices(l.mesh.Get());
  // Every corner of the cube appears once per face meeting there, each copy
  // with that face's normal and the corner's own texture coordinate.
  std::map<std::array<float, 3>, int> copies;
  for (const Vertex& v : vertices) {
    ++copies[v.position];
    // Corner number from the signs: x bit 0, y bit 1, z bit 2; so file vertex 2 (+,+,-) is corner
    // 3 with u 0.25, and vertex 3 is corner 2 with u 0.375.
    const int corner = (v.position[0] > 0) + (v.position[1] > 0) * 2 + (v.position[2] > 0) * 4;
    const float expectedU[8] = {0.0f, 0.125f, 0.375f, 0.25f, 0.5f, 0.625f, 0.875f, 0.75f};
    EXPECT_EQ(v.uv[0], expectedU[corner]);
    const float length = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
    // Exact 1 holds because every normal is an axis unit vector.
    EXPECT_EQ(length, 1.0f);
  }
  EXPECT_EQ(copies.size(), 8u);
  for (const auto& [position, count] : copies) EXPECT_EQ(count, 3);
  for (const auto& face : ReadFaces(l.mesh.Get())) {
    // The three corners of a triangle carry the same normal, and it points out of the cube.
    const Vertex& a = vertices[face[0]];
    EXPECT_EQ(a.normal, vertices[face[1]].normal);
    EXPECT_EQ(a.normal, vertices[face[2]].normal);
    float outward = 0;
    // The summed positions are three times the centroid, and the cube is centred at the origin, so
    // a positive dot with the normal means pointing outward.
    for (int k = 0; k < 3; ++k) outward += a.normal[k] * (a.position[k] + vertices[face[1]].position[k] + vertices[face[2]].position[k]);
    EXPECT_GT(outward, 0.0f);
  }
  // Adjacency goes by positions, so the split vertices still join the faces.
  for (DWORD n : Adjacency(l)) EXPECT_LT(n, 12u);
}

// Meshes in separate frames are merged into one vertex and face list, each positioned by its chain
// of frame matrices, translation in the last row.
TEST_P(EveryXEncoding, TwoMeshesInTwoFramesAreMergedAndPlacedByTheirFrames) {
  const std::string text = std::string(R"(xof 0303txt 0032
)") + kMaterialRed + R"(
Frame A {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }
  Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3; 0,1,2;;
    MeshMaterialList { 1; 1; 0;; { Red } } }
}
Frame B {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,20.0,0.0,1.0;; }
  Frame C {
    FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,2.0,0.0,0.0, 0.0,0.0,2.0,0.0, 0.0,0.0,0.0,1.0;; }
    Mesh { 3; 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;; 1; 3; 0,1,2;;
      MeshMaterialList { 2; 1; 1;; { Red } Material { 0.0;0.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }
  }
}
)";
  const Loaded l = Load(text, GetParam());
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.mesh->GetFaceCount(), 2u);
  ASSERT_EQ(l.mesh->GetVertexCount(), 6u);
  EXPECT_EQ(ReadFaces(l.mesh.Get()), (std::vector<std::array<DWORD, 3>>{{0, 1, 2}, {3, 4, 5}}));
  EXPECT_EQ(ReadAttributes(l.mesh.Get()), (std::vector<DWORD>{0, 2}));
  const std::vector<Vertex> v = ReadVertices(l.mesh.Get());
  // (1,0,0) moved by frame A's translation of 10 in x.
  ExpectPosition(v[1], {11, 0, 0});
  // The inner frame's scale first, then the outer frame's translation.
  ExpectPosition(v[3], {2, 20, 0});
  ExpectPosition(v[4], {2, 22, 0});
  // Material lists are concatenated, not merged: Red appears once per mesh, and C's face index 1
  // becomes 2 (offset by A's one material).
  ASSERT_EQ(l.materialCount, 3u);
  EXPECT_EQ(l.Material(0).MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(l.Material(1).MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(l.Material(2).MatD3D.Diffuse.b, 1.0f);
  // The two triangles share no position, so no edge has a neighbour.
  EXPECT_EQ(Adjacency(l), std::vector<DWORD>(6, 0xFFFFFFFF));
}

// The GUID reference resolves to Red, the name reference to Blue; the face list "1, 0" gives the
// first face Blue.
TEST_P(EveryXEncoding, MaterialsByNameAndByIdentifierAndTheDefaultGrey) {
  const std::string text = R"(xof 0303txt 0032
Material Red { <01234567-89AB-CDEF-0123-456789ABCDEF> 1.0;0.0;0.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
Material Blue { 0.0;0.0;1.0;1.0;; 3.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "blue.png"; } }
Mesh { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;; 2; 3; 0,1,2;, 3; 0,2,3;;
  MeshMaterialList { 2; 2; 1, 0;; { <01234567-89AB-CDEF-0123-456789ABCDEF> } { Blue } } }
)";
  const Loaded l = Load(text, GetParam());
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.materialCount, 2u);
  EXPECT_EQ(l.Material(0).MatD3D.Power, 2.0f);
  EXPECT_EQ(l.Material(1).MatD3D.Power, 3.0f);
  EXPECT_STREQ(l.Material(1).pTextureFilename, "blue.png");
  EXPECT_EQ(ReadAttributes(l.mesh.Get()), (std::vector<DWORD>{1, 0}));

  const Loaded plain = Load("xof 0303txt 0032 Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3; 0,1,2;; }",
                            GetParam());
  ASSERT_EQ(plain.hr, S_OK);
  ASSERT_EQ(plain.materialCount, 1u);
  // With no material list the loader supplies one material, with no texture name after it.
  ASSERT_EQ(plain.materials->GetSize(), sizeof(GxMaterial));
  const D3DMATERIAL8& grey = plain.Material(0).MatD3D;
  EXPECT_EQ(grey.Diffuse.r, 0.5f);
  EXPECT_EQ(grey.Diffuse.a, 0.0f);
  EXPECT_EQ(grey.Specular.b, 0.5f);
  EXPECT_EQ(grey.Ambient.a, 0.0f);
  EXPECT_EQ(grey.Power, 0.0f);
  EXPECT_EQ(plain.Material(0).pTextureFilename, nullptr);
}

// Pair checks colours, duplication indices, texture sets and FVFData; Strip checks a given
// FaceAdjacency and the removal of its degenerate face 0,0,1.
TEST_P(EveryXEncoding, ColoursDuplicatesGivenAdjacencyAndFvfData) {
  const std::string text = R"(xof 0303txt 0032
Mesh Pair {
  6; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;;
  2; 3; 0,1,2;, 3; 3,4,5;;
  MeshVertexColors { 2; 0; 0.5;1.5;-1.0;0.2;;, 5; 1.0;0.0;0.0;1.0;;; }
  VertexDuplicationIndices { 6; 4; 0,1,2,2,1,5;; }
  MeshTextureCoords { 6; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 0.0;1.0;, 1.0;0.0;, 1.0;1.0;; }
  FVFData { 256; 12; 1056964608, 1048576000, 1069547520, 1067450368, 1075838976, 1074790400, 1080033280, 1078984704, 1083179008, 1082654720, 1085276160, 1084751872; }  // the float bits of 0.5, 0.25, 1.5, 1.25 ... 5.5, 5.25
}
Mesh Strip {
  4; 0.0;0.0;1.0;, 1.0;0.0;1.0;, 1.0;1.0;1.0;, 0.0;1.0;1.0;;
  3; 3; 0,1,2;, 3; 0,0,1;, 3; 0,2,3;;
  FaceAdjacency { 9; 4294967295,2,4294967295, 0,4294967295,4294967295, 0,4294967295,4294967295; }
})";
  const Loaded l = Load(text, GetParam());
  ASSERT_EQ(l.hr, S_OK);
  // Colour, two texture sets (the second from FVFData) in the merged format.
  EXPECT_EQ(l.mesh->GetVertexFormat(), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  ASSERT_EQ(l.mesh->GetFaceCount(), 4u);  // the degenerate triangle of Strip is gone
  const std::vector<Vertex> v = ReadVertices(l.mesh.Get());
  // Channels are clamped to 0 to 1 and rounded: 0.2 × 255 = 51, 0.5 × 255 = 127.5 rounds up to
  // 128.
  EXPECT_EQ(v[0].color, 0x3380FF00u);  // a 0.2 -> 51, r 0.5 -> 128, g 1.5 -> 255, b -1 -> 0
  EXPECT_EQ(v[5].color, 0xFFFF0000u);
  // A vertex without a colour gets white with alpha 0.
  EXPECT_EQ(v[1].color, 0x00FFFFFFu);  // white, alpha 0
  const VertexLayout layout = DecodeVertexLayout(l.mesh->GetVertexFormat());
  BYTE* data = nullptr;
  ASSERT_EQ(l.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  float second[2];
  // FVFData 256 gives one two-float set per vertex: 12 values for 6 vertices, so vertex 4 holds
  // values 8 and 9.
  std::memcpy(second, data + 4 * layout.vertexSize + layout.texCoordOffset[1], 8);
  l.mesh->UnlockVertexBuffer();
  EXPECT_EQ(second[0], 4.5f);
  EXPECT_EQ(second[1], 4.25f);
  // The first set still comes from MeshTextureCoords, not from FVFData.
  EXPECT_EQ(v[4].uv, (std::array<float, 2>{1.0f, 0.0f}));
  // Neither mesh has materials: each brings the grey default of its own.
  ASSERT_EQ(l.materialCount, 2u);
  // Pair's two faces take material 0; Strip's surviving two take 1, after Pair's default.
  EXPECT_EQ(ReadAttributes(l.mesh.Get()), (std::vector<DWORD>{0, 0, 1, 1}));
  // Pair's adjacency from the duplication indices; Strip's from the file, renumbered around the removed triangle.
  EXPECT_EQ(Adjacency(l), (std::vector<DWORD>{0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF,  //
                                               0xFFFFFFFF, 3, 0xFFFFFFFF, 2, 0xFFFFFFFF, 0xFFFFFFFF}));
}

// Names each instantiation after its encoding.
INSTANTIATE_TEST_SUITE_P(Encodings, EveryXEncoding, ::testing::ValuesIn(kAllEncodings),
                         [](const auto& info) { return std::string(xfile_test::EncodingName(info.param)); });

// Numbers with dots must be read correctly under a comma locale, and the loader must leave that
// locale set afterwards.
TEST_F(XFileMeshTest, NumbersReadWithDotsUnderACommaLocaleWhichIsKeptAfterwards) {
  if (!test_support::UseCommaDecimalLocale()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  const Loaded l = Load("xof 0303txt 0032 Mesh { 3; 0.5;0.0;0.0;, 1.25;0.0;0.0;, 0.0;1.75;0.0;; 1; 3; 0,1,2;; }",
                        XEncoding::Text);
  // Captured before the locale is reset to "C", and the reset comes before the first ASSERT, so a
  // failing assertion cannot leave the comma locale in place for later tests.
  const bool stillComma = test_support::DecimalIsComma();
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_TRUE(stillComma);
  const std::vector<Vertex> v = ReadVertices(l.mesh.Get());
  ExpectPosition(v[0], {0.5f, 0, 0});
  ExpectPosition(v[1], {1.25f, 0, 0});
  ExpectPosition(v[2], {0, 1.75f, 0});
}

TEST_F(XFileMeshTest, LoadsFromAFileAndHandsOutOnlyWhatWasAskedFor) {
  const std::string path = ::testing::TempDir() + "xfile_mesh_test.x";
  {
    // Compressed binary, so the file path runs through decompression as well.
    const std::vector<uint8_t> bytes = xfile_test::Encode(
        "xof 0303txt 0032 Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3; 0,1,2;; }", XEncoding::BinaryZip);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ComPtr<IGxMesh> mesh;
  ASSERT_EQ(GxLoadMeshFromX(path.c_str(), GX_MESH_32BIT | GX_MESH_MANAGED, device_.Get(), nullptr, nullptr, nullptr,
                            mesh.ReleaseAndGetAddressOf()),
            S_OK);
  // The options passed in are kept, 32-bit indices included.
  EXPECT_EQ(mesh->GetCreationOptions(), GX_MESH_32BIT | GX_MESH_MANAGED);
  EXPECT_EQ(mesh->GetFaceCount(), 1u);
  std::remove(path.c_str());
}

}  // namespace

namespace {

// The application's own two models load, with their materials.
TEST_F(XFileMeshTest, TheApplicationModelsLoad) {
  // The models live in the source tree, which only this variable locates.
  const char* root = std::getenv("KELVANE_SOURCE_DIR");
  if (root == nullptr) GTEST_SKIP() << "KELVANE_SOURCE_DIR is not set";
  for (const char* name : {"graphics/satellite.x", "graphics/bar.x"}) {
    const std::string path = std::string(root) + "/" + name;
    ComPtr<IGxMesh> mesh;
    ComPtr<IGxBuffer> materials;
    DWORD count = 0;
    ASSERT_EQ(GxLoadMeshFromX(path.c_str(), GX_MESH_MANAGED, device_.Get(), nullptr, materials.ReleaseAndGetAddressOf(),
                              &count, mesh.ReleaseAndGetAddressOf()),
              S_OK)
        << name;
    EXPECT_GT(mesh->GetFaceCount(), 0u) << name;
    EXPECT_GE(count, 1u) << name;
    // Every face's material index must fall within the returned materials.
    for (DWORD id : ReadAttributes(mesh.Get())) EXPECT_LT(id, count) << name;
  }
}

}  // namespace
