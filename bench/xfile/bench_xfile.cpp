// X-file loading: GxLoadMeshFromX beside Assimp on the same bytes in memory,
// a 256x256 grid of vertices (255x255 quads, 130050 triangles) with a normal
// and a texture coordinate per vertex, once as a text file and once as a
// binary file. Before timing, both readers load each file once and their
// results are compared (triangle count, bounding box, the sum of every
// triangle corner's position, normal and texture coordinate); a pair that
// disagrees is not timed. The ratio is ours / Assimp's time per load.
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/windowless_device.h"
#include "com_ptr.h"
#include "d3d8.h"
#include "gfx/mesh/gx_xfile_mesh.h"
#include "gfx/mesh/vertex_layout.h"
#include "xfile_encoding.h"

namespace {

constexpr int kSide = 256;

// A gently curved grid, written as an exporter writes it: six decimals.
std::string GridText() {
  std::string s = "xof 0302txt 0032\nMesh Grid {\n" + std::to_string(kSide * kSide) + ";\n";
  char line[128];
  auto height = [](int x, int y) { return 0.25 * std::sin(x * 0.05) * std::cos(y * 0.07); };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::snprintf(line, sizeof(line), "%f;%f;%f;%s\n", x * 0.1, height(x, y), y * 0.1,
                    x == kSide - 1 && y == kSide - 1 ? ";" : ",");
      s += line;
    }
  }
  const int quads = (kSide - 1) * (kSide - 1);
  std::string faces = std::to_string(quads) + ";\n";
  for (int y = 0; y + 1 < kSide; ++y) {
    for (int x = 0; x + 1 < kSide; ++x) {
      const int i = y * kSide + x;
      std::snprintf(line, sizeof(line), "4;%d,%d,%d,%d;%s\n", i, i + kSide, i + kSide + 1, i + 1,
                    x == kSide - 2 && y == kSide - 2 ? ";" : ",");
      faces += line;
    }
  }
  s += faces;
  s += "MeshNormals {\n" + std::to_string(kSide * kSide) + ";\n";
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double dx = 0.25 * 0.05 * std::cos(x * 0.05) * std::cos(y * 0.07) / 0.1;
      const double dz = -0.25 * 0.07 * std::sin(x * 0.05) * std::sin(y * 0.07) / 0.1;
      const double length = std::sqrt(dx * dx + 1 + dz * dz);
      std::snprintf(line, sizeof(line), "%f;%f;%f;%s\n", -dx / length, 1 / length, -dz / length,
                    x == kSide - 1 && y == kSide - 1 ? ";" : ",");
      s += line;
    }
  }
  s += faces + "}\nMeshTextureCoords {\n" + std::to_string(kSide * kSide) + ";\n";
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::snprintf(line, sizeof(line), "%f;%f;%s\n", x / (kSide - 1.0), y / (kSide - 1.0),
                    x == kSide - 1 && y == kSide - 1 ? ";" : ",");
      s += line;
    }
  }
  return s + "}\n}\n";
}

const std::vector<uint8_t>& File(int64_t binary) {
  static const std::string text = GridText();
  static const std::vector<uint8_t> files[2] = {xfile_test::Encode(text, xfile_test::XEncoding::Text),
                                                xfile_test::Encode(text, xfile_test::XEncoding::Binary)};
  return files[binary];
}

// What both readers must agree on.
struct Result {
  size_t triangles = 0;
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  double sums[8] = {};  // position, normal, texture coordinate over every triangle corner

  void Corner(const float* p, const float* n, const float* uv) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::fmin(lo[k], p[k]);
      hi[k] = std::fmax(hi[k], p[k]);
      sums[k] += p[k];
      sums[3 + k] += n[k];
    }
    sums[6] += uv[0];
    sums[7] += uv[1];
  }
  bool Matches(const Result& o) const {
    if (triangles != o.triangles) return false;
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(lo[k] - o.lo[k]) > 1e-5 || std::fabs(hi[k] - o.hi[k]) > 1e-5) return false;
    }
    // The loader puts every position through the frame transform and every
    // normal through a normalisation (the math library's processor routines,
    // a few units in the last place), so the sums may differ by that much per corner.
    const double corners = 3.0 * static_cast<double>(triangles);
    for (int k = 0; k < 8; ++k) {
      if (std::fabs(sums[k] - o.sums[k]) > 1e-5 * corners + 1e-6 * std::fabs(sums[k])) return false;
    }
    return true;
  }
};

