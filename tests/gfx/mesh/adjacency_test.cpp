#include "gfx/mesh/mesh_object.h"

#include <cmath>

#include "mesh_fixture.h"

namespace {

constexpr DWORD N = 0xFFFFFFFF;
using Faces = std::vector<std::array<DWORD, 3>>;
using Positions = std::vector<std::array<float, 3>>;

std::vector<DWORD> Adjacency(IGxMesh* mesh, const DWORD* reps = nullptr) {
  std::vector<DWORD> adjacency(mesh->GetFaceCount() * 3, 0xBAD);
  EXPECT_EQ(mesh->PointRepsToAdjacency(reps, adjacency.data()), S_OK);
  return adjacency;
}

std::vector<DWORD> Built(IGxMesh* mesh, float epsilon) {
  std::vector<DWORD> adjacency(mesh->GetFaceCount() * 3, 0xBAD);
  EXPECT_EQ(mesh->BuildAdjacency(epsilon, adjacency.data()), S_OK);
  return adjacency;
}

TEST_F(MeshTest, TwoTrianglesShareOneEdge) {
  for (DWORD width : {0u, GX_MESH_32BIT}) {
    ComPtr<IGxMesh> mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}}, width);
    EXPECT_EQ(Adjacency(mesh.Get()), (std::vector<DWORD>{N, 1, N, 0, N, N}));
    EXPECT_EQ(Built(mesh.Get(), 0.0f), (std::vector<DWORD>{N, 1, N, 0, N, N}));
  }
}

TEST_F(MeshTest, EqualPositionsAreAdjacentOnlyOnceMerged) {
  // The shared edge's two positions appear twice, under different indices.
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {3, 4, 5}});
  EXPECT_EQ(Adjacency(mesh.Get()), (std::vector<DWORD>{N, N, N, N, N, N}));
  EXPECT_EQ(Built(mesh.Get(), 0.0f), (std::vector<DWORD>{N, 1, N, 0, N, N}));
  const std::vector<DWORD> reps = {0, 1, 2, 2, 1, 5};
  EXPECT_EQ(Adjacency(mesh.Get(), reps.data()), (std::vector<DWORD>{N, 1, N, 0, N, N}));

  // Tolerant matching: within epsilon merges, beyond it does not.
  const Positions nudged = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001f, 1, 0}, {1, 0.001f, 0}, {1, 1, 0}};
  ComPtr<IGxMesh> near = MakeMesh(nudged, {{0, 1, 2}, {3, 4, 5}});
  EXPECT_EQ(Built(near.Get(), 0.01f), (std::vector<DWORD>{N, 1, N, 0, N, N}));
  EXPECT_EQ(Built(near.Get(), 0.0001f), (std::vector<DWORD>{N, N, N, N, N, N}));
  EXPECT_EQ(Built(near.Get(), 0.0f), (std::vector<DWORD>{N, N, N, N, N, N}));
}

TEST_F(MeshTest, VerticesOfOneFaceAreNeverMerged) {
  // Face 0 has two corners at one position; face 1 shares its edge 0-1.
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {1, 0, 3}});
  for (float epsilon : {0.0f, 0.5f}) {
    // Had 1 and 2 merged, face 0 would be degenerate and have no neighbour at all.
    EXPECT_EQ(Built(mesh.Get(), epsilon), (std::vector<DWORD>{1, N, N, 0, N, N})) << epsilon;
  }
}

TEST_F(MeshTest, DegenerateFacesHaveNoNeighboursAndAreNoNeighbour) {
  ComPtr<IGxMesh> mesh =
      MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 1}, {1, 2, 2}, {2, 1, 3}});
  EXPECT_EQ(Adjacency(mesh.Get()), (std::vector<DWORD>{N, 3, N, N, N, N, N, N, N, 0, N, N}));
  // Representatives can make a face degenerate too.
  const std::vector<DWORD> reps = {0, 1, 1, 3};
  EXPECT_EQ(Adjacency(mesh.Get(), reps.data()), std::vector<DWORD>(12, N));
}

