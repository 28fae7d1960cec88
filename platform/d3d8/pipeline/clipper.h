// Clipping in homogeneous clip space. The near (z = 0) and far (z = w) planes
// are clipped exactly; the four sides are clipped against a guard band wide
// enough that triangles crossing the viewport edge are simply scissored by the
// rasterizer, yet narrow enough to keep screen coordinates in fixed-point range.
#pragma once

#include "clip_vertex.h"

namespace d3d8pipe {

constexpr int kClipPlaneCount = 6;
constexpr int kMaxClippedVertices = 3 + kClipPlaneCount;

class Clipper {
 public:
  // guardX and guardY: the guard band in clip space, as multiples of w.
  Clipper(float guardX, float guardY, int attrCount) : guardX_(guardX), guardY_(guardY), attrCount_(attrCount) {}

  // Bit i set: the position lies outside plane i.
  unsigned Outcode(const float* pos) const;

  // Clips the triangle a, b, c into a convex polygon of `count` vertices
  // (0 when nothing is left) and returns the vertices in `out`.
  int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                   ClipVertex out[kMaxClippedVertices]) const;

  // Clips a segment; false when nothing is left.
  bool ClipLine(ClipVertex& a, ClipVertex& b) const;

  // Clips a pre-transformed triangle (screen x, y, z and w = 1 / rhw) to the
  // square |x|, |y| <= limit in pixels, so that a vertex far off the screen
  // still gives the part of the triangle near it. Attributes are interpolated
  // as the rasterizer does, linearly in attr / w; nothing is clipped by depth.
  int ClipScreenTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, float limit,
                         ClipVertex out[kMaxClippedVertices]) const;
  // The same for a pre-transformed segment; false when nothing is left.
  bool ClipScreenLine(ClipVertex& a, ClipVertex& b, float limit) const;

 private:
  float Distance(int plane, const float* pos) const;
  void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) const;

  float guardX_, guardY_;
  int attrCount_;
};

}  // namespace d3d8pipe
