#include "gfx/mesh/face_reorder.h"

#include <algorithm>

#include "gfx/mesh/face_degree_queue.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// The edge of `g` whose local neighbour is `f`.
DWORD EdgeTo(const FaceNodes& nodes, DWORD g, DWORD f) {
  for (DWORD k = 0; k < 3; ++k)
    if (nodes[g].neighbour[k] == f) return k;
  return 0;
}

// The queue's working memory for every range in turn: entries for all faces,
// stacks for the largest range.
struct QueueMemory {
  WorkingArray<QueueEntry> entries;
  WorkingArray<DWORD> stacks;

  QueueMemory(const FaceNodes& nodes, const std::vector<FaceRange>& ranges) {
    DWORD largest = 0;
    for (const FaceRange& r : ranges) largest = std::max(largest, r.count);
    entries = WorkingArray<QueueEntry>(nodes.count);
    stacks = WorkingArray<DWORD>(size_t{largest} * 3);
  }
  FaceDegreeQueue QueueFor(const FaceNodes& nodes, FaceRange range) {
    return FaceDegreeQueue(nodes, entries.get(), stacks.get(), range);
  }
};

}  // namespace

void StripOrder(const FaceNodes& nodes, const std::vector<FaceRange>& ranges, PlacedFaces& placed) {
  QueueMemory memory(nodes, ranges);
  for (const FaceRange& range : ranges) {
    FaceDegreeQueue queue = memory.QueueFor(nodes, range);
    DWORD numbered = 0;
    for (DWORD f = queue.NextStart(); f != kNone; f = queue.NextStart()) {
      while (f != kNone) {
        queue.Visit(f);
        placed.Place(range.first + numbered++, f, nodes[f]);
        // The unvisited neighbour with the fewest neighbours of its own left.
        DWORD best = kNone, bestDegree = 0, bestInner = 0;
        for (DWORD k = 0; k < 3; ++k) {
          const DWORD g = nodes[f].neighbour[k];
          if (!queue.Usable(g)) continue;
          DWORD inner = 4;
          for (DWORD j = 0; j < 3; ++j) {
            const DWORD h = nodes[g].neighbour[j];
            if (queue.Usable(h) && queue.Degree(h) < inner) inner = queue.Degree(h);
          }
          if (inner == 4) inner = 0;
          const DWORD degree = queue.Degree(g);
          if (best == kNone || degree < bestDegree || (degree == bestDegree && inner < bestInner)) {
            best = g;
            bestDegree = degree;
            bestInner = inner;
          }
        }
        f = best;
      }
    }
  }
}

namespace {

// A FIFO of post-transform vertices, kept as the miss count at which each
// vertex went in: a vertex is still held while fewer than `size` misses have
// come after it, which is exactly when a round-robin FIFO of `size` slots
// still holds it. A lookup is one load instead of a scan of every slot.
// `Stamp` must count every miss and clear of the walk without wrapping.
template <typename Stamp>
class VertexFifo {
 public:
  VertexFifo(DWORD size, size_t vertexCount) : size_(size), clock_(size), stamp_(vertexCount, 0) {}
  // Empties the cache: every stamp falls at least `size` misses behind.
  void Clear() { clock_ += size_; }
  // True on a miss, which also puts the vertex in.
  bool Miss(DWORD vertex) {
    Stamp& stamp = stamp_[vertex];
    if (static_cast<Stamp>(clock_ - stamp) < size_) return false;
    stamp = ++clock_;
    return true;
  }

