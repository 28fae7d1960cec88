// One star: a single point sprite that is also a point light.
#pragma once

#include "app/platform_api.h"
#include "gfx/math/gx_math.h"

// The star's one vertex, format XYZ | DIFFUSE | TEX1 (24 bytes). Point sprites
// get their texture coordinates from the device, so u and v stay unwritten.
struct StarVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kStarVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(StarVertex) == 24);

class StarSprite {
 public:
  StarSprite() = default;
  StarSprite(const StarSprite&) = delete;
  StarSprite& operator=(const StarSprite&) = delete;

  // Loads the star's own texture when a path is given (all stars of this
  // program share `starTexture` instead), then makes the vertex buffer.
  HRESULT Create(IDirect3DDevice8* device, const char* texturePath);
  // Writes the vertex and sets up the point light at `position`.
  void Setup(const GxVector3& position, D3DCOLOR vertexColour, D3DCOLOR lightColour);
  void EnableLight(IDirect3DDevice8* device, DWORD index);
  // The states of the whole star pass, set once before the first star.
  void BeginPointSprites(IDirect3DDevice8* device, float size);
  void Draw(IDirect3DDevice8* device);
  void EndPointSprites(IDirect3DDevice8* device);

  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* vertexBuffer = nullptr;  // room for 8 vertices, the first one used
  D3DLIGHT8 light{};
  DWORD lightIndex = 0;
};
