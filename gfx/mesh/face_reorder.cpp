#include "gfx/mesh/face_reorder.h"

#include <algorithm>

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// Faces of one range by their number of unvisited local neighbours: four
// doubly linked lists, new entries at the head, so the next start face (the
// head of the lowest non-empty list) is found in constant time.
class FaceDegreeQueue {
 public:
  FaceDegreeQueue(const std::vector<DWORD>& local, FaceRange range)
      : local_(local), range_(range), degree_(range.count), visited_(range.count, 0), prev_(range.count, kNone),
        next_(range.count, kNone) {
    for (DWORD i = 0; i < range.count; ++i) {
      const DWORD f = range.first + i;
      DWORD d = 0;
      for (DWORD k = 0; k < 3; ++k) d += local[size_t{f} * 3 + k] != kNone;
      degree_[i] = d;
      PushFront(i);
    }
  }

  // Global face index of the next start, or kNone.
  DWORD NextStart() const {
    for (DWORD d = 0; d < 4; ++d)
      if (head_[d] != kNone) return range_.first + head_[d];
    return kNone;
  }

  // An unvisited face of this range (a face of another range never is).
  bool Usable(DWORD face) const {
    return face != kNone && face - range_.first < range_.count && !visited_[face - range_.first];
  }
  DWORD Degree(DWORD face) const { return degree_[face - range_.first]; }

  void Visit(DWORD face) {
    const DWORD i = face - range_.first;
    visited_[i] = 1;
    Unlink(i);
    for (DWORD k = 0; k < 3; ++k) {
      const DWORD g = local_[size_t{face} * 3 + k];
      if (!Usable(g)) continue;
      const DWORD j = g - range_.first;
      Unlink(j);
      --degree_[j];
      PushFront(j);
    }
  }

 private:
  void PushFront(DWORD i) {
    DWORD& head = head_[degree_[i]];
    prev_[i] = kNone;
    next_[i] = head;
    if (head != kNone) prev_[head] = i;
    head = i;
  }
  void Unlink(DWORD i) {
    if (prev_[i] != kNone) {
      next_[prev_[i]] = next_[i];
    } else {
      head_[degree_[i]] = next_[i];
    }
    if (next_[i] != kNone) prev_[next_[i]] = prev_[i];
    prev_[i] = next_[i] = kNone;
  }

  const std::vector<DWORD>& local_;
  FaceRange range_;
  std::vector<DWORD> degree_;
  std::vector<BYTE> visited_;
  std::vector<DWORD> prev_;
  std::vector<DWORD> next_;
  DWORD head_[4] = {kNone, kNone, kNone, kNone};
};

// The edge of `g` whose local neighbour is `f`.
DWORD EdgeTo(const std::vector<DWORD>& local, DWORD g, DWORD f) {
  for (DWORD k = 0; k < 3; ++k)
    if (local[size_t{g} * 3 + k] == f) return k;
  return 0;
}

}  // namespace

std::vector<DWORD> LocalAdjacency(const std::vector<DWORD>& indices, const std::vector<DWORD>& sortedToOriginal,
                                  const std::vector<DWORD>& originalToSorted, const DWORD* adjacency,
                                  const std::vector<FaceRange>& ranges) {
  std::vector<DWORD> local(indices.size(), kNone);
  for (const FaceRange& range : ranges) {
    for (DWORD f = range.first; f < range.first + range.count; ++f) {
      const DWORD original = sortedToOriginal[f];
      DWORD candidate[3];
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD n = adjacency[size_t{original} * 3 + k];
        const DWORD g = n == kNone ? kNone : originalToSorted[n];
        candidate[k] = g != kNone && g >= range.first && g < range.first + range.count ? g : kNone;
      }
      for (DWORD k = 0; k < 3; ++k) {
        const DWORD g = candidate[k];
        if (g == kNone || g == f || candidate[(k + 1) % 3] == g || candidate[(k + 2) % 3] == g) continue;
        const DWORD a = indices[size_t{f} * 3 + k], b = indices[size_t{f} * 3 + (k + 1) % 3];
        bool reversed = false;
        for (DWORD c = 0; c < 3 && !reversed; ++c)
          reversed = indices[size_t{g} * 3 + c] == b && indices[size_t{g} * 3 + (c + 1) % 3] == a;
        if (reversed) local[size_t{f} * 3 + k] = g;
      }
    }
  }
  return local;
}

std::vector<DWORD> StripOrder(const std::vector<DWORD>& local, const std::vector<FaceRange>& ranges) {
  std::vector<DWORD> order(local.size() / 3, kNone);
  for (const FaceRange& range : ranges) {
    FaceDegreeQueue queue(local, range);
    DWORD placed = 0;
    for (DWORD f = queue.NextStart(); f != kNone; f = queue.NextStart()) {
      while (f != kNone) {
        queue.Visit(f);
        order[f] = range.first + placed++;
        // The unvisited neighbour with the fewest neighbours of its own left.
        DWORD best = kNone, bestDegree = 0, bestInner = 0;
        for (DWORD k = 0; k < 3; ++k) {
          const DWORD g = local[size_t{f} * 3 + k];
          if (!queue.Usable(g)) continue;
          DWORD inner = 4;
          for (DWORD j = 0; j < 3; ++j) {
            const DWORD h = local[size_t{g} * 3 + j];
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

// A FIFO of post-transform vertices: a lookup scans every slot, a miss
// replaces the oldest entry.
class VertexFifo {
 public:
  explicit VertexFifo(DWORD size) : slots_(size, kNone) {}
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), kNone);
    next_ = 0;
  }
  // True on a miss, which also puts the vertex in.
  bool Miss(DWORD vertex) {
    for (DWORD s : slots_)
      if (s == vertex) return false;
    slots_[next_] = vertex;
    next_ = (next_ + 1) % slots_.size();
    return true;
  }

 private:
  std::vector<DWORD> slots_;
  size_t next_ = 0;
};

}  // namespace

std::vector<DWORD> VertexCacheOrder(const std::vector<DWORD>& indices, const std::vector<DWORD>& local,
                                    const std::vector<FaceRange>& ranges, DWORD cacheSize, DWORD magic) {
  const DWORD N = cacheSize == 0 ? 12 : cacheSize;
  const long long threshold = static_cast<long long>(N) - magic;
  std::vector<DWORD> order(local.size() / 3, kNone);
  VertexFifo fifo(N);
  long long misses = 0;
  DWORD altFace = kNone, altEntry = 0;
  for (const FaceRange& range : ranges) {
    fifo.Clear();
    FaceDegreeQueue queue(local, range);
    DWORD placed = 0;
    const auto across = [&](DWORD f, DWORD edge) { return local[size_t{f} * 3 + edge]; };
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
            e = EdgeTo(local, h, g);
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
      order[f] = range.first + placed++;
      for (DWORD k = 0; k < 3; ++k) misses += fifo.Miss(indices[size_t{f} * 3 + k]);
      const DWORD forward = across(f, (entry + 2) % 3);
      const DWORD side = across(f, (entry + 1) % 3);
      if (queue.Usable(forward)) {
        if (queue.Usable(side) && altFace == kNone) {
          altFace = side;
          altEntry = EdgeTo(local, side, f);
          misses = 0;
        }
        entry = EdgeTo(local, forward, f);
        f = forward;
        step = Step::kWalk;
      } else if (queue.Usable(side)) {
        entry = EdgeTo(local, side, f);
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