TEST_F(MeshTest, OfThreeFacesOnOneEdgeTheBestAlignedIsTheNeighbour) {
  // Face 0 lies in z = 0 over the edge 1-2. Faces 1 and 2 hang off the same
  // edge: face 1 folded up steeply, face 2 almost flat. Face 0 pairs with 2
  // wherever 2 stands in the list.
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.7f, 0.7f, 1.0f}, {1.0f, 1.0f, 0.05f}};
  for (const Faces& faces : {Faces{{0, 1, 2}, {2, 1, 3}, {2, 1, 4}}, Faces{{0, 1, 2}, {2, 1, 4}, {2, 1, 3}}}) {
    ComPtr<IGxMesh> mesh = MakeMesh(positions, faces);
    const DWORD flat = faces[1][2] == 4 ? 1 : 2;
    const std::vector<DWORD> adjacency = Adjacency(mesh.Get());
    EXPECT_EQ(adjacency[1], flat);
    EXPECT_EQ(adjacency[flat * 3], 0u);
    EXPECT_EQ(adjacency[(3 - flat) * 3], N);  // the edge pairs once
  }
}

TEST_F(MeshTest, RemovedFacesAreSkippedEverywhere) {
  ComPtr<IGxMesh> mesh =
      MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}, {2, 1, 3}});
  EXPECT_EQ(Adjacency(mesh.Get()), (std::vector<DWORD>{N, 2, N, N, N, N, 0, N, N}));
  EXPECT_EQ(Built(mesh.Get(), 0.0f), (std::vector<DWORD>{N, 2, N, N, N, N, 0, N, N}));
}

