// Point representatives from positions, for BuildAdjacency: exact matching
// hashes the coordinates' bit patterns; tolerant matching sorts by x and
// compares each vertex only with those within epsilon in x.
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "gfx/mesh/topology.h"

namespace {

// Per vertex the corners that use it, newest face first: answers "do these
// two vertices share a face" without a table per vertex pair.
class CornerLists {
 public:
  explicit CornerLists(const MeshFaces& faces)
      : faces_(faces), first_(faces.vertexCount, kNoFace), next_(size_t{faces.faceCount} * 3, kNoFace) {
    for (DWORD f = 0; f < faces.faceCount; ++f) {
      if (faces.Removed(f)) continue;
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD corner = f * 3 + k;
        const DWORD v = faces.Index(f, k);
        next_[corner] = first_[v];
        first_[v] = corner;
      }
    }
  }

  bool ShareFace(DWORD v, DWORD w) const {
    for (DWORD corner = first_[v]; corner != kNoFace; corner = next_[corner]) {
      const DWORD f = corner / 3;
      if (faces_.Index(f, 0) == w || faces_.Index(f, 1) == w || faces_.Index(f, 2) == w) return true;
    }
    return false;
  }

 private:
  const MeshFaces& faces_;
  std::vector<DWORD> first_;
  std::vector<DWORD> next_;
};

// The position's hash: equal positions always meet in one bucket (-0 is
// taken as +0, since they compare equal), and the mix spreads the few bits in
// which nearby coordinates differ over the whole key.
uint32_t PositionKey(const float* p) {
  uint32_t key = 0;
  for (int c = 0; c < 3; ++c) {
    const float value = p[c] == 0.0f ? 0.0f : p[c];
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    key = (key ^ bits) * 0x9E3779B1u;
    key ^= key >> 15;
  }
  return key;
}

// Vertex v takes as representative the first vertex, among those that
// represent themselves and hold the same position, that shares no face with
// it; the candidates are tried newest first. The table has one slot per
// distinct position: its hash and its newest candidate, the older ones
// linked behind it. Hashes are compared first, so a lookup reads another
// vertex's position only when the two are all but sure to be equal.
// The corner lists are built only once two positions first match: a mesh
// without shared positions never needs them.
void MatchExact(const MeshFaces& faces, const MeshPositions& positions, DWORD* reps) {
  struct Slot {
    uint32_t key;
    DWORD newest;  // kNoFace: the slot is free
  };
  std::optional<CornerLists> corners;
  const DWORD V = faces.vertexCount;
  size_t capacity = 2;
  while (capacity < size_t{V} * 2) capacity <<= 1;
  const size_t mask = capacity - 1;
  std::vector<Slot> table(capacity, Slot{0, kNoFace});
  // The next older candidate at the same position; written when a vertex becomes a candidate.
  std::unique_ptr<DWORD[]> older(new DWORD[V == 0 ? 1 : V]);
  for (DWORD v = 0; v < V; ++v) {
    const float* p = positions.At(v);
    const uint32_t key = PositionKey(p);
    reps[v] = v;
    size_t at = key & mask;
    for (; table[at].newest != kNoFace; at = (at + 1) & mask) {
      if (table[at].key != key) continue;
      const float* q = positions.At(table[at].newest);
      if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) break;
    }
    Slot& slot = table[at];
    if (slot.newest == kNoFace) {
      slot = {key, v};
      older[v] = kNoFace;
      continue;
    }
    if (!corners) corners.emplace(faces);
    for (DWORD node = slot.newest; node != kNoFace; node = older[node]) {
      if (!corners->ShareFace(v, node)) {
        reps[v] = node;
        break;
      }
    }
    if (reps[v] == v) {
      older[v] = slot.newest;
      slot.newest = v;
    }
  }
}

// Vertex indices by x, descending, by a heap sort whose order of equal x is
// part of the result (it decides which of several close vertices represents).
std::vector<DWORD> SortByXDescending(const MeshPositions& positions, DWORD n) {
  std::vector<DWORD> order(n);
  for (DWORD i = 0; i < n; ++i) order[i] = i;
  const auto x = [&](DWORD v) { return positions.At(v)[0]; };
  const auto siftDown = [&](size_t at, size_t size) {
    const DWORD moving = order[at];
    for (;;) {
      size_t child = 2 * at + 1;
      if (child >= size) break;
      if (child + 1 < size && x(order[child + 1]) <= x(order[child])) ++child;
      if (x(order[child]) > x(moving)) break;
      order[at] = order[child];
      at = child;
    }
    order[at] = moving;
  };
  for (size_t i = n / 2; i-- > 0;) siftDown(i, n);
  for (size_t end = n; end-- > 1;) {
    std::swap(order[0], order[end]);
    siftDown(0, end);
  }
  return order;
}

void MatchTolerant(const MeshFaces& faces, const MeshPositions& positions, const CornerLists& corners, float epsilon,
                   DWORD* reps) {
  const DWORD V = faces.vertexCount;
  std::fill(reps, reps + V, kNoFace);
  const std::vector<DWORD> order = SortByXDescending(positions, V);
  const float limit = epsilon * epsilon;
  size_t end = 0;
  for (size_t p = 0; p < V; ++p) {
    const DWORD v = order[p];
    const float* a = positions.At(v);
    while (end < V && a[0] - positions.At(order[end])[0] <= epsilon) ++end;
    if (reps[v] != kNoFace) continue;
    reps[v] = v;
    for (size_t q = p + 1; q < end; ++q) {
      const DWORD j = order[q];
      if (reps[j] != kNoFace) continue;
      const float* b = positions.At(j);
      const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
      if (dx * dx + dy * dy + dz * dz < limit && !corners.ShareFace(v, j)) reps[j] = v;
    }
  }
}

}  // namespace

HRESULT PointRepsFromPositions(const MeshFaces& faces, const MeshPositions& positions, float epsilon, DWORD* reps) {
  try {
    if (epsilon != 0.0f) {
      const CornerLists corners(faces);
      MatchTolerant(faces, positions, corners, epsilon, reps);
    } else {
      MatchExact(faces, positions, reps);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