 private:
  Stamp size_;
  Stamp clock_;
  WorkingVector<Stamp> stamp_;
};

// Asks for a face's node ahead of its turn: the walk moves to a neighbour
// that lies anywhere in memory, and the node is wanted a few steps later.
void Prefetch(const FaceNodes& nodes, DWORD face) {
  if (face != kNone) __builtin_prefetch(&nodes.node[face]);
}

template <typename Stamp>
void WalkForVertexCache(const FaceNodes& nodes, DWORD vertexCount, const std::vector<FaceRange>& ranges,
                        DWORD cacheSize, DWORD magic, PlacedFaces& placed) {
  const DWORD N = cacheSize == 0 ? 12 : cacheSize;
  const long long threshold = static_cast<long long>(N) - magic;
  VertexFifo<Stamp> fifo(N, vertexCount);
  QueueMemory memory(nodes, ranges);
  long long misses = 0;
  DWORD altFace = kNone, altEntry = 0;
  for (const FaceRange& range : ranges) {
    fifo.Clear();
    FaceDegreeQueue queue = memory.QueueFor(nodes, range);
    DWORD numbered = 0;
    const auto across = [&](DWORD f, DWORD edge) { return nodes[f].neighbour[edge]; };
    DWORD f = kNone, entry = 0;
    enum class Step { kStart, kLookAhead, kWalk } step = Step::kStart;
    for (;;) {
      if (step == Step::kStart) {
        f = queue.NextStart();
        if (f == kNone) break;
        entry = queue.Usable(across(f, 0)) ? 1 : queue.Usable(across(f, 1)) ? 2 : 0;
        step = Step::kLookAhead;
      }
      if (step == Step::kLookAhead) {
        if (altFace != kNone) {
          // How far the walk would run straight on from here; only whether
          // that passes `limit` matters, so the count stops there.
          const long long limit = threshold + 1 - misses;
          long long run = 1;
          DWORD g = f, e = entry;
          while (run <= limit) {
            const DWORD h = across(g, (e + 2) % 3);
            if (!queue.Usable(h) || h == f || run > range.count) break;
            e = EdgeTo(nodes, h, g);
            g = h;
            ++run;
          }
          if (run > limit && queue.Usable(altFace)) {
            f = altFace;
            entry = altEntry;
          }
          altFace = kNone;
        }
        step = Step::kWalk;
      }
      // Walk.
      Prefetch(nodes, across(f, (entry + 2) % 3));
      Prefetch(nodes, across(f, (entry + 1) % 3));
      queue.Visit(f);
      placed.Place(range.first + numbered++, f, nodes[f]);
#pragma GCC unroll 3
      for (DWORD k = 0; k < 3; ++k) misses += fifo.Miss(nodes[f].vertex[k]);
      const DWORD forward = across(f, (entry + 2) % 3);
      const DWORD side = across(f, (entry + 1) % 3);
      if (queue.Usable(forward)) {
        if (queue.Usable(side) && altFace == kNone) {
          altFace = side;
          altEntry = EdgeTo(nodes, side, f);
          misses = 0;
        }
        entry = EdgeTo(nodes, forward, f);
        f = forward;
        step = Step::kWalk;
      } else if (queue.Usable(side)) {
        entry = EdgeTo(nodes, side, f);
        f = side;
        step = Step::kLookAhead;
      } else if (altFace != kNone && queue.Usable(altFace)) {
        f = altFace;
        entry = altEntry;
        altFace = kNone;
        step = Step::kWalk;
      } else {
        altFace = kNone;
        step = Step::kStart;
      }
    }
  }
}

}  // namespace

void VertexCacheOrder(const FaceNodes& nodes, DWORD vertexCount, const std::vector<FaceRange>& ranges,
                      DWORD cacheSize, DWORD magic, PlacedFaces& placed) {
  // The clock counts at most three misses a face and one clear a range:
  // 32-bit stamps halve the memory the lookups hit wherever that fits.
  const unsigned long long ticks =
      3ull * nodes.count + (ranges.size() + 2ull) * (cacheSize == 0 ? 12 : cacheSize);
  if (ticks < 0xFFFFFFFFull)
    WalkForVertexCache<DWORD>(nodes, vertexCount, ranges, cacheSize, magic, placed);
  else
    WalkForVertexCache<unsigned long long>(nodes, vertexCount, ranges, cacheSize, magic, placed);
}
