/*
 * Clips triangles and lines in homogeneous clip space against six planes: near (z ≥ 0), far (z ≤
 * w), and x and y within a guard band scaled by guardX_ and guardY_. It can also clip them in
 * screen space to a square of half-size limit. Outcode packs all six plane tests into a mask. A
 * bit shared by every vertex rejects the primitive, and an empty union keeps it whole. Otherwise
 * only the crossed planes are clipped. Polygons go through Sutherland–Hodgman passes that
 * alternate between two buffers, and lines shrink a parameter interval. Lerp creates every new
 * vertex.
 */
#include "clipper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace d3d8pipe {

namespace {

// Any NaN or infinite component makes ClipTriangle and ClipLine drop the primitive.
bool Finite(const float* pos) {
  return std::isfinite(pos[0]) && std::isfinite(pos[1]) && std::isfinite(pos[2]) && std::isfinite(pos[3]);
}

}  // namespace

// Returns a signed distance that is non-negative inside the plane. The plane numbers must match
// the bit order of Outcode. For example, with guardX_ 2 and w 1, planes 2 and 3 keep x from -2 to
// 2.
float Clipper::Distance(int plane, const float* pos) const {
  const float x = pos[0], y = pos[1], z = pos[2], w = pos[3];
  switch (plane) {
    case 0: return z;             // near
    case 1: return w - z;         // far
    case 2: return x + guardX_ * w;
    case 3: return guardX_ * w - x;
    case 4: return y + guardY_ * w;
    default: return guardY_ * w - y;
  }
}

unsigned Clipper::Outcode(const float* pos) const {
  // The distances of Distance(), all six at once; NaN counts as outside.
  const float x = pos[0], y = pos[1], z = pos[2], w = pos[3];
  const float bandX = guardX_ * w, bandY = guardY_ * w;
  // Bit i is set when the distance to plane i is negative. The negated comparison also sets the
  // bit for NaN. For example, z = -0.5 sets bit 0.
  return static_cast<unsigned>(!(z >= 0.0f)) | static_cast<unsigned>(!(w - z >= 0.0f)) << 1 |
         static_cast<unsigned>(!(x + bandX >= 0.0f)) << 2 | static_cast<unsigned>(!(bandX - x >= 0.0f)) << 3 |
         static_cast<unsigned>(!(y + bandY >= 0.0f)) << 4 | static_cast<unsigned>(!(bandY - y >= 0.0f)) << 5;
}

// t = 0 gives a and t = 1 gives b. Only the first attrCount_ attributes are blended, together with
// the position and the point size.
void Clipper::Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) const {
  for (int i = 0; i < 4; ++i) out.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  for (int i = 0; i < attrCount_; ++i) out.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
  out.pointSize = a.pointSize + (b.pointSize - a.pointSize) * t;
}

int Clipper::ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                          ClipVertex out[kMaxClippedVertices]) const {
  if (!Finite(a.pos) || !Finite(b.pos) || !Finite(c.pos)) return 0;
  const unsigned ca = Outcode(a.pos), cb = Outcode(b.pos), cc = Outcode(c.pos);
  // Every vertex lies outside one shared plane, so nothing of the triangle is visible.
  if ((ca & cb & cc) != 0) return 0;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  const unsigned crossing = ca | cb | cc;
  // No plane is crossed, so the triangle is returned unchanged.
  if (crossing == 0) return 3;

  ClipVertex scratch[kMaxClippedVertices];
  ClipVertex* source = out;
  ClipVertex* target = scratch;
  int count = 3;
  // Each pass reads source, writes target and then swaps them. A pass that leaves no vertices ends
  // the loop early.
  for (int plane = 0; plane < kClipPlaneCount && count > 0; ++plane) {
    if ((crossing & (1u << plane)) == 0) continue;
    int written = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = source[i];
      const ClipVertex& q = source[(i + 1) % count];
      const float dp = Distance(plane, p.pos);
      const float dq = Distance(plane, q.pos);
      if (written >= kMaxClippedVertices - 1) break;  // only reachable through rounding noise
      if (dp >= 0.0f) target[written++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f)) {
        // Always interpolate from the inside vertex so that shared edges of
        // neighbouring triangles produce the same new vertex.
        if (dp >= 0.0f) {
          // t = dp / (dp - dq) is where the distance reaches zero. For example, dp = 1 and dq = -3
          // gives t = 0.25.
          Lerp(p, q, dp / (dp - dq), target[written++]);
        } else {
          Lerp(q, p, dq / (dq - dp), target[written++]);
        }
      }
    }
    count = written;
    std::swap(source, target);
  }
  // After an odd number of passes the result sits in scratch and has to be copied back into out.
  if (source != out) {
    for (int i = 0; i < count; ++i) out[i] = source[i];
  }
  // Fewer than three vertices leaves no area, which is reported as 0.
  return count >= 3 ? count : 0;
}

