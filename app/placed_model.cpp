/*
 * Builds the world matrix that places a model, either from angles and a position or from a
 * viewpoint. In both cases the scale comes from the bounding radius.
 */
#include "app/placed_model.h"

namespace {
// pi / 180.
constexpr float kRadiansPerDegree = 0.017453292f;

GxMatrix Product(const GxMatrix& a, const GxMatrix& b) {
  GxMatrix out;
  GxMatrixMultiply(&out, &a, &b);
  return out;
}
}  // namespace

void PlacedModel::Place(const GxVector3& position, float angleX, float angleY, float angleZ, float size) {
  // Example: bounding radius 2 and size 10 give scale 5.
  scale = size / boundRadius;
  GxMatrix scaling, rotationX, rotationY, rotationZ, translation;
  GxMatrixScaling(&scaling, scale, scale, scale);
  GxMatrixRotationX(&rotationX, angleX * kRadiansPerDegree);
  GxMatrixRotationY(&rotationY, angleY * kRadiansPerDegree);
  GxMatrixRotationZ(&rotationZ, angleZ * kRadiansPerDegree);
  // The translation comes before the scaling, so it is divided by the scale.
  const float inverse = 1.0f / scale;
  GxMatrixTranslation(&translation, position.x * inverse, position.y * inverse, position.z * inverse);
  // With row vectors, a vertex is rotated, then moved by position / scale, then scaled. So
  // position (50, 0, 0) with scale 100 is translated by 0.5 and ends at 50.
  world = Product(Product(Product(Product(rotationZ, rotationX), rotationY), translation), scaling);
}

void PlacedModel::Orient(const GxVector3& eye, const GxVector3& at, const GxVector3& up, float size) {
  scale = size / boundRadius;
  GxMatrix scaling, lookAt, translation;
  GxMatrixScaling(&scaling, scale, scale, scale);
  GxMatrixLookAtRH(&lookAt, &eye, &at, &up);
  // The inverse of the view matrix turns model axes into world axes and already moves the origin
  // to eye.
  GxMatrixInverse(&world, nullptr, &lookAt);
  const float inverse = 1.0f / scale;
  GxMatrixTranslation(&translation, eye.x * inverse, eye.y * inverse, eye.z * inverse);
  // The extra translation, once scaled, adds scale x eye: with scale 1 and eye (0, 0, 5) the
  // origin lands at (0, 0, 10).
  world = Product(Product(world, translation), scaling);
}
