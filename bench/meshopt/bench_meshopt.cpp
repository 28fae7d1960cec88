// Vertex-cache reordering through OptimizeInPlace(GX_MESHOPT_VERTEXCACHE),
// beside meshoptimizer's FIFO reorder (cache 12) and its default reorder, on
// the same meshes. Each reorder runs once before timing and must give back the
// same triangles as it was given (as sets of vertex triples, up to rotation);
// every row reports the average cache miss ratio (ACMR) of its output for a
// FIFO cache of 12 vertices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/mesh/test_meshes.h"
#include "bench/support/windowless_device.h"
#include "com_ptr.h"
#include "d3d8.h"
#include "d3d8_test.h"
#include "gfx/mesh/gx_mesh.h"

#ifdef KELVANE_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

constexpr unsigned kCache = 12;

// Misses of a FIFO cache of `size` vertices per triangle.
double Acmr(const std::vector<uint32_t>& indices, unsigned size) {
  std::vector<uint32_t> fifo(size, 0xFFFFFFFFu);
  size_t next = 0, misses = 0;
  for (uint32_t v : indices) {
    if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
    fifo[next] = v;
    next = (next + 1) % size;
    ++misses;
  }
  return indices.empty() ? 0.0 : static_cast<double>(misses) / (indices.size() / 3);
}

// The triangles as a sorted list, each rotated to start at its smallest index.
std::vector<std::array<uint32_t, 3>> TriangleSet(const std::vector<uint32_t>& indices) {
  std::vector<std::array<uint32_t, 3>> set;
  for (size_t i = 0; i < indices.size(); i += 3) {
    std::array<uint32_t, 3> t = {indices[i], indices[i + 1], indices[i + 2]};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    set.push_back(t);
  }
  std::sort(set.begin(), set.end());
  return set;
}

bool LoadObj(const char* path, PlainMesh* mesh) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "v") {
      std::array<float, 3> p{};
      in >> p[0] >> p[1] >> p[2];
      mesh->positions.push_back(p);
    } else if (tag == "f") {
      std::string corner;
      std::vector<uint32_t> face;
      while (in >> corner) face.push_back(static_cast<uint32_t>(std::stoul(corner)) - 1);  // "a", "a/b", "a//c"
      for (size_t k = 1; k + 1 < face.size(); ++k) mesh->indices.insert(mesh->indices.end(), {face[0], face[k], face[k + 1]});
    }
  }
  for (uint32_t v : mesh->indices)
    if (v >= mesh->positions.size()) return false;
  return !mesh->indices.empty();
}

// The faces in a random order (fixed seed), so that no reorder starts from a good one.
PlainMesh Shuffled(PlainMesh mesh) {
  std::vector<std::array<uint32_t, 3>> faces(mesh.FaceCount());
  std::memcpy(faces.data(), mesh.indices.data(), mesh.indices.size() * 4);
  std::shuffle(faces.begin(), faces.end(), std::mt19937(7));
  std::memcpy(mesh.indices.data(), faces.data(), mesh.indices.size() * 4);
  return mesh;
}

struct Subject {
  const char* name = "";
  PlainMesh plain;
  bool loaded = false;
};

Subject& ById(int64_t id) {
  static Subject subjects[3] = {
      {"shuffled grid 256x256", Shuffled(MakeGrid(256)), true},
      {"shuffled sphere 240x240", Shuffled(MakeSphere(240, 240)), true},
      {"Stanford bunny (glmark2-data)", {}, false},
  };
  static const bool bunny = [] {
    subjects[2].loaded = LoadObj(KELVANE_BUNNY_OBJ, &subjects[2].plain);
    return true;
  }();
  (void)bunny;
  return subjects[id];
}

bool Ready(benchmark::State& state, Subject& s) {
  if (s.loaded) return true;
  state.SkipWithError("the Stanford bunny is missing: install glmark2-data (scripts/deps.sh test)");
  return false;
}

void Report(benchmark::State& state, const Subject& s, double acmr) {
  state.counters["ACMR"] = acmr;
  state.counters["faces"] = static_cast<double>(s.plain.FaceCount());
  state.SetLabel(s.name);
}

// ---- ours -----------------------------------------------------------------------------

IDirect3DDevice8* Device() {
  // The device's vertex cache: 12 entries, restarts after 7 as the library's defaults.
  static const bool profiled = [] {
    D3D8TestProfile profile = D3D8TestDefaultProfile();
    profile.vertexCache = {0x48434143u, 1, kCache, 7};
    D3D8TestInstallProfile(profile);
    return true;
  }();
  (void)profiled;
  return WindowlessDevice();
}

struct OurMesh {
  ComPtr<IGxMesh> mesh;
  std::vector<DWORD> adjacency;
};

// Writes the plain mesh's vertices and faces into a mesh of its sizes.
void Fill(IGxMesh* mesh, const PlainMesh& plain) {
  BYTE* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  std::memcpy(data, plain.positions.data(), plain.positions.size() * 12);
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(0, &data);
  std::memcpy(data, plain.indices.data(), plain.indices.size() * 4);
  mesh->UnlockIndexBuffer();
}

