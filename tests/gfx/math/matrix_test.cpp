// The portable matrix routines and the view and projection builders.
#include <cmath>
#include <numbers>

#include "gfx/math/math_portable.h"
#include "math_test_support.h"

namespace {

namespace portable = gx_math::portable;
using gx_math_test::Near;
using gx_math_test::Random;
using gx_math_test::SameBits;

constexpr float kPi = std::numbers::pi_v<float>;

// Reference product a × b, summed in double for each entry and rounded once, so it differs from
// the float routines only by their own rounding.
GxMatrix Product(const GxMatrix& a, const GxMatrix& b) {
  GxMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(a.m[i][k]) * b.m[k][j];
      r.m[i][j] = float(s);
    }
  return r;
}

// Transforms v as a row vector, v · m, which is how every direction and fixed-point check below
// reads a matrix.
GxVector3 Apply(const GxVector3& v, const GxMatrix& m) {
  GxVector3 r;
  portable::Vec3TransformCoord(&r, &v, &m);
  return r;
}

// The output may alias either input and must still match the out-of-place result bit for bit, so
// neither input may be overwritten before it has been fully read. MultiplyTranspose must equal the
// transpose of the same product.
TEST(PortableMatrixTest, MultiplyAllowsEitherOperandAsOutput) {
  Random rng(10);
  const GxMatrix m = rng.Matrix(), n = rng.Matrix();
  GxMatrix expected;
  EXPECT_EQ(portable::MatrixMultiply(&expected, &m, &n), &expected);
  EXPECT_TRUE(Near(expected, Product(m, n)));
  GxMatrix a = m;
  portable::MatrixMultiply(&a, &a, &n);
  EXPECT_TRUE(SameBits(a, expected));
  GxMatrix b = n;
  portable::MatrixMultiply(&b, &m, &b);
  EXPECT_TRUE(SameBits(b, expected));
  GxMatrix t = m;
  portable::MatrixMultiplyTranspose(&t, &t, &n);
  GxMatrix tt;
  portable::MatrixTranspose(&tt, &expected);
  EXPECT_TRUE(SameBits(t, tt));
}

