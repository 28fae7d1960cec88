/*
 * Walks the faces around one vertex through face adjacency, and uses those walks to derive point
 * representatives. Start picks a direction and the first edge to cross from the vertex's corner.
 * Next yields the current face and steps across that edge, and EnterCurrent finds the edge leading
 * back in order to choose the next one. In mode 0, a border turns the walk back once from the
 * start face. PointRepsFromAdjacency runs one walk per vertex not yet reached.
 */
#include "gfx/mesh/vertex_fan.h"

#include <algorithm>
#include <vector>

DWORD VertexFanIterator::CornerOf(DWORD face) const {
  for (DWORD c = 0; c < 3; ++c)
    if (faces_.Index(face, c) == vertex_) return c;
  return 0;
}

DWORD VertexFanIterator::Across(DWORD face, DWORD edge) const {
  const DWORD g = adjacency_[size_t{face} * 3 + edge];
  if (g == kNoFace || g >= faces_.faceCount || faces_.Removed(g)) return kNoFace;
  return g;
}

void VertexFanIterator::Start(DWORD face, DWORD vertex, DWORD mode) {
  vertex_ = vertex;
  oneWay_ = mode != 0;
  forward_ = mode != 2;
  start_ = current_ = face;
  const DWORD c = CornerOf(face);
  // Forward crosses edge c, which starts at the vertex's corner c; backward crosses edge c + 2,
  // which ends there.
  nextEdge_ = mode == 2 ? (c + 2) % 3 : c;
  returnedEdge_ = nextEdge_;
}

void VertexFanIterator::EnterCurrent(DWORD left) {
  for (DWORD d = 0; d < 3; ++d) {
    if (adjacency_[size_t{current_} * 3 + d] == left) {
      // Edge d leads back to `left`. Forward, the vertex ends edge d, so edge d + 1 starts at it;
      // backward, the vertex starts edge d, so edge d + 2 ends at it.
      nextEdge_ = forward_ ? (d + 1) % 3 : (d + 2) % 3;
      return;
    }
  }
  // The neighbour does not name us back: the adjacency is one-sided, stop here.
  current_ = kNoFace;
}

DWORD VertexFanIterator::Next() {
  const DWORD yielded = current_;
  if (yielded == kNoFace) return kNoFace;
  returnedEdge_ = nextEdge_;
  current_ = Across(yielded, nextEdge_);
  if (current_ == start_) {
    current_ = kNoFace;  // came round: the fan is closed
  } else if (current_ != kNoFace) {
    EnterCurrent(yielded);
  } else if (forward_ && !oneWay_) {
    // A border: walk the other way from the start face, once.
    forward_ = false;
    nextEdge_ = (CornerOf(start_) + 2) % 3;
    const DWORD turned = returnedEdge_;
    current_ = Across(start_, nextEdge_);
    if (current_ == start_) {
      current_ = kNoFace;
    } else if (current_ != kNoFace) {
      EnterCurrent(start_);
    }
    // Corner() now reads backward; keep it naming the yielded face's corner.
    returnedEdge_ = (turned + 2) % 3;
  }
  return yielded;
}

HRESULT PointRepsFromAdjacency(const MeshFaces& faces, const DWORD* adjacency, DWORD* reps) {
  constexpr DWORD kMaxFanFaces = 10000;
  std::fill(reps, reps + faces.vertexCount, kNoFace);
  VertexFanIterator fan(faces, adjacency);
  HRESULT result = S_OK;
  const HRESULT hr = ForEachFace(faces, [&](DWORD f) {
    if (FAILED(result)) return;
    for (DWORD k = 0; k < 3 && SUCCEEDED(result); ++k) {
      const DWORD v = faces.Index(f, k);
      // A vertex already reached by an earlier walk keeps the representative that walk gave it, so
      // the first vertex met in face order represents its whole fan, including itself, since the
      // start face is yielded first.
      if (reps[v] != kNoFace) continue;
      fan.Start(f, v, 0);
      DWORD walked = 0;
      for (DWORD g = fan.Next(); g != kNoFace; g = fan.Next()) {
        if (++walked > kMaxFanFaces) {
          result = GXERR_INVALID_MESH;
          break;
        }
        reps[faces.Index(g, fan.Corner())] = v;
      }
    }
  });
  if (FAILED(hr)) return hr;
  if (FAILED(result)) return result;
  for (DWORD v = 0; v < faces.vertexCount; ++v)
    if (reps[v] == kNoFace) reps[v] = v;
  return S_OK;
}
