// VertexFanIterator: walks the faces around one vertex through face adjacency
// (entry k of a face is the edge from corner k to corner k + 1).
#pragma once

#include "gfx/mesh/topology.h"

class VertexFanIterator {
 public:
  VertexFanIterator(const MeshFaces& faces, const DWORD* adjacency) : faces_(faces), adjacency_(adjacency) {}

  // mode 0: both ways (forward, then back from the start at a border);
  // 1: forward only; 2: backward only. `vertex` must be a corner of `face`.
  void Start(DWORD face, DWORD vertex, DWORD mode);
  // The next face around the vertex, or kNoFace when the walk is over.
  DWORD Next();
  // The corner of the face Next returned last that holds the vertex.
  DWORD Corner() const { return forward_ ? returnedEdge_ : (returnedEdge_ + 1) % 3; }

 private:
  DWORD CornerOf(DWORD face) const;
  // The neighbour across `edge` of `face`, or kNoFace (also for a removed face).
  DWORD Across(DWORD face, DWORD edge) const;
  // After stepping from `left` into current_: the edge to cross next.
  void EnterCurrent(DWORD left);

  const MeshFaces& faces_;
  const DWORD* adjacency_;
  DWORD start_ = kNoFace;
  DWORD vertex_ = 0;
  DWORD current_ = kNoFace;
  DWORD returnedEdge_ = 0;
  DWORD nextEdge_ = 0;
  bool forward_ = true;
  bool oneWay_ = false;
};
