/*
 * Checks GxCreateSphere through the mesh it returns: counts, the position-and-normal layout, where
 * poles and rings sit, outward winding, argument checks and the adjacency buffer. Counts follow
 * slices × (stacks − 1) + 2 vertices, one ring per inner stack plus two poles, and 2 × slices ×
 * (stacks − 1) faces. Vertices are read back through ReadVertices and faces through the fixture's
 * ReadFaces.
 */
#include <cmath>

#include "mesh_fixture.h"

namespace {

// Matches D3DFVF_XYZ | D3DFVF_NORMAL: three position floats, then three normal floats, 24 bytes
// per vertex.
struct SphereVertex {
  float position[3];
  float normal[3];
};

std::vector<SphereVertex> ReadVertices(IGxMesh* mesh) {
  std::vector<SphereVertex> vertices(mesh->GetVertexCount());
  BYTE* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  // Copies vertex count × 24 bytes, so this reads correctly only for meshes with exactly that
  // stride.
  std::memcpy(vertices.data(), data, vertices.size() * sizeof(SphereVertex));
  mesh->UnlockVertexBuffer();
  return vertices;
}

TEST_F(MeshTest, SphereOfTheGlobe) {
  ComPtr<IGxMesh> sphere;
  ASSERT_EQ(GxCreateSphere(device_.Get(), 1.0f, 24, 24, sphere.ReleaseAndGetAddressOf(), nullptr), S_OK);
  // 24 slices and 24 stacks: 24 × 23 + 2 = 554 vertices and 2 × 24 × 23 = 1104 faces.
  EXPECT_EQ(sphere->GetVertexCount(), 554u);
  EXPECT_EQ(sphere->GetFaceCount(), 1104u);
  EXPECT_EQ(sphere->GetVertexFormat(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  EXPECT_EQ(sphere->GetCreationOptions(), GX_MESH_MANAGED);
  const std::vector<SphereVertex> v = ReadVertices(sphere.Get());
  // Vertex 1 is slice 0 of the first ring, π/24 from the north pole on the +y side: sin(π/24) ≈
  // 0.130526 and cos(π/24) ≈ 0.991445.
  EXPECT_NEAR(v[1].normal[0], 0.0f, 1e-6f);
  EXPECT_NEAR(v[1].normal[1], 0.130526f, 1e-6f);
  EXPECT_NEAR(v[1].normal[2], 0.991445f, 1e-6f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[1].position[i], v[1].normal[i]);
  // Vertex 0 is the north pole and vertex 553 the south pole.
  EXPECT_EQ(v[0].position[2], 1.0f);
  EXPECT_EQ(v[553].position[2], -1.0f);
  EXPECT_EQ(v[553].normal[2], -1.0f);
  // Every normal is a unit vector and, on a unit sphere, the position itself.
  for (const SphereVertex& x : v) {
    EXPECT_NEAR(std::hypot(x.normal[0], x.normal[1], x.normal[2]), 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.position[i], x.normal[i], 1e-6f);
  }
  // Faces wind one way: each face's normal points outward.
  const auto faces = ReadFaces(sphere.Get());
  for (const auto& f : faces) {
    const float* a = v[f[0]].position;
    const float* b = v[f[1]].position;
    const float* c = v[f[2]].position;
    // (a−b)×(a−c) equals (b−a)×(c−a); the corner sum is three times the centroid, which points
    // outward on a sphere about the origin, so a positive dot product means outward winding.
    const float u[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float w[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float centre[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
    EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f);
  }
  DWORD* ids = nullptr;
  sphere->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
  for (DWORD f = 0; f < 1104; ++f) ASSERT_EQ(ids[f], 0u);
}

TEST_F(MeshTest, SphereOfTwoSlicesAndTwoStacks) {
  ComPtr<IGxMesh> sphere;
  ASSERT_EQ(GxCreateSphere(device_.Get(), 2.0f, 2, 2, sphere.ReleaseAndGetAddressOf(), nullptr), S_OK);
  EXPECT_EQ(sphere->GetVertexCount(), 4u);
  // Poles 0 and 3 and a ring of two vertices; with two slices each triangle appears in both
  // windings.
  EXPECT_EQ(ReadFaces(sphere.Get()), (std::vector<std::array<DWORD, 3>>{{0, 2, 1}, {0, 1, 2}, {1, 2, 3}, {2, 1, 3}}));
  const std::vector<SphereVertex> v = ReadVertices(sphere.Get());
  EXPECT_NEAR(v[1].position[1], 2.0f, 1e-6f);   // slice 0 at φ = 0 on +y
  EXPECT_NEAR(v[2].position[1], -2.0f, 1e-6f);  // slice 1 at φ = π on -y
  EXPECT_NEAR(v[1].position[2], 0.0f, 1e-6f);
}

TEST_F(MeshTest, SphereArguments) {
  struct Case {
    float radius;
    UINT slices, stacks;
    HRESULT result;
    DWORD vertices;
  };
  // Defaults mean 8 slices and 8 stacks, 8 × 7 + 2 = 58 vertices; 240 × 137 gives 2 × 240 × 136 =
  // 65280 faces.
  const Case cases[] = {
      {GX_DEFAULT_FLOAT, GX_DEFAULT, GX_DEFAULT, S_OK, 8 * 7 + 2},
      {0.0f, 3, 3, S_OK, 8},
      {-0.5f, 8, 8, D3DERR_INVALIDCALL, 0},
      {NAN, 8, 8, D3DERR_INVALIDCALL, 0},
      {1.0f, 1, 8, D3DERR_INVALIDCALL, 0},
      {1.0f, 8, 1, D3DERR_INVALIDCALL, 0},
      {1.0f, 240, 240, D3DERR_INVALIDCALL, 0},    // 114720 faces: more than 16-bit indices hold
      {1.0f, 1000, 1000, D3DERR_INVALIDCALL, 0},  // clamped to 240, then the same
      {1.0f, 240, 137, S_OK, 240 * 136 + 2},      // 65280 faces still fit
  };
  for (const Case& c : cases) {
    IGxMesh* sphere = nullptr;
    EXPECT_EQ(GxCreateSphere(device_.Get(), c.radius, c.slices, c.stacks, &sphere, nullptr), c.result)
        << c.radius << " " << c.slices << " " << c.stacks;
    if (sphere) {
      EXPECT_EQ(sphere->GetVertexCount(), c.vertices);
      // Positions collapse to the origin, yet each normal must still be a unit vector.
      if (c.radius == 0.0f) {
        for (const SphereVertex& v : ReadVertices(sphere)) {
          EXPECT_EQ(std::hypot(v.position[0], v.position[1], v.position[2]), 0.0f);
          EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1], v.normal[2]), 1.0f, 1e-6f);
        }
      }
      sphere->Release();
    }
  }
  IGxMesh* sphere = nullptr;
  EXPECT_EQ(GxCreateSphere(nullptr, 1.0f, 8, 8, &sphere, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateSphere(device_.Get(), 1.0f, 8, 8, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, SphereAdjacencyIsClosedAndMutual) {
  ComPtr<IGxMesh> sphere;
  ComPtr<IGxBuffer> adjacency;
  ASSERT_EQ(GxCreateSphere(device_.Get(), 1.0f, 12, 7, sphere.ReleaseAndGetAddressOf(),
                           adjacency.ReleaseAndGetAddressOf()),
            S_OK);
  const DWORD faces = sphere->GetFaceCount();
  // Three DWORD neighbours per face, 12 bytes.
  ASSERT_EQ(adjacency->GetSize(), faces * 12);
  const auto* adj = static_cast<const DWORD*>(adjacency->GetData());
  const auto indices = ReadFaces(sphere.Get());
  for (DWORD f = 0; f < faces; ++f) {
    for (DWORD k = 0; k < 3; ++k) {
      // The face across the edge from corner k to corner k+1 of face f.
      const DWORD g = adj[f * 3 + k];
      ASSERT_LT(g, faces) << "a closed sphere has a neighbour across every edge";
      // g shares the edge, in the opposite direction, and names f back across it.
      const DWORD a = indices[f][k], b = indices[f][(k + 1) % 3];
      bool found = false;
      // The neighbour must hold the same edge reversed, and its entry for that edge must name f.
      for (DWORD c = 0; c < 3; ++c)
        if (indices[g][c] == b && indices[g][(c + 1) % 3] == a) found = adj[g * 3 + c] == f;
      EXPECT_TRUE(found) << f << " " << k;
    }
  }
}

}  // namespace