TEST_F(MeshTest, PointRepresentativesFromAdjacency) {
  // A square of four triangles around centre 4, whose corners are split: each
  // triangle has its own copy of the centre (4..7), sharing the outer corners.
  const Positions positions = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                               {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
  const Faces faces = {{0, 1, 4}, {1, 2, 5}, {2, 3, 6}, {3, 0, 7}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, faces);
  const std::vector<DWORD> adjacency = Built(mesh.Get(), 0.0f);
  EXPECT_EQ(adjacency, (std::vector<DWORD>{N, 1, 3, N, 2, 0, N, 3, 1, N, 0, 2}));
  std::vector<DWORD> reps(8, 0xBAD);
  ASSERT_EQ(mesh->AdjacencyToPointReps(adjacency.data(), reps.data()), S_OK);
  EXPECT_EQ(reps, (std::vector<DWORD>{0, 1, 2, 3, 4, 4, 4, 4}));

  // Without the fourth triangle the fan around the centre is open: the walk
  // turns back at the border and still reaches every copy.
  ComPtr<IGxMesh> open = MakeMesh(positions, {faces[1], faces[2], faces[3]});
  const std::vector<DWORD> openAdjacency = Built(open.Get(), 0.0f);
  ASSERT_EQ(open->AdjacencyToPointReps(openAdjacency.data(), reps.data()), S_OK);
  EXPECT_EQ(reps, (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 5, 5}));

  // No adjacency: every vertex represents itself.
  const std::vector<DWORD> none(12, N);
  ASSERT_EQ(mesh->AdjacencyToPointReps(none.data(), reps.data()), S_OK);
  EXPECT_EQ(reps, (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MeshTest, AFanOfMoreThanTenThousandFacesIsRefused) {
  Positions positions(10003, {0, 0, 0});
  Faces faces;
  for (DWORD i = 1; i <= 10001; ++i) {
    positions[i + 1] = {static_cast<float>(i), 1, 0};
    faces.push_back({0, i, i + 1});
  }
  ComPtr<IGxMesh> mesh = MakeMesh(positions, faces);
  const std::vector<DWORD> adjacency = Adjacency(mesh.Get());
  std::vector<DWORD> reps(positions.size());
  EXPECT_EQ(mesh->AdjacencyToPointReps(adjacency.data(), reps.data()), GXERR_INVALID_MESH);
  faces.pop_back();
  faces.pop_back();
  ComPtr<IGxMesh> smaller = MakeMesh(positions, faces);
  const std::vector<DWORD> fewer = Adjacency(smaller.Get());
  EXPECT_EQ(smaller->AdjacencyToPointReps(fewer.data(), reps.data()), S_OK);
}

TEST_F(MeshTest, TopologyRefusesBadInput) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {2, 1, 3}});
  std::vector<DWORD> adjacency(6), reps(4);
  EXPECT_EQ(mesh->PointRepsToAdjacency(nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->BuildAdjacency(0.0f, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->AdjacencyToPointReps(nullptr, reps.data()), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->AdjacencyToPointReps(adjacency.data(), nullptr), D3DERR_INVALIDCALL);
  // A representative past the vertices, a neighbour past the faces.
  const std::vector<DWORD> badReps = {0, 1, 2, 4};
  EXPECT_EQ(mesh->PointRepsToAdjacency(badReps.data(), adjacency.data()), D3DERR_INVALIDCALL);
  const std::vector<DWORD> badAdjacency = {N, 1, N, 2, N, N};
  EXPECT_EQ(mesh->AdjacencyToPointReps(badAdjacency.data(), reps.data()), D3DERR_INVALIDCALL);

  // An index past the vertices.
  WriteFaces(mesh.Get(), {{0, 1, 2}, {2, 1, 4}});
  EXPECT_EQ(mesh->PointRepsToAdjacency(nullptr, adjacency.data()), GXERR_INVALID_MESH);
  EXPECT_EQ(mesh->BuildAdjacency(0.0f, adjacency.data()), GXERR_INVALID_MESH);
  const std::vector<DWORD> none(6, N);
  EXPECT_EQ(mesh->AdjacencyToPointReps(none.data(), reps.data()), GXERR_INVALID_MESH);

  // Write-only indices cannot be read.
  ComPtr<IGxMesh> writeOnly = MakeMesh(positions, {{0, 1, 2}}, GX_MESH_IB_WRITEONLY);
  EXPECT_EQ(writeOnly->PointRepsToAdjacency(nullptr, adjacency.data()), D3DERR_INVALIDCALL);
  EXPECT_EQ(writeOnly->BuildAdjacency(0.0f, adjacency.data()), D3DERR_INVALIDCALL);
  EXPECT_EQ(writeOnly->AdjacencyToPointReps(none.data(), reps.data()), D3DERR_INVALIDCALL);

  // Overlapping attribute ranges visit a face twice.
  ComPtr<IGxMesh> overlapping = MakeMesh(positions, {{0, 1, 2}, {2, 1, 3}});
  const GxAttributeRange table[] = {{0, 0, 2, 0, 4}, {1, 1, 1, 0, 4}};
  static_cast<MeshObject<WORD>*>(overlapping.Get())->SetAttributeTable(table, 2);
  EXPECT_EQ(overlapping->PointRepsToAdjacency(nullptr, adjacency.data()), E_FAIL);
  const GxAttributeRange beyond[] = {{0, 1, 2, 0, 4}};
  static_cast<MeshObject<WORD>*>(overlapping.Get())->SetAttributeTable(beyond, 1);
  EXPECT_EQ(overlapping->PointRepsToAdjacency(nullptr, adjacency.data()), GXERR_INVALID_MESH);
}

// ---- normals and bounding sphere ---------------------------------------------------------

GxVector3 NormalOf(IGxMesh* mesh, DWORD vertex) {
  BYTE* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  GxVector3 n;
  std::memcpy(&n.x, data + vertex * 24 + 12, 12);
  mesh->UnlockVertexBuffer();
  return n;
}

TEST_F(MeshTest, NormalsWeighFacesByArea) {
  // Vertex 0 is shared by a large face in z = 0 (area 2) and a small one in
  // x = 0 (area 0.5): its normal leans toward the large face's.
  const Positions positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, -1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 2, 1}, {0, 3, 4}}, GX_MESH_MANAGED, true);
  ASSERT_EQ(GxComputeNormals(mesh.Get(), nullptr), S_OK);
  // (P0 - P1) x (P0 - P2): face 0 gives (0, 0, 4) ... its winding makes it -z; face 1 gives (1, 0, 0) or so.
  const GxVector3 n0 = NormalOf(mesh.Get(), 0);
  const GxVector3 n1 = NormalOf(mesh.Get(), 1);
  const GxVector3 n3 = NormalOf(mesh.Get(), 3);
  // Vertex 1 sees only face 0; vertex 3 only face 1.
  EXPECT_NEAR(std::fabs(n1.z), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(n3.x), 1.0f, 1e-6f);
  // Vertex 0: the sum of 4 along face 0's normal and 1 along face 1's, normalised.
  const float len = std::sqrt(17.0f);
  EXPECT_NEAR(n0.x, n3.x / len, 1e-6f);
  EXPECT_NEAR(n0.z, 4 * n1.z / len, 1e-6f);
  EXPECT_NEAR(n0.y, 0.0f, 1e-6f);
}

