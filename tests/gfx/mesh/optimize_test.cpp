/*
 * Tests mesh optimisation through OptimizeInPlace and Optimize with the compact, attribute-sort,
 * strip-reorder and vertex-cache flags. The checks cover rewritten faces, attribute ids and table,
 * and positions, as well as the face remap, vertex remap and adjacency the calls return. Small
 * hand-built meshes pin exact results and argument refusals. A hash pins the whole output for two
 * grids and a torus. Three hundred random grid patches check invariants, and check that the
 * in-place and new-mesh forms agree. Helpers read a mesh's ids, table, 12-byte positions and a
 * buffer's DWORDs for comparison.
 */
#include <map>
#include <random>

#include "mesh_fixture.h"

// Attribute ranges compare field by field (the type is plain data).
static bool operator==(const GxAttributeRange& a, const GxAttributeRange& b) {
  // Used for single entries and, through std::vector's ==, for whole tables in the random test.
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

namespace {

// N marks a missing neighbour in adjacency, a removed face in random meshes before width
// conversion, and in the compaction test the vertex-remap slot past the kept vertices.
constexpr DWORD N = 0xFFFFFFFF;
using Faces = std::vector<std::array<DWORD, 3>>;
using Positions = std::vector<std::array<float, 3>>;

std::vector<DWORD> Attributes(IGxMesh* mesh) {
  DWORD* ids = nullptr;
  EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids), S_OK);
  // One id per face through a read-only lock.
  return std::vector<DWORD>(ids, ids + mesh->GetFaceCount());
}

std::vector<GxAttributeRange> Table(IGxMesh* mesh) {
  DWORD count = 0;
  // The first call, with a null table, only gets the count. The second fills a vector of that
  // size.
  mesh->GetAttributeTable(nullptr, &count);
  std::vector<GxAttributeRange> table(count);
  mesh->GetAttributeTable(table.data(), &count);
  return table;
}

Positions ReadPositions(IGxMesh* mesh) {
  Positions positions(mesh->GetVertexCount());
  BYTE* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  // Reads the first 12 bytes of each vertex at a 12-byte stride, which fits the XYZ-only meshes
  // these tests build.
  for (size_t v = 0; v < positions.size(); ++v) std::memcpy(positions[v].data(), data + v * 12, 12);
  mesh->UnlockVertexBuffer();
  return positions;
}

std::vector<DWORD> BufferWords(IGxBuffer* buffer) {
  const auto* words = static_cast<const DWORD*>(buffer->GetData());
  // GetSize is in bytes, so dividing by 4 gives the DWORD count.
  return std::vector<DWORD>(words, words + buffer->GetSize() / 4);
}