OurMesh MakeOurs(const PlainMesh& plain) {
  OurMesh ours;
  if (Device() == nullptr ||
      FAILED(GxCreateMeshFVF(static_cast<DWORD>(plain.FaceCount()), static_cast<DWORD>(plain.positions.size()),
                             GX_MESH_32BIT | GX_MESH_MANAGED, D3DFVF_XYZ, Device(), ours.mesh.ReleaseAndGetAddressOf())))
    return ours;
  Fill(ours.mesh.Get(), plain);
  ours.adjacency.resize(plain.indices.size());
  ours.mesh->BuildAdjacency(0.0f, ours.adjacency.data());
  return ours;
}

// Our output in the original vertex numbers.
std::vector<uint32_t> ReadBack(IGxMesh* mesh, IGxBuffer* vertexRemap) {
  std::vector<uint32_t> indices(mesh->GetFaceCount() * 3);
  BYTE* data = nullptr;
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
  std::memcpy(indices.data(), data, indices.size() * 4);
  mesh->UnlockIndexBuffer();
  const auto* remap = static_cast<const DWORD*>(vertexRemap->GetData());
  for (uint32_t& v : indices) v = remap[v];
  return indices;
}

void BM_OursVertexCache(benchmark::State& state) {
  Subject& s = ById(state.range(0));
  if (!Ready(state, s)) return;
  OurMesh ours = MakeOurs(s.plain);
  if (!ours.mesh) {
    state.SkipWithError("the mesh could not be made");
    return;
  }
  // Once to check: the same triangles come back.
  ComPtr<IGxBuffer> remap;
  if (FAILED(ours.mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE, ours.adjacency.data(), nullptr, nullptr,
                                        remap.ReleaseAndGetAddressOf()))) {
    state.SkipWithError("OptimizeInPlace failed");
    return;
  }
  const std::vector<uint32_t> output = ReadBack(ours.mesh.Get(), remap.Get());
  if (TriangleSet(output) != TriangleSet(s.plain.indices)) {
    state.SkipWithError("the reorder lost or changed triangles");
    return;
  }
  // Every timed call starts from the shuffled mesh again, written back into the
  // same mesh object (a reorder only permutes, so the sizes still fit) rather
  // than into a new one: making and dropping a mesh between calls would hand
  // the timed call freshly mapped memory to fault in, which meshoptimizer's
  // loop does not pay either. Written back, it must reorder to the same output.
  Fill(ours.mesh.Get(), s.plain);
  if (FAILED(ours.mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE, ours.adjacency.data(), nullptr, nullptr,
                                        remap.ReleaseAndGetAddressOf())) ||
      ReadBack(ours.mesh.Get(), remap.Get()) != output) {
    state.SkipWithError("the mesh written back does not reorder as a new one");
    return;
  }
  const double acmr = Acmr(output, kCache);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(ours.mesh.Get(), s.plain);
    state.ResumeTiming();
    ours.mesh->OptimizeInPlace(GX_MESHOPT_VERTEXCACHE, ours.adjacency.data(), nullptr, nullptr, nullptr);
  }
  Report(state, s, acmr);
}

void BM_InputOrder(benchmark::State& state) {
  Subject& s = ById(state.range(0));
  if (!Ready(state, s)) return;
  for (auto _ : state) benchmark::DoNotOptimize(s.plain.indices.data());
  Report(state, s, Acmr(s.plain.indices, kCache));
}

#ifdef KELVANE_HAVE_MESHOPTIMIZER
template <typename Reorder>
void RunMeshopt(benchmark::State& state, Reorder reorder) {
  Subject& s = ById(state.range(0));
  if (!Ready(state, s)) return;
  std::vector<uint32_t> output(s.plain.indices.size());
  reorder(output, s.plain);
  if (TriangleSet(output) != TriangleSet(s.plain.indices)) {
    state.SkipWithError("meshoptimizer lost or changed triangles");
    return;
  }
  for (auto _ : state) {
    reorder(output, s.plain);
    benchmark::DoNotOptimize(output.data());
  }
  Report(state, s, Acmr(output, kCache));
}

void BM_MeshoptFifo(benchmark::State& state) {
  RunMeshopt(state, [](std::vector<uint32_t>& out, const PlainMesh& m) {
    meshopt_optimizeVertexCacheFifo(out.data(), m.indices.data(), m.indices.size(), m.positions.size(), kCache);
  });
}

void BM_MeshoptDefault(benchmark::State& state) {
  RunMeshopt(state, [](std::vector<uint32_t>& out, const PlainMesh& m) {
    meshopt_optimizeVertexCache(out.data(), m.indices.data(), m.indices.size(), m.positions.size());
  });
}
BENCHMARK(BM_MeshoptFifo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptDefault)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#else
void BM_MeshoptMissing(benchmark::State& state) {
  state.SkipWithError("meshoptimizer is not installed (libmeshoptimizer-dev): no peer rows");
}
BENCHMARK(BM_MeshoptMissing);
#endif

BENCHMARK(BM_InputOrder)->DenseRange(0, 2);
BENCHMARK(BM_OursVertexCache)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
