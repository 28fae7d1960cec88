// Portable matrix routines: products, inverse, builders and composite transforms.
#include <cmath>
#include <cstring>

#include "gfx/math/math_portable.h"
#include "gfx/math/math_scalar.h"

namespace gx_math::portable {

namespace {

// Writes r[i][j] as the dot product of row i of a with column j of b into a caller's array, so the
// public wrappers read all of a and b before touching out, and callers may pass out equal to a or
// b.
void Product(float (&r)[4][4], const GxMatrix& a, const GxMatrix& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
}

// The adjugate (transposed cofactor matrix) and determinant, from the 2x2
// minors of rows 1-2 and rows 3-4.
struct Adjugate {
  // Entry [i][j] is the cofactor of m[j][i], not yet divided by the determinant.
  float m[4][4];
  // Zero or NaN marks a matrix with no inverse; MatrixInverse rejects it through the reciprocal.
  float det;
};

Adjugate ComputeAdjugate(const GxMatrix& a) {
  const auto& m = a.m;
  // s0..s5 are the 2x2 minors of rows 0 and 1 in column pairs (0,1), (0,2), (0,3), (1,2), (1,3),
  // (2,3); c0..c5 below are the same minors of rows 2 and 3.
  const float s0 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const float s1 = m[0][0] * m[1][2] - m[0][2] * m[1][0];
  const float s2 = m[0][0] * m[1][3] - m[0][3] * m[1][0];
  const float s3 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  const float s4 = m[0][1] * m[1][3] - m[0][3] * m[1][1];
  const float s5 = m[0][2] * m[1][3] - m[0][3] * m[1][2];
  const float c0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
  const float c1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
  const float c2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
  const float c3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
  const float c4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
  const float c5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
  Adjugate r;
  // Each entry is a 3x3 cofactor expanded along one row, using minors of the other two rows; for
  // the identity only c5 = 1 is nonzero here, so r.m[0][0] = 1.
  r.m[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
  r.m[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
  r.m[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
  r.m[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
  r.m[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
  r.m[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
  r.m[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
  r.m[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
  r.m[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
  r.m[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
  r.m[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
  r.m[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
  r.m[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
  r.m[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
  r.m[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
  r.m[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
  // Each top minor pairs with the bottom minor on the complementary columns (s0 with c5, s1 with
  // c4, and so on), signed by the column permutation; for diag(2, 2, 2, 2) only s0·c5 = 4·4 = 16
  // survives.
  r.det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  return r;
}

void SetIdentity(GxMatrix* out) { *out = GxMatrix::Identity(); }

// m = m · R, where R is the rotation of q, about `centre` when given.
void RotateAbout(GxMatrix& m, const GxQuaternion& q, const GxVector3* centre) {
  // Editing _41.._43 directly equals multiplying by a translation of -centre before R and +centre
  // after, provided m's last column is (0, 0, 0, 1), as it is for the matrices both callers build;
  // the centre itself is left fixed by the rotation.
  if (centre) {
    m._41 -= centre->x;
    m._42 -= centre->y;
    m._43 -= centre->z;
  }
  GxMatrix r;
  MatrixRotationQuaternion(&r, &q);
  // Output and first operand are the same matrix, which MatrixMultiply allows because Product
  // fills a temporary first.
  MatrixMultiply(&m, &m, &r);
  if (centre) {
    m._41 += centre->x;
    m._42 += centre->y;
    m._43 += centre->z;
  }
}

}  // namespace

GxMatrix* MatrixMultiply(GxMatrix* out, const GxMatrix* a, const GxMatrix* b) {
  float r[4][4];
  Product(r, *a, *b);
  // Copying only after the whole product exists lets out alias a or b.
  std::memcpy(out->m, r, sizeof(r));
  return out;
}

GxMatrix* MatrixMultiplyTranspose(GxMatrix* out, const GxMatrix* a, const GxMatrix* b) {
  float r[4][4];
  Product(r, *a, *b);
  // out[i][j] takes r[j][i], so out may again alias a or b.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = r[j][i];
  return out;
}

GxMatrix* MatrixTranspose(GxMatrix* out, const GxMatrix* m) {
  // Copying the source first lets out equal m; swapping entries in place in this loop would
  // overwrite some before they are read.
  const GxMatrix t = *m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = t.m[j][i];
  return out;
}

// Builds the whole adjugate and keeps only its determinant.
float MatrixDeterminant(const GxMatrix* m) { return ComputeAdjugate(*m).det; }

GxMatrix* MatrixInverse(GxMatrix* out, float* determinant, const GxMatrix* m) {
  const Adjugate adj = ComputeAdjugate(*m);
  if (determinant) *determinant = adj.det;  // reported even for a singular matrix
  // A zero determinant gives an infinite reciprocal, a NaN one stays NaN, and one so small that
  // 1/det overflows also gives infinity; each returns nullptr with out unwritten. For diag(2, 2,
  // 2, 2), det 16 and adjugate diag(8, 8, 8, 8) give diag(0.5, 0.5, 0.5, 0.5).
  const float r = 1.0f / adj.det;
  if (!std::isfinite(r)) return nullptr;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = adj.m[i][j] * r;
  return out;
}

GxMatrix* MatrixScaling(GxMatrix* out, float sx, float sy, float sz) {
  *out = GxMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

// The offset sits in the fourth row (_41, _42, _43), the same slots RotateAbout and the composite
// builders edit.
GxMatrix* MatrixTranslation(GxMatrix* out, float x, float y, float z) {
  *out = GxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

GxMatrix* MatrixRotationX(GxMatrix* out, float angle) {
  // Row 1 becomes (0, c, s, 0), so at angle π/2 the y axis maps to +z and the z axis to -y.
  const float c = std::cos(angle), s = std::sin(angle);
  *out = GxMatrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

GxMatrix* MatrixRotationY(GxMatrix* out, float angle) {
  // Row 2 is (s, 0, c, 0), so at π/2 the z axis maps to +x and the x axis to -z.
  const float c = std::cos(angle), s = std::sin(angle);
  *out = GxMatrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

GxMatrix* MatrixRotationZ(GxMatrix* out, float angle) {
  // At π/2 row 0 is (0, 1, 0, 0): the x axis maps to +y.
  const float c = std::cos(angle), s = std::sin(angle);
  *out = GxMatrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

GxMatrix* MatrixRotationAxis(GxMatrix* out, const GxVector3* axis, float angle) {
  // The live set's normalisation, with that set's zero bound: an axis it
  // counts as zero leaves cos a on the diagonal.
  GxVector3 n;
  ::GxVec3Normalize(&n, axis);
  // t = 1 - cos a weights the outer product of the axis; with axis (0, 0, 1) the matrix reduces to
  // MatrixRotationZ's.
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  *out = GxMatrix(t * x * x + c, t * x * y + z * s, t * x * z - y * s, 0,  //
                  t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0,  //
                  t * x * z + y * s, t * y * z - x * s, t * z * z + c, 0,  //
                  0, 0, 0, 1);
  return out;
}

GxMatrix* MatrixRotationQuaternion(GxMatrix* out, const GxQuaternion* q) {
  // The quaternion is not normalised here, so one of other than unit length gives a matrix that is
  // not a pure rotation. (0, 0, sin(a/2), cos(a/2)) gives 2zw = sin a and 1 - 2z² = cos a, the
  // same rows as MatrixRotationZ(a).
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = GxMatrix(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0,  //
                  2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0,  //
                  2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0,  //
                  0, 0, 0, 1);
  return out;
}

GxMatrix* MatrixRotationYawPitchRoll(GxMatrix* out, float yaw, float pitch, float roll) {
  GxQuaternion q;
  QuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
  return MatrixRotationQuaternion(out, &q);
}

GxMatrix* MatrixTransformation(GxMatrix* out, const GxVector3* scalingCenter, const GxQuaternion* scalingRotation,
                               const GxVector3* scaling, const GxVector3* rotationCenter,
                               const GxQuaternion* rotation, const GxVector3* translation) {
  // Order: scale (optionally in the scaling rotation's frame and about its centre), then rotate
  // about rotationCenter, then translate; a null pointer skips its step, and all null yields the
  // identity.
  GxMatrix m;
  if (scaling) {
    MatrixScaling(&m, scaling->x, scaling->y, scaling->z);
  } else {
    SetIdentity(&m);
  }
  if (scalingRotation) {
    // Scale along the axes of the scaling rotation: Rᵀ·S·R.
    GxMatrix r, rt;
    MatrixRotationQuaternion(&r, scalingRotation);
    MatrixTranspose(&rt, &r);
    // Both products write back into m, which MatrixMultiply allows.
    MatrixMultiply(&m, &rt, &m);
    MatrixMultiply(&m, &m, &r);
    if (scalingCenter) {
      // About the centre: translate by -c, scale, translate by +c. The first
      // translation row, scaled, becomes -c·S'. The centre belongs to the
      // scaling frame: without a scaling rotation it is ignored.
      GxVector3 shifted;
      // The translation row is still zero here, so after these additions it holds c - c·S'.
      // Uniform scale 2 about c = (1, 0, 0): shifted = (-2, 0, 0), translation (-1, 0, 0), and the
      // point (1, 0, 0) maps to 2 - 1 = 1, staying fixed.
      const GxVector3 negated = -*scalingCenter;
      Vec3TransformNormal(&shifted, &negated, &m);
      m._41 += shifted.x + scalingCenter->x;
      m._42 += shifted.y + scalingCenter->y;
      m._43 += shifted.z + scalingCenter->z;
    }
  }
  if (rotation) RotateAbout(m, *rotation, rotationCenter);
  if (translation) {
    // Added last, so the offset is neither scaled nor rotated.
    m._41 += translation->x;
    m._42 += translation->y;
    m._43 += translation->z;
  }
  *out = m;
  return out;
}

GxMatrix* MatrixAffineTransformation(GxMatrix* out, float scaling, const GxVector3* rotationCenter,
                                     const GxQuaternion* rotation, const GxVector3* translation) {
  GxMatrix m;
  // The uniform scale is always applied, so 1 means none; there is no scaling centre or scaling
  // rotation here.
  MatrixScaling(&m, scaling, scaling, scaling);
  if (rotation) RotateAbout(m, *rotation, rotationCenter);
  if (translation) {
    m._41 += translation->x;
    m._42 += translation->y;
    m._43 += translation->z;
  }
  *out = m;
  return out;
}

GxMatrix* MatrixShadow(GxMatrix* out, const GxVector4* light, const GxPlane* plane) {
  GxPlane p;
  // Entry [i][j] is d on the diagonal minus n_i·l_j. Plane y = 0 with light (0, 1, 0, 0): d = 1,
  // column 1 becomes zero, and (x, y, z, 1) maps to (x, 0, z, 1), flattening points onto the
  // plane.
  PlaneNormalize(&p, plane);
  const float l[4] = {light->x, light->y, light->z, light->w};
  const float n[4] = {p.a, p.b, p.c, p.d};
  const float d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2] + n[3] * l[3];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = (i == j ? d : 0.0f) - n[i] * l[j];
  return out;
}

GxMatrix* MatrixReflect(GxMatrix* out, const GxPlane* plane) {
  GxPlane p;
  PlaneNormalize(&p, plane);
  // The 3x3 block is I - 2·n·nᵀ and the fourth row -2·d·n; for the plane (0, 1, 0, -1), i.e. y =
  // 1, y maps to -y + 2, so y = 0 lands on y = 2.
  const float n[3] = {p.a, p.b, p.c};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    out->m[i][3] = 0.0f;
    out->m[3][i] = -2.0f * p.d * n[i];
  }
  out->m[3][3] = 1.0f;
  return out;
}

}  // namespace gx_math::portable
