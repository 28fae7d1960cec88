// The base of the two mesh wrappers: a mesh, its bounding radius, and the
// world matrix that places it in the frame.
#pragma once

#include "app/platform_api.h"
#include "gfx/math/gx_math.h"

struct IGxMesh;
struct IGxBuffer;

// Position, normal and one pair of texture coordinates: the format both mesh
// wrappers draw with.
constexpr DWORD kModelVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class PlacedModel {
 public:
  PlacedModel() = default;
  PlacedModel(const PlacedModel&) = delete;
  PlacedModel& operator=(const PlacedModel&) = delete;

  // Rotates the model (about z, then x, then y, angles in degrees), scales it
  // so that its bounding radius becomes `size`, and moves it to `position`.
  void Place(const GxVector3& position, float angleX, float angleY, float angleZ, float size);
  // Scales the model to `size` and turns it so that its -z axis points from
  // `eye` toward `at`; its origin ends at (scale + 1) x eye.
  void Orient(const GxVector3& eye, const GxVector3& at, const GxVector3& up, float size);

  float scale = 1.0f;
  // 1 until a mesh gives the real radius, so that a model without a mesh
  // still has a finite scale.
  float boundRadius = 1.0f;
  GxMatrix world{};
  float pi = 3.1415927f;
  IGxMesh* mesh = nullptr;
  IGxBuffer* adjacency = nullptr;  // face adjacency from the X-file loader
};
