// Adjacency and normals through the mesh object, beside the plain way of
// doing the same work: hash maps of positions and of directed edges, and
// area-weighted normals summed over a flat array. Before timing, each pair is
// run once and its outputs compared; a pair that disagrees is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "bench/mesh/test_meshes.h"
#include "bench/support/windowless_device.h"
#include "com_ptr.h"
#include "d3d8.h"
#include "gfx/mesh/gx_mesh.h"

namespace {

// This is the adjacency entry for a face edge with no face on its other side.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// The plain arrays, paired with a mesh object that holds the same positions and faces.
struct Subject {
  PlainMesh plain;
  ComPtr<IGxMesh> mesh;
};

Subject Make(PlainMesh plain) {
  Subject s{std::move(plain), {}};
  // If creation fails, the Subject is returned with a null mesh, and SameWork then reports a
  // disagreement.
  if (FAILED(GxCreateMeshFVF(static_cast<DWORD>(s.plain.FaceCount()), static_cast<DWORD>(s.plain.positions.size()),
                             GX_MESH_32BIT | GX_MESH_MANAGED, kFvf, WindowlessDevice(),
                             s.mesh.ReleaseAndGetAddressOf())))
    return s;
  BYTE* data = nullptr;
  s.mesh->LockVertexBuffer(0, &data);
  // The vertex stride is 24 bytes (XYZ | NORMAL, six floats). Only the 12 position bytes are
  // written; the normals keep whatever the buffer holds until normals are computed.
  for (size_t v = 0; v < s.plain.positions.size(); ++v) std::memcpy(data + v * 24, s.plain.positions[v].data(), 12);
  s.mesh->UnlockVertexBuffer();
  s.mesh->LockIndexBuffer(0, &data);
  std::memcpy(data, s.plain.indices.data(), s.plain.indices.size() * 4);
  s.mesh->UnlockIndexBuffer();
  return s;
}

Subject& Grid() {
  // Each mesh is built once, on first use, and shared by every benchmark that asks for it.
  static Subject s = Make(MakeGrid(256));
  return s;
}
Subject& Sphere() {
  static Subject s = Make(MakeSphere(240, 240));
  return s;
}
// An id of 0 selects the grid; any other id selects the sphere.
Subject& ById(int64_t id) { return id == 0 ? Grid() : Sphere(); }

// ---- the plain versions -----------------------------------------------------------

// Adjacency from a map of directed edges (a, b) to the face corner they start at.
std::vector<uint32_t> PlainAdjacency(const std::vector<uint32_t>& indices, const std::vector<uint32_t>* reps) {
  // Each directed edge a→b is stored as the key a<<32|b, mapped to its face. The neighbour across
  // an edge is the face that holds the reversed edge. Take the grid with n = 1: faces (0,1,2) and
  // (1,3,2). Face 0's edge 1→2 finds 2→1 in face 1. When a directed edge repeats, emplace keeps
  // its first face.
  const size_t faces = indices.size() / 3;
  // When reps is given, each index is replaced by its representative vertex, so vertices at equal
  // positions count as one.
  auto rep = [&](size_t i) { return reps ? (*reps)[indices[i]] : indices[i]; };
  std::unordered_map<uint64_t, uint32_t> edges;
  edges.reserve(indices.size());
  for (size_t f = 0; f < faces; ++f)
    for (size_t k = 0; k < 3; ++k)
      edges.emplace(uint64_t{rep(f * 3 + k)} << 32 | rep(f * 3 + (k + 1) % 3), static_cast<uint32_t>(f));
  std::vector<uint32_t> adjacency(indices.size(), kNone);
  for (size_t f = 0; f < faces; ++f)
    for (size_t k = 0; k < 3; ++k) {
      const auto it = edges.find(uint64_t{rep(f * 3 + (k + 1) % 3)} << 32 | rep(f * 3 + k));
      if (it != edges.end()) adjacency[f * 3 + k] = it->second;
    }
  return adjacency;
}

struct PositionHash {
  size_t operator()(const std::array<float, 3>& p) const {
    uint32_t b[3];
    // The three floats are hashed by their bit patterns.
    std::memcpy(b, p.data(), 12);
    return (size_t{b[0]} * 73856093u) ^ (size_t{b[1]} * 19349663u) ^ (size_t{b[2]} * 83492791u);
  }
};

// Vertices at equal positions merged through a map of positions, then the above.
std::vector<uint32_t> PlainBuildAdjacency(const PlainMesh& mesh) {
  std::unordered_map<std::array<float, 3>, uint32_t, PositionHash> first;
  first.reserve(mesh.positions.size());
  std::vector<uint32_t> reps(mesh.positions.size());
  // emplace returns the existing entry when a position was seen before, so reps[v] is the
  // lowest-numbered vertex at that position.
  for (uint32_t v = 0; v < mesh.positions.size(); ++v) reps[v] = first.emplace(mesh.positions[v], v).first->second;
  return PlainAdjacency(mesh.indices, &reps);
}

// Area-weighted normals into an array laid out like the mesh's vertices.
void PlainNormals(const std::vector<uint32_t>& indices, std::vector<float>& vertices) {
  // Each vertex is six floats, the position and then the normal. The normals are zeroed first so
  // that repeated calls give the same result.
  const size_t count = vertices.size() / 6;
  for (size_t v = 0; v < count; ++v) vertices[v * 6 + 3] = vertices[v * 6 + 4] = vertices[v * 6 + 5] = 0.0f;
  for (size_t i = 0; i < indices.size(); i += 3) {
    const float* p0 = &vertices[indices[i] * 6];
    const float* p1 = &vertices[indices[i + 1] * 6];
    const float* p2 = &vertices[indices[i + 2] * 6];
    const float u[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const float w[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
    // (p0 − p1) × (p0 − p2) equals (p1 − p0) × (p2 − p0). Its length is twice the triangle's area,
    // so summing it weights each face by its area.
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    for (size_t k = 0; k < 3; ++k)
      for (size_t c = 0; c < 3; ++c) vertices[indices[i + k] * 6 + 3 + c] += n[c];
  }
  for (size_t v = 0; v < count; ++v) {
    float* n = &vertices[v * 6 + 3];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A vertex that touches no face, or only degenerate faces, keeps a zero normal.
    if (length > 0.0f)
      for (size_t c = 0; c < 3; ++c) n[c] /= length;
  }
}

std::vector<float> PlainVertices(const PlainMesh& mesh) {
  std::vector<float> vertices(mesh.positions.size() * 6, 0.0f);
  for (size_t v = 0; v < mesh.positions.size(); ++v) std::memcpy(&vertices[v * 6], mesh.positions[v].data(), 12);
  return vertices;
}

// ---- checks that both sides did the same work ---------------------------------------

enum class Work { kBuildAdjacency, kPointReps, kNormals };

// For normals, every float of the buffer is compared within 1e-5, positions as well as normals.
// For adjacency, the mesh's output is compared entry by entry.
bool SameWork(Subject& s, Work work) {
  if (!s.mesh) return false;
  if (work == Work::kNormals) {
    if (FAILED(GxComputeNormals(s.mesh.Get(), nullptr))) return false;
    std::vector<float> plain = PlainVertices(s.plain);
    PlainNormals(s.plain.indices, plain);
    BYTE* data = nullptr;
    s.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    bool same = true;
    const auto* ours = reinterpret_cast<const float*>(data);
    for (size_t i = 0; i < plain.size() && same; ++i) same = std::fabs(ours[i] - plain[i]) <= 1e-5f;
    s.mesh->UnlockVertexBuffer();
    return same;
  }
  std::vector<DWORD> ours(s.plain.indices.size());
  // BuildAdjacency is checked against the plain version that merges exactly equal positions.
  // PointRepsToAdjacency, with no point reps, is checked against the version that merges nothing.
  const HRESULT hr = work == Work::kBuildAdjacency ? s.mesh->BuildAdjacency(0.0f, ours.data())
                                                   : s.mesh->PointRepsToAdjacency(nullptr, ours.data());
  if (FAILED(hr)) return false;
  const std::vector<uint32_t> plain =
      work == Work::kBuildAdjacency ? PlainBuildAdjacency(s.plain) : PlainAdjacency(s.plain.indices, nullptr);
  return std::equal(ours.begin(), ours.end(), plain.begin());
}

// The comparison runs once, before timing; on disagreement the row is skipped instead of timed.
bool Checked(benchmark::State& state, Work work) {
  if (SameWork(ById(state.range(0)), work)) return true;
  state.SkipWithError("the mesh object and the plain version disagree (or the mesh could not be made)");
  return false;
}

void Label(benchmark::State& state) {
  // A grid of n = 256 has 2·256·256 = 131072 faces. The sphere has 240 faces at each pole cap plus
  // 2·240 in each of 238 bands: 480 + 114240 = 114720.
  state.SetLabel(state.range(0) == 0 ? "grid 256x256, 131072 faces" : "sphere 240x240, 114720 faces");
}

// ---- ours ------------------------------------------------------------------------------

void BM_BuildAdjacencyExact(benchmark::State& state) {
  if (!Checked(state, Work::kBuildAdjacency)) return;
  Subject& s = ById(state.range(0));
  std::vector<DWORD> adjacency(s.plain.indices.size());
  for (auto _ : state) {
    // One output array is reused by every iteration, and DoNotOptimize keeps its writes from being
    // dropped.
    s.mesh->BuildAdjacency(0.0f, adjacency.data());
    benchmark::DoNotOptimize(adjacency.data());
  }
  Label(state);
}

void BM_PointRepsToAdjacency(benchmark::State& state) {
  if (!Checked(state, Work::kPointReps)) return;
  Subject& s = ById(state.range(0));
  std::vector<DWORD> adjacency(s.plain.indices.size());
  for (auto _ : state) {
    s.mesh->PointRepsToAdjacency(nullptr, adjacency.data());
    benchmark::DoNotOptimize(adjacency.data());
  }
  Label(state);
}

void BM_ComputeNormals(benchmark::State& state) {
  if (!Checked(state, Work::kNormals)) return;
  Subject& s = ById(state.range(0));
  // The normals are recomputed in place on the same mesh each iteration; the check has already run
  // once before the loop.
  for (auto _ : state) GxComputeNormals(s.mesh.Get(), nullptr);
  Label(state);
}

// ---- plain -------------------------------------------------------------------------------

void BM_PlainBuildAdjacency(benchmark::State& state) {
  Subject& s = ById(state.range(0));
  // The plain rows run without the check; only the mesh-object rows skip on disagreement.
  for (auto _ : state) benchmark::DoNotOptimize(PlainBuildAdjacency(s.plain));
  Label(state);
}

void BM_PlainAdjacency(benchmark::State& state) {
  Subject& s = ById(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(PlainAdjacency(s.plain.indices, nullptr));
  Label(state);
}

void BM_PlainNormals(benchmark::State& state) {
  Subject& s = ById(state.range(0));
  // The vertices are copied once. Each iteration zeroes and recomputes the normals, so every pass
  // does the same work.
  std::vector<float> vertices = PlainVertices(s.plain);
  for (auto _ : state) {
    PlainNormals(s.plain.indices, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  Label(state);
}

// Argument 0 is the grid and 1 is the sphere; each mesh-object row sits beside its plain
// counterpart.
BENCHMARK(BM_BuildAdjacencyExact)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBuildAdjacency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointRepsToAdjacency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAdjacency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
