#include "gfx/mesh/face_nodes.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// A face with its vertices and no neighbours yet.
void StartNode(const DWORD* indices, DWORD f, FaceNode& n) {
  for (DWORD k = 0; k < 3; ++k) {
    n.vertex[k] = indices[size_t{f} * 3 + k];
    n.neighbour[k] = kNone;
  }
}

// The neighbours of face `f` that are local to `range`, before the edge test.
// `kRemapped`: the caller's adjacency names faces by their numbers before the
// sort, which the maps translate.
template <bool kRemapped>
void CandidateNeighbours(const FaceNodeSource& source, DWORD f, FaceRange range, DWORD candidate[3]) {
  const DWORD original = kRemapped ? source.sortedToOriginal[f] : f;
#pragma GCC unroll 3
  for (DWORD k = 0; k < 3; ++k) {
    const DWORD n = source.adjacency[size_t{original} * 3 + k];
    const DWORD g = !kRemapped || n == kNone ? n : source.originalToSorted[n];
    // Unsigned wrap-around: kNone and faces before the range fall outside too.
    candidate[k] = g - range.first < range.count ? g : kNone;
  }
}

// Fills the nodes of one range.
template <bool kRemapped>
void LinkRange(const FaceNodeSource& source, FaceRange range, FaceNode* nodes) {
  for (DWORD f = range.first; f < range.first + range.count; ++f) {
    FaceNode& n = nodes[f];
    StartNode(source.indices, f, n);
    DWORD candidate[3];
    CandidateNeighbours<kRemapped>(source, f, range, candidate);
#pragma GCC unroll 3
    for (DWORD k = 0; k < 3; ++k) {
      const DWORD g = candidate[k];
      const DWORD k1 = k == 2 ? 0 : k + 1, k2 = k1 == 2 ? 0 : k1 + 1;
      if (g == kNone || g == f || candidate[k1] == g || candidate[k2] == g) continue;
      const DWORD a = n.vertex[k], b = n.vertex[k1];
      const DWORD* other = &source.indices[size_t{g} * 3];
      const DWORD o0 = other[0], o1 = other[1], o2 = other[2];
      if ((o0 == b && o1 == a) || (o1 == b && o2 == a) || (o2 == b && o0 == a)) n.neighbour[k] = g;
    }
  }
}

}  // namespace

FaceNodes BuildFaceNodes(const FaceNodeSource& source, const FaceRange* ranges, size_t rangeCount) {
  FaceNodes nodes;
  nodes.count = source.faceCount;
  nodes.node = WorkingArray<FaceNode>(source.faceCount);
  const bool remapped = source.sortedToOriginal != nullptr;
  // Faces outside every range (an attribute sort leaves none) get no neighbours.
  DWORD f = 0;
  for (size_t r = 0; r < rangeCount; ++r) {
    const FaceRange range = ranges[r];
    for (; f < range.first; ++f) StartNode(source.indices, f, nodes.node[f]);
    if (remapped) LinkRange<true>(source, range, nodes.node.get());
    else LinkRange<false>(source, range, nodes.node.get());
    f = range.first + range.count;
  }
  for (; f < source.faceCount; ++f) StartNode(source.indices, f, nodes.node[f]);
  return nodes;
}
