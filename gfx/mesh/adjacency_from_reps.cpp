// Adjacency from point representatives. Each directed edge (a, b) of a face is
// recorded under a; the face across it is a record (b, a) under b. Records
// under one vertex sit together, newest first, and a matched record is marked
// used, so each edge pairs at most once.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "gfx/mesh/topology.h"

namespace {

struct EdgeRecord {
  DWORD to;     // representative at the next corner
  DWORD third;  // representative at the third corner
  DWORD face;
  DWORD used;   // 1 once paired
};

struct Vec3 {
  float x, y, z;
};

Vec3 At(const MeshPositions& p, DWORD v) {
  const float* f = p.At(v);
  return {f[0], f[1], f[2]};
}

// normalize((a - b) × (a - c)); zero for a degenerate triangle.
Vec3 UnitNormal(Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 u{a.x - b.x, a.y - b.y, a.z - b.z};
  const Vec3 v{a.x - c.x, a.y - c.y, a.z - c.z};
  const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
  return {n.x / length, n.y / length, n.z / length};
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

HRESULT AdjacencyFromPointReps(const MeshFaces& faces, const MeshPositions& positions, const DWORD* reps,
                               DWORD* adjacency) {
  const DWORD F = faces.faceCount;
  const DWORD V = faces.vertexCount;
  static constexpr DWORD kNext[3] = {1, 2, 0};
  static constexpr DWORD kThird[3] = {2, 0, 1};
  try {
    // The representative at every corner, read once: removed faces get
    // kNoFace, so every entry is written before any is read.
    std::unique_ptr<DWORD[]> corners(new DWORD[size_t{F} * 3]);
    for (DWORD f = 0; f < F; ++f) {
      DWORD* c = &corners[size_t{f} * 3];
      if (faces.Removed(f)) {
        c[0] = c[1] = c[2] = kNoFace;
        continue;
      }
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD v = faces.Index(f, k);
        c[k] = reps ? reps[v] : v;
      }
    }
    const auto rep = [&](DWORD face, DWORD k) { return corners[size_t{face} * 3 + k]; };
    const auto degenerate = [&](DWORD f) {
      const DWORD a = rep(f, 0), b = rep(f, 1), c = rep(f, 2);
      return a == b || b == c || a == c;
    };
    // Records per vertex, then their slots: the first record added under a
    // vertex goes last, so a vertex's records read newest first.
    std::vector<DWORD> start(size_t{V} + 1, 0);
    uint64_t added = 0;
    HRESULT hr = ForEachFace(faces, [&](DWORD f) {
      if (degenerate(f)) return;
      for (DWORD k = 0; k < 3; ++k) ++start[rep(f, k) + 1];
      added += 3;
    });
    if (FAILED(hr)) return hr;
    // A face visited twice (overlapping attribute ranges) is a broken mesh.
    if (added > uint64_t{F} * 3) return E_FAIL;
    for (DWORD v = 0; v < V; ++v) start[v + 1] += start[v];
    // Every record slot and every own slot of a face that is not degenerate
    // is written by the pass below before anything reads it; only those are read.
    std::unique_ptr<EdgeRecord[]> records(new EdgeRecord[static_cast<size_t>(added)]);
    std::unique_ptr<DWORD[]> own(new DWORD[size_t{F} * 3]);  // slot of each face edge's own record
    std::vector<DWORD> fill(start.begin() + 1, start.end());
    ForEachFace(faces, [&](DWORD f) {
      if (degenerate(f)) return;
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD slot = --fill[rep(f, k)];
        records[slot] = {rep(f, kNext[k]), rep(f, kThird[k]), f, 0};
        own[size_t{f} * 3 + k] = slot;
      }
    });

    std::fill(adjacency, adjacency + size_t{F} * 3, kNoFace);
    ForEachFace(faces, [&](DWORD f) {
      if (degenerate(f)) return;
      for (DWORD k = 0; k < 3; ++k) {
        if (adjacency[size_t{f} * 3 + k] != kNoFace) continue;
        const DWORD a = rep(f, k), b = rep(f, kNext[k]);
        DWORD chosen = kNoFace;
        float best = 0.0f;
        Vec3 mine{};
        bool mineKnown = false;
        for (DWORD slot = start[b]; slot < start[b + 1]; ++slot) {
          const EdgeRecord& r = records[slot];
          if (r.used || r.to != a) continue;
          if (chosen == kNoFace) {
            chosen = slot;
            continue;
          }
          if (positions.first == nullptr) continue;
          // Several faces on this edge: the one that faces our way best.
          if (!mineKnown) {
            mine = UnitNormal(At(positions, a), At(positions, b), At(positions, rep(f, kThird[k])));
            const EdgeRecord& c = records[chosen];
            best = Dot(UnitNormal(At(positions, b), At(positions, c.to), At(positions, c.third)), mine);
            mineKnown = true;
          }
          const float score = Dot(UnitNormal(At(positions, b), At(positions, r.to), At(positions, r.third)), mine);
          if (score > best) {
            best = score;
            chosen = slot;
          }
        }
        if (chosen == kNoFace) continue;
        records[chosen].used = 1;
        records[own[size_t{f} * 3 + k]].used = 1;
        const DWORD g = records[chosen].face;
        adjacency[size_t{f} * 3 + k] = g;
        for (DWORD c = 0; c < 3; ++c) {
          if (rep(g, c) == b) {
            adjacency[size_t{g} * 3 + c] = f;
            break;
          }
        }
      }
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

bool AdjacencyValid(const DWORD* adjacency, DWORD faceCount) {
  for (size_t i = 0; i < size_t{faceCount} * 3; ++i)
    if (adjacency[i] != kNoFace && adjacency[i] >= faceCount) return false;
  return true;
}
