// Adjacency from point representatives. Each directed edge (a, b) of a face is
// recorded under a; the face across it is a record (b, a) under b. Records
// under one vertex sit together, newest first, and a record whose face edge
// already has its adjacency entry is passed over, so each edge pairs at most once.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "gfx/mesh/topology.h"

namespace {

struct EdgeRecord {
  DWORD to;        // representative at the next corner
  DWORD faceEdge;  // face * 3 + the corner the edge starts at
};

struct Vec3 {
  float x, y, z;
};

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

// The representative at every corner, read once; removed faces get kNoFace
// on every corner, so every entry is written before any is read.
template <typename Index>
void CornerReps(const MeshFaces& faces, const DWORD* reps, DWORD* corners) {
  const Index* indices = static_cast<const Index*>(faces.indices);
  constexpr Index kRemoved = static_cast<Index>(0xFFFFFFFFu);
  const size_t count = size_t{faces.faceCount} * 3;
  for (size_t i = 0; i < count; i += 3) {
    if (indices[i] == kRemoved) {
      corners[i] = corners[i + 1] = corners[i + 2] = kNoFace;
    } else if (reps != nullptr) {
      corners[i] = reps[indices[i]];
      corners[i + 1] = reps[indices[i + 1]];
      corners[i + 2] = reps[indices[i + 2]];
    } else {
      corners[i] = indices[i];
      corners[i + 1] = indices[i + 1];
      corners[i + 2] = indices[i + 2];
    }
  }
}

}  // namespace

HRESULT AdjacencyFromPointReps(const MeshFaces& faces, const MeshPositions& positions, const DWORD* reps,
                               DWORD* adjacency) {
  const DWORD F = faces.faceCount;
  const DWORD V = faces.vertexCount;
  static constexpr DWORD kNext[3] = {1, 2, 0};
  static constexpr DWORD kThird[3] = {2, 0, 1};
  // Face edges are numbered face * 3 + corner in 32 bits.
  if (uint64_t{F} * 3 > kNoFace) return E_OUTOFMEMORY;
  try {
    std::unique_ptr<DWORD[]> corners(new DWORD[size_t{F} * 3 + 1]);
    if (faces.is32) {
      CornerReps<DWORD>(faces, reps, corners.get());
    } else {
      CornerReps<WORD>(faces, reps, corners.get());
    }
    // Records per vertex, then their slots: the first record added under a
    // vertex goes last, so a vertex's records read newest first. A face that
    // names one representative twice takes no part: its corners are set to
    // kNoFace when it is first visited, which the later passes skip.
    std::vector<DWORD> start(size_t{V} + 1, 0);
    uint64_t added = 0;
    HRESULT hr = ForEachFace(faces, [&](DWORD f) {
      DWORD* c = &corners[size_t{f} * 3];
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
        c[0] = c[1] = c[2] = kNoFace;
        return;
      }
      ++start[c[0] + 1];
      ++start[c[1] + 1];
      ++start[c[2] + 1];
      added += 3;
    });
    if (FAILED(hr)) return hr;
    // A face visited twice (overlapping attribute ranges) is a broken mesh.
    if (added > uint64_t{F} * 3) return E_FAIL;
    for (DWORD v = 0; v < V; ++v) start[v + 1] += start[v];
    // Every record slot is written by the pass below before anything reads it.
    std::unique_ptr<EdgeRecord[]> records(new EdgeRecord[static_cast<size_t>(added) + 1]);
    std::vector<DWORD> fill(start.begin() + 1, start.end());
    ForEachFace(faces, [&](DWORD f) {
      const DWORD* c = &corners[size_t{f} * 3];
      if (c[0] == kNoFace) return;
      records[--fill[c[0]]] = {c[1], f * 3};
      records[--fill[c[1]]] = {c[2], f * 3 + 1};
      records[--fill[c[2]]] = {c[0], f * 3 + 2};
    });
    std::vector<DWORD>().swap(fill);

    const auto at = [&](DWORD v) {
      const float* p = positions.At(v);
      return Vec3{p[0], p[1], p[2]};
    };
    // The normal of the face whose edge a record is, seen from the edge's start b.
    const auto recordNormal = [&](DWORD b, const EdgeRecord& r) {
      const DWORD edge = r.faceEdge;
      const DWORD third = corners[edge - edge % 3 + kThird[edge % 3]];
      return UnitNormal(at(b), at(r.to), at(third));
    };
    // A face edge is paired exactly when its adjacency entry is set, so the
    // entries tell which records are used.
    std::fill(adjacency, adjacency + size_t{F} * 3, kNoFace);
    ForEachFace(faces, [&](DWORD f) {
      const DWORD* c = &corners[size_t{f} * 3];
      if (c[0] == kNoFace) return;
      DWORD* own = adjacency + size_t{f} * 3;
      for (DWORD k = 0; k < 3; ++k) {
        if (own[k] != kNoFace) continue;
        const DWORD a = c[k], b = c[kNext[k]];
        const EdgeRecord* chosen = nullptr;
        float best = 0.0f;
        Vec3 mine{};
        bool mineKnown = false;
        const EdgeRecord* end = &records[start[b + 1]];
        for (const EdgeRecord* r = &records[start[b]]; r != end; ++r) {
          if (r->to != a || adjacency[r->faceEdge] != kNoFace) continue;
          if (chosen == nullptr) {
            chosen = r;
            continue;
          }
          if (positions.first == nullptr) continue;
          // Several faces on this edge: the one that faces our way best.
          if (!mineKnown) {
            mine = UnitNormal(at(a), at(b), at(c[kThird[k]]));
            best = Dot(recordNormal(b, *chosen), mine);
            mineKnown = true;
          }
          const float score = Dot(recordNormal(b, *r), mine);
          if (score > best) {
            best = score;
            chosen = r;
          }
        }
        if (chosen == nullptr) continue;
        // The chosen record is the edge of face g that starts at b.
        own[k] = chosen->faceEdge / 3;
        adjacency[chosen->faceEdge] = f;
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
