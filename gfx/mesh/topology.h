// Mesh topology on plain data: adjacency from point representatives, point
// representatives from adjacency, and representatives from positions. The
// mesh object locks its buffers, checks the indices and calls these.
#pragma once

#include "gfx/mesh/mesh_object.h"

constexpr DWORD kNoFace = 0xFFFFFFFFu;

// Calls fn(face) for every face that is not removed, attribute ranges first in
// table order when the mesh has them. GXERR_INVALID_MESH for a range outside the faces.
template <typename Fn>
HRESULT ForEachFace(const MeshFaces& faces, Fn&& fn) {
  if (faces.ranges && !faces.ranges->empty()) {
    for (const GxAttributeRange& range : *faces.ranges)
      if (uint64_t{range.FaceStart} + range.FaceCount > faces.faceCount) return GXERR_INVALID_MESH;
    for (const GxAttributeRange& range : *faces.ranges)
      for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f)
        if (!faces.Removed(f)) fn(f);
  } else {
    for (DWORD f = 0; f < faces.faceCount; ++f)
      if (!faces.Removed(f)) fn(f);
  }
  return S_OK;
}

// Face adjacency from point representatives (null: every vertex its own).
// `positions` (may have a null `first`) chooses among several faces on one edge.
// `reps` must name vertices below the vertex count.
HRESULT AdjacencyFromPointReps(const MeshFaces& faces, const MeshPositions& positions, const DWORD* reps,
                               DWORD* adjacency);

// Point representatives from face adjacency, by walking the faces around each
// vertex. GXERR_INVALID_MESH when one walk passes more than 10000 faces.
HRESULT PointRepsFromAdjacency(const MeshFaces& faces, const DWORD* adjacency, DWORD* reps);

// Representatives of vertices at equal positions (epsilon 0) or within epsilon;
// two vertices of one face never represent each other.
HRESULT PointRepsFromPositions(const MeshFaces& faces, const MeshPositions& positions, float epsilon, DWORD* reps);

// Whether every entry names a face of the mesh or no face.
bool AdjacencyValid(const DWORD* adjacency, DWORD faceCount);