TEST_F(MeshTest, AttributeSortDuplicatesASharedVertex) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {2, 3, 4}});
  SetAttributes(mesh.Get(), {1, 0});
  // The 0xBAD fill shows that both entries were written.
  std::vector<DWORD> faceRemap(2, 0xBAD);
  ComPtr<IGxBuffer> vertexRemap;
  ASSERT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_ATTRIBUTESORT, nullptr, nullptr, faceRemap.data(),
                                  vertexRemap.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(Attributes(mesh.Get()), (std::vector<DWORD>{0, 1}));
  EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 0}));
  // Vertex 2 is used by both ids, so it is duplicated to give each range its own vertices: 5 + 1 =
  // 6.
  EXPECT_EQ(mesh->GetVertexCount(), 6u);
  EXPECT_EQ(ReadFaces(mesh.Get()), (Faces{{2, 0, 1}, {3, 4, 5}}));
  // Each slot names the old vertex a new one came from. New vertices 0-2 are old 3, 4 and 2, for
  // the id-0 face that was face 1; new vertices 3-5 are old 0, 1 and 2, for the id-1 face.
  EXPECT_EQ(BufferWords(vertexRemap.Get()), (std::vector<DWORD>{3, 4, 2, 0, 1, 2}));
  const std::vector<GxAttributeRange> table = Table(mesh.Get());
  ASSERT_EQ(table.size(), 2u);
  EXPECT_TRUE(table[0] == (GxAttributeRange{0, 0, 1, 0, 3}));
  // The ranges are id 0 on face 0 with vertices 0-2, and id 1 on face 1 with vertices 3-5.
  EXPECT_TRUE(table[1] == (GxAttributeRange{1, 1, 1, 3, 3}));
  // The duplicate carries its source's position.
  EXPECT_EQ(ReadPositions(mesh.Get()), (Positions{{3, 0, 0}, {4, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
}

TEST_F(MeshTest, AttributeSortThatWouldMoveVerticesFailsWithIgnoreVerts) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {2, 3, 4}});
  SetAttributes(mesh.Get(), {1, 0});
  // The sort needs a duplicate vertex, which IGNOREVERTS forbids, so it fails and leaves faces,
  // ids and vertex count as they were.
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_ATTRIBUTESORT | GX_MESHOPT_IGNOREVERTS, nullptr, nullptr, nullptr, nullptr),
            GXERR_CANNOT_ATTRIBUTE_SORT);
  EXPECT_EQ(ReadFaces(mesh.Get()), (Faces{{0, 1, 2}, {2, 3, 4}}));
  EXPECT_EQ(Attributes(mesh.Get()), (std::vector<DWORD>{1, 0}));
  EXPECT_EQ(mesh->GetVertexCount(), 5u);
  // A clone sharing the vertex buffer cannot move vertices either.
  ComPtr<IGxMesh> shared;
  ASSERT_EQ(mesh->CloneWithFormat(GX_MESH_VB_SHARE | GX_MESH_MANAGED, D3DFVF_XYZ, device_.Get(),
                                  shared.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(shared->OptimizeInPlace(GX_MESHOPT_ATTRIBUTESORT, nullptr, nullptr, nullptr, nullptr),
            GXERR_CANNOT_ATTRIBUTE_SORT);
}

TEST_F(MeshTest, OptimizeWithIgnoreVertsIntoANewMeshKeepsTheVertices) {
  // The new mesh has no vertices of its own: it gets the source's as they are.
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {2, 1, 3}});
  ComPtr<IGxMesh> out;
  ASSERT_EQ(mesh->Optimize(GX_MESHOPT_ATTRIBUTESORT | GX_MESHOPT_IGNOREVERTS, nullptr, nullptr, nullptr, nullptr,
                           out.ReleaseAndGetAddressOf()),
            S_OK);
  // All four source vertices come across unchanged.
  EXPECT_EQ(out->GetVertexCount(), 4u);
  EXPECT_EQ(ReadFaces(out.Get()), (Faces{{0, 1, 2}, {2, 1, 3}}));
  BYTE* data = nullptr;
  ASSERT_EQ(out->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  out->UnlockVertexBuffer();
  EXPECT_EQ(ReadPositions(out.Get()), positions);
}