bool Clipper::ClipLine(ClipVertex& a, ClipVertex& b) const {
  if (!Finite(a.pos) || !Finite(b.pos)) return false;
  const unsigned ca = Outcode(a.pos), cb = Outcode(b.pos);
  if ((ca & cb) != 0) return false;
  if ((ca | cb) == 0) return true;
  // t0 rises where a lies outside a plane and t1 falls where b does. For example, da = -1 and db =
  // 3 gives t0 = -1 / -4 = 0.25.
  float t0 = 0.0f, t1 = 1.0f;
  for (int plane = 0; plane < kClipPlaneCount; ++plane) {
    const float da = Distance(plane, a.pos), db = Distance(plane, b.pos);
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) t0 = std::max(t0, da / (da - db));
    else if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    else if (!(da >= 0.0f && db >= 0.0f)) return false;  // NaN
  }
  // An empty interval means no part of the segment survives all the planes.
  if (t0 >= t1) return false;
  // Both ends are copied because a is overwritten before b's interpolation, which still needs the
  // original a.
  const ClipVertex originalA = a;
  const ClipVertex originalB = b;
  if (t0 > 0.0f) Lerp(originalA, originalB, t0, a);
  if (t1 < 1.0f) Lerp(originalA, originalB, t1, b);
  return true;
}

int Clipper::ClipScreenTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, float limit,
                                ClipVertex out[kMaxClippedVertices]) const {
  // In screen space z, 1/w and attr/w vary linearly; with 1/w unusable the
  // attributes are interpolated without perspective.
  const ClipVertex* corners[3] = {&a, &b, &c};
  bool perspective = true, inside = true;
  for (const ClipVertex* v : corners) {
    if (!std::isfinite(v->pos[0]) || !std::isfinite(v->pos[1])) return 0;
    // The triangle counts as inside only when every corner lies within ±limit on both axes. In
    // that case it is returned unchanged.
    inside = inside && std::fabs(v->pos[0]) <= limit && std::fabs(v->pos[1]) <= limit;
    const float q = 1.0f / v->pos[3];
    perspective = perspective && std::isfinite(q) && q > 0.0f;
  }
  if (inside) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    return 3;
  }
  ClipVertex buffers[2][kMaxClippedVertices];
  ClipVertex* source = buffers[0];
  ClipVertex* target = buffers[1];
  for (int i = 0; i < 3; ++i) {
    source[i] = *corners[i];
    // With perspective, pos[3] is replaced by its reciprocal and the attributes are multiplied by
    // it. Otherwise q is 1, so the attributes are unchanged and pos[3] becomes 1.
    const float q = perspective ? 1.0f / corners[i]->pos[3] : 1.0f;
    source[i].pos[3] = q;
    for (int k = 0; k < attrCount_; ++k) source[i].attr[k] *= q;
  }
  int count = 3;
  // Plane 0 keeps x ≥ -limit, plane 1 x ≤ limit, plane 2 y ≥ -limit and plane 3 y ≤ limit, because
  // axis is plane / 2.
  for (int plane = 0; plane < 4 && count > 0; ++plane) {
    const int axis = plane / 2;
    const float sign = plane % 2 == 0 ? 1.0f : -1.0f;  // x >= -limit, then x <= limit
    auto distance = [&](const ClipVertex& v) { return limit + sign * v.pos[axis]; };
    int written = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = source[i];
      const ClipVertex& q = source[(i + 1) % count];
      const float dp = distance(p), dq = distance(q);
      if (written >= kMaxClippedVertices - 1) break;  // only reachable through rounding noise
      if (dp >= 0.0f) target[written++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f)) {
        if (dp >= 0.0f) {
          Lerp(p, q, dp / (dp - dq), target[written++]);
        } else {
          Lerp(q, p, dq / (dq - dp), target[written++]);
        }
      }
    }
    count = written;
    std::swap(source, target);
  }
  if (count < 3) return 0;
  for (int i = 0; i < count; ++i) {
    out[i] = source[i];
    const float q = source[i].pos[3];
    // The reciprocal restores pos[3]. For example, corners with pos[3] of 2 and 4 carry q values
    // of 0.5 and 0.25, and their midpoint has q = 0.375, giving about 2.667 rather than 3. Without
    // perspective every output vertex takes the first corner's pos[3].
    out[i].pos[3] = perspective ? 1.0f / q : corners[0]->pos[3];
    for (int k = 0; k < attrCount_; ++k) out[i].attr[k] /= q;
  }
  return count;
}