TEST_F(MeshTest, NormalsWithAdjacencyAreSharedBySplitVertices) {
  // Two faces folded along the edge 1-2, which each face holds under its own indices.
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {3, 4, 5}}, GX_MESH_MANAGED, true);
  ASSERT_EQ(GxComputeNormals(mesh.Get(), nullptr), S_OK);
  const GxVector3 apart1 = NormalOf(mesh.Get(), 1), apart4 = NormalOf(mesh.Get(), 4);
  EXPECT_GT(std::fabs(apart1.z - apart4.z), 0.1f);

  std::vector<DWORD> adjacency(6);
  ASSERT_EQ(mesh->BuildAdjacency(0.0f, adjacency.data()), S_OK);
  ASSERT_EQ(GxComputeNormals(mesh.Get(), adjacency.data()), S_OK);
  const GxVector3 shared1 = NormalOf(mesh.Get(), 1), shared4 = NormalOf(mesh.Get(), 4);
  EXPECT_EQ(shared1.x, shared4.x);
  EXPECT_EQ(shared1.y, shared4.y);
  EXPECT_EQ(shared1.z, shared4.z);
  EXPECT_NEAR(std::hypot(shared1.x, shared1.y, shared1.z), 1.0f, 1e-6f);
  // Vertex 0 has no twin and keeps its own face's normal.
  EXPECT_NEAR(std::fabs(NormalOf(mesh.Get(), 0).z), 1.0f, 1e-6f);
}

TEST_F(MeshTest, NormalsRefuseMeshesTheyCannotWrite) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ComPtr<IGxMesh> noNormals = MakeMesh(positions, {{0, 1, 2}});
  EXPECT_EQ(GxComputeNormals(noNormals.Get(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
  for (DWORD options : {GX_MESH_VB_WRITEONLY, GX_MESH_IB_WRITEONLY}) {
    ComPtr<IGxMesh> mesh;
    ASSERT_EQ(GxCreateMeshFVF(1, 3, options, D3DFVF_XYZ | D3DFVF_NORMAL, device_.Get(),
                              mesh.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(GxComputeNormals(mesh.Get(), nullptr), D3DERR_INVALIDCALL);
  }
  ComPtr<IGxMesh> broken = MakeMesh(positions, {{0, 1, 3}}, GX_MESH_MANAGED, true);
  EXPECT_EQ(GxComputeNormals(broken.Get(), nullptr), GXERR_INVALID_MESH);
}

TEST(BoundingSphere, CentreIsTheMeanAndRadiusTheFarthestPoint) {
  GxVector3 centre(9, 9, 9);
  float radius = 0;
  const float two[2][8] = {{-1, 0, 0, 9, 9, 9, 9, 9}, {1, 0, 0, 9, 9, 9, 9, 9}};  // stride of 0x112: 32 bytes
  ASSERT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(two), 2, 0x112, &centre, &radius), S_OK);
  EXPECT_EQ(centre.x, 0.0f);
  EXPECT_EQ(centre.y, 0.0f);
  EXPECT_EQ(centre.z, 0.0f);
  EXPECT_EQ(radius, 1.0f);
  ASSERT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(two), 0, 0x112, &centre, &radius), S_OK);
  EXPECT_EQ(radius, 1.0f);
  const float three[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
  ASSERT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(three), 3, D3DFVF_XYZ, &centre, &radius), S_OK);
  EXPECT_FLOAT_EQ(centre.x, 1.0f);
  EXPECT_FLOAT_EQ(centre.y, 1.0f);
  EXPECT_FLOAT_EQ(radius, std::sqrt(5.0f));
  EXPECT_EQ(GxComputeBoundingSphere(nullptr, 3, D3DFVF_XYZ, &centre, &radius), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(three), 3, D3DFVF_XYZ, nullptr, &radius),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(three), 3, D3DFVF_XYZ, &centre, nullptr),
            D3DERR_INVALIDCALL);
  // A format without a position: there is nothing to read.
  EXPECT_EQ(GxComputeBoundingSphere(reinterpret_cast<const GxVector3*>(three), 3, D3DFVF_DIFFUSE, &centre, &radius),
            D3DERR_INVALIDCALL);
}

}  // namespace