TEST_F(MeshTest, OptimizeArguments) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {2, 1, 3}});
  std::vector<DWORD> adjacency(6);
  IGxMesh* out = nullptr;
  // An empty flag set is refused.
  EXPECT_EQ(mesh->OptimizeInPlace(0, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // Adjacency out without adjacency in is refused.
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_COMPACT, nullptr, adjacency.data(), nullptr, nullptr),
            D3DERR_INVALIDCALL);
  // Vertex-cache and strip reordering each need input adjacency.
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_STRIPREORDER, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(mesh->BuildAdjacency(0.0f, adjacency.data()), S_OK);
  // The two reorderings together are refused even with adjacency.
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE | GX_MESHOPT_STRIPREORDER, adjacency.data(), nullptr,
                                  nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_COMPACT | GX_MESH_MANAGED, nullptr, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);  // option bits belong to Optimize only
  // Neighbours past the faces, the first one past included.
  for (DWORD bad : {7u, 2u}) {
    // With two faces, valid neighbours are 0 and 1. 7 is far past the faces, and 2 is the first
    // value past them.
    const std::vector<DWORD> badAdjacency = {N, bad, N, 0, N, N};
    EXPECT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE, badAdjacency.data(), nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
  }
  // Optimize refuses flags that carry GX_MESH_32BIT or GX_MESH_IB_WRITEONLY, and it refuses a null
  // out mesh.
  EXPECT_EQ(mesh->Optimize(GX_MESHOPT_COMPACT | GX_MESH_32BIT, nullptr, nullptr, nullptr, nullptr, &out),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->Optimize(GX_MESHOPT_COMPACT | GX_MESH_IB_WRITEONLY, nullptr, nullptr, nullptr, nullptr, &out),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->Optimize(GX_MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // None of the refusals wrote a mesh to out.
  EXPECT_EQ(out, nullptr);
  // None of the refusals changed the mesh.
  EXPECT_EQ(ReadFaces(mesh.Get()), (Faces{{0, 1, 2}, {2, 1, 3}}));

  // An index past the vertices (the first one past included) is refused and
  // changes nothing; a removed face's other entries are never read.
  ComPtr<IGxMesh> broken = MakeMesh(positions, {{0, 1, 2}, {2, 1, 4}});
  // Index 4 is one past the four vertices.
  EXPECT_EQ(broken->OptimizeInPlace(GX_MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), GXERR_INVALID_MESH);
  EXPECT_EQ(ReadFaces(broken.Get()), (Faces{{0, 1, 2}, {2, 1, 4}}));
  ComPtr<IGxMesh> removed = MakeMesh(positions, {{0, 1, 2}, {0xFFFF, 9, 9}});
  EXPECT_EQ(removed->OptimizeInPlace(GX_MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Compaction drops the removed face, leaving only the first.
  EXPECT_EQ(ReadFaces(removed.Get()), (Faces{{0, 1, 2}}));

  ComPtr<IGxMesh> writeOnly;
  ASSERT_EQ(GxCreateMeshFVF(1, 3, GX_MESH_VB_WRITEONLY, D3DFVF_XYZ, device_.Get(), writeOnly.ReleaseAndGetAddressOf()),
            S_OK);
  // A write-only vertex buffer is refused in both forms.
  EXPECT_EQ(writeOnly->OptimizeInPlace(GX_MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(writeOnly->Optimize(GX_MESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr, &out), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, CompactionDropsRemovedFacesAndUnusedVertices) {
  const Positions positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}};
  // Nothing to do: nothing moves.
  ComPtr<IGxMesh> tidy = MakeMesh(positions, {{0, 1, 2}, {2, 1, 3}, {4, 3, 1}});
  std::vector<DWORD> faceRemap(3);
  ASSERT_EQ(tidy->OptimizeInPlace(GX_MESHOPT_COMPACT, nullptr, nullptr, faceRemap.data(), nullptr), S_OK);
  // The face remap is the identity: each face is still where it was.
  EXPECT_EQ(faceRemap, (std::vector<DWORD>{0, 1, 2}));
  EXPECT_EQ(ReadFaces(tidy.Get()), (Faces{{0, 1, 2}, {2, 1, 3}, {4, 3, 1}}));
  EXPECT_EQ(ReadPositions(tidy.Get()), positions);

  // Face 1 removed; vertex 4 is used by no face.
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}, {2, 1, 3}});
  std::vector<DWORD> adjacency(9);
  ASSERT_EQ(mesh->BuildAdjacency(0.0f, adjacency.data()), S_OK);
  // With epsilon 0, face 0's second edge (1-2) borders face 2, and face 2's first edge (2-1)
  // borders face 0. The removed face has no neighbours.
  EXPECT_EQ(adjacency, (std::vector<DWORD>{N, 2, N, N, N, N, 0, N, N}));
  ComPtr<IGxBuffer> vertexRemap;
  // Adjacency in and out in the same array.
  ASSERT_EQ(mesh->OptimizeInPlace(GX_MESHOPT_COMPACT, adjacency.data(), adjacency.data(), faceRemap.data(),
                                  vertexRemap.ReleaseAndGetAddressOf()),
            S_OK);
  // The removed face 1 and the unused vertex 4 are dropped, leaving 2 faces and 4 vertices.
  EXPECT_EQ(mesh->GetFaceCount(), 2u);
  EXPECT_EQ(mesh->GetVertexCount(), 4u);
  // New face 1 was old face 2.
  EXPECT_EQ(std::vector<DWORD>(faceRemap.begin(), faceRemap.begin() + 2), (std::vector<DWORD>{0, 2}));
  // The neighbour 2 is renumbered to 1, even though input and output share one array.
  EXPECT_EQ(std::vector<DWORD>(adjacency.begin(), adjacency.begin() + 6), (std::vector<DWORD>{N, 1, N, 0, N, N}));
  // There is one slot per input vertex. The four kept vertices keep their indices, and slot 4,
  // past them, holds N.
  EXPECT_EQ(BufferWords(vertexRemap.Get()), (std::vector<DWORD>{0, 1, 2, 3, N}));
  EXPECT_EQ(ReadFaces(mesh.Get()), (Faces{{0, 1, 2}, {2, 1, 3}}));
}

TEST_F(MeshTest, SmallestMeshesOptimize) {
  const DWORD everything[] = {GX_MESHOPT_COMPACT, GX_MESHOPT_ATTRIBUTESORT, GX_MESHOPT_STRIPREORDER,
                              GX_MESHOPT_VERTEXCACHE};
  for (DWORD flags : everything) {
    // One face.
    ComPtr<IGxMesh> one = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // A single face has no neighbours, so its adjacency is all N.
    std::vector<DWORD> adjacency(3, N);
    ASSERT_EQ(one->OptimizeInPlace(flags, adjacency.data(), nullptr, nullptr, nullptr), S_OK) << flags;
    EXPECT_EQ(ReadFaces(one.Get()), (Faces{{0, 1, 2}}));
    // Every face with one id: a single range.
    ComPtr<IGxMesh> same = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    SetAttributes(same.Get(), {5, 5});
    std::vector<DWORD> sameAdjacency(6);
    same->BuildAdjacency(0.0f, sameAdjacency.data());
    ASSERT_EQ(same->OptimizeInPlace(flags, sameAdjacency.data(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(same->GetVertexCount(), 4u);
    // The table is checked only for the flag sets other than compaction alone.
    if (flags != GX_MESHOPT_COMPACT) {
      const std::vector<GxAttributeRange> table = Table(same.Get());
      ASSERT_EQ(table.size(), 1u);
      // One range: id 5, faces 0-1, vertices 0-3.
      EXPECT_TRUE(table[0] == (GxAttributeRange{5, 0, 2, 0, 4}));
    }
  }
}

// ---- pinned output ---------------------------------------------------------------------------

// FNV-1a over every output of one optimisation, so that a change of speed
// cannot pass as a change of order.
struct OutputHash {
  // The 64-bit FNV offset basis. The multiplier below is the 64-bit FNV prime.
  unsigned long long value = 1469598103934665603ull;
  void Bytes(const void* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      // Xor first, then multiply, byte by byte: the 1a order.
      value ^= static_cast<const BYTE*>(data)[i];
      value *= 1099511628211ull;
    }
  }
  // Hashes a vector's raw bytes, so it works the same for DWORDs and GxAttributeRange entries.
  template <typename T>
  void Words(const std::vector<T>& words) { Bytes(words.data(), words.size() * sizeof(T)); }
};

// Faces in a fixed random order; the shuffle is spelled out so that it does
// not depend on the standard library's.
void Shuffle(Faces& faces, std::vector<DWORD>& ids, unsigned seed) {
  // std::mt19937's output sequence is fixed by the standard, so this seed gives the same order
  // everywhere.
  std::mt19937 random(seed);
  // Fisher-Yates from the top: for i from n down to 2, element i-1 is swapped with a random j in
  // [0, i). Ids move with their faces.
  for (size_t i = faces.size(); i > 1; --i) {
    const size_t j = random() % i;
    std::swap(faces[i - 1], faces[j]);
    std::swap(ids[i - 1], ids[j]);
  }
}

TEST_F(MeshTest, OptimizedOutputIsPinned) {
  struct Case {
    const char* name;
    DWORD options, flags;
    bool torus;
    unsigned long long hash;
  };
  const Case cases[] = {
      {"grid, vertex cache", GX_MESH_32BIT, GX_MESHOPT_VERTEXCACHE, false, 0x7928a0c77dbddc59ull},
      {"grid, strips", GX_MESH_32BIT, GX_MESHOPT_STRIPREORDER, false, 0xb209594c254d7571ull},
      {"torus with ids and removed faces, vertex cache", 0, GX_MESHOPT_VERTEXCACHE, true, 0xdc44bb80b1019f10ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 40 x 40 grid, or a 32 x 24 torus whose bands carry ids 2, 0 and 1
    // and every 50th face removed; positions are whole numbers.
    const DWORD w = c.torus ? 32 : 40, h = c.torus ? 24 : 40;
    const DWORD columns = c.torus ? w : w + 1, rows = c.torus ? h : h + 1;
    Positions positions;
    for (DWORD y = 0; y < rows; ++y)
      for (DWORD x = 0; x < columns; ++x) positions.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    // Coordinates wrap modulo columns and rows. Only the torus reaches the edge: x = 32 maps back
    // to column 0.
    const auto at = [&](DWORD x, DWORD y) { return (y % rows) * columns + x % columns; };
    Faces faces;
    std::vector<DWORD> ids;
    for (DWORD y = 0; y < h; ++y)
      for (DWORD x = 0; x < w; ++x) {
        faces.push_back({at(x, y), at(x + 1, y), at(x, y + 1)});
        faces.push_back({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        // y*3/h is 0, 1 or 2 for the three row thirds, and adding 2 mod 3 gives 2, 0, 1. For
        // example, y = 8 gives 24/24 = 1, which becomes id 0. Grid faces all get 0.
        const DWORD id = c.torus ? (y * 3 / h + 2) % 3 : 0;
        ids.insert(ids.end(), {id, id});
      }
    // The removed-face marker for this mesh's index width.
    const DWORD marker = (c.options & GX_MESH_32BIT) ? 0xFFFFFFFF : 0xFFFF;
    // Faces 0, 50, 100 and so on are removed before the shuffle, so the removed set does not
    // depend on it.
    if (c.torus)
      for (size_t f = 0; f < faces.size(); f += 50) faces[f] = {marker, marker, marker};
    Shuffle(faces, ids, 99);
    ComPtr<IGxMesh> mesh = MakeMesh(positions, faces, GX_MESH_MANAGED | c.options);
    SetAttributes(mesh.Get(), ids);
    std::vector<DWORD> adjacency(faces.size() * 3), faceRemap(faces.size());
    ASSERT_EQ(mesh->BuildAdjacency(0.0f, adjacency.data()), S_OK);
    ComPtr<IGxBuffer> vertexRemap;
    // Adjacency in and out share one array, as in the compaction test.
    ASSERT_EQ(mesh->OptimizeInPlace(c.flags, adjacency.data(), adjacency.data(), faceRemap.data(),
                                    vertexRemap.ReleaseAndGetAddressOf()),
              S_OK);
    const size_t kept = mesh->GetFaceCount();
    // Only the entries for kept faces are hashed, since removed faces shrink the count.
    adjacency.resize(kept * 3);
    faceRemap.resize(kept);
    OutputHash hash;
    // Changing what is hashed or its order changes every pinned value.
    for (const auto& f : ReadFaces(mesh.Get())) hash.Bytes(f.data(), sizeof(f));
    hash.Words(Attributes(mesh.Get()));
    hash.Words(faceRemap);
    hash.Words(adjacency);
    hash.Words(BufferWords(vertexRemap.Get()));
    for (const auto& p : ReadPositions(mesh.Get())) hash.Bytes(p.data(), sizeof(p));
    hash.Words(Table(mesh.Get()));
    EXPECT_EQ(hash.value, c.hash) << std::hex << hash.value;
  }
}

// ---- random meshes -------------------------------------------------------------------------

// A patch of a grid: every cell holds 0, 1 or 2 triangles, some faces keep
// vertices of their own at the grid's positions, some are degenerate or
// removed, and the faces come shuffled, with random ids.
struct RandomMesh {
  Positions positions;
  Faces faces;
  std::vector<DWORD> ids;
};

RandomMesh MakeRandomMesh(std::mt19937& random) {
  RandomMesh m;
  // 1 to 7 cells in each direction. Each triangle of a cell is kept with probability 3/4.
  const DWORD w = 1 + random() % 7, h = 1 + random() % 7;
  for (DWORD y = 0; y <= h; ++y)
    for (DWORD x = 0; x <= w; ++x) m.positions.push_back({static_cast<float>(x), static_cast<float>(y), 0});
  const auto at = [&](DWORD x, DWORD y) { return y * (w + 1) + x; };
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      const DWORD a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
      if (random() % 4) m.faces.push_back({a, b, c});
      if (random() % 4) m.faces.push_back({b, d, c});
    }
  for (auto& f : m.faces) {
    switch (random() % 10) {
      case 0:  // vertices of its own
        for (DWORD& v : f) {
          // Copies the position to a new vertex at the end, so the face's positions stay the same
          // while its indices change.
          m.positions.push_back(m.positions[v]);
          v = static_cast<DWORD>(m.positions.size() - 1);
        }
        break;
      // Two equal indices make the face degenerate.
      case 1: f[2] = f[1]; break;  // degenerate
      // Converted to the width's marker by the test.
      case 2: f = {N, N, N}; break;  // removed
      default: break;
    }
  }
  m.positions.push_back({50, 50, 50});  // unused
  std::shuffle(m.faces.begin(), m.faces.end(), random);
  // If no face is left, one face over the first cell keeps the mesh non-empty: vertices 0, 1 and
  // w+1, the one above 0.
  if (m.faces.empty()) m.faces.push_back({0, 1, w + 1});
  // 1 to 4 distinct ids, drawn at random for each face.
  const DWORD idCount = 1 + random() % 4;
  for (size_t f = 0; f < m.faces.size(); ++f) m.ids.push_back(random() % idCount);
  return m;
}

// Everything one form of the optimisation returns, collected so the two forms can be compared.
struct Optimized {
  Faces faces;
  std::vector<DWORD> ids, faceRemap, adjacency, vertexRemap;
  Positions positions;
  std::vector<GxAttributeRange> table;
};

TEST_F(MeshTest, RandomMeshesKeepEveryFaceAndAgreeBetweenBothForms) {
  std::mt19937 random(1234);
  const DWORD flagSets[] = {GX_MESHOPT_COMPACT, GX_MESHOPT_ATTRIBUTESORT, GX_MESHOPT_STRIPREORDER,
                            GX_MESHOPT_VERTEXCACHE};
  for (int round = 0; round < 300; ++round) {
    const RandomMesh m = MakeRandomMesh(random);
    const DWORD flags = flagSets[round % 4];
    // Width changes every four rounds, so every flag set runs with both index widths.
    const DWORD width = (round / 4) % 2 ? GX_MESH_32BIT : 0;
    const DWORD marker = width ? 0xFFFFFFFF : 0xFFFF;
    Faces input = m.faces;
    // N becomes this width's marker. In 16 bits, WriteFaces would have truncated it to 0xFFFF
    // anyway.
    for (auto& f : input)
      if (f[0] == N) f = {marker, marker, marker};
    SCOPED_TRACE("round " + std::to_string(round) + " flags " + std::to_string(flags));

    Optimized results[2];
    for (int form = 0; form < 2; ++form) {
      // Each form starts from its own mesh built from the same data.
      ComPtr<IGxMesh> mesh = MakeMesh(m.positions, input, GX_MESH_MANAGED | width);
      SetAttributes(mesh.Get(), m.ids);
      std::vector<DWORD> adjacencyIn(input.size() * 3);
      ASSERT_EQ(mesh->BuildAdjacency(0.0f, adjacencyIn.data()), S_OK);
      Optimized& r = results[form];
      // 0xBAD fills both arrays; they are trimmed to the kept faces before comparison.
      r.faceRemap.assign(input.size(), 0xBAD);
      r.adjacency.assign(input.size() * 3, 0xBAD);
      ComPtr<IGxBuffer> vertexRemap;
      ComPtr<IGxMesh> out;
      if (form == 0) {
        ASSERT_EQ(mesh->OptimizeInPlace(flags, adjacencyIn.data(), r.adjacency.data(), r.faceRemap.data(),
                                        vertexRemap.ReleaseAndGetAddressOf()),
                  S_OK);
        out = mesh;
      } else {
        ASSERT_EQ(mesh->Optimize(flags, adjacencyIn.data(), r.adjacency.data(), r.faceRemap.data(),
                                 vertexRemap.ReleaseAndGetAddressOf(), out.ReleaseAndGetAddressOf()),
                  S_OK);
        // Optimize's new mesh keeps the source's options, since the flags carry no option bits.
        EXPECT_EQ(out->GetCreationOptions(), GX_MESH_MANAGED | width);
      }
      r.faces = ReadFaces(out.Get());
      r.ids = Attributes(out.Get());
      r.positions = ReadPositions(out.Get());
      r.vertexRemap = BufferWords(vertexRemap.Get());
      r.table = Table(out.Get());
      const size_t faces = r.faces.size();
      r.faceRemap.resize(faces);
      r.adjacency.resize(faces * 3);

      // Every output face is the input face its remap names, through the vertex remap.
      size_t removed = 0;
      for (const auto& f : input) removed += f[0] == marker;
      // Every face that is not removed survives; only removed faces are dropped.
      ASSERT_EQ(faces, input.size() - removed);
      for (size_t i = 0; i < faces; ++i) {
        const DWORD before = r.faceRemap[i];
        ASSERT_LT(before, input.size());
        EXPECT_EQ(r.ids[i], m.ids[before]);
        for (size_t k = 0; k < 3; ++k) {
          const DWORD v = r.faces[i][k];
          ASSERT_LT(v, r.positions.size());
          // Each output corner, followed through the vertex remap, is the same corner of the input
          // face the face remap names.
          EXPECT_EQ(r.vertexRemap[v], input[before][k]);
          EXPECT_EQ(r.positions[v], m.positions[input[before][k]]);
        }
      }
      // No unreferenced vertices.
      std::vector<bool> used(r.positions.size(), false);
      for (const auto& f : r.faces)
        for (DWORD v : f) used[v] = true;
      // This is asserted for every flag set, so the appended unused vertex must be dropped
      // whichever flags ran.
      EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
      // The remapped adjacency is the adjacency of the output.
      std::vector<DWORD> rebuilt(faces * 3);
      ASSERT_EQ(out->BuildAdjacency(0.0f, rebuilt.data()), S_OK);
      // The returned adjacency must equal adjacency built fresh from the output.
      EXPECT_EQ(r.adjacency, rebuilt);
      // The table covers the faces in order, each range its own id and vertices.
      if (flags != GX_MESHOPT_COMPACT) {
        // Ranges must tile faces and vertices in order, with no gap or overlap, ending at the
        // totals.
        DWORD nextFace = 0, nextVertex = 0;
        for (const GxAttributeRange& range : r.table) {
          EXPECT_EQ(range.FaceStart, nextFace);
          EXPECT_EQ(range.VertexStart, nextVertex);
          for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f) {
            EXPECT_EQ(r.ids[f], range.AttribId);
            for (DWORD v : r.faces[f]) {
              EXPECT_GE(v, range.VertexStart);
              EXPECT_LT(v, range.VertexStart + range.VertexCount);
            }
          }
          nextFace += range.FaceCount;
          nextVertex += range.VertexCount;
        }
        EXPECT_EQ(nextFace, faces);
        EXPECT_EQ(nextVertex, r.positions.size());
      }
    }
    // The in-place and new-mesh forms must agree on every output.
    EXPECT_EQ(results[0].faces, results[1].faces);
    EXPECT_EQ(results[0].ids, results[1].ids);
    EXPECT_EQ(results[0].faceRemap, results[1].faceRemap);
    EXPECT_EQ(results[0].vertexRemap, results[1].vertexRemap);
    EXPECT_EQ(results[0].adjacency, results[1].adjacency);
    EXPECT_EQ(results[0].positions, results[1].positions);
    EXPECT_TRUE(results[0].table == results[1].table);
    // Stops after the first failing round to keep the failure output short.
    if (HasFailure()) break;
  }
}

}  // namespace
