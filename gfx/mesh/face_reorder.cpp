#include "gfx/mesh/face_reorder.h"

#include <algorithm>

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// What the walks read of one face, side by side: they jump between faces in
// whatever order the input holds them, so one face should cost one trip to
// memory, not one per array.
struct FaceNode {
  DWORD vertex[3];
  DWORD neighbour[3];  // local adjacency
};

// A face's state in the degree queue, apart from the nodes: keeping the
// neighbours' degrees up to date touches faces all over the mesh, and two
// bytes a face stay in cache where the nodes do not.
struct QueueEntry {
  BYTE degree;
  BYTE visited;
};

std::vector<FaceNode> MakeNodes(const std::vector<DWORD>* indices, const std::vector<DWORD>& local) {
  std::vector<FaceNode> nodes(local.size() / 3);
  for (size_t f = 0; f < nodes.size(); ++f) {
    FaceNode& n = nodes[f];
    for (size_t k = 0; k < 3; ++k) {
      n.vertex[k] = indices ? (*indices)[f * 3 + k] : 0;
      n.neighbour[k] = local[f * 3 + k];
    }
  }
  return nodes;
}

// Faces of one range by their number of unvisited local neighbours, in four
// buckets; the next start face is the one last put into the lowest non-empty
// bucket. A face enters a bucket at most once (its degree only falls), so
// each bucket is a stack of the faces put in, and an entry whose face has
// since been visited or has moved on to a lower bucket is stale: the top
// fresh entry is the face last put in. Stale entries are dropped as they
// come to the top. `stacks` holds room for four times the range's faces.
class FaceDegreeQueue {
 public:
  FaceDegreeQueue(const std::vector<FaceNode>& nodes, std::vector<QueueEntry>& entries, DWORD* stacks,
                  FaceRange range)
      : nodes_(nodes), entries_(entries), range_(range) {
    for (DWORD d = 0; d < 4; ++d) stack_[d] = stacks + size_t{d} * range.count;
    for (DWORD f = range.first; f < range.first + range.count; ++f) {
      const FaceNode& n = nodes[f];
      QueueEntry& e = entries[f];
      e.degree = static_cast<BYTE>((n.neighbour[0] != kNone) + (n.neighbour[1] != kNone) + (n.neighbour[2] != kNone));
      e.visited = 0;
      Push(f);
    }
  }

  // The next start face, or kNone.
  DWORD NextStart() {
    for (DWORD d = 0; d < 4; ++d) {
      while (size_[d] != 0) {
        const DWORD f = stack_[d][size_[d] - 1];
        if (!entries_[f].visited && entries_[f].degree == d) return f;
        --size_[d];
      }
    }
    return kNone;
  }

  // An unvisited face of this range (a face of another range never is).
  bool Usable(DWORD face) const {
    return face != kNone && face - range_.first < range_.count && !entries_[face].visited;
  }
  DWORD Degree(DWORD face) const { return entries_[face].degree; }

  void Visit(DWORD face) {
    entries_[face].visited = 1;
    const FaceNode& n = nodes_[face];
    for (DWORD k = 0; k < 3; ++k) {
      const DWORD g = n.neighbour[k];
      if (!Usable(g) || entries_[g].degree == 0) continue;
      --entries_[g].degree;
      Push(g);
    }
  }

 private:
  void Push(DWORD f) {
    const DWORD d = entries_[f].degree;
    stack_[d][size_[d]++] = f;
  }

  const std::vector<FaceNode>& nodes_;
  std::vector<QueueEntry>& entries_;
  FaceRange range_;
  DWORD* stack_[4] = {};
  DWORD size_[4] = {0, 0, 0, 0};
};

// The edge of `g` whose local neighbour is `f`.
DWORD EdgeTo(const std::vector<FaceNode>& nodes, DWORD g, DWORD f) {
  for (DWORD k = 0; k < 3; ++k)
    if (nodes[g].neighbour[k] == f) return k;
  return 0;
}

}  // namespace