bool Clipper::ClipScreenLine(ClipVertex& a, ClipVertex& b, float limit) const {
  if (!std::isfinite(a.pos[0]) || !std::isfinite(a.pos[1]) || !std::isfinite(b.pos[0]) ||
      !std::isfinite(b.pos[1]))
    return false;
  float t0 = 0.0f, t1 = 1.0f;
  for (int plane = 0; plane < 4; ++plane) {
    const int axis = plane / 2;
    const float sign = plane % 2 == 0 ? 1.0f : -1.0f;  // x >= -limit, then x <= limit
    const float da = limit + sign * a.pos[axis], db = limit + sign * b.pos[axis];
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) t0 = std::max(t0, da / (da - db));
    else if (db < 0.0f) t1 = std::min(t1, da / (da - db));
  }
  // Both ends lie within the limit, so the segment is kept unchanged.
  if (t0 == 0.0f && t1 == 1.0f) return true;
  if (t0 >= t1) return false;
  // As for triangles: z, 1/w and attr/w vary linearly along the segment.
  const float qa = 1.0f / a.pos[3], qb = 1.0f / b.pos[3];
  const bool perspective = std::isfinite(qa) && qa > 0.0f && std::isfinite(qb) && qb > 0.0f;
  ClipVertex ends[2] = {a, b};
  for (ClipVertex& v : ends) {
    const float q = perspective ? 1.0f / v.pos[3] : 1.0f;
    v.pos[3] = q;
    for (int k = 0; k < attrCount_; ++k) v.attr[k] *= q;
  }
  // a has not been changed yet at this point. Without perspective every newly created end takes
  // a's pos[3].
  const float keptW = a.pos[3];
  ClipVertex* out[2] = {&a, &b};
  const float t[2] = {t0, t1};
  for (int i = 0; i < 2; ++i) {
    // t0 = 0 keeps a and t1 = 1 keeps b. Interpolating from the copies in ends means that
    // overwriting a cannot disturb b's result.
    if (t[i] == static_cast<float>(i)) continue;  // this end is kept as it is
    Lerp(ends[0], ends[1], t[i], *out[i]);
    const float q = out[i]->pos[3];
    out[i]->pos[3] = perspective ? 1.0f / q : keptW;
    for (int k = 0; k < attrCount_; ++k) out[i]->attr[k] /= q;
  }
  return true;
}

}  // namespace d3d8pipe
