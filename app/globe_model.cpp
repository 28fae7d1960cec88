/*
 * Computes the globe's texture coordinates, fills its single material, loads its texture, and
 * gives the camera its bounding radius.
 */
#include "app/globe_model.h"

#include <cmath>

#include "app/app_globals.h"
#include "app/scene_texture.h"

// For radius 1, the point (1, 0, 0) gets u = atan2(1, 0) / 2pi = 0.25 and v = 1 - 0.5 = 0.5; z = 1
// gives v = 0.
void GlobeTextureCoordinates(float radius, float pi, float x, float y, float z, float* u, float* v) {
  *u = std::atan2(radius * x, radius * y) / (2.0f * pi);
  *v = radius - radius * (z + 1.0f) * 0.5f;
}

void GlobeModel::SetMaterial(float r, float g, float b, float a, float power) {
  // One colour serves as diffuse, ambient, specular and emissive alike.
  const D3DCOLORVALUE colour{r, g, b, a};
  material.Diffuse = colour;
  material.Ambient = colour;
  material.Specular = colour;
  material.Emissive = colour;
  material.Power = power;
}

HRESULT GlobeModel::LoadTexture(const char* path, IDirect3DDevice8* device) {
  return LoadSceneTexture(device, path, &texture);
}

float GlobeBoundRadius() { return globe ? globe->boundRadius : 1.0f; }