std::vector<DWORD> LocalAdjacency(const std::vector<DWORD>& indices, const std::vector<DWORD>& sortedToOriginal,
                                  const std::vector<DWORD>& originalToSorted, const DWORD* adjacency,
                                  const std::vector<FaceRange>& ranges) {
  std::vector<DWORD> local(indices.size(), kNone);
  // Often nothing moved (no removed faces, one attribute or sorted ones): then
  // the caller's numbers are the sorted ones and the map need not be read,
  // which saves a jump to memory per neighbour.
  bool identity = sortedToOriginal.size() == originalToSorted.size();
  for (DWORD f = 0; identity && f < sortedToOriginal.size(); ++f) identity = sortedToOriginal[f] == f;
  for (const FaceRange& range : ranges) {
    for (DWORD f = range.first; f < range.first + range.count; ++f) {
      const DWORD original = sortedToOriginal[f];
      DWORD candidate[3];
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD n = adjacency[size_t{original} * 3 + k];
        const DWORD g = n == kNone || identity ? n : originalToSorted[n];
        candidate[k] = g != kNone && g >= range.first && g < range.first + range.count ? g : kNone;
      }
      const DWORD* own = &indices[size_t{f} * 3];
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD g = candidate[k];
        const DWORD k1 = k == 2 ? 0 : k + 1, k2 = k1 == 2 ? 0 : k1 + 1;
        if (g == kNone || g == f || candidate[k1] == g || candidate[k2] == g) continue;
        const DWORD a = own[k], b = own[k1];
        const DWORD* other = &indices[size_t{g} * 3];
        const DWORD o0 = other[0], o1 = other[1], o2 = other[2];
        if ((o0 == b && o1 == a) || (o1 == b && o2 == a) || (o2 == b && o0 == a)) local[size_t{f} * 3 + k] = g;
      }
    }
  }
  return local;
}

std::vector<DWORD> StripOrder(const std::vector<DWORD>& local, const std::vector<FaceRange>& ranges) {
  std::vector<DWORD> order(local.size() / 3, kNone);
  std::vector<FaceNode> nodes = MakeNodes(nullptr, local);
  std::vector<QueueEntry> entries(nodes.size());
  std::vector<DWORD> stacks(nodes.size() * 4);
  for (const FaceRange& range : ranges) {
    FaceDegreeQueue queue(nodes, entries, stacks.data(), range);
    DWORD placed = 0;
    for (DWORD f = queue.NextStart(); f != kNone; f = queue.NextStart()) {
      while (f != kNone) {
        queue.Visit(f);
        order[range.first + placed++] = f;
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
  return order;
}

namespace {

// A FIFO of post-transform vertices, kept as the miss count at which each
// vertex went in: a vertex is still held while fewer than `size` misses have
// come after it, which is exactly when a round-robin FIFO of `size` slots
// still holds it. A lookup is one load instead of a scan of every slot.
class VertexFifo {
 public:
  VertexFifo(DWORD size, size_t vertexCount) : size_(size), clock_(size), stamp_(vertexCount, 0) {}
  // Empties the cache: every stamp falls at least `size` misses behind.
  void Clear() { clock_ += size_; }
  // True on a miss, which also puts the vertex in.
  bool Miss(DWORD vertex) {
    unsigned long long& stamp = stamp_[vertex];
    if (clock_ - stamp < size_) return false;
    stamp = ++clock_;
    return true;
  }

 private:
  unsigned long long size_;
  unsigned long long clock_;
  std::vector<unsigned long long> stamp_;
};

}  // namespace

std::vector<DWORD> VertexCacheOrder(const std::vector<DWORD>& indices, DWORD vertexCount,
                                    const std::vector<DWORD>& local, const std::vector<FaceRange>& ranges,
                                    DWORD cacheSize, DWORD magic, std::vector<DWORD>* placedIndices) {
  const DWORD N = cacheSize == 0 ? 12 : cacheSize;
  const long long threshold = static_cast<long long>(N) - magic;
  std::vector<DWORD> order(local.size() / 3, kNone);
  placedIndices->assign(local.size(), kNone);
  VertexFifo fifo(N, vertexCount);
  std::vector<FaceNode> nodes = MakeNodes(&indices, local);
  std::vector<QueueEntry> entries(nodes.size());
  std::vector<DWORD> stacks(nodes.size() * 4);
  long long misses = 0;
  DWORD altFace = kNone, altEntry = 0;
  for (const FaceRange& range : ranges) {
    fifo.Clear();
    FaceDegreeQueue queue(nodes, entries, stacks.data(), range);
    DWORD placed = 0;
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
          // How far the walk would run straight on from here.
          long long count = 1;
          DWORD g = f, e = entry;
          for (;;) {
            const DWORD h = across(g, (e + 2) % 3);
            if (!queue.Usable(h) || h == f || count > range.count) break;
            e = EdgeTo(nodes, h, g);
            g = h;
            ++count;
          }
          if (count + misses - 1 > threshold && queue.Usable(altFace)) {
            f = altFace;
            entry = altEntry;
          }
          altFace = kNone;
        }
        step = Step::kWalk;
      }
      // Walk.
      queue.Visit(f);
      std::copy_n(nodes[f].vertex, 3, &(*placedIndices)[size_t{range.first + placed} * 3]);
      order[range.first + placed++] = f;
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
  return order;
}