TEST(PortableMatrixTest, TransposeInPlace) {
  GxMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  portable::MatrixTranspose(&m, &m);
  EXPECT_EQ(m, GxMatrix(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
}

// The determinant written by MatrixInverse must match MatrixDeterminant to 1e-4 relative. An
// in-place call with a null determinant pointer must give the same bits as the out-of-place one.
TEST(PortableMatrixTest, InverseOfRandomMatricesAndIdentity) {
  Random rng(11);
  for (int i = 0; i < 100; ++i) {
    GxMatrix m = rng.Matrix(), inv;
    float det = 0;
    ASSERT_EQ(portable::MatrixInverse(&inv, &det, &m), &inv);
    EXPECT_NEAR(det, portable::MatrixDeterminant(&m), 1e-4f * std::fabs(det));
    EXPECT_TRUE(Near(Product(m, inv), GxMatrix::Identity(), 1e-5f));
    portable::MatrixInverse(&m, nullptr, &m);  // in place
    EXPECT_TRUE(SameBits(m, inv));
  }
  GxMatrix id = GxMatrix::Identity(), out;
  float det = 0;
  portable::MatrixInverse(&out, &det, &id);
  EXPECT_EQ(out, GxMatrix::Identity());
  EXPECT_EQ(det, 1.0f);
  // Determinant of a known matrix: a scaling by 2, 3, 4 and a shear.
  GxMatrix s;
  portable::MatrixScaling(&s, 2, 3, 4);
  // _21 lies below the diagonal, so the matrix stays triangular and its determinant is the
  // diagonal product 2 · 3 · 4 · 1 = 24.
  s._21 = 5.0f;
  EXPECT_FLOAT_EQ(portable::MatrixDeterminant(&s), 24.0f);
}

// Failure returns nullptr and leaves the output as the all-9 sentinel, but still writes the
// determinant it found. A zero determinant and one whose reciprocal overflows both count as
// singular.
TEST(PortableMatrixTest, SingularInverseFailsButReportsTheDeterminant) {
  const GxMatrix sentinel(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
  struct Case {
    const char* name;
    GxMatrix m;
    float det;
  } cases[] = {
      {"repeated row", GxMatrix(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1), 0.0f},
      {"zero", GxMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0.0f},
      // det = 1e-40: 1/det overflows float.
      {"tiny determinant", GxMatrix(1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f), 1e-40f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GxMatrix out = sentinel;
    float det = 123.0f;
    EXPECT_EQ(portable::MatrixInverse(&out, &det, &c.m), nullptr);
    EXPECT_TRUE(SameBits(out, sentinel));
    // The tolerance is below one denormal step (about 1.4e-45), so the tiny determinant must come
    // out exact.
    EXPECT_NEAR(det, c.det, 1e-45f);
    EXPECT_EQ(portable::MatrixInverse(&out, nullptr, &c.m), nullptr);
  }
}

// A quarter turn in row-vector form: X takes y to z, Y takes z to x, and Z takes x to y. Row 4
// must keep no translation and _44 = 1.
TEST(PortableMatrixTest, RotationBuildersTurnTheAxesTheRightWay) {
  GxMatrix m;
  const float a = kPi / 2;
  struct Case {
    GxMatrix* (*build)(GxMatrix*, float);
    GxVector3 from, to;
  } cases[] = {
      {portable::MatrixRotationX, {0, 1, 0}, {0, 0, 1}},
      {portable::MatrixRotationY, {0, 0, 1}, {1, 0, 0}},
      {portable::MatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    c.build(&m, a);
    EXPECT_TRUE(Near(Apply(c.from, m), c.to, 1e-6f));
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._41, 0.0f);
  }
  // An unnormalised axis (0, 0, 5) is the z axis.
  GxMatrix z, axis;
  const GxVector3 v(0, 0, 5);
  portable::MatrixRotationZ(&z, 0.7f);
  portable::MatrixRotationAxis(&axis, &v, 0.7f);
  EXPECT_TRUE(Near(axis, z, 1e-6f));
  // A zero axis leaves cos a on the upper diagonal and nothing else.
  const GxVector3 zero(0, 0, 0);
  portable::MatrixRotationAxis(&axis, &zero, 0.7f);
  const float c = std::cos(0.7f);
  EXPECT_TRUE(Near(axis, GxMatrix(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1)));
}

// A quaternion from an axis and angle, converted to a matrix, must match the direct axis-angle
// matrix. With row vectors, Product(Product(rz, rx), ry) applies rz first.
TEST(PortableMatrixTest, QuaternionAndYawPitchRollAgreeWithAxisRotations) {
  Random rng(12);
  for (int i = 0; i < 20; ++i) {
    const GxVector3 axis = rng.Vec3();
    const float angle = rng.Uniform(-kPi, kPi);
    GxQuaternion q;
    GxMatrix from_q, from_axis;
    portable::QuaternionRotationAxis(&q, &axis, angle);
    portable::MatrixRotationQuaternion(&from_q, &q);
    portable::MatrixRotationAxis(&from_axis, &axis, angle);
    EXPECT_TRUE(Near(from_q, from_axis, 1e-5f));

    // Yaw about y, pitch about x, roll about z: roll first, then pitch, then yaw.
    const float yaw = rng.Uniform(-3, 3), pitch = rng.Uniform(-3, 3), roll = rng.Uniform(-3, 3);
    GxMatrix ry, rx, rz, ypr;
    portable::MatrixRotationY(&ry, yaw);
    portable::MatrixRotationX(&rx, pitch);
    portable::MatrixRotationZ(&rz, roll);
    portable::MatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll);
    EXPECT_TRUE(Near(ypr, Product(Product(rz, rx), ry), 1e-5f));
  }
}

// expected spells the composition out as row-vector products. It moves the scaling centre to the
// origin, undoes the scaling rotation (its transpose), scales, redoes it and moves back. It then
// rotates by r about the rotation centre and finally translates by t.
TEST(PortableMatrixTest, TransformationComposesScalingRotationAndTranslation) {
  Random rng(13);
  const GxVector3 sc = rng.Vec3(), s(2, 3, 0.5f), rc = rng.Vec3(), t = rng.Vec3();
  const GxQuaternion sr = rng.Rotation(), r = rng.Rotation();
  auto translate = [](const GxVector3& v) {
    GxMatrix m;
    portable::MatrixTranslation(&m, v.x, v.y, v.z);
    return m;
  };
  auto rotate = [](const GxQuaternion& q) {
    GxMatrix m;
    portable::MatrixRotationQuaternion(&m, &q);
    return m;
  };
  GxMatrix scale, sr_t;
  portable::MatrixScaling(&scale, s.x, s.y, s.z);
  const GxMatrix sr_m = rotate(sr);
  portable::MatrixTranspose(&sr_t, &sr_m);
  const GxMatrix scaling_part = Product(Product(Product(Product(translate(-sc), sr_t), scale), rotate(sr)), translate(sc));
  const GxMatrix expected =
      Product(Product(Product(Product(scaling_part, translate(-rc)), rotate(r)), translate(rc)), translate(t));
  GxMatrix m;
  EXPECT_EQ(portable::MatrixTransformation(&m, &sc, &sr, &s, &rc, &r, &t), &m);
  EXPECT_TRUE(Near(m, expected, 1e-4f));

  // Every input is optional; with none the result is the identity.
  portable::MatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(m, GxMatrix::Identity());
  // A scaling centre belongs to the scaling rotation's frame: given alone it
  // has no effect, and the result is the plain scaling (row 4 stays 0, 0, 0, 1).
  const GxVector3 centre(0.874753f, -0.872322f, 3.890796f), scaling(0.622536f, 2.482744f, -3.017927f);
  // Prefilled with 7s, so any entry the call fails to write would show.
  m = GxMatrix(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
  portable::MatrixTransformation(&m, &centre, nullptr, &scaling, nullptr, nullptr, nullptr);
  EXPECT_EQ(m, GxMatrix(scaling.x, 0, 0, 0, 0, scaling.y, 0, 0, 0, 0, scaling.z, 0, 0, 0, 0, 1));
  // With a scaling rotation the centre stays put.
  portable::MatrixTransformation(&m, &sc, &sr, &s, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Near(Apply(sc, m), sc, 1e-5f));
  // The rotation centre is a fixed point of the rotation.
  portable::MatrixTransformation(&m, nullptr, nullptr, nullptr, &rc, &r, nullptr);
  EXPECT_TRUE(Near(Apply(rc, m), rc, 1e-5f));

  // The affine form is a uniform scale by 2 about the origin, then the rotation r about rc, then
  // the translation t.
  GxMatrix affine;
  portable::MatrixAffineTransformation(&affine, 2.0f, &rc, &r, &t);
  GxMatrix uniform;
  portable::MatrixScaling(&uniform, 2, 2, 2);
  EXPECT_TRUE(Near(affine, Product(Product(Product(Product(uniform, translate(-rc)), rotate(r)), translate(rc)),
                                   translate(t)),
                   1e-4f));
}

// The plane 2y - 2 = 0 is y = 1. The lights are a point light (w = 1) at (3, 10, -2) and a
// directional light (w = 0) whose xyz is a direction. Each projected point must land at y = 1 on
// the line through the light.
TEST(PortableMatrixTest, ShadowFlattensOntoThePlaneAndReflectMirrors) {
  Random rng(14);
  const GxPlane plane(0, 2, 0, -2);  // y = 1, not normalised
  for (const GxVector4& light : {GxVector4(3, 10, -2, 1), GxVector4(0.3f, 1, 0.2f, 0)}) {
    GxMatrix shadow;
    portable::MatrixShadow(&shadow, &light, &plane);
    for (int i = 0; i < 10; ++i) {
      const GxVector3 p = rng.Vec3(0.9f) + GxVector3(0, 3, 0);  // above the plane, below the light
      const GxVector3 flat = Apply(p, shadow);
      EXPECT_NEAR(flat.y, 1.0f, 1e-4f);
      // The shadow lies on the line from the light through the point.
      const GxVector3 to_light = light.w != 0 ? GxVector3(light.x, light.y, light.z) - p
                                              : GxVector3(light.x, light.y, light.z);
      const GxVector3 to_flat = flat - p;
      // A zero cross product of the two directions means the point, its shadow and the light are
      // collinear.
      const GxVector3 cross(to_light.y * to_flat.z - to_light.z * to_flat.y,
                            to_light.z * to_flat.x - to_light.x * to_flat.z,
                            to_light.x * to_flat.y - to_light.y * to_flat.x);
      EXPECT_NEAR(gx_math_test::Length(cross), 0.0f, 1e-3f);
    }
  }
  GxMatrix mirror;
  portable::MatrixReflect(&mirror, &plane);
  // (5, 3, 7) is 2 above y = 1 and mirrors to 2 below it, y = -1. (-2, 1, 4) lies on the plane and
  // stays put.
  EXPECT_TRUE(Near(Apply(GxVector3(5, 3, 7), mirror), GxVector3(5, -1, 7), 1e-5f));
  EXPECT_TRUE(Near(Apply(GxVector3(-2, 1, 4), mirror), GxVector3(-2, 1, 4), 1e-5f));
  // _14 = 0 and _44 = 1 mean the reflection has no projective part.
  EXPECT_EQ(mirror._14, 0.0f);
  EXPECT_EQ(mirror._44, 1.0f);
}

// The view is right-handed. From (0, 0, 5) towards the origin with y up, the rotation is the
// identity and row 4 carries the translation -5 along z.
TEST(ViewProjectionTest, LookAtAndPerspective) {
  const GxVector3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
  GxMatrix view;
  EXPECT_EQ(GxMatrixLookAtRH(&view, &eye, &at, &up), &view);
  // (The live normalisation may be an approximate one.)
  EXPECT_TRUE(Near(view, GxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1), 2e-6f));
  // The eye maps to the origin, and the target lies ahead on -z.
  const GxVector3 eye2(3, 4, 5), at2(-1, 2, 0);
  GxMatrixLookAtRH(&view, &eye2, &at2, &up);
  EXPECT_TRUE(Near(Apply(eye2, view), GxVector3(0, 0, 0), 1e-5f));
  const GxVector3 ahead = Apply(at2, view);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
  EXPECT_LT(ahead.z, 0.0f);
  // Up along the view direction: x becomes zero, no failure.
  const GxVector3 along(0, 0, 1);
  // Up parallel to the view direction makes their cross product zero, so the x-axis column comes
  // out as zeros rather than NaN.
  GxMatrixLookAtRH(&view, &eye, &at, &along);
  EXPECT_EQ(view._11, 0.0f);
  EXPECT_EQ(view._21, 0.0f);
  EXPECT_EQ(view._31, 0.0f);

  GxMatrix proj;
  // With fov π/3, aspect 4/3, near 0.01 and far 10000, _22 = 1/tan(fov/2) ≈ 1.732 and _11 = _22 /
  // aspect. _33 and _43 map view depth -near to 0 and -far to 1. _34 = -1 with _44 = 0 puts -z
  // into w.
  EXPECT_EQ(GxMatrixPerspectiveFovRH(&proj, kPi / 3, 4.0f / 3.0f, 0.01f, 10000.0f), &proj);
  EXPECT_EQ(proj._44, 0.0f);
  EXPECT_EQ(proj._34, -1.0f);
  EXPECT_FLOAT_EQ(proj._33, 10000.0f / (0.01f - 10000.0f));
  EXPECT_FLOAT_EQ(proj._43, 0.01f * 10000.0f / (0.01f - 10000.0f));
  EXPECT_FLOAT_EQ(proj._22, 1.0f / std::tan(kPi / 6));
  EXPECT_FLOAT_EQ(proj._11, proj._22 * 0.75f);
}

}  // namespace
