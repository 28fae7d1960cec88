// The faces of one attribute range by their number of unvisited local
// neighbours, as both reorder walks take them.
#pragma once

#include "gfx/mesh/face_nodes.h"

// A face's state in the degree queue, apart from the nodes: keeping the
// neighbours' degrees up to date touches faces all over the mesh, and two
// bytes a face stay in cache where the nodes do not.
struct QueueEntry {
  BYTE degree;
  BYTE visited;
};

// Four buckets by degree 0..3; the next start face is the one last put into
// the lowest non-empty bucket. A face enters a bucket at most once (its degree
// only falls), so each bucket is a stack of the faces put in, and an entry
// whose face has since been visited or has moved on to a lower bucket is
// stale: the top fresh entry is the face last put in. Stale entries are
// dropped as they come to the top. `stacks` holds room for three times the
// range's faces; only what the stacks reach is written.
//
// Bucket 3 only ever holds the faces that start with three neighbours, put in
// in face order (no face's degree rises to 3), so it needs no stack: its
// fresh faces are those still at degree 3, taken from the range's end down.
class FaceDegreeQueue {
 public:
  static constexpr DWORD kNone = 0xFFFFFFFFu;

  FaceDegreeQueue(const FaceNodes& nodes, QueueEntry* entries, DWORD* stacks, FaceRange range)
      : nodes_(nodes), entries_(entries), range_(range), fullTop_(range.first + range.count) {
    for (DWORD d = 0; d < 3; ++d) stack_[d] = stacks + size_t{d} * range.count;
    for (DWORD f = range.first; f < range.first + range.count; ++f) {
      const FaceNode& n = nodes[f];
      QueueEntry& e = entries[f];
      e.degree = static_cast<BYTE>((n.neighbour[0] != kNone) + (n.neighbour[1] != kNone) + (n.neighbour[2] != kNone));
      e.visited = 0;
      if (e.degree < 3) Push(f);
    }
  }

  // The next start face, or kNone.
  DWORD NextStart() {
    for (DWORD d = 0; d < 3; ++d) {
      while (size_[d] != 0) {
        const DWORD f = stack_[d][size_[d] - 1];
        if (!entries_[f].visited && entries_[f].degree == d) return f;
        --size_[d];
      }
    }
    for (; fullTop_ != range_.first; --fullTop_) {
      const DWORD f = fullTop_ - 1;
      if (!entries_[f].visited && entries_[f].degree == 3) return f;
    }
    return kNone;
  }

  // An unvisited face of this range (a face of another range never is).
  bool Usable(DWORD face) const { return face - range_.first < range_.count && !entries_[face].visited; }
  DWORD Degree(DWORD face) const { return entries_[face].degree; }

  void Visit(DWORD face) {
    entries_[face].visited = 1;
    const FaceNode& n = nodes_[face];
#pragma GCC unroll 3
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

  const FaceNodes& nodes_;
  QueueEntry* entries_;
  FaceRange range_;
  DWORD* stack_[3] = {};
  DWORD size_[3] = {0, 0, 0};
  DWORD fullTop_;  // one past the next face to look at for bucket 3
};