HRESULT LoadOurs(const std::vector<uint8_t>& file, ComPtr<IGxMesh>* mesh) {
  return GxLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), GX_MESH_MANAGED, WindowlessDevice(),
                                 nullptr, nullptr, nullptr, mesh->ReleaseAndGetAddressOf());
}

Result OursResult(IGxMesh* mesh) {
  Result r;
  const VertexLayout layout = DecodeVertexLayout(mesh->GetVertexFormat());
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
  const bool wide = (mesh->GetCreationOptions() & GX_MESH_32BIT) != 0;
  r.triangles = mesh->GetFaceCount();
  for (size_t i = 0; i < r.triangles * 3; ++i) {
    const DWORD v = wide ? reinterpret_cast<DWORD*>(indices)[i] : reinterpret_cast<WORD*>(indices)[i];
    const BYTE* at = vertices + size_t{v} * layout.vertexSize;
    r.Corner(reinterpret_cast<const float*>(at), reinterpret_cast<const float*>(at + layout.normalOffset),
             reinterpret_cast<const float*>(at + layout.texCoordOffset[0]));
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return r;
}

// Assimp with triangulation, the least it must do to hand out the same triangles.
constexpr unsigned kAssimpFlags = aiProcess_Triangulate;

const aiScene* LoadTheirs(const std::vector<uint8_t>& file) {
  return aiImportFileFromMemory(reinterpret_cast<const char*>(file.data()), static_cast<unsigned>(file.size()),
                                kAssimpFlags, "x");
}

Result TheirsResult(const aiScene* scene) {
  Result r;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      ++r.triangles;
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned v = face.mIndices[k];
        // Assimp makes the coordinates right-handed (z negated) and flips v;
        // undo both so the two results are compared in the file's terms.
        const float p[3] = {mesh->mVertices[v].x, mesh->mVertices[v].y, -mesh->mVertices[v].z};
        const float n[3] = {mesh->mNormals[v].x, mesh->mNormals[v].y, -mesh->mNormals[v].z};
        const float uv[2] = {mesh->mTextureCoords[0][v].x, 1.0f - mesh->mTextureCoords[0][v].y};
        r.Corner(p, n, uv);
      }
    }
  }
  return r;
}

// Loads once with each reader and compares; the reason when they disagree.
std::string Verify(int64_t binary) {
  static std::string verdict[2] = {"?", "?"};
  if (verdict[binary] != "?") return verdict[binary];
  ComPtr<IGxMesh> mesh;
  if (FAILED(LoadOurs(File(binary), &mesh))) return verdict[binary] = "GxLoadMeshFromX failed";
  const aiScene* scene = LoadTheirs(File(binary));
  if (scene == nullptr) return verdict[binary] = std::string("Assimp failed: ") + aiGetErrorString();
  const Result ours = OursResult(mesh.Get()), theirs = TheirsResult(scene);
  aiReleaseImport(scene);
  if (!ours.Matches(theirs)) {
    std::string text = "results differ: triangles " + std::to_string(ours.triangles) + "/" + std::to_string(theirs.triangles);
    for (int k = 0; k < 3; ++k) {
      text += ", box " + std::to_string(ours.lo[k]) + ".." + std::to_string(ours.hi[k]) + "/" + std::to_string(theirs.lo[k]) +
              ".." + std::to_string(theirs.hi[k]);
    }
    for (int k = 0; k < 8; ++k) text += ", sum " + std::to_string(ours.sums[k]) + "/" + std::to_string(theirs.sums[k]);
    return verdict[binary] = text;
  }
  return verdict[binary] = "";
}

void BM_GxLoadMeshFromX(benchmark::State& state) {
  const int64_t binary = state.range(0);
  if (const std::string why = Verify(binary); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<uint8_t>& file = File(binary);
  for (auto _ : state) {
    ComPtr<IGxMesh> mesh;
    if (FAILED(LoadOurs(file, &mesh))) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(mesh.Get());
  }
  state.SetLabel(binary ? "binary" : "text");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_Assimp(benchmark::State& state) {
  const int64_t binary = state.range(0);
  if (const std::string why = Verify(binary); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<uint8_t>& file = File(binary);
  for (auto _ : state) {
    const aiScene* scene = LoadTheirs(file);
    if (scene == nullptr) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(scene);
    aiReleaseImport(scene);
  }
  state.SetLabel(binary ? "binary" : "text");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

BENCHMARK(BM_GxLoadMeshFromX)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
