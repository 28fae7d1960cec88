// The Earth: a generated sphere with texture coordinates wrapped around its z
// axis, one material and one image texture.
#pragma once

#include "app/placed_model.h"

class GlobeModel : public PlacedModel {
 public:
  GlobeModel() = default;
  ~GlobeModel() { Destroy(); }

  // Builds the sphere in the model format, its bounding sphere and its
  // texture coordinates; a failure leaves `mesh` null.
  void Build(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks);
  void SetMaterial(float r, float g, float b, float a, float power);
  HRESULT LoadTexture(const char* path, IDirect3DDevice8* device);
  // Multiplies `transform` onto the world matrix of the last Place and draws.
  void Draw(IDirect3DDevice8* device, const GxMatrix& transform);
  void Destroy();

  D3DMATERIAL8 material{};
  GxVector3 boundCenter{};
  IDirect3DTexture8* texture = nullptr;
};

// The texture coordinates of a point of the globe built with `radius`: u runs
// around the z axis from +y, in (-0.5, 0.5]; v is 0 at the +z pole and 1 at
// the -z pole for radius 1.
void GlobeTextureCoordinates(float radius, float pi, float x, float y, float z, float* u, float* v);

// Bounding radius of the globe's mesh, which limits how close the camera may
// come; 1 while there is no globe.
float GlobeBoundRadius();
